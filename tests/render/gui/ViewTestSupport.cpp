/*
 * Writes each key message a BoxView receives to its optional log as event, key code and character
 * number: key 65 with 'a' gives "keydown 65 97". The handlers return true even without a log.
 */
#include "tests/render/gui/ViewTestSupport.h"

#include "render/ZebKeyMap.h"

namespace viewtest {

namespace {
std::string KeyLine(const char* what, const ZebKeyMessage& m) {
    return std::string(what) + " " + std::to_string(m.keyCode) + " " + std::to_string(int(m.character));
}
}  // namespace

bool BoxView::OnKeyDown(const ZebKeyMessage& m) {
    if (m_log) m_log->push_back(KeyLine("keydown", m));
    return true;
}
bool BoxView::OnKeyPress(const ZebKeyMessage& m) {
    if (m_log) m_log->push_back(KeyLine("keypress", m));
    return true;
}
bool BoxView::OnKeyUp(const ZebKeyMessage& m) {
    if (m_log) m_log->push_back(KeyLine("keyup", m));
    return true;
}

}  // namespace viewtest

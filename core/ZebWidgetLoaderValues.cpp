// ZebWidgetLoader: the value rules every reader shares - settings as attributes or child elements,
// integers with their words and percentages, real numbers, lists, element event actions and the
// rule that an action text naming a file stands for the file's script.
#include <cmath>
#include <limits>

#include "core/QZBuffer.h"
#include "core/QZXMLNameOrder.h"
#include "core/QZXMLNode.h"
#include "core/ZebLeadingNumber.h"
#include "core/ZebLog.h"
#include "core/ZebObject.h"
#include "core/ZebPathForms.h"
#include "core/ZebReadFile.h"
#include "core/ZebViewElement.h"
#include "core/ZebWidgetLoader.h"
#include "core/ZebWidgetRuntime.h"
#include "core/ZebXMLTextChild.h"

namespace {

// The first child element of that name (without case), marked handled; null when there is none.
QZXMLNode* TakeChild(QZXMLNode& node, std::string_view name) {
    QZXMLNode* child = node.FindChild(name, 1);
    if (child != nullptr) child->SetHandled();
    return child;
}

}  // namespace

// Looks for the setting as an attribute first, then as a child element's text. An empty attribute
// counts as absent, so an element with name="" and a child element name holding "bg" yields "bg".
// The child is marked handled even if it has no text. False always comes with an empty value.
bool ZebWidgetLoader::ReadSetting(QZXMLNode& node, const char* name, QZString& value) const {
    const std::string_view key(name);
    if (!node.GetAttribute(key, value) || value.IsEmpty()) {
        // Callers reuse their strings, so a failed or empty lookup must not leave the previous
        // text behind.
        value.Empty();
        if (QZXMLNode* child = TakeChild(node, key)) {
            if (const QZXMLNode* text = ZebXMLFindTextChild(*child)) value = text->GetName();
        }
    }
    return !value.IsEmpty();
}

// When the setting is missing the number is left as the caller set it, which lets callers keep a
// starting value and ignore the result.
bool ZebWidgetLoader::ReadSetting(QZXMLNode& node, const char* name, QZString& value, int& number) const {
    if (!ReadSetting(node, name, value)) return false;
    number = ReadInteger(value);
    return true;
}

bool ZebWidgetLoader::ReadIntSetting(QZXMLNode& node, const char* name, int& number) const {
    QZString value;
    return ReadSetting(node, name, value, number);
}

// Follows the same attribute-then-child order as ReadSetting, but in a child element it looks for
// a plain text node alone. The number goes through ZebLeadingReal, so the words and percentages of
// ReadInteger have no meaning here. Any non-empty text counts as given, numeric or not.
bool ZebWidgetLoader::ReadRealSetting(QZXMLNode& node, const char* name, double& number) const {
    const std::string_view key(name);
    QZString value;
    if (!node.GetAttribute(key, value) || value.IsEmpty()) {
        value.Empty();
        if (QZXMLNode* child = TakeChild(node, key)) {
            if (const QZXMLNode* text = ZebXMLFindChildOfKind(*child, kZebXMLTextBit))
                value = text->GetName();
        }
    }
    if (value.IsEmpty()) return false;
    number = ZebLeadingReal(value.ToStringView());
    return true;
}

// Reads the leading number, then looks at the rest of the text only where it matters. "40" gives
// 40, "40%" gives 40/100 of kPercentScale with the fraction cut off, "yes" has no leading number
// and gives 1, and "no" gives 0. Negative numbers are returned as they are, with or without a
// percent sign.
int ZebWidgetLoader::ReadInteger(const QZString& text) {
    const int number = ZebLeadingInt(text.ToStringView());
    if (number >= 1) {
        if (text.Find(U'%') < 0) return number;
        const double scaled = std::trunc(number / 100.0 * kPercentScale);
        // Converting a double beyond the int range is undefined in C++, so the limit is checked
        // before the cast.
        return scaled >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                         : static_cast<int>(scaled);
    }
    if (number == 0) {
        if (text.Compare("yes", 1) == 0 || text.Compare("true", 1) == 0) return 1;
        return 0;  // "no", "false" and any other word
    }
    return number;
}

QZString ZebWidgetLoader::ReadTextChild(const QZXMLNode& node) {
    const QZXMLNode* text = ZebXMLFindChildOfKind(node, kZebXMLTextBit | kZebXMLCDATABit);
    return text != nullptr ? text->GetName() : QZString();
}

// Gathers the attribute's value first, then the text nodes of every matching child in document
// order. An option attribute "A" followed by option elements "B" and "C" gives A, B, C and returns
// 3. CDATA sections are not collected.
int ZebWidgetLoader::ReadList(QZXMLNode& node, const char* name, std::vector<QZString>& list) {
    list.clear();
    const std::string_view key(name);
    QZString first;
    if (node.GetAttribute(key, first) && !first.IsEmpty()) list.push_back(first);
    for (QZXMLNode* child : node.GetChildren()) {
        if (child->GetType() != QZXMLNode::kElement ||
            !QZXMLNameOrder::Equal(child->GetName().ToStringView(), key, 1)) {
            continue;
        }
        child->SetHandled();
        for (const QZXMLNode* text : child->GetChildren()) {
            if (text->GetType() == QZXMLNode::kText) list.push_back(text->GetName());
        }
    }
    return static_cast<int>(list.size());
}

// Takes the script from the attribute, then from the child element, then, if allowed, from the
// node's own text. The line follows the source that supplied the text. Returns false, with the
// element unchanged, when all of them are empty.
bool ZebWidgetLoader::ReadAction(QZXMLNode& node, const char* event, ZebObject& element,
                                 bool parentTextAllowed) const {
    const std::string_view key(event);
    QZString text;
    int line = node.GetLine();
    if (!node.GetAttribute(key, text) || text.IsEmpty()) {
        text.Empty();
        if (QZXMLNode* child = TakeChild(node, key)) {
            if (const QZXMLNode* content = ZebXMLFindTextChild(*child)) {
                text = content->GetName();
                line = content->GetLine();
            }
        }
    }
    if (text.IsEmpty() && parentTextAllowed) {
        if (const QZXMLNode* content = ZebXMLFindTextChild(node)) {
            text = content->GetName();
            line = content->GetLine();
        }
    }
    if (text.IsEmpty()) return false;

    text.TrimLeft();
    text.TrimRight();
    ZebAction action;
    // The text is tried as a file name before its references are decoded, the reverse of the order
    // for inline text in ReadGlobalAction. On failure ReadScriptFile has already put the text into
    // action.script, which is what gets decoded.
    if (ReadScriptFile(text, action.script)) {
        action.file = ZebGetFullPath(ZebScriptPathToPlatform(text));
        action.line = 1;
    } else {
        DecodeReferences(action.script);
        action.file = m_descriptionPath;
        action.line = line;
    }
    element.SetAction(QZString(key), action);
    return true;
}

bool ZebWidgetLoader::ReadScriptFile(const QZString& text, QZString& script) const {
    // Widgets written for another platform name their files with backslashes.
    QZString path = text;
    path.TrimLeft();
    path.TrimRight();
    path = ZebScriptPathToPlatform(path);
    // Only a regular file of at most the reader's size is read; a folder, a FIFO or a device name
    // is taken as script text, without blocking on it.
    QZBuffer bytes;
    bool readable = false;
    if (!path.IsEmpty() && ZebIsPathClean(path)) {
        // An exception from the read means the same as an unreadable file: the text is treated as
        // script.
        try {
            readable = bytes.ReadFile(path);
        } catch (...) {
            readable = false;
        }
    }
    if (!readable) {
        // The caller's text goes back unchanged, not the trimmed and converted path, so
        // backslashes inside an inline script survive.
        script = text;
        return false;
    }
    script = ZebReadFile(bytes, m_encoding);
    // In strict mode a file's script stays as it was read. Inline text is decoded by the callers
    // whatever the mode.
    if (!m_strict) DecodeReferences(script);
    return true;
}

void ZebWidgetLoader::DecodeReferences(QZString& text) {
    // Stored widgets escape their scripts twice; each reference gets one pass of its own, in this
    // order, so "&amp;lt;" becomes "&lt;" and not "<".
    static const struct {
        QZString reference;
        QZString character;
    } kReferences[] = {
        {QZString("&lt;"), QZString("<")},   {QZString("&gt;"), QZString(">")},
        {QZString("&amp;"), QZString("&")},  {QZString("&quot;"), QZString("\"")},
        {QZString("&apos;"), QZString("'")},
    };
    if (text.Find(U'&') < 0) return;
    // A reference uncovered by the ampersand pass is still caught if its own pass comes later:
    // "&amp;quot;" first becomes "&quot;" and then a plain quotation mark.
    for (const auto& entry : kReferences) text.Replace(entry.reference, entry.character);
}

// The window has to be registered before the view is read. If it is not found, the view is left
// without a parent set here and loading goes on.
void ZebWidgetLoader::AttachToWindow(ZebViewElement& view, const QZString& windowName, const char* kind,
                                     int line) const {
    ZebWindowElement* window = nullptr;
    if (m_runtime->FindWindow(windowName, window)) {
        view.SetParentWindow(window);
        return;
    }
    ZebLogError("Error: window '%s' not found for %s '%s' (at line %d)", windowName.c_str(), kind,
                view.GetName().c_str(), line);
}

// The result is dropped on purpose of the signature: a refused name does not stop the element from
// being read.
void ZebWidgetLoader::ValidateName(const QZString& name, int line) const {
    (void)m_runtime->ValidateObjectName(name, m_descriptionPath, line, true);
}

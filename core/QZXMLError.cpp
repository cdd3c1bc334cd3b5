#include "core/QZXMLError.h"

namespace {

// Users see these texts (inside the load-failure message), so they stay exactly as written.
constexpr const char* kTexts[QZXMLError::kCodeCount] = {
    "No error",
    "Syntax Error on line %d",
    "Unterminated string on line %d",
    "Unexpected EOF at line %d",
    "Mismatched end tag at line %d",
    "Malformed ENTITY at line %d",
    "Unknown ENTITY at line %d",
    "Double hyphens are illegal in comments except as part of the end tag \"-->\" (line %d)",
    "Only one root element allowed (line %d)",
    "Illegal element encountered at line %d",
    "Illegal character encountered at line %d",
    "Illegal attribute encountered at line %d",
    "Invalid PubID Literal",
};

}  // namespace

const char* QZXMLError::GetText(int code) noexcept {
    if (code < 0 || code >= kCodeCount) {
        return "";
    }
    return kTexts[code];
}

QZString QZXMLError::GetMessage() const {
    // The texts are this file's own constants; the ones without "%d" ignore the line.
    QZString message = QZString::Format(GetText(code), line);
    if (!detail.IsEmpty()) {
        if (!message.IsEmpty()) {
            message += U' ';
        }
        message += detail;
    }
    return message;
}

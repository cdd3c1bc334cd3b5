#include "core/ZebSystemErrorText.h"

#include <cstring>
#include <string>

QZString ZebGetSystemErrorText(int code) {
    // glibc names codes it does not know "Unknown error N"; such a text says nothing the number
    // does not, so it counts as no text. strerrordesc_np gives null for them and is thread-safe.
    const char* text = ::strerrordesc_np(code);
    if (text == nullptr) return QZString();
    std::string message(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    try {
        return QZString(std::string_view(message));
    } catch (const QZString::InvalidEncoding&) {
        return QZString();
    }
}

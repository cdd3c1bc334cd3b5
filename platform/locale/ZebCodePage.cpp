/*
 * Turns a code page number into an ICU converter name, opens that converter for the single call
 * and converts the bytes to UTF-16 in one go. The converter is closed by its smart pointer on
 * every way out. On failure, exceptions included, the output is left empty and the result is
 * false.
 */
#include "platform/locale/ZebCodePage.h"

#include <unicode/ucnv.h>

#include <cstdint>
#include <memory>

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const noexcept { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Null when the name is empty or ICU cannot open it; callers see both as an unknown code page.
ConverterPtr OpenConverter(const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return converter;
}

}  // namespace

std::string ZebCodePageConverterName(unsigned int codePage) {
    switch (codePage) {
    case 0: return "windows-1252";
    case 1: return "ibm-437";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 10000: return "macintosh";
    case 10007: return "x-mac-cyrillic";
    case 12000: return "UTF-32LE";
    case 12001: return "UTF-32BE";
    case 20127: return "US-ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 50220: return "ISO-2022-JP";
    case 51932: return "EUC-JP";
    case 51949: return "EUC-KR";
    case 54936: return "GB18030";
    case 65000: return "UTF-7";
    case 65001: return "UTF-8";
    default: break;
    }
    // The part number is the offset from 28590: 28591 gives ISO-8859-1 and 28605 gives
    // ISO-8859-15.
    if (codePage >= 28591 && codePage <= 28606) {
        return "ISO-8859-" + std::to_string(codePage - 28590);
    }
    // Must come before the range below, which also covers 874, 932, 936, 949 and 950 and would
    // name them ibm- instead.
    if (codePage == 874 || (codePage >= 1250 && codePage <= 1258) || codePage == 932 ||
        codePage == 936 || codePage == 949 || codePage == 950) {
        return "windows-" + std::to_string(codePage);
    }
    // Names any number in the range; whether ICU has such a converter shows only when it is
    // opened.
    if (codePage >= 437 && codePage <= 1149) {
        return "ibm-" + std::to_string(codePage);
    }
    return std::string();
}

bool ZebCodePageToUTF16(const char* text, int n, unsigned int codePage, std::u16string& out) noexcept {
    try {
        out.clear();
        // ICU takes lengths as int32_t. The largest n allowed is 1073741822, and n * 2 + 2 is then
        // 2147483646, which still fits.
        if (text == nullptr || n < 0 || n > (INT32_MAX - 2) / 2) {
            return false;
        }
        ConverterPtr converter = OpenConverter(ZebCodePageConverterName(codePage));
        if (!converter) {
            return false;
        }
        // Checked after the converter is opened, so an empty text in an unknown code page still
        // fails.
        if (n == 0) {
            return true;
        }
        // A byte never yields more than two units in the code pages served here.
        out.resize(static_cast<size_t>(n) * 2 + 2);
        UErrorCode status = U_ZERO_ERROR;
        const int32_t units = ucnv_toUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()),
                                            text, n, &status);
        // On overflow ICU returns the full length needed, so one retry is enough. The status must
        // be reset first, because ICU functions do nothing when handed a failure; the extra unit
        // is for the terminating zero.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            status = U_ZERO_ERROR;
            out.resize(static_cast<size_t>(units) + 1);
            ucnv_toUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()), text, n, &status);
        }
        if (U_FAILURE(status)) {
            out.clear();
            return false;
        }
        // Cuts off the spare room; the returned count leaves out the terminating zero.
        out.resize(static_cast<size_t>(units));
        return true;
    } catch (...) {
        out.clear();
        return false;
    }
}

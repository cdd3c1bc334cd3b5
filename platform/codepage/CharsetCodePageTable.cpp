/*
 * Turns a charset name declared in a text into a Windows code-page number. ZebDetectCharset takes
 * the name from an XML declaration or a meta tag and passes it to the lookup here, which compares
 * it with one row of a constant table after another. The number found is meant for
 * ZebCodePageIcuName, so a new row needs a code page that is listed there too. Nothing here
 * changes while the program runs, so lookups take no lock.
 */
#include "platform/codepage/CharsetCodePageTable.h"

#include <algorithm>

namespace {

// Folds only the letters a to z, whatever the locale; digits, punctuation and bytes of 0x80 and up
// must match exactly. So "x-sjis" equals "X-SJIS", but "latin-1" does not equal "LATIN1".
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
    // The sizes come first because std::equal takes its length from a alone and would read past
    // the end of a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto upper = [](char c) {
                   return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
               };
               return upper(x) == upper(y);
           });
}

}  // namespace

// Declared charset names and the code pages that decode them. The Latin-1 names go to 1252 and the
// ISO Hebrew names to 1255, the supersets the platform used for them. The EUC-JP, ISO-2022-JP,
// HZ and KOI8-U names get code pages of their own: decoding them as Shift_JIS, GBK or KOI8-R
// would garble every non-ASCII character.
const std::array<CharsetCodePage, kCharsetCodePageCount> CharsetCodePageTable = {{
    {"ANSI_X3.4-1968", 1252},
    {"ANSI_X3.4-1986", 1252},
    {"ASCII", 1252},
    {"CP1252", 1252},
    {"CP367", 1252},
    {"CP819", 1252},
    {"CSASCII", 1252},
    {"IBM367", 1252},
    {"IBM819", 1252},
    {"ISO-8859-1", 1252},
    {"ISO-IR-100", 1252},
    {"ISO-IR-6", 1252},
    {"ISO_646.IRV:1991", 1252},
    {"ISO_8859-1", 1252},
    {"ISO_8859-1:1987", 1252},
    {"ISO646-US", 1252},
    {"ISO8859-1", 1252},
    {"LATIN1", 1252},
    {"US-ASCII", 1252},
    {"US", 1252},
    {"WINDOWS-1252", 1252},
    {"CP1250", 1250},
    {"WINDOWS-1250", 1250},
    {"X-CP1250", 1250},
    {"CP1251", 1251},
    {"WINDOWS-1251", 1251},
    {"X-CP1251", 1251},
    {"CP1253", 1253},
    {"WINDOWS-1253", 1253},
    {"CP1254", 1254},
    {"WINDOWS-1254", 1254},
    {"CP1256", 1256},
    {"WINDOWS-1256", 1256},
    {"CP1257", 1257},
    {"WINDOWS-1257", 1257},
    {"CP1258", 1258},
    {"WINDOWS-1258", 1258},
    {"CP1255", 1255},
    {"CSISOLATINHEBREW", 1255},
    {"HEBREW", 1255},
    {"ISO-8859-8", 1255},
    {"ISO-IR-138", 1255},
    {"ISO_8859-8", 1255},
    {"ISO_8859-8:1988", 1255},
    {"WINDOWS-1255", 1255},
    {"CSISOLATIN2", 28592},
    {"ISO-8859-2", 28592},
    {"ISO-IR-101", 28592},
    {"ISO_8859-2", 28592},
    {"ISO_8859-2:1987", 28592},
    {"ISO8859-2", 28592},
    {"L2", 28592},
    {"LATIN2", 28592},
    {"ISO-8859-3", 28593},
    {"ISO-8859-4", 28594},
    {"ISO-8859-5", 28595},
    {"ISO-8859-6", 28596},
    {"ISO-8859-7", 28597},
    {"ISO-8859-9", 28599},
    {"ISO-8859-10", 28600},
    {"ISO-8859-13", 28603},
    {"ISO-8859-14", 28604},
    {"ISO-8859-15", 28605},
    {"CSEUCPKDFMTJAPANESE", 51932},
    {"CSISO2022JP", 50220},
    {"CSSHIFTJIS", 932},
    {"EXTENDED_UNIX_CODE_PACKED_FORMAT_FOR_JAPANESE", 51932},
    {"ISO-2022-JP", 50220},
    {"MS_KANJI", 932},
    {"SHIFT-JIS", 932},
    {"SHIFT_JIS", 932},
    {"X-EUC-JP", 51932},
    {"X-EUC", 51932},
    {"X-SJIS", 932},
    {"CHINESE", 936},
    {"CSGB2312", 936},
    {"CSISO58GB231280", 936},
    {"GB_2312-80", 936},
    {"GB2312", 936},
    {"HZ-GB-2312", 52936},
    {"ISO-IR-58", 936},
    {"BIG5", 950},
    {"CSBIG5", 950},
    {"X-X-BIG5", 950},
    {"CSEUCKR", 949},
    {"CSKSC56011987", 949},
    {"EUC-KR", 949},
    {"ISO-IR-149", 949},
    {"KOREAN", 949},
    {"KS-C-5601-1987", 949},
    {"KS-C-5601", 949},
    {"KS_C_5601-1987", 949},
    {"KS_C_5601-1989", 949},
    {"KS_C_5601", 949},
    {"KSC-5601", 949},
    {"KSC_5601", 949},
    {"KSC5601", 949},
    {"CSISO2022KR", 50225},
    {"ISO-2022-KR", 50225},
    {"CSKOI8R", 20866},
    {"KOI8-R", 20866},
    {"KOI8-U", 21866},
    {"IBM874", 874},
    {"WINDOWS-874", 874},
    {"IBM037", 37},
    {"IBM424", 424},
    {"IBM437", 437},
    {"IBM500", 500},
    {"IBM850", 850},
    {"IBM852", 852},
    {"IBM855", 855},
    {"IBM857", 857},
    {"IBM860", 860},
    {"IBM861", 861},
    {"IBM862", 862},
    {"IBM863", 863},
    {"IBM864", 864},
    {"IBM865", 865},
    {"IBM866", 866},
    {"IBM869", 869},
    {"IBM875", 875},
    {"IBM1026", 1026},
    {"MACINTOSH", 2},
    {"UTF-8", 65001},
}};

// The name is not trimmed: "utf-8" gives 65001, but the same name with a leading blank gives -1,
// as does an empty name.
int ZebCharsetToCodePage(std::string_view name) noexcept {
    // kCharsetCodePageCount must equal the number of rows: one row too many does not compile, but
    // one too few leaves a null name, which must not become a string_view.
    for (const CharsetCodePage& row : CharsetCodePageTable) {
        if (EqualsIgnoringAsciiCase(name, row.name)) {
            return row.codePage;
        }
    }
    // Zero could not mean "not found", since ZebCodePageIcuName knows 0 as a code page.
    return -1;
}

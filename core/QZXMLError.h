#pragma once
// QZXMLError: the one error a parse of a widget description can end with. Thrown by value inside
// the parser and returned by QZXMLDocument::Parse; code 0 means success.
#include "core/QZString.h"

struct QZXMLError {
    enum Code : int {
        kNoError = 0,
        kSyntaxError = 1,
        kUnterminatedString = 2,
        kUnexpectedEOF = 3,
        kMismatchedEndTag = 4,
        kMalformedEntity = 5,
        kUnknownEntity = 6,
        kDoubleHyphenInComment = 7,
        kMultipleRootElements = 8,  // kept for its text; any number of top-level elements is accepted
        kIllegalElement = 9,
        kIllegalCharacter = 10,
        kIllegalAttribute = 11,
        kInvalidPubIdLiteral = 12,
    };
    static constexpr int kCodeCount = 13;

    int code = kNoError;
    QZString detail;  // usually empty
    int line = 0;

    // The code's text with the line filled in, then a blank and the detail when there is one.
    QZString GetMessage() const;
    // The code's text with "%d" where the line goes; "" for a code outside the table.
    static const char* GetText(int code) noexcept;
};

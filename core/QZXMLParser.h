#pragma once
// QZXMLParser: reads one widget description into a QZXMLDocument; it lives only during
// QZXMLDocument::Parse. Lenient until the document switches strict mode on with the processing
// instruction <?quillomatics xml-strict="yes"?>. The parser keeps no recursion of its own: open
// elements sit on an explicit stack, bounded by kMaxDepth so that every later walk of the tree
// stays cheap; deeper input is a syntax error.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/QZRef.h"
#include "core/QZString.h"
#include "core/QZXMLAttributes.h"
#include "core/QZXMLError.h"
#include "core/QZXMLNode.h"

class QZXMLDocument;
class QZXMLNode;

class QZXMLParser {
public:
    // Elements may nest this deep; one more level is a syntax error.
    static constexpr int kMaxDepth = 1000;

    QZXMLParser(const QZString& text, QZXMLDocument& document);
    QZXMLParser(const QZXMLParser&) = delete;
    QZXMLParser& operator=(const QZXMLParser&) = delete;

    // Parses the whole text into the document's root; the first error ends the parse.
    QZXMLError Parse();

private:
    enum class Token {
        kEnd,
        kPIOpen,
        kPIClose,
        kEndTagOpen,
        kCDATAOpen,
        kDoctypeOpen,
        kCommentOpen,
        kStartTagOpen,
        kTagClose,
        kBracket,
        kEmptyTagClose,
        kEquals,
        kName,
    };

    void ParseDocument();
    void ParseElement(QZXMLNode* parent);
    QZRef<QZXMLNode> ParseStartTag(bool& empty);
    void ParseEndTag(const QZXMLNode& element);
    void ParseText(QZXMLNode* parent);
    void ParsePI(QZXMLNode* parent);
    void ParseDoctype();
    std::string_view ScanMarkedSection(unsigned char specialClass, const char* endMarker);
    void ParseCDATA(QZXMLNode* parent);
    void ParseComment(QZXMLNode* parent);
    QZString ReadAttributeValue();
    void ReadQuotedLiteral(bool publicId);
    void ReadReference(std::string& out);
    int DecodeReference(std::string& out);
    Token NextToken(bool topLevel);
    void ReadName();
    void SkipWhitespace() noexcept;
    void TakeLineBreak(std::string* out) noexcept;
    void TakeCheckedCharacter();
    bool Follows(const char* literal) const noexcept;
    bool IsStrict() const noexcept;
    void AppendNode(QZXMLNode* parent, int type, std::string_view content, int line);
    static QZString MakeString(std::string_view bytes);
    [[noreturn]] void Fail(int code, int line) const;
    [[noreturn]] void Fail(int code, int line, const QZString& detail) const;

    QZXMLDocument& m_document;
    const char* m_p;                                   // the next character's first byte
    const char* m_end;                                 // one past the last byte
    int m_line = 1;                                    // counts the line breaks before m_p
    int m_tokenLine = 1;                               // where the last token began
    std::string_view m_name;                           // the last name token
    std::string m_buffer;                              // decoded text being built
    std::vector<QZXMLAttributes::Entry> m_attributes;  // of the start tag being read
};

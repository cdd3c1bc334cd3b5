/*
 * Parses short XML inputs and checks the resulting tree, error code, line number and document
 * state. Most tests follow one path: a string goes into QZXMLDocument::Parse, the returned
 * QZXMLError is compared, and the tree under GetRoot() is flattened by DumpRoot and Dump into one
 * line of text to match against a literal. Larger groups of inputs sit in local Case tables, whose
 * loops build new documents per row so that no state passes between rows. Strict mode is a state
 * of the document that the input itself switches on, which is why several tests put kStrict in
 * front of the body. Later tests cover limits and lifetime: nesting depth, long attribute lists,
 * declared entities and nodes held after the document is gone.
 */
#include "core/QZXMLDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/QZXMLParser.h"

namespace {

// A compact picture of a subtree: elements as name{attributes}[children], text as 'x', CDATA as
// C'x', comments as !'x', processing instructions as ?target{attributes}.
std::string Dump(const QZXMLNode& node) {
    std::string out;
    // Appends to the enclosing out by reference, so elements and processing instructions share it;
    // out must already hold the name when it runs. A node without attributes gets no braces at
    // all, not an empty pair.
    auto attributes = [&] {
        if (node.GetAttributes().empty()) {
            return;
        }
        out += '{';
        bool first = true;
        // Entries come in the container's name order, not in source order, so expected strings
        // must be written that way: version="1.0" encoding="UTF-8" dumps as
        // {encoding=UTF-8,version=1.0}.
        for (const QZXMLAttributes::Entry& entry : node.GetAttributes()) {
            out += first ? "" : ",";
            out += entry.name.ToStdString() + "=" + entry.value.ToStdString();
            first = false;
        }
        out += '}';
    };
    switch (node.GetType()) {
        // Text, CDATA and comment nodes carry their content in the name, so GetName() returns the
        // characters themselves. These cases return early because such nodes are shown without
        // attributes or children.
        case QZXMLNode::kText:
            return "'" + node.GetName().ToStdString() + "'";
        case QZXMLNode::kCDATA:
            return "C'" + node.GetName().ToStdString() + "'";
        case QZXMLNode::kComment:
            return "!'" + node.GetName().ToStdString() + "'";
        case QZXMLNode::kProcessingInstruction:
            out = "?" + node.GetName().ToStdString();
            attributes();
            return out;
        default:
            break;
    }
    out = node.GetName().ToStdString();
    attributes();
    // An element without children gets no brackets, so <a></a> and <a/> both dump as "a" and a
    // test cannot tell them apart by the dump.
    if (!node.GetChildren().empty()) {
        out += '[';
        for (size_t i = 0; i < node.GetChildren().size(); ++i) {
            // Recurses once per tree level, so it suits the small trees here; the depth test walks
            // its deep tree with a loop instead.
            out += (i > 0 ? "," : "") + Dump(*node.GetChildren()[i]);
        }
        out += ']';
    }
    return out;
}

// Starts at the root's children, so the root itself does not appear. Top-level nodes are parted by
// a space and nested ones by a comma; a document without nodes gives "".
std::string DumpRoot(const QZXMLDocument& document) {
    std::string out;
    for (const QZXMLNode* child : document.GetRoot()->GetChildren()) {
        out += (out.empty() ? "" : " ") + Dump(*child);
    }
    return out;
}

constexpr const char* kStrict = "<?quillomatics xml-strict=\"yes\"?>";

const char* kWidget =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- Clock -->\n"
    "<widget version=\"1.2\" minimumVersion='2.0'>\n"
    "  <debug>off</debug>\n"
    "  <window name=\"main\"\n"
    "          title=\"Clock &amp; Date\" width=200 height=\"120\">\n"
    "    <image src=\"Resources/face.png\" hOffset=\"0\"/>\n"
    "    <text name=\"time\" data=\"12:00\" size=\"18\"/>\n"
    "  </window>\n"
    "  <action trigger=\"onLoad\"><![CDATA[\n"
    "    if (a < b && c > d) update();\n"
    "  ]]></action>\n"
    "  <preference name=\"format\" type=\"popup\">\n"
    "    <option>12 hour</option>\n"
    "  </preference>\n"
    "</widget>\n";

}  // namespace

TEST(QZXMLDocumentTest, ParsesAWidgetDescriptionIntoATree) {
    QZXMLDocument document;
    const QZXMLError error = document.Parse(QZString(kWidget));
    ASSERT_EQ(error.code, QZXMLError::kNoError) << error.GetMessage().ToStdString();
    // The indentation between elements leaves no text nodes in the tree, while the CDATA content
    // keeps its line breaks and spaces in full.
    EXPECT_EQ(DumpRoot(document),
              "?xml{encoding=UTF-8,version=1.0} !' Clock ' "
              "widget{minimumVersion=2.0,version=1.2}["
              "debug['off'],"
              "window{height=120,name=main,title=Clock & Date,width=200}["
              "image{hOffset=0,src=Resources/face.png},text{data=12:00,name=time,size=18}],"
              "action{trigger=onLoad}[C'\n    if (a < b && c > d) update();\n  '],"
              "preference{name=format,type=popup}[option['12 hour']]]");

    const QZXMLNode* root = document.GetRoot();
    EXPECT_EQ(root->GetType(), QZXMLNode::kRoot);
    // The second argument decides how the name is compared: with 1 "WIDGET" finds the widget
    // element, with 0 the same name finds nothing.
    const QZXMLNode* widget = root->FindChild(QZString("WIDGET"), 1);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(root->FindChild(QZString("WIDGET"), 0), nullptr);
    // Parsing leaves this element unhandled, whereas the CDATA node checked further down is
    // already marked as handled.
    EXPECT_FALSE(widget->IsHandled());
    EXPECT_EQ(widget->GetLine(), 3);

    const QZXMLNode* window = widget->FindChild(QZString("window"), 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetLine(), 5);
    EXPECT_EQ(window->GetChildren()[1]->GetLine(), 8);
    const QZXMLNode* script = widget->FindChild(QZString("action"), 0)->GetChildren()[0];
    EXPECT_EQ(script->GetLine(), 10);
    EXPECT_TRUE(script->IsHandled());
    EXPECT_EQ(widget->FindChild(QZString("preference"), 0)->GetChildren()[0]->GetChildren()[0]->GetLine(),
              14);

    QZString value;
    EXPECT_TRUE(window->GetAttribute(QZString("title"), value));
    EXPECT_EQ(value.ToStdString(), "Clock & Date");
    // Attribute names are matched by case. A failed lookup also clears the output: value held
    // "Clock & Date" from the call before and is empty afterwards, so a caller cannot keep a
    // default in it.
    EXPECT_FALSE(window->GetAttribute(QZString("Title"), value));
    EXPECT_TRUE(value.IsEmpty());

    const auto& declaration = document.GetDeclarationAttributes();
    ASSERT_EQ(declaration.size(), 2u);
    EXPECT_EQ(declaration.at(QZString("version")).ToStdString(), "1.0");
    EXPECT_FALSE(document.IsStrict());
}

// Every error the parser raises, with the line it reports.
TEST(QZXMLDocumentTest, ReportsEachErrorWithItsLine) {
    struct Case {
        std::string input;
        int code;
        int line;
    };
    const std::string strict = kStrict;
    const std::vector<Case> cases = {
        {"<a>\n<b c>", QZXMLError::kSyntaxError, 2},         // attribute without "="
        {"<a b=c/d/>", QZXMLError::kSyntaxError, 1},         // unquoted value ends at "/"
        {"<a b=>", QZXMLError::kSyntaxError, 1},             // empty unquoted value
        {"\n\n<1a/>", QZXMLError::kSyntaxError, 3},          // not a name
        {"<a>?</a><b \x01/>", QZXMLError::kSyntaxError, 1},  // no token starts with a control
        {"<a>\n<b>x</b", QZXMLError::kUnexpectedEOF, 2},
        {"<a>", QZXMLError::kUnexpectedEOF, 1},
        {"<a b=\"x\n\ny", QZXMLError::kUnterminatedString, 1},  // line where the value began
        {"<a>\n\n</b>", QZXMLError::kMismatchedEndTag, 3},
        {strict + "\n<a>&lt</a>", QZXMLError::kMalformedEntity, 2},
        {strict + "<a>\n&#X41;</a>", QZXMLError::kMalformedEntity, 2},
        {strict + "<a>\n\n&nbsp;</a>", QZXMLError::kUnknownEntity, 3},
        {strict + "\n<!-- a -- b -->", QZXMLError::kDoubleHyphenInComment, 2},
        {"<a/>\nwidget", QZXMLError::kIllegalElement, 2},  // text at the top level
        {"<a/>\n</a>", QZXMLError::kIllegalElement, 2},
        {"<![CDATA[x]]>", QZXMLError::kIllegalElement, 1},
        {"<a><![CDATA[\n\x02]]></a>", QZXMLError::kIllegalCharacter, 2},
        {"<!-- \xEF\xBF\xBE -->", QZXMLError::kIllegalCharacter, 1},  // U+FFFE
        {"<a b=c\x7F\x01/>", QZXMLError::kIllegalCharacter, 1},
        {strict + "\n<a b=c/>", QZXMLError::kIllegalAttribute, 2},
        {"<!DOCTYPE w PUBLIC\n\"-//x{y}//EN\" \"w.dtd\">", QZXMLError::kInvalidPubIdLiteral, 2},
    };
    for (const Case& c : cases) {
        // Strict mode stays on once the input has set it, so a new document per row keeps one row
        // from changing the next.
        QZXMLDocument document;
        const QZXMLError error = document.Parse(QZString(c.input));
        EXPECT_EQ(error.code, c.code) << c.input;
        EXPECT_EQ(error.line, c.line) << c.input;
    }
}

TEST(QZXMLDocumentTest, MessagesCarryTheLineAndTheDetail) {
    QZXMLDocument document;
    // Two line breaks precede SYSTEM, and the stray x stands on that same third line where ">"
    // must follow. The message joins the error's name, its line and then the detail text.
    const QZXMLError error = document.Parse(QZString("<!DOCTYPE w\n\nSYSTEM \"w.dtd\" x>"));
    EXPECT_EQ(error.code, QZXMLError::kSyntaxError);
    EXPECT_EQ(error.GetMessage().ToStdString(), "Syntax Error on line 3 Expected '>'");

    // The parentheses around the braces are required: the preprocessor does not treat braces as
    // grouping, so their commas would split the macro's arguments. The line given is 4, yet this
    // message leaves it out, unlike the two below.
    EXPECT_EQ((QZXMLError{QZXMLError::kInvalidPubIdLiteral, QZString(), 4}).GetMessage().ToStdString(),
              "Invalid PubID Literal");
    EXPECT_EQ((QZXMLError{QZXMLError::kDoubleHyphenInComment, QZString(), 9}).GetMessage().ToStdString(),
              "Double hyphens are illegal in comments except as part of the end tag \"-->\" (line 9)");
    // Made by hand because an ordinary parse accepts several top-level elements, as the "<a/><b/>"
    // row further down shows.
    EXPECT_EQ((QZXMLError{QZXMLError::kMultipleRootElements, QZString(), 2}).GetMessage().ToStdString(),
              "Only one root element allowed (line 2)");
    EXPECT_EQ(QZXMLError{}.GetMessage().ToStdString(), "No error");
}

TEST(QZXMLDocumentTest, DoctypeIsReadAndItsErrorsExplained) {
    struct Case {
        const char* input;
        int code;
        const char* detail;
    };
    // The detail names what was expected and, for a wrong keyword, what was found; the last two
    // kinds carry none. In the last row the ">" closes only the ENTITY declaration, and without a
    // "]" the subset runs to the end of the input.
    const std::vector<Case> cases = {
        {"<!DOCTYPE>", QZXMLError::kSyntaxError, "Expected root element name"},
        {"<!DOCTYPE w FOO \"x\">", QZXMLError::kSyntaxError, "Expected SYSTEM or PUBLIC. Found \"FOO\""},
        {"<!DOCTYPE w SYSTEM x>", QZXMLError::kSyntaxError, "Expected string"},
        {"<!DOCTYPE w SYSTEM \"x>", QZXMLError::kUnterminatedString, ""},
        {"<!DOCTYPE w [ <!ENTITY x 'y'>", QZXMLError::kUnexpectedEOF, ""},
    };
    for (const Case& c : cases) {
        QZXMLDocument document;
        const QZXMLError error = document.Parse(QZString(c.input));
        EXPECT_EQ(error.code, c.code) << c.input;
        EXPECT_EQ(error.detail.ToStdString(), c.detail) << c.input;
    }

    // The subset is passed over without declaring anything; the last DOCTYPE names the root.
    QZXMLDocument document;
    const QZXMLError error = document.Parse(QZString(
        "<!DOCTYPE first SYSTEM 'a.dtd'>\n"
        "<!DOCTYPE widget PUBLIC \"-//Tessivar//DTD Widget 1.0//EN\" 'w.dtd' [\n<!ENTITY nbsp ' '>\n]>\n"
        "<widget>&nbsp;</widget>"));
    EXPECT_EQ(error.code, QZXMLError::kNoError);
    EXPECT_EQ(document.GetDoctypeName().ToStdString(), "widget");
    // Since the ENTITY line declared nothing, &nbsp; is unknown and lenient parsing leaves it as
    // literal text. The DOCTYPEs themselves add no node to the tree.
    EXPECT_EQ(DumpRoot(document), "widget['&nbsp;']");
}

// The same input in both modes: exactly the points that strict mode changes.
TEST(QZXMLDocumentTest, StrictModeChangesOnlyItsOwnPoints) {
    struct Case {
        const char* body;
        const char* lenient;  // tree dump, or "" when the parse fails
        // Compared only when strictCode is 0; rows that fail leave it as "".
        const char* strict;
        int strictCode;
    };
    // In the whitespace row both modes trim the ends, but only strict mode folds inner runs: "one
    // \t two\n\n  three" becomes "one two three". Lenient mode also lets </A> close <a> and takes
    // "<--" as a comment opener; strict mode rejects both.
    const std::vector<Case> cases = {
        {"<a>x &nbsp; y</a>", "a['x &nbsp; y']", "", QZXMLError::kUnknownEntity},
        {"<a>&#X41;</a>", "a['&#X41;']", "", QZXMLError::kMalformedEntity},
        {"<a></A>", "a", "", QZXMLError::kMismatchedEndTag},
        {"<a b=c/>", "a{b=c}", "", QZXMLError::kIllegalAttribute},
        {"<a><!-- x -- y --></a>", "a[!' x -- y ']", "", QZXMLError::kDoubleHyphenInComment},
        {"<a><--x--></a>", "a[!'x']", "", QZXMLError::kSyntaxError},
        {"<a>\n  one \t two\n\n  three  </a>", "a['one \t two\n\n  three']", "a['one two three']", 0},
        {"<a> x &lt;&amp; y </a>", "a['x <& y']", "a['x <& y']", 0},
        {"<a>\x01x\x7F</a>", "a['x']", "a['\x01x\x7F']", 0},  // lenient trimming cuts controls too
        {"<a b='&lt;&gt;' c=\"&#65;&#x41;\"/>", "a{b=<>,c=AA}", "a{b=<>,c=AA}", 0},
    };
    for (const Case& c : cases) {
        QZXMLDocument lenient;
        ASSERT_EQ(lenient.Parse(QZString(c.body)).code, QZXMLError::kNoError) << c.body;
        EXPECT_EQ(DumpRoot(lenient), c.lenient) << c.body;

        QZXMLDocument strict;
        // The switch must come before the body, because it does not act on markup already read.
        const QZXMLError error = strict.Parse(QZString((std::string(kStrict) + c.body).c_str()));
        EXPECT_EQ(error.code, c.strictCode) << c.body;
        if (c.strictCode == 0) {
            // The switch is itself a processing instruction and becomes the first node, so its
            // dump is put in front of the expected one. After a failure only the code is checked,
            // since nodes completed before an error stay in the tree.
            EXPECT_EQ(DumpRoot(strict), std::string("?quillomatics{xml-strict=yes} ") + c.strict) << c.body;
        }
    }
}

TEST(QZXMLDocumentTest, StrictSwitchTakesEffectAtOnceAndStaysOn) {
    struct Case {
        const char* input;
        bool strict;
        int code;
    };
    // The exact values yes, 1 and true switch strict mode on, and only under the lower-case target
    // quillomatics; "Yes" and "TRUE" do nothing, and a later "no" does not undo it. In the first
    // row the switch already binds the rest of its own instruction, so x=y fails. In the last row
    // <a b=c/> passes before the switch and <d e=f/> fails after it.
    const std::vector<Case> cases = {
        {"<?quillomatics xml-strict=\"yes\" x=y?>", true, QZXMLError::kIllegalAttribute},
        {"<?quillomatics xml-strict=yes ?><a b=\"1\"/>", true, 0},  // the switch itself is read leniently
        {"<?quillomatics xml-strict='1'?>", true, 0},
        {"<?quillomatics xml-strict='true'?><?quillomatics xml-strict='no'?><a></A>", true,
         QZXMLError::kMismatchedEndTag},
        {"<?quillomatics xml-strict='Yes'?><a></A>", false, 0},
        {"<?quillomatics xml-strict='TRUE'?>", false, 0},
        {"<?Quillomatics xml-strict='yes'?>", false, 0},
        {"<?xml xml-strict='yes'?>", false, 0},
        {"<a b=c/><?quillomatics xml-strict='yes'?><d e=f/>", true, QZXMLError::kIllegalAttribute},
    };
    for (const Case& c : cases) {
        QZXMLDocument document;
        EXPECT_EQ(document.Parse(QZString(c.input)).code, c.code) << c.input;
        // Checked after failed parses too: the mode remains set when the error comes later in the
        // input.
        EXPECT_EQ(document.IsStrict(), c.strict) << c.input;
    }
}

TEST(QZXMLDocumentTest, ReferencesDecodeToTheirCharacters) {
    struct Case {
        const char* value;  // written inside a quoted attribute value
        // A std::string, not a C string, because two rows decode to a single zero character, which
        // would end a C string at length 0.
        std::string decoded;
    };
    // Decimal 65 and hex 41 are both "A" and hex 4a is "J", hence "AAJ". A surrogate, a
    // noncharacter, a value above U+10FFFF and a number too long for an integer each turn into one
    // U+FFFD (EF BF BD), so that row yields four of them. Tabs and line breaks in a value are
    // kept, not turned into spaces.
    const std::vector<Case> cases = {
        {"&#65;&#x41;&#x4a;", "AAJ"},
        {"&#;", std::string(1, '\0')},  // no digits: U+0000
        {"&#x;", std::string(1, '\0')},
        {"&#233;", "\xC3\xA9"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&#xD800;&#xFFFE;&#x110000;&#99999999999999999999;",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"&amp;lt;", "&lt;"},  // decoded once only
        {"&quot;&apos;", "\"'"},
        {"a&lt b", "a&lt b"},  // malformed: a literal "&", then read on
        {"&ltx;&", "&ltx;&"},  // unknown, then cut off by the end of the value
        {"tab\tand\nbreak", "tab\tand\nbreak"},
    };
    for (const Case& c : cases) {
        QZXMLDocument document;
        const std::string input = std::string("<a v=\"") + c.value + "\"/>";
        ASSERT_EQ(document.Parse(QZString(input.data(), static_cast<int>(input.size()))).code, 0) << c.value;
        QZString value;
        ASSERT_TRUE(document.GetRoot()->GetChildren()[0]->GetAttribute(QZString("v"), value));
        EXPECT_EQ(value.ToStdString(), c.decoded) << c.value;
    }
    QZXMLDocument document;
    ASSERT_EQ(document.Parse(QZString("<a v='&#;'/>")).code, 0);
    QZString value;
    document.GetRoot()->GetChildren()[0]->GetAttribute(QZString("v"), value);
    // The zero character counts towards the length, so the string's end is not found by looking
    // for a zero.
    EXPECT_EQ(value.GetLength(), 1);
}

TEST(QZXMLDocumentTest, CountsLineBreaksOfEveryKindOnceAndReadsThemAsLF) {
    QZXMLDocument document;
    // LF, CR LF, lone CR and CR LF again: the error is on the fifth line.
    EXPECT_EQ(document.Parse(QZString("<a>\n<b>\r\n</b>\r<c/>\r\n<d =/></a>")).line, 5);

    QZXMLDocument content;
    ASSERT_EQ(
        content.Parse(QZString("<a t=\"1\r\n2\r3\">x\r\ny<![CDATA[p\r\nq\rr]]><!--s\r\nt--></a>\r\n<b/>"))
            .code,
        0);
    EXPECT_EQ(DumpRoot(content), "a{t=1\n2\n3}['x\ny',C'p\nq\nr',!'s\nt'] b");
    // Breaks inside values, text, CDATA and comments count as well: 1, plus 2 in the attribute, 1
    // in the text, 2 in the CDATA, 1 in the comment and 1 after </a>, gives 8.
    EXPECT_EQ(content.GetRoot()->GetChildren()[1]->GetLine(), 8);
}

TEST(QZXMLDocumentTest, MarkupReadAsTextAndOtherLenientDetails) {
    struct Case {
        const char* input;
        const char* dump;
    };
    // Names differ by case, so B is no duplicate of b, and b sorts before B. The unquoted d stops
    // at "/", leaving "<e". An empty CDATA section still makes a node and splits the text around
    // it in two. The second comment opens with "<!--" and takes the remaining "->" as its content.
    const std::vector<Case> cases = {
        {"<a/><b/>", "a b"},                           // any number of top-level elements
        {"<a><?pi x='1'?>y</a>", "a['pi x='1'?>y']"},  // a PI opener inside content is dropped
        {"<a><!DOCTYPE z>y</a>", "a['z>y']"},
        {"<a b='1' b='2' B='3'/>", "a{b=1,B=3}"},        // first of a duplicate stays
        {"<a b = \"x\" c=1 d=<e/>", "a{b=x,c=1,d=<e}"},  // unquoted values may hold "<"
        {"<a>x<![CDATA[]]>y</a>", "a['x',C'','y']"},
        {"<!---->\n<!--->", "!'' !'->'"},  // an unclosed comment ends with the input
        {"<a>A\xC2\xB7</a><n\xC2\xB7m/>", "a['A\xC2\xB7'] n\xC2\xB7m"},
        {"<? x a='1' ?>", "?x{a=1}"},
    };
    for (const Case& c : cases) {
        QZXMLDocument document;
        const QZXMLError error = document.Parse(QZString(c.input));
        EXPECT_EQ(error.code, QZXMLError::kNoError) << c.input << ": " << error.GetMessage().ToStdString();
        EXPECT_EQ(DumpRoot(document), c.dump) << c.input;
    }
}

TEST(QZXMLDocumentTest, KeepsWhatWasCompleteBeforeAnError) {
    QZXMLDocument document;
    const QZXMLError error = document.Parse(QZString("<?xml version='1.0'?><a><b/></a><c><d/><e>"));
    EXPECT_EQ(error.code, QZXMLError::kUnexpectedEOF);
    // <c> was never closed, so neither it nor its finished child <d/> reaches the root, while the
    // instruction and the closed <a> remain.
    EXPECT_EQ(DumpRoot(document), "?xml{version=1.0} a[b]");
}

TEST(QZXMLDocumentTest, BoundsTheNestingDepth) {
    // Puts one start tag on each line, so the element at depth n opens on line n and the reported
    // line also tells the depth. The end tags share the last line.
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) {
            text += "<e>\n";
        }
        for (int i = 0; i < depth; ++i) {
            text += "</e>";
        }
        return text;
    };
    QZXMLDocument deepest;
    ASSERT_EQ(deepest.Parse(QZString(nested(QZXMLParser::kMaxDepth).c_str())).code, 0);
    const QZXMLNode* node = deepest.GetRoot();
    int depth = 0;
    // Starts at the root, which is not counted, and adds one per step down, so depth ends as the
    // number of nested elements. The line breaks between tags leave no text node that could take
    // the place of child 0.
    while (!node->GetChildren().empty()) {
        node = node->GetChildren()[0];
        ++depth;
    }
    EXPECT_EQ(depth, QZXMLParser::kMaxDepth);

    QZXMLDocument tooDeep;
    const QZXMLError error = tooDeep.Parse(QZString(nested(QZXMLParser::kMaxDepth + 1).c_str()));
    EXPECT_EQ(error.code, QZXMLError::kSyntaxError);
    // The limit is inclusive: kMaxDepth levels parse, and the error falls on the first start tag
    // beyond them.
    EXPECT_EQ(error.line, QZXMLParser::kMaxDepth + 1);
    EXPECT_FALSE(error.detail.IsEmpty());
    // The outermost element was still open when parsing stopped, so nothing was added to the root.
    EXPECT_TRUE(tooDeep.GetRoot()->GetChildren().empty());

    // Far deeper input ends in the same error, not in a stack overflow.
    QZXMLDocument hostile;
    std::string opens;
    for (int i = 0; i < 200000; ++i) {
        opens += "<a>";
    }
    // No tag is closed here, so a syntax error instead of kUnexpectedEOF shows that parsing
    // stopped at the limit and did not read on to the end.
    EXPECT_EQ(hostile.Parse(QZString(opens.c_str())).code, QZXMLError::kSyntaxError);
}

TEST(QZXMLDocumentTest, NodesACallerHoldsOutliveTheDocument) {
    // Declared outside the block so that it lives on when the document is destroyed at the closing
    // brace.
    QZRef<QZXMLNode> kept;
    {
        QZXMLDocument document;
        ASSERT_EQ(document.Parse(QZString("<w><window name='main'><image/></window></w>")).code, 0);
        kept = QZRef<QZXMLNode>(document.GetRoot()->GetChildren()[0]->GetChildren()[0]);
        // One reference belongs to the parent w and one to kept. Destroying the document releases
        // the first, leaving the count at 1.
        EXPECT_EQ(kept->GetRefCount(), 2);
    }
    EXPECT_EQ(kept->GetRefCount(), 1);
    EXPECT_EQ(Dump(*kept), "window{name=main}[image]");
    // The window still owns its child, so holding one node keeps its whole subtree alive; kept
    // adds no reference to the image itself.
    EXPECT_EQ(kept->GetChildren()[0]->GetRefCount(), 1);
}

TEST(QZXMLDocumentTest, EntitiesAreThePredefinedFive) {
    QZXMLDocument document;
    QZString value;
    // Entity names are passed without "&" and ";", and their case matters, as the LT lookup below
    // shows.
    for (const char* name : {"lt", "gt", "amp", "quot", "apos"}) {
        EXPECT_TRUE(document.GetEntity(QZString(name), value)) << name;
    }
    EXPECT_FALSE(document.GetEntity(QZString("nbsp"), value));
    EXPECT_FALSE(document.GetEntity(QZString("LT"), value));
    // A declared entity joins them; an existing one keeps its text.
    document.DeclareEntity(QZString("nbsp"), QZString("\xC2\xA0"));
    document.DeclareEntity(QZString("lt"), QZString("!"));
    // Entities declared before Parse are still known during it. The no-break space also survives
    // at the start of the text, so trimming does not remove it.
    ASSERT_EQ(document.Parse(QZString("<a>&nbsp;&lt;</a>")).code, 0);
    EXPECT_EQ(DumpRoot(document), "a['\xC2\xA0<']");

    // Declaration attributes gather over every "xml" instruction; the first value stays.
    QZXMLDocument declared;
    ASSERT_EQ(declared.Parse(QZString("<?xml version='1.0'?><a/><?xml version='2.0' encoding='x'?>")).code,
              0);
    // The second instruction follows an element and is still gathered: its version is ignored
    // because one exists, and its encoding is added.
    EXPECT_EQ(declared.GetDeclarationAttributes().at(QZString("version")).ToStdString(), "1.0");
    EXPECT_EQ(declared.GetDeclarationAttributes().at(QZString("encoding")).ToStdString(), "x");
}

TEST(QZXMLDocumentTest, ManyAttributesInAnyOrderKeepTheirFirstValues) {
    // Enough names for the large sort, written backwards, with repeats (also of a name that
    // needs the collator) further on.
    std::string input = "<a";
    for (int i = 39; i >= 0; --i) {
        input += " k" + std::to_string(i) + "='" + std::to_string(i) + "'";
    }
    input += " m\xC2\xB7x='first' k7='late' K7='upper' m\xC2\xB7x='second' k0='late'/>";
    QZXMLDocument document;
    ASSERT_EQ(document.Parse(QZString(input)).code, 0);
    const QZXMLNode* a = document.GetRoot()->GetChildren()[0];
    // Forty k names, m\xC2\xB7x and K7 make 42. The repeats of k7, k0 and m\xC2\xB7x are dropped,
    // while K7 is a name of its own.
    EXPECT_EQ(a->GetAttributes().size(), 42u);
    QZString value;
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(a->GetAttribute(QZString(("k" + std::to_string(i)).c_str()), value)) << i;
        // For k7 and k0 this also proves that the value "late" did not replace the first one.
        EXPECT_EQ(value.ToStdString(), std::to_string(i));
    }
    ASSERT_TRUE(a->GetAttribute(QZString("K7"), value));
    EXPECT_EQ(value.ToStdString(), "upper");
    ASSERT_TRUE(a->GetAttribute(QZString("m\xC2\xB7x"), value));
    EXPECT_EQ(value.ToStdString(), "first");
    // Iteration follows the names' order.
    const QZXMLAttributes& attributes = a->GetAttributes();
    // Forms it + 1 before comparing, so the list must not be empty. The strict "<" rules out equal
    // neighbours as well as a wrong order.
    for (auto it = attributes.begin(); it + 1 != attributes.end(); ++it) {
        EXPECT_TRUE(it->name < (it + 1)->name) << it->name.ToStdString();
    }
}

// A processing instruction holds its pseudo-attributes as an element does, and a long list of
// them (here written backwards, each landing in front of the others) takes no quadratic time.
TEST(QZXMLDocumentTest, ProcessingInstructionWithManyPseudoAttributes) {
    // Large enough that shifting the whole list for each insertion would take about 11 billion
    // moves (150000 * 149999 / 2). No time is measured, so such a slowdown would show only as a
    // very long run.
    constexpr int kCount = 150000;
    std::string input = "<?xml";
    for (int i = kCount; i > 0; --i) {
        input += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
    }
    input += " a7='late'?>";
    QZXMLDocument document;
    ASSERT_EQ(document.Parse(QZString(input)).code, 0);
    const QZXMLNode* pi = document.GetRoot()->GetChildren()[0];
    EXPECT_EQ(pi->GetAttributes().size(), static_cast<size_t>(kCount));
    QZString value;
    // Samples both ends and the middle, plus 7, whose name is repeated at the end of the input
    // with the value "late".
    for (int i : {1, 7, kCount / 2, kCount}) {
        ASSERT_TRUE(pi->GetAttribute(QZString(("a" + std::to_string(i)).c_str()), value)) << i;
        EXPECT_EQ(value.ToStdString(), std::to_string(i));
        // The target is "xml", so the same list also goes into the document's declaration
        // attributes, where the first value must win too.
        EXPECT_EQ(
            document.GetDeclarationAttributes().at(QZString(("a" + std::to_string(i)).c_str())).ToStdString(),
            std::to_string(i));
    }
    const QZXMLAttributes& attributes = pi->GetAttributes();
    for (auto it = attributes.begin(); it + 1 != attributes.end(); ++it) {
        // ASSERT ends the test at the first wrong pair, where EXPECT could print a message for
        // each of the many thousands of entries.
        ASSERT_TRUE(it->name < (it + 1)->name) << it->name.ToStdString();
    }
}

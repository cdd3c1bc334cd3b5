/*
 * Checks the reference counts, teardown, attributes and child search of QZXMLNode, and the name
 * ordering its attribute map depends on. Create hands its caller one reference, which Adopt takes
 * over without adding to it; building a QZRef straight from a pointer adds one, and so does
 * AppendChild on the parent's behalf. The last test needs no nodes: it compares QZXMLNameOrder
 * with QZString on every pair from a generated list of names.
 */
#include "core/QZXMLNode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/QZRef.h"
#include "core/QZXMLNameOrder.h"

TEST(QZXMLNodeTest, ParentsAndCallersEachHoldTheirOwnReference) {
    QZRef<QZXMLNode> parent =
        QZRef<QZXMLNode>::Adopt(QZXMLNode::Create(QZXMLNode::kElement, QZString("window")));
    QZXMLNode* child = QZXMLNode::Create(QZXMLNode::kText, QZString("x"));
    parent->AppendChild(child);
    parent->AppendChild(nullptr);
    // One reference is the creator's and one the parent's. The null append just before is ignored,
    // so there is still a single child.
    EXPECT_EQ(child->GetRefCount(), 2);
    ASSERT_EQ(parent->GetChildren().size(), 1u);

    QZRef<QZXMLNode> keep(child);
    child->Release();  // the creator's reference
    // Dropping the last reference to the parent gives up its hold on the child. The child's count
    // runs 2, then 3 with keep, 2 after Release and 1 here, so the node and its name outlive the
    // parent.
    parent = QZRef<QZXMLNode>();
    EXPECT_EQ(keep->GetRefCount(), 1);
    EXPECT_EQ(keep->GetName().ToStdString(), "x");

    EXPECT_FALSE(QZRef<QZXMLNode>::Adopt(QZXMLNode::Create(QZXMLNode::kElement, QZString("e")))->IsHandled());
    for (int type : {QZXMLNode::kRoot, QZXMLNode::kText, QZXMLNode::kCDATA, QZXMLNode::kComment,
                     QZXMLNode::kProcessingInstruction}) {
        EXPECT_TRUE(QZRef<QZXMLNode>::Adopt(QZXMLNode::Create(type, QZString()))->IsHandled()) << type;
    }
}

TEST(QZXMLNodeTest, ReleasingAVeryDeepTreeNeedsNoRecursion) {
    QZRef<QZXMLNode> root = QZRef<QZXMLNode>::Adopt(QZXMLNode::Create(QZXMLNode::kRoot, QZString()));
    QZXMLNode* tip = root.Get();
    // With one nested call per level, releasing a chain of 300000 nodes would exhaust an ordinary
    // stack.
    for (int i = 0; i < 300000; ++i) {
        QZRef<QZXMLNode> next =
            QZRef<QZXMLNode>::Adopt(QZXMLNode::Create(QZXMLNode::kElement, QZString("e")));
        // Appending must come before next goes out of scope: from then on the parent's reference
        // alone keeps the node behind the raw pointer tip alive.
        tip->AppendChild(next.Get());
        tip = next.Get();
    }
    // The deepest node now has two references, the parent's and this one. A count of 1 after the
    // root is dropped proves that the release went all the way down the chain.
    QZRef<QZXMLNode> survivor(tip);
    root = QZRef<QZXMLNode>();
    EXPECT_EQ(survivor->GetRefCount(), 1);
}

TEST(QZXMLNodeTest, AttributesKeepTheFirstValueAndMatchAsQZStringDoes) {
    QZRef<QZXMLNode> node =
        QZRef<QZXMLNode>::Adopt(QZXMLNode::Create(QZXMLNode::kElement, QZString("image")));
    node->SetAttribute(QZString("src"), QZString("a.png"));
    node->SetAttribute(QZString("src"), QZString("b.png"));
    node->SetAttribute(QZString("Src"), QZString("c.png"));
    // Full-width letters equal their plain forms even case-sensitively.
    node->SetAttribute(QZString("\xEF\xBD\x93rc"), QZString("d.png"));
    // The literal is split because a hex escape takes in every hex digit that follows, and the "a"
    // of "ame" is one.
    node->SetAttribute(QZString("\xEF\xBD\x8E"
                                "ame"),
                       QZString("face"));

    struct Lookup {
        const char* name;
        const char* value;  // null when absent
    };
    const std::vector<Lookup> lookups = {
        {"src", "a.png"}, {"Src", "c.png"}, {"SRC", nullptr}, {"name", "face"}, {"\xEF\xBD\x93rc", "a.png"},
        {"sr", nullptr},
    };
    for (const Lookup& l : lookups) {
        // The old text shows that a failed lookup empties the output instead of leaving it alone.
        QZString value("stale");
        EXPECT_EQ(node->GetAttribute(QZString(l.name), value), l.value != nullptr) << l.name;
        EXPECT_EQ(value.ToStdString(), l.value != nullptr ? l.value : "") << l.name;
    }
    // Five calls leave three entries: src, Src and the full-width name. The second src and the
    // full-width src both meet the first entry and change nothing.
    EXPECT_EQ(node->GetAttributes().size(), 3u);
}

TEST(QZXMLNodeTest, FindChildMatchesElementsOnlyWithOrWithoutCase) {
    QZRef<QZXMLNode> node =
        QZRef<QZXMLNode>::Adopt(QZXMLNode::Create(QZXMLNode::kElement, QZString("widget")));
    for (auto [type, name] :
         {std::pair{QZXMLNode::kText, "image"}, std::pair{QZXMLNode::kElement, "Image"},
          std::pair{QZXMLNode::kElement, "image"}, std::pair{QZXMLNode::kElement, "text"}}) {
        QZRef<QZXMLNode> child = QZRef<QZXMLNode>::Adopt(QZXMLNode::Create(type, QZString(name)));
        node->AppendChild(child.Get());
    }
    const auto& children = node->GetChildren();
    // A second argument of 0 compares with case, 1 without. The text node at index 0 is passed
    // over although its name fits; ignoring case, the earlier "Image" at index 1 wins over the
    // exact match at index 2.
    EXPECT_EQ(node->FindChild(QZString("image"), 0), children[2]);
    EXPECT_EQ(node->FindChild(QZString("image"), 1), children[1]);
    EXPECT_EQ(node->FindChild(QZString("TEXT"), 1), children[3]);
    EXPECT_EQ(node->FindChild(QZString("TEXT"), 0), nullptr);
    EXPECT_EQ(node->FindChild(QZString("\xEF\xBD\x94"
                                       "ext"),
                              0),
              children[3]);
    EXPECT_EQ(node->FindChild(QZString("tex"), 1), nullptr);
}

// The attribute map's shortcut must agree with QZString's own comparison on every name, or the
// map would lose its order.
TEST(QZXMLNodeTest, NameOrderAgreesWithQZString) {
    // The fixed seed gives the same names on each run, so a failing pair can be reproduced.
    std::mt19937 random(20240611);
    const std::string alphabet = "aAbBzZ09_-:.";
    auto name = [&] {
        // Lengths run from 0 to 4, short enough for empty names, duplicates and prefixes of one
        // another to turn up.
        std::string s(random() % 5, ' ');
        for (char& c : s) {
            c = alphabet[random() % alphabet.size()];
        }
        return s;
    };
    std::vector<QZString> names;
    for (int i = 0; i < 400; ++i) {
        names.emplace_back(name());
    }
    for (const char* other : {"a\xC2\xB7", "\xEF\xBC\xA1", "a\x01", "\xC3\xA9", " a"}) {
        names.emplace_back(other);
    }
    for (const QZString& a : names) {
        // Both orders of a pair are tried, and each name against itself, where Less must be false
        // if QZString's own comparison is.
        for (const QZString& b : names) {
            const std::string pair = a.ToStdString() + " / " + b.ToStdString();
            ASSERT_EQ(QZXMLNameOrder::Less(a, b), a < b) << pair;
            ASSERT_EQ(QZXMLNameOrder::Equal(a, b, 0), a.Compare(b, 0) == 0) << pair;
            ASSERT_EQ(QZXMLNameOrder::Equal(a, b, 1), a.Compare(b, 1) == 0) << pair;
        }
    }
}

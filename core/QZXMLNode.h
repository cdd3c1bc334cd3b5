#pragma once
// QZXMLNode: one node of a parsed widget description. Nodes are reference counted: Create hands
// out one reference, a parent holds one on each of its children, and the last Release destroys
// the node and releases its children, so a node a caller still holds outlives its tree.
// Not synchronised: nodes belong to the user-interface thread.
#include <string_view>
#include <vector>

#include "core/QZString.h"
#include "core/QZXMLAttributes.h"

class QZXMLNode {
public:
    enum Type : int {
        kRoot = 0,
        kText = 1,
        kCDATA = 2,
        kComment = 3,
        kElement = 4,
        kProcessingInstruction = 5,
    };

    // A new node holding one reference. name is the element's name, the processing instruction's
    // target, or the content of a text, CDATA or comment node.
    static QZXMLNode* Create(int type, QZString name);

    QZXMLNode(const QZXMLNode&) = delete;
    QZXMLNode& operator=(const QZXMLNode&) = delete;

    void AddRef() noexcept { ++m_refCount; }
    // Drops one reference; the last one destroys the node and releases its children.
    void Release() noexcept;
    int GetRefCount() const noexcept { return m_refCount; }

    // Appends child (null is ignored) and takes a reference of its own on it.
    void AppendChild(QZXMLNode* child);

    int GetType() const noexcept { return m_type; }
    const QZString& GetName() const noexcept { return m_name; }
    const std::vector<QZXMLNode*>& GetChildren() const noexcept { return m_children; }
    // In QZString order of the names.
    const QZXMLAttributes& GetAttributes() const noexcept { return m_attributes; }
    QZXMLAttributes& GetAttributes() noexcept { return m_attributes; }

    // Case-sensitive lookup; value is emptied and false returned when the name is absent.
    bool GetAttribute(const QZString& name, QZString& value) const;
    bool GetAttribute(std::string_view name, QZString& value) const;
    // Adds the pair; a name already present keeps its first value.
    void SetAttribute(QZString name, QZString value);

    // The first element child whose name compares equal with QZString::Compare(name, flags),
    // so flags 1 ignores case; null when there is none.
    QZXMLNode* FindChild(const QZString& name, int flags) const;
    QZXMLNode* FindChild(std::string_view name, int flags) const;

    // False for new elements, true for every other kind; the loader marks what it consumed.
    bool IsHandled() const noexcept { return m_handled; }
    void SetHandled(bool handled = true) noexcept { m_handled = handled; }

    int GetLine() const noexcept { return m_line; }
    void SetLine(int line) noexcept { m_line = line; }

private:
    QZXMLNode(int type, QZString&& name);
    ~QZXMLNode() = default;

    int m_type;
    QZString m_name;
    QZXMLAttributes m_attributes;
    std::vector<QZXMLNode*> m_children;
    int m_refCount = 1;
    bool m_handled;
    int m_line = 0;
};

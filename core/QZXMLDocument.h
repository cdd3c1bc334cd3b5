#pragma once
// QZXMLDocument: a parsed widget description. It owns the root node (and through it the tree),
// the pseudo-attributes of "xml" processing instructions, the entity map (the five predefined
// entities), the strict flag and the DOCTYPE name. Not synchronised: user-interface thread only.
#include <map>
#include <string_view>

#include "core/QZRef.h"
#include "core/QZString.h"
#include "core/QZXMLError.h"
#include "core/QZXMLNameOrder.h"
#include "core/QZXMLNode.h"

class QZXMLDocument {
public:
    using StringMap = std::map<QZString, QZString, QZXMLNameOrder>;

    // Empty: a root node only, the five predefined entities, lenient mode.
    QZXMLDocument();
    QZXMLDocument(const QZXMLDocument&) = delete;
    QZXMLDocument& operator=(const QZXMLDocument&) = delete;
    // Releases the root; nodes a caller still holds survive.
    ~QZXMLDocument() = default;

    // Parses the whole text into the root's children. Code 0 on success; otherwise the first
    // error, with the tree holding what was complete before it.
    QZXMLError Parse(const QZString& text);

    QZXMLNode* GetRoot() const noexcept { return m_root.Get(); }

    bool GetEntity(const QZString& name, QZString& value) const;
    // The replacement text of the entity called name, or null when there is none.
    const QZString* FindEntity(std::string_view name) const;
    // Adds the entity only when the name is not declared yet.
    void DeclareEntity(const QZString& name, const QZString& value);

    const StringMap& GetDeclarationAttributes() const noexcept { return m_declaration; }
    // Records a pseudo-attribute of an "xml" processing instruction; the first value stays.
    void SetDeclarationAttribute(const QZString& name, const QZString& value);

    // Strict mode, once switched on by the document, stays on.
    bool IsStrict() const noexcept { return m_strict; }
    void SetStrict() noexcept { m_strict = true; }

    // The root element name of the last DOCTYPE.
    const QZString& GetDoctypeName() const noexcept { return m_doctypeName; }
    void SetDoctypeName(const QZString& name) { m_doctypeName = name; }

private:
    QZRef<QZXMLNode> m_root;
    StringMap m_declaration;
    StringMap m_entities;
    bool m_strict = false;
    QZString m_doctypeName;
};

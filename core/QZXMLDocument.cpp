/*
 * Sets up an empty document and answers queries on its entities and declaration attributes. Parse
 * lends the document to a parser, which reports back through the returned error. In both maps the
 * first value stored for a name stays.
 */
#include "core/QZXMLDocument.h"

#include "core/QZXMLParser.h"

QZXMLDocument::QZXMLDocument()
    : m_root(QZRef<QZXMLNode>::Adopt(QZXMLNode::Create(QZXMLNode::kRoot, QZString()))) {
    m_entities.emplace("lt", "<");
    m_entities.emplace("gt", ">");
    m_entities.emplace("amp", "&");
    m_entities.emplace("quot", "\"");
    m_entities.emplace("apos", "'");
}

QZXMLError QZXMLDocument::Parse(const QZString& text) {
    QZXMLParser parser(text, *this);
    return parser.Parse();
}

const QZString* QZXMLDocument::FindEntity(std::string_view name) const {
    // References name the predefined entities byte for byte nearly always; only other spellings
    // need the locale-aware map order.
    for (const auto& [key, value] : m_entities) {
        if (key.ToStringView() == name) {
            return &value;
        }
    }
    // The map ignores character width, so a plain name can still equal a key that is not plain.
    // Only when all keys are plain does the failed byte search settle it: an undeclared "nbsp"
    // then returns null without a collator lookup.
    if (QZXMLNameOrder::IsPlain(name)) {
        bool plainKeys = true;
        for (const auto& entry : m_entities) {
            plainKeys = plainKeys && QZXMLNameOrder::IsPlain(entry.first.ToStringView());
        }
        if (plainKeys) {
            return nullptr;  // plain names equal only when their bytes are equal
        }
    }
    const auto it = m_entities.find(QZString(name));
    return it == m_entities.end() ? nullptr : &it->second;
}

bool QZXMLDocument::GetEntity(const QZString& name, QZString& value) const {
    const QZString* found = FindEntity(name.ToStringView());
    if (found == nullptr) {
        value.Empty();
        return false;
    }
    value = *found;
    return true;
}

void QZXMLDocument::DeclareEntity(const QZString& name, const QZString& value) {
    // The constructor's entities are already in the map, so a declaration of "amp" leaves "&" in
    // place.
    m_entities.try_emplace(name, value);
}

void QZXMLDocument::SetDeclarationAttribute(const QZString& name, const QZString& value) {
    m_declaration.try_emplace(name, value);
}

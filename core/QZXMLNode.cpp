/*
 * Builds and takes apart the reference-counted tree and looks up attributes and child elements by
 * name. Each entry in m_children stands for one reference, taken in AppendChild and given back in
 * Release, so code that changes the list must keep the two in step. The lookups add no reference,
 * so a caller that keeps a found child must take its own.
 */
#include "core/QZXMLNode.h"

#include <utility>

#include "core/QZXMLNameOrder.h"

QZXMLNode::QZXMLNode(int type, QZString&& name)
    : m_type(type), m_name(std::move(name)), m_handled(type != kElement) {}

QZXMLNode* QZXMLNode::Create(int type, QZString name) { return new QZXMLNode(type, std::move(name)); }

void QZXMLNode::Release() noexcept {
    if (--m_refCount > 0) {
        return;
    }
    // A leaf is deleted directly, which spares it the allocation of the work list.
    if (m_children.empty()) {
        delete this;
        return;
    }
    // Released without recursion: a tree of any depth is taken apart from a work list.
    std::vector<QZXMLNode*> dying{this};
    while (!dying.empty()) {
        QZXMLNode* node = dying.back();
        dying.pop_back();
        for (QZXMLNode* child : node->m_children) {
            // A child appended twice to this node is listed twice and counted twice, so it reaches
            // zero, and is queued, only at its second entry.
            if (--child->m_refCount == 0) {
                dying.push_back(child);
            }
        }
        node->m_children.clear();
        delete node;
    }
}

void QZXMLNode::AppendChild(QZXMLNode* child) {
    if (child == nullptr) {
        return;
    }
    // Stored before it is counted: if push_back throws, no reference has been taken that nothing
    // would give back.
    m_children.push_back(child);
    child->AddRef();
}

bool QZXMLNode::GetAttribute(const QZString& name, QZString& value) const {
    const QZString* found = m_attributes.Find(name);
    if (found == nullptr) {
        value.Empty();
        return false;
    }
    value = *found;
    return true;
}

bool QZXMLNode::GetAttribute(std::string_view name, QZString& value) const {
    const QZString* found = m_attributes.Find(name);
    if (found == nullptr) {
        value.Empty();
        return false;
    }
    value = *found;
    return true;
}

void QZXMLNode::SetAttribute(QZString name, QZString value) {
    m_attributes.Insert(std::move(name), std::move(value));
}

QZXMLNode* QZXMLNode::FindChild(const QZString& name, int flags) const {
    for (QZXMLNode* child : m_children) {
        if (child->m_type == kElement && QZXMLNameOrder::Equal(child->m_name, name, flags)) {
            return child;
        }
    }
    return nullptr;
}

QZXMLNode* QZXMLNode::FindChild(std::string_view name, int flags) const {
    for (QZXMLNode* child : m_children) {
        if (child->m_type == kElement && QZXMLNameOrder::Equal(child->m_name.ToStringView(), name, flags)) {
            return child;
        }
    }
    return nullptr;
}

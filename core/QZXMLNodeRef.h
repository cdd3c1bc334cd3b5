#pragma once
// QZXMLNodeRef: holds one reference on a QZXMLNode and releases it when it goes, so a node taken
// while walking a tree, or one being built, cannot leak on an early return or an exception.
#include <utility>

#include "core/QZXMLNode.h"

class QZXMLNodeRef {
public:
    QZXMLNodeRef() noexcept = default;
    // Takes a new reference on node (null allowed).
    explicit QZXMLNodeRef(QZXMLNode* node) noexcept : m_node(node) {
        if (m_node != nullptr) {
            m_node->AddRef();
        }
    }
    // Takes over a reference the caller already holds, such as the one QZXMLNode::Create returns.
    static QZXMLNodeRef Adopt(QZXMLNode* node) noexcept {
        QZXMLNodeRef ref;
        ref.m_node = node;
        return ref;
    }

    QZXMLNodeRef(const QZXMLNodeRef& other) noexcept : QZXMLNodeRef(other.m_node) {}
    QZXMLNodeRef(QZXMLNodeRef&& other) noexcept : m_node(std::exchange(other.m_node, nullptr)) {}
    QZXMLNodeRef& operator=(QZXMLNodeRef other) noexcept {
        std::swap(m_node, other.m_node);
        return *this;
    }
    ~QZXMLNodeRef() {
        if (m_node != nullptr) {
            m_node->Release();
        }
    }

    QZXMLNode* Get() const noexcept { return m_node; }
    QZXMLNode* operator->() const noexcept { return m_node; }
    QZXMLNode& operator*() const noexcept { return *m_node; }
    explicit operator bool() const noexcept { return m_node != nullptr; }

private:
    QZXMLNode* m_node = nullptr;
};

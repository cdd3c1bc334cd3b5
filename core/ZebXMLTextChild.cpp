/*
 * Looks at direct children only; text and CDATA share one forward pass, so whichever comes first
 * wins.
 */
#include "core/ZebXMLTextChild.h"

const QZXMLNode* ZebXMLFindChildOfKind(const QZXMLNode& node, unsigned kinds) {
    // Types serve as shift counts, so their values must stay below the bit width of unsigned.
    for (const QZXMLNode* child : node.GetChildren()) {
        if (((1u << child->GetType()) & kinds) != 0) return child;
    }
    return nullptr;
}

const QZXMLNode* ZebXMLFindTextChild(const QZXMLNode& node) {
    if (const QZXMLNode* text = ZebXMLFindChildOfKind(node, kZebXMLTextBit | kZebXMLCDATABit)) return text;
    const std::vector<QZXMLNode*>& children = node.GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if ((*it)->GetType() == QZXMLNode::kComment) return *it;
    }
    return nullptr;
}

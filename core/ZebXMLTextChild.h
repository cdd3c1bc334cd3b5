#pragma once
// The text children of a parsed element, as widget descriptions give a value in the content of an
// element instead of an attribute: <onMouseDown>beep();</onMouseDown>, a CDATA section, or a
// comment when the text must stay away from the parser.
// Thread: the user-interface thread, which owns the tree.
#include "core/QZXMLNode.h"

// Bits of the child kinds ZebXMLFindChildOfKind looks for.
inline constexpr unsigned kZebXMLTextBit = 1u << QZXMLNode::kText;
inline constexpr unsigned kZebXMLCDATABit = 1u << QZXMLNode::kCDATA;

// The first child of one of the kinds, or null.
const QZXMLNode* ZebXMLFindChildOfKind(const QZXMLNode& node, unsigned kinds);
// The first text or CDATA child, else the last comment child, else null.
const QZXMLNode* ZebXMLFindTextChild(const QZXMLNode& node);

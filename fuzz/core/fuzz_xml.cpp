// QZXMLDocument::Parse on any input, lenient or strict: the first byte picks the mode (odd:
// the document starts with the strict switch), the rest is the text. Bytes that are not UTF-8
// never reach the parser, as no QZString holds them. Whatever the text, the parse must end in
// one QZXMLError and a sound tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/QZString.h"
#include "core/QZXMLDocument.h"
#include "core/QZXMLParser.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Every node is held by its parent only, elements start unhandled, nothing nests too deep.
void CheckTree(const QZXMLNode* root) {
    std::vector<std::pair<const QZXMLNode*, int>> pending{{root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        Check(depth <= QZXMLParser::kMaxDepth);
        Check(node->GetRefCount() == 1);
        Check(node->IsHandled() == (node->GetType() != QZXMLNode::kElement));
        Check(node->GetType() == QZXMLNode::kRoot ? node->GetLine() == 0 : node->GetLine() >= 1);
        for (const QZXMLNode* child : node->GetChildren()) {
            Check(child->GetType() > QZXMLNode::kRoot &&
                  child->GetType() <= QZXMLNode::kProcessingInstruction);
            pending.emplace_back(child, depth + 1);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool strict = (data[0] & 1) != 0;
    std::string text = strict ? "<?quillomatics xml-strict=\"yes\"?>" : "";
    text.append(reinterpret_cast<const char*>(data + 1), size - 1);
    QZString input;
    try {
        input = QZString(text);
    } catch (const QZString::InvalidEncoding&) {
        return 0;
    }
    int lines = 1;
    for (const char c : text) {
        lines += c == '\n' || c == '\r';
    }

    QZXMLDocument document;
    const QZXMLError error = document.Parse(input);
    Check(error.code >= QZXMLError::kNoError && error.code < QZXMLError::kCodeCount);
    Check(error.code != QZXMLError::kMultipleRootElements);
    Check(error.code == 0 ? error.line == 0 : error.line >= 1 && error.line <= lines);
    Check(!error.GetMessage().IsEmpty());
    Check(!strict || document.IsStrict());
    CheckTree(document.GetRoot());
    return 0;
}

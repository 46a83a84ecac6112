// Fuzz target: the XML commands' parsers. The SAX reader reads the bytes
// after the first one event by event to their end. The DOM parse takes
// them as a variable: the first byte chooses validation and whether they
// are UTF-16 text (as a text variable is) or raw bytes (as a BLOB is); a
// document that parses is registered, every element is handed out and
// found again by its key, the elements of the first levels are found by
// their paths, the document is written out and parsed again, and it is
// closed. The bytes are also read as an element path and an element
// reference. No input may crash, leak, or leave a parsed document that
// does not parse again once written.
#include "fuzz/FuzzSupport.h"
#include "language/xml/XmlDocumentRegistry.h"
#include "language/xml/XmlDomCommands.h"
#include "language/xml/XmlSaxCommands.h"

#include "xml/VXmlPrefs.h"
#include "xml/VXmlPrefsImpl.h"
#include "xml/XmlLibrary.h"

#include "framework/core/VText.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <xercesc/dom/DOM.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Every element below the node, depth first, at most limit of them.
void CollectElements(xercesc::DOMNode* node, std::vector<xercesc::DOMNode*>* out, size_t limit)
{
    for (xercesc::DOMNode* child = node->getFirstChild(); child != nullptr && out->size() < limit;
         child = child->getNextSibling()) {
        if (child->getNodeType() == xercesc::DOMNode::ELEMENT_NODE) {
            out->push_back(child);
            CollectElements(child, out, limit);
        }
    }
}

} // namespace

// The installed Xerces-C does not free the content-model nodes it built for
// a malformed list of children in an element declaration of an internal
// subset: that leak is the library's own, reported only there.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:xercesc_3_2::DTDScanner::scanChildren\n";
}

// The library has no frame pointers: the leak checker takes the slow
// unwinder, which sees its frames, to tell that leak from one of ours.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    XmlLibraryInitialize();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::u16string asPath(text.begin(), text.end());
    (void)ValidateElementPath(asPath);   // only a crash or a leak counts
    uint32_t documentKey = 0;
    uint32_t nodeKey = 0;
    ParseElementReference(text, &documentKey, &nodeKey);
    if (FormatElementReference(documentKey, nodeKey).size() != 16)
        std::abort();
    if (size == 0)
        return 0;

    // The SAX reader over the same bytes, event by event to the end.
    (void)ReadSaxEventsForCheck(data + 1, size - 1);   // only a crash or a leak counts

    const bool validate = (data[0] & 1) != 0;
    const bool asText = (data[0] & 2) != 0;
    std::u16string wide;
    const void* bytes = data + 1;
    size_t length = size - 1;
    if (asText) {
        wide.assign(text.begin() + 1, text.end());
        bytes = wide.data();
        length = wide.size() * sizeof(char16_t);
    }
    XmlDocumentRegistry& registry = XmlDocumentRegistry::Shared();
    const uint32_t key = ParseXmlBytesForCommand(bytes, length, validate, asText);
    if (key == 0)
        return 0;
    XmlDomDocument* document = registry.Find(key);
    if (document == nullptr)
        std::abort();
    xercesc::DOMElement* root = document->Document()->getDocumentElement();
    std::vector<xercesc::DOMNode*> elements{root};
    CollectElements(root, &elements, 200);
    for (xercesc::DOMNode* element : elements) {
        const uint32_t handed = document->KeyOfNode(element);
        if (document->NodeOfKey(handed) != element || document->KeyOfNode(element) != handed)
            std::abort();
        VText path;
        FromXmlText(element->getNodeName(), path);
        (void)document->Prefs().Dom().FindNode(root, path, /*create=*/false, /*append=*/false);
    }
    for (int32_t selector = 0; selector <= 7; ++selector)
        (void)document->Information(selector);   // only a crash or a leak counts
    if (document->Prefs().Dom().Serialize(/*prettyPrint=*/true, nullptr, u"UTF-8")) {
        Handle written = document->Prefs().SerializedBytes();
        HandleLockGuard lock(written);
        const std::string copy(static_cast<const char*>(lock.Data()), size_t(TbGetHandleSize(written)));
        const uint32_t again = ParseXmlBytesForCommand(copy.data(), copy.size(), false, false);
        if (again == 0) {
            std::fprintf(stderr, "a parsed document does not parse once written out\n");
            std::abort();
        }
        registry.Remove(again);
    }
    // The second element goes with its subtree: its keys name nothing.
    if (elements.size() > 1) {
        xercesc::DOMNode* removed = elements[1];
        const uint32_t removedKey = document->KeyOfNode(removed);
        document->ForgetSubtree(removed);
        removed->getParentNode()->removeChild(removed)->release();
        if (document->NodeOfKey(removedKey) != nullptr)
            std::abort();
    }
    if (!registry.Remove(key) || registry.Remove(key))
        std::abort();
    return 0;
}

// The language's DOM commands: parse a document from a file or a variable,
// create one, report on it, set its output options, write it to a file or
// a variable and close it; walk its elements, find them by name or path,
// read and change names, values and attributes, create and remove them.
// Documents and their nodes are named by element references
// (XmlDocumentRegistry.h). The commands set OK and report their errors
// through the XML messages (XmlCommandText.h). One thread.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int16_t kCommandParseXmlFile = 719;
constexpr int16_t kCommandParseXmlVariable = 720;
constexpr int16_t kCommandXmlDocumentInfo = 721;
constexpr int16_t kCommandCloseXmlDocument = 722;
constexpr int16_t kCommandFirstXmlChild = 723;
constexpr int16_t kCommandNextXmlSibling = 724;
constexpr int16_t kCommandFindXmlElement = 725;
constexpr int16_t kCommandCountXmlElements = 726;
constexpr int16_t kCommandCountXmlAttributes = 727;
constexpr int16_t kCommandGetXmlAttributeByName = 728;
constexpr int16_t kCommandGetXmlAttributeByIndex = 729;
constexpr int16_t kCommandGetXmlElementName = 730;
constexpr int16_t kCommandGetXmlElementValue = 731;
constexpr int16_t kCommandGetXmlError = 732;
constexpr int16_t kCommandSetXmlOptions = 859;
constexpr int16_t kCommandCreateXmlDocument = 861;
constexpr int16_t kCommandExportXmlToFile = 862;
constexpr int16_t kCommandExportXmlToVariable = 863;
constexpr int16_t kCommandFindXmlElementByPath = 864;
constexpr int16_t kCommandCreateXmlElement = 865;
constexpr int16_t kCommandSetXmlAttributes = 866;
constexpr int16_t kCommandSetXmlElementName = 867;
constexpr int16_t kCommandSetXmlElementValue = 868;
constexpr int16_t kCommandRemoveXmlElement = 869;
constexpr int16_t kCommandParentXmlElement = 923;
constexpr int16_t kCommandPreviousXmlSibling = 924;
constexpr int16_t kCommandLastXmlChild = 925;

// The parse behind commands 719 and 720, for the parse fuzz target too:
// the bytes parsed with the commands' safe settings (no external entity or
// document type definition is read; entity expansion is bounded). The
// document is registered and its key answered; 0 when it did not parse.
uint32_t ParseXmlBytesForCommand(const void* bytes, size_t length, bool validate, bool forceUtf16);

void RegisterXmlDomCommands();

// The language's SAX commands: a method writes an XML document piece by
// piece into a document it opened or created (a writer per document
// reference, made by the first writing command), and reads one event by
// event (a reader per document reference, made by the first reading
// command, parsing the document's bytes progressively). Both go when the
// document is closed: the close document command asks
// CloseSaxDocument first. One thread.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int16_t kCommandSaxWriteDoctype = 851;
constexpr int16_t kCommandSaxWriteComment = 852;
constexpr int16_t kCommandSaxOpenElement = 853;
constexpr int16_t kCommandSaxCloseElement = 854;
constexpr int16_t kCommandSaxWriteCharacters = 855;
constexpr int16_t kCommandSaxWriteCData = 856;
constexpr int16_t kCommandSaxWriteInstruction = 857;
constexpr int16_t kCommandSaxSetDeclaration = 858;
constexpr int16_t kCommandSaxNextEvent = 860;
constexpr int16_t kCommandSaxGetDeclaration = 873;
constexpr int16_t kCommandSaxGetComment = 874;
constexpr int16_t kCommandSaxGetInstruction = 875;
constexpr int16_t kCommandSaxGetElement = 876;
constexpr int16_t kCommandSaxGetCharacters = 877;
constexpr int16_t kCommandSaxGetCData = 878;
constexpr int16_t kCommandSaxGetEventValues = 879;
constexpr int16_t kCommandSaxOpenElementWithArrays = 921;

// Before a document is closed: ends the elements its writer left open and
// drops the writer; drops its reader and closes the file. True when the
// file was closed here.
bool CloseSaxDocument(int16_t reference);

// The reader's parse over the bytes of a document, to its end, for the
// fuzz target: the number of events queued; -1 when it could not start.
int32_t ReadSaxEventsForCheck(const void* bytes, size_t length);

void RegisterXmlSaxCommands();

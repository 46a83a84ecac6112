// Whole values in bytes: a variable written into a BLOB as a tagged typed
// value record and read back (in either byte order), a hierarchical list
// written into a BLOB and rebuilt from it, variables saved to and loaded
// from a variables document. The Base64 commands' numbers are here; the
// XML code registers them (language/xml/XmlSoapCommands).
//
// The BLOB and document bytes are outside input: every reader checks each
// count and length against the bytes that remain before it takes them, and
// a damaged record gives an error, never a read outside the bytes. One
// thread.
#pragma once

#include <cstdint>
#include <string>

struct CommandFrame;

constexpr int16_t kCommandReadVariablesDocument = 74;
constexpr int16_t kCommandWriteVariablesDocument = 75;
constexpr int16_t kCommandVariableToBlob = 532;
constexpr int16_t kCommandBlobToVariable = 533;
constexpr int16_t kCommandListToBlob = 556;
constexpr int16_t kCommandBlobToList = 557;
constexpr int16_t kCommandEncodeBase64 = 895;
constexpr int16_t kCommandDecodeBase64 = 896;

// Messages of string list 91 for the variables documents.
constexpr int16_t kMessageVariablesCreate = 28;
constexpr int16_t kMessageVariablesWrite = 29;
constexpr int16_t kMessageVariablesRead = 30;

struct ValueCell;

// The characters of a text or fixed-string cell, as they are stored.
std::string TextCellCharacters(const ValueCell* cell);

void RegisterValueBlobCommands();

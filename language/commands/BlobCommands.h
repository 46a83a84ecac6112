// BLOB commands: a BLOB variable or field as a byte buffer. Its size, bytes
// written at an offset (or appended, with the star in place of the offset)
// and read back as numbers in either byte order and as texts in four
// formats, byte ranges copied, inserted and deleted, documents read into a
// BLOB and written from one, and compression in place (BlobCodecs.h).
// Commands that set OK set it to 0 first. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <vector>

struct CommandFrame;
using BlobBytes = std::vector<uint8_t>;

// Command numbers.
constexpr int16_t kCommandDocumentToBlob = 525;
constexpr int16_t kCommandBlobToDocument = 526;
constexpr int16_t kCommandCompressBlob = 534;
constexpr int16_t kCommandExpandBlob = 535;
constexpr int16_t kCommandBlobProperties = 536;
constexpr int16_t kCommandIntegerToBlob = 548;
constexpr int16_t kCommandBlobToInteger = 549;
constexpr int16_t kCommandLongintToBlob = 550;
constexpr int16_t kCommandBlobToLongint = 551;
constexpr int16_t kCommandRealToBlob = 552;
constexpr int16_t kCommandBlobToReal = 553;
constexpr int16_t kCommandTextToBlob = 554;
constexpr int16_t kCommandBlobToText = 555;
constexpr int16_t kCommandCopyBlob = 558;
constexpr int16_t kCommandInsertInBlob = 559;
constexpr int16_t kCommandDeleteFromBlob = 560;
constexpr int16_t kCommandBlobSize = 605;
constexpr int16_t kCommandSetBlobSize = 606;

// The error of an offset outside the BLOB, and of a damaged compressed BLOB.
constexpr int16_t kErrBlobOffset = -111;
constexpr int16_t kErrBlobDamaged = -10600;
// Messages of string list 91.
constexpr int16_t kMessageBlobWrite = 105;
constexpr int16_t kMessageBlobRead = 116;
constexpr int16_t kMessageDocumentRead = 75;
constexpr int16_t kMessageDocumentWrite = 76;
// The longest text the text reader returns.
constexpr int32_t kMaxBlobText = 32000;
// The longest document path.
constexpr int32_t kMaxBlobDocumentPath = 255;

// The BLOB of argument n, a variable or a field (or an element of a BLOB
// array), reached in place: its own handle (null when empty, never a copy;
// it stays the argument's) and its size. False when the argument is
// missing, is neither, or holds another kind.
bool BlobInPlace(const CommandFrame* frame, int16_t n, Handle* data, int32_t* size);
// The BLOB of argument n, a variable or a field, as bytes; false when the
// argument is missing, is neither, or holds another kind.
bool LoadBlob(const CommandFrame* frame, int16_t n, BlobBytes* bytes);
// Stores the bytes into the BLOB of argument n; false (the memory error
// reported) when they cannot be stored.
bool StoreBlob(const CommandFrame* frame, int16_t n, const BlobBytes& bytes);

void RegisterBlobCommands();

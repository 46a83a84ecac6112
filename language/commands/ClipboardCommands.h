// The clipboard commands: text put on the clipboard and read back as
// 'TEXT', pictures as 'PICT' (without the language's 6-byte trailer, which
// a picture read back gets as zeros), raw data of any type moved between
// the clipboard and BLOBs, the size of a type's data, and clearing. Types
// are given as texts whose first four characters are the code; a shorter
// text names no type. Commands that set OK set it to 0 first. One thread.
#pragma once

#include <cstdint>

struct CommandFrame;

// Command numbers.
constexpr int16_t kCommandClipboardDataSize = 400;
constexpr int16_t kCommandGetClipboardData = 401;
constexpr int16_t kCommandClearClipboard = 402;
constexpr int16_t kCommandAppendClipboardData = 403;
constexpr int16_t kCommandSetPictureToClipboard = 521;
constexpr int16_t kCommandGetPictureFromClipboard = 522;
constexpr int16_t kCommandSetClipboardText = 523;
constexpr int16_t kCommandGetClipboardText = 524;

// The most bytes of 'TEXT' the text reader takes; a larger text reads as
// empty with OK 0.
constexpr int32_t kMaxClipboardText = 32000;

// Clipboard data size(type): the size of the type's data, or the negative
// error when there is none; 0 for a type shorter than four characters.
void CmdClipboardDataSize(CommandFrame* frame);
// Get clipboard data(type; blob): the type's data into the BLOB (empty
// when there is none); OK 1 when the clipboard had the type.
void CmdGetClipboardData(CommandFrame* frame);
// Clear clipboard: empties the clipboard.
void CmdClearClipboard(CommandFrame* frame);
// Append clipboard data(type; blob): the BLOB's bytes put under the type,
// after clearing the clipboard when it already holds that type; OK 1 when
// put.
void CmdAppendClipboardData(CommandFrame* frame);
// Set picture to clipboard(picture): the clipboard holds the picture alone,
// as 'PICT'; OK 1 when put.
void CmdSetPictureToClipboard(CommandFrame* frame);
// Get picture from clipboard(picture): the 'PICT' data with a zero trailer
// into the variable (an empty picture when there is none); OK 1 when the
// clipboard had one.
void CmdGetPictureFromClipboard(CommandFrame* frame);
// Set text to clipboard(text): the clipboard holds the text alone, as
// 'TEXT'; OK 1 when put.
void CmdSetClipboardText(CommandFrame* frame);
// Text from clipboard: the clipboard's 'TEXT'; OK 1 when it had some of at
// most kMaxClipboardText bytes.
void CmdGetClipboardText(CommandFrame* frame);

void RegisterClipboardCommands();

// The exchange between the toolbox scrap and the frame's clipboard: the
// routines the scrap calls to write an entry out and to read the outside
// clipboard into an entry of a type, with the conversions between them.
//
// Text travels as the clipboard's UTF-8 text with LF line ends: 'utxt'
// (UTF-16 in the machine's order) and 'TEXT' (Mac Roman) with CR line ends
// on the scrap. Once 'utxt' was written after the last clear, a 'TEXT'
// write leaves the text alone, so that characters Mac Roman lacks survive
// (the program puts both forms of one text). Pictures go as "Mac-PICT",
// rich text as "Rich Text Format", any other type as "MAC " and the type;
// the blocks of "Mac-PICT" and "MAC " formats begin with the data's length
// (32 bits, machine order). These formats stay inside the program: other
// programs see the text alone. Blocks read back are checked against their
// stated length; a block that contradicts it reads as absent.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class DisplayFrame;

// Registers the exchange of the frame with the toolbox scrap (null removes
// it). DisplayFrame::Install and Uninstall call it.
void InstallClipboardExchange(DisplayFrame* frame);

// Operations of ClipboardCallback.
constexpr int16_t kClipboardReleasePicture = -1;
constexpr int16_t kClipboardRead = 0;
constexpr int16_t kClipboardWrite = 1;
constexpr int16_t kClipboardChanged = 2;

// The one entry through which the scrap reaches the frame's clipboard:
// kClipboardRead reads the clipboard as the type into handle (null only
// measures; *size takes the size or kTbNoScrapTypeErr); kClipboardWrite
// writes *size bytes of data as the type (1 written, 0 not);
// kClipboardChanged tells that another program changed the clipboard
// (format: what it holds now) and answers whether the scrap can read it.
// The release of a kept picture copy (the program keeps none) and any other
// operation answer 0.
int32_t ClipboardCallback(int16_t operation, const std::string& format, uint32_t type, const void* data,
    Handle handle, int32_t* size);
// The clipboard changed outside the program: the scrap follows it at once
// (its change count moves, so a clipboard window is drawn again); true when
// the format is one the scrap reads (text, a picture, rich text or a
// "MAC " type).
bool ClipboardChanged(const std::string& format);

// The clipboard format of a scrap type: "Mac-PICT", "Rich Text Format",
// the text (empty name) for 'TEXT' and 'utxt', "MAC " and the type's four
// characters for any other type.
std::string ScrapTypeToFormat(uint32_t type);
// The inverse: the scrap type of a clipboard format ('TEXT' for the text),
// 0 for a format of no type.
uint32_t FormatToScrapType(const std::string& format);

// A scrap text ('TEXT' or 'utxt') as the clipboard's text; false for
// another type or a 'utxt' of an odd size.
bool ScrapTextToClipboardText(uint32_t type, const uint8_t* data, int32_t size, std::string* out);
// The clipboard's text as a scrap text of the type: malformed UTF-8 gives
// U+FFFD ('?' in Mac Roman), CR LF and LF become CR.
bool ClipboardTextToScrapText(uint32_t type, const std::string& text, std::vector<uint8_t>* out);
// A length-prefixed block's data; false when the block is shorter than its
// prefix says or than the prefix itself.
bool UnwrapClipboardBlock(const std::vector<uint8_t>& block, std::vector<uint8_t>* out);

// A picture written as "Mac-PICT": its length, then the data.
bool PutMacPict(DisplayFrame& frame, const void* data, int32_t size);
// Writes one scrap entry to the frame's clipboard; false when it could not.
bool WriteScrapToClipboard(DisplayFrame& frame, int32_t size, uint32_t type, const void* data);
// The frame's clipboard read as the type: its size, copied into handle
// when not null (resized to fit); kTbNoScrapTypeErr (-102) when the
// clipboard holds nothing of the type, or the memory error of the resize.
int32_t ReadClipboardToScrap(DisplayFrame& frame, uint32_t type, Handle handle);

// The picture commands that read pictures: a picture's size in bytes, its
// properties (the frame's width and height and the three placement words
// of its trailer), and a 'PICT' resource taken into a picture variable.
// Picture arguments are variables (a picture field argument raises error
// 30: the field argument reader comes with the form runtime). One thread.
#pragma once

#include <cstdint>

struct CommandFrame;

// Command numbers.
constexpr int16_t kCommandPictureSize = 356;
constexpr int16_t kCommandPictureProperties = 457;
constexpr int16_t kCommandGetPictureResource = 502;

// The runtime message of a picture that cannot be made.
constexpr int16_t kPictureMemoryMessage = 111;

// Picture size(picture): the size of the picture's data, trailer included
// (0 without a picture); a Longint result or else a Real.
void CmdPictureSize(CommandFrame* frame);
// Get picture properties(picture; width; height; first; second; mode): the
// frame's width and height and the trailer's three words; all 0 without a
// picture.
void CmdPictureProperties(CommandFrame* frame);
// Get picture resource(id; picture {; file}): the 'PICT' resource with the
// zero trailer into the picture variable; OK 1 when it was stored. The
// structure's resources come first, then the program's (the open resource
// chain). A file argument names one of the resource files the language
// opened; the document commands that open them are not here yet, so none
// is listed and the argument changes nothing.
void CmdGetPictureResource(CommandFrame* frame);

void RegisterPictureCommands();

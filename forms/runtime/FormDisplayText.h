// What a field or a variable keeps to draw its text while it is shown and
// not typed into (record after record in a print job or a list): the font
// its text takes in the painter it was drawn with, the height of one line
// in it, and its text laid out. The font is made again only when the
// painter, its device, the object's font, size or style change.
#pragma once

#include "framework/controls/VFrameTextEdit.h"

#include "platform/native/NativeFont.h"

#include <cstdint>

class VPainter;

struct FormDisplayText {
    FormDisplayText() = default;
    ~FormDisplayText() { NativeFontRelease(nativeFont); }
    FormDisplayText(const FormDisplayText&) = delete;
    FormDisplayText& operator=(const FormDisplayText&) = delete;

    // What the font was made for.
    const VPainter* painter = nullptr;
    const void* device = nullptr;
    int16_t font = -1;
    int16_t size = 0;
    int16_t style = -1;
    // The font (held) and one line's height in it.
    NativeFont* nativeFont = nullptr;
    int32_t lineHeight = 0;
    TextEditDisplayLine line;
};

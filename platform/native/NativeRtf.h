// RTF in and out of the rich-edit document (NativeRichText.h).
//
// Writing gives RTF 1 with an ANSI (1252) header, a font table, a colour
// table, each paragraph's alignment, indents and tab stops, and each run
// as a group of its own with its font, size (half points), effects and
// colour; links are HYPERLINK fields. Latin-1 letters are written as
// \'hh bytes of the 1252 code page, other characters outside printable
// ASCII as \uN with a "?" fallback. What we write reads back
// exactly (sizes round to half points).
//
// Reading takes RTF from any writer: nested groups, unknown control words
// (skipped), ignorable destinations (\*), the font and colour tables,
// \'hh bytes in the header's code page (\ansicpg, else 1252), \uN with the
// \ucN fallback skipped, \bin data skipped, pictures and objects skipped,
// HYPERLINK fields as links. Damaged input never fails: what can be read
// is kept. Groups nest at most kNativeRtfMaxDepth deep; deeper ones are
// read as if flat, so a hostile file cannot exhaust the stack.
#pragma once

#include "platform/native/NativeRichText.h"

#include <cstdint>
#include <string>

constexpr int32_t kNativeRtfMaxDepth = 256;

// The document's [start, end) as RTF.
std::string NativeRtfWrite(const NativeRichText& text, int32_t start, int32_t end);
inline std::string NativeRtfWrite(const NativeRichText& text)
{
    return NativeRtfWrite(text, 0, text.Length());
}

// The text, runs and paragraph formats of the RTF bytes. False when the
// bytes do not start with "{\rtf" (the fragment then holds them as plain
// text in the default format).
bool NativeRtfRead(const char* bytes, size_t size, const NativeCharFormat& defaultFormat,
    NativeRichFragment* out);

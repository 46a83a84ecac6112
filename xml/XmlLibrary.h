// The XML library's start-up and the passage of text between the framework's
// strings and the library's UTF-16 strings. XmlLibraryInitialize may be
// called any number of times; the library stays up for the program's life.
#pragma once

#include "framework/core/VString.h"

#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>
#include <cstdint>

#include <string>

// Brings the XML library up with its default locale; false when it could not
// start (every later call then fails cleanly). The library's network
// accessor is removed at once: no parse of the program ever fetches a URL.
bool XmlLibraryInitialize();

// The string's characters as the library's zero-terminated UTF-16 text.
std::u16string ToXmlText(const VString& text);
// A zero-terminated ANSI text as the library's text (null gives empty).
std::u16string AnsiToXmlText(const char* text);
// Replaces out by the library's text (null gives the empty text, not null).
void FromXmlText(const XMLCh* text, VString& out);
// The library's text as the characters it holds, for comparisons.
inline const XMLCh* XmlChars(const std::u16string& text)
{
    return reinterpret_cast<const XMLCh*>(text.c_str());
}

// Text of the Mac character set as UTF-8, and UTF-16 or UTF-8 back in it
// (characters it lacks become "?").
std::string MacToUtf8(const std::string& mac);
std::u16string MacToUtf16(const std::string& mac);
std::string Utf16ToMac(const char16_t* units, size_t count);
std::string Utf8ToMac(const std::string& utf8);
// UTF-16 as UTF-8 (unpaired surrogates become U+FFFD).
std::string Utf16ToUtf8(const char16_t* units, size_t count);

// Whether the markup nests deeper than the limit, read in one pass without
// parsing: the XML library's cost grows with the square of the depth (and
// the XSLT processor recurses once a level), so a document of a million
// nested elements is refused before it is parsed. Comments, CDATA sections,
// processing instructions and declarations do not count.
bool XmlNestsDeeperThan(const char* bytes, size_t length, int32_t limit);

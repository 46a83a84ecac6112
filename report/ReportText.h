// Texts of the quick report between the framework's strings and the
// document's own (bytes of the Mac character set). Layer: the quick report.
#pragma once

#include <string>

class VString;
class VValueSingle;

std::string MacBytesOf(const VString& text);
// A new text value (the caller's) holding the Mac bytes.
VValueSingle* NewTextValue(const std::string& mac);
// The value's text in the Mac set, with an optional display format.
std::string ValueMacText(const VValueSingle& value, const std::string& format);
// The value's text in the Windows ANSI set.
std::string ValueAnsiText(const VValueSingle& value, const std::string& format);

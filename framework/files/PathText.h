// Path texts as std::u16string inside the file layer's units: copies out of
// and into any string, so that path operations work on plain units.
#pragma once

#include "framework/core/VString.h"

#include <string>

std::u16string PathUnitsOf(const VString& text);
void AssignPathUnits(VString& out, const std::u16string& units);

// The units as a zero-terminated UTF-8 path for the operating system; false
// (and an empty text) when they hold a zero unit or do not fit size - 1 bytes.
bool NativePathOfUnits(const std::u16string& units, char* buffer, int32_t size);

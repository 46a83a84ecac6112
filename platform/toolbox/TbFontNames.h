// The toolbox layer's font numbers: a table of font families by number and
// name (Pascal strings of the Mac character set, compared without regard to
// ASCII case), which the drawing layer fills with the families it can draw
// when the program starts. Until it does, the table is empty: every name gives the system font's
// number 0 and every number an empty name, as the Mac toolbox answers for
// fonts it does not know.
#pragma once

#include <cstdint>
#include <vector>

// The number of the system font, answered for a name the table lacks.
constexpr int16_t kTbSystemFontNumber = 0;

// The family name of a number (out holds 256 bytes); empty when unknown.
void TbGetFontName(int16_t number, unsigned char* name);
// The number of a family name; kTbSystemFontNumber when unknown.
void TbGetFontNumber(const unsigned char* name, int16_t* number);

// The numbers of the families in the table, in increasing order.
std::vector<int16_t> TbFontFamilyNumbers();

// Adds or renames a family (the drawing layer; tests). A null or empty
// name removes the number.
void TbSetFontFamily(int16_t number, const unsigned char* name);
// Empties the table.
void TbResetFontFamilies();

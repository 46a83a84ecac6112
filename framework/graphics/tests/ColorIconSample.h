// A small colour icon of 8 x 4 pixels at 8 bits per pixel in the stored
// 'cicn' layout, for the tests of the icon classes.
#pragma once

#include <cstdint>
#include <string>

inline std::string SampleColorIcon()
{
    std::string out;
    auto word = [&out](uint16_t v) { out += char(v >> 8); out += char(v); };
    auto lng = [&](uint32_t v) { word(uint16_t(v >> 16)); word(uint16_t(v)); };
    auto rect = [&](int16_t top, int16_t left, int16_t bottom, int16_t right) {
        word(uint16_t(top)); word(uint16_t(left)); word(uint16_t(bottom)); word(uint16_t(right));
    };
    // Pixel map: base address, row bytes with the pixel-map flag, bounds,
    // version, pack type, pack size, resolutions, pixel type and size,
    // component count and size, plane bytes, table and reserved.
    lng(0); word(0x8000 | 8); rect(0, 0, 4, 8);
    word(0); word(0); lng(0); lng(0x00480000); lng(0x00480000);
    word(0); word(8); word(1); word(8); lng(0); lng(0); lng(0);
    // Mask and one-bit bit maps, then the data handle.
    lng(0); word(2); rect(0, 0, 4, 8);
    lng(0); word(2); rect(0, 0, 4, 8);
    lng(0);
    // Mask bits, one-bit image bits.
    for (int i = 0; i < 8; ++i) out += char(0xFF);
    for (int i = 0; i < 8; ++i) out += char(0x81);
    // Colour table: seed, flags, size - 1, then (value, red, green, blue).
    lng(0); word(0); word(1);
    word(0); word(0xFFFF); word(0xFFFF); word(0xFFFF);
    word(1); word(0); word(0); word(0);
    // Pixels: index 1 on the border, 0 inside.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            out += char((y == 0 || y == 3 || x == 0 || x == 7) ? 1 : 0);
    return out;
}

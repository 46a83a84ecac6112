// Report document files in the two older layouts, for the tests of the
// reader and of the programs that open them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// An old header with one field column and one formula column, each with
// the break records of two levels.
inline std::vector<uint8_t> OldReportFile(int32_t version, int16_t showFlags)
{
    std::vector<uint8_t> bytes;
    if (version == 1)
        bytes = {0x80, 0x1A, 0x00, 0x01};
    const size_t start = bytes.size();
    bytes.resize(start + 834);
    uint8_t* h = bytes.data() + start;
    auto put16 = [](uint8_t* p, int16_t v) {
        p[0] = uint8_t(uint16_t(v) >> 8);
        p[1] = uint8_t(v);
    };
    put16(h + 0x000, 30);
    put16(h + 0x002, 22);
    put16(h + 0x004, 5);
    put16(h + 0x006, 6);
    h[0x014] = 1;
    put16(h + 0x016, showFlags);
    put16(h + 0x01C, 2);
    h[0x072 + 82] = 5;
    std::memcpy(h + 0x072 + 83, "Title", 5);
    put16(h + 0x262, 1);
    put16(h + 0x28A, 1);
    h[0x2BA] = 0x02 | 0x08;   // detail rows hidden, the grand total of two levels
    put16(h + 0x2C0, 2);
    put16(h + 0x2C2, 1);
    for (int column = 0; column < 2; ++column) {
        std::vector<uint8_t> record(194);
        record[0] = 4;
        std::memcpy(record.data() + 1, column == 0 ? "Name" : "Calc", 4);
        record[0x72] = column == 0 ? 1 : 0;
        record[0x78] = 2;
        std::memcpy(record.data() + 0x79, "C7", 2);
        put16(record.data() + 0x98, 0);
        put16(record.data() + 0x9A, 3);
        put16(record.data() + 0xAC, 77);
        record[0xBF] = 1;   // hidden
        if (version == 0)
            record.erase(record.begin() + 0x84, record.begin() + 0x98);
        bytes.insert(bytes.end(), record.begin(), record.end());
        for (int level = 0; level < 2; ++level) {
            std::vector<uint8_t> line(112);
            line[0x3B] = 0x3F;
            bytes.insert(bytes.end(), line.begin(), line.end());
        }
        if (column == 1) {
            bytes.push_back(0);
            bytes.push_back(4);
            bytes.insert(bytes.end(), {1, 2, 3, 4});
        }
    }
    return bytes;
}

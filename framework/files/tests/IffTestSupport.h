// Chunk files built byte by byte for the IFF tests, in the standard
// big-endian form or in the host's (little-endian) form the writer uses.
#pragma once

#include <cstdint>
#include <string>

namespace ifftest {

inline std::string U32(uint32_t v, bool big)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[size_t(i)] = char(big ? (v >> (24 - 8 * i)) & 0xFF : (v >> (8 * i)) & 0xFF);
    return s;
}

// A four-character id as stored: in order when big-endian, reversed otherwise.
inline std::string Id(const char* id, bool big)
{
    std::string s(id, 4);
    return big ? s : std::string(s.rbegin(), s.rend());
}

inline std::string Header(const char* id, uint32_t size, bool big)
{
    return Id(id, big) + U32(size, big);
}

// A whole chunk: header, data and the pad byte of an odd size.
inline std::string Chunk(const char* id, const std::string& data, bool big)
{
    std::string s = Header(id, uint32_t(data.size()), big) + data;
    if (data.size() % 2 != 0)
        s += '\0';
    return s;
}

inline std::string Group(const char* id, const char* subtype, const std::string& contents, bool big)
{
    return Chunk(id, Id(subtype, big) + contents, big);
}

} // namespace ifftest

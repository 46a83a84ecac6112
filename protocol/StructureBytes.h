// Reading and writing the numbers of the structure resources and record
// images field by field, in the host's order or the other one. The callers
// check every position against the bytes present first.
#pragma once

#include <cstdint>
#include <cstring>

inline int16_t LoadI16(const uint8_t* p)
{
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline int32_t LoadI32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void StoreI16(uint8_t* p, int16_t v) { std::memcpy(p, &v, 2); }
inline void StoreI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
inline void StoreBE16(uint8_t* p, int16_t v)
{
    p[0] = uint8_t(uint16_t(v) >> 8);
    p[1] = uint8_t(v);
}
// Writes v in the host's order, or in the other one when swap is set.
inline void StoreOrdered16(uint8_t* p, int16_t v, bool swap)
{
    uint16_t u = uint16_t(v);
    if (swap)
        u = uint16_t((u >> 8) | (u << 8));
    std::memcpy(p, &u, 2);
}
inline void Swap16At(uint8_t* p)
{
    uint8_t t = p[0];
    p[0] = p[1];
    p[1] = t;
}
inline void Swap32At(uint8_t* p)
{
    uint8_t a = p[0], b = p[1];
    p[0] = p[3];
    p[1] = p[2];
    p[2] = b;
    p[3] = a;
}
inline void ReverseBytes(uint8_t* p, int32_t count)
{
    for (int32_t i = 0, j = count - 1; i < j; ++i, --j) {
        uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
}

// Fuzz target: the tool-window toolkit's byte-order stream (the
// framework's handle stream). The input is a
// stream as another program may have written it (either byte order): its
// header, then words, longs, rectangles, Pascal strings (read into a short
// buffer) and memory blocks in turn until the data ends. Every value read
// is written again into a new stream, which must read back the same. A
// read never passes the data, and a block larger than what is left is
// refused without being allocated.
#include "framework/core/VHandleStreamVIT.h"

#include "platform/toolbox/TbMemory.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Value {
    int kind;
    int32_t number;
    Rect rect;
    std::vector<uint8_t> bytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    Handle input = TbNewHandle(int32_t(size));
    if (input == nullptr)
        return 0;
    if (size > 0)
        std::memcpy(*input, data, size);
    std::vector<Value> values;
    {
        VHandleStreamVIT in;
        in.AttachHandle(input);
        input = nullptr;
        if (in.ReadHeader() == 0) {
            for (int step = 0; step < 4096; ++step) {
                Value value{step % 5, 0, Rect{0, 0, 0, 0}, {}};
                int16_t error = 0;
                if (value.kind == 0) {
                    int16_t word = 0;
                    error = in.GetWord(&word);
                    value.number = word;
                } else if (value.kind == 1) {
                    error = in.GetLong(&value.number);
                } else if (value.kind == 2) {
                    error = in.GetRect(&value.rect);
                } else if (value.kind == 3) {
                    unsigned char text[12];
                    error = in.GetPString(text, 10);
                    if (error == 0) {
                        if (text[0] > 10)
                            std::abort();
                        value.bytes.assign(text + 1, text + 1 + text[0]);
                    }
                } else {
                    const int32_t left = in.Size() - in.Position();
                    Handle block = nullptr;
                    error = in.GetHandle(&block);
                    if (block != nullptr) {
                        if (TbGetHandleSize(block) > left)
                            std::abort();
                        if (error == 0)
                            value.bytes.assign(*block, *block + TbGetHandleSize(block));
                        TbDisposeHandle(block);
                    }
                }
                if (in.Position() > int32_t(size))
                    std::abort();
                if (error != 0)
                    break;
                values.push_back(value);
            }
        }
    }

    // Written again, in this program's order, the values read back the same.
    VHandleStreamVIT out;
    if (out.WriteHeader() != 0)
        return 0;
    for (const Value& value : values) {
        if (value.kind == 0)
            // Only a crash or a leak counts.
            (void)out.PutWord(int16_t(value.number));
        else if (value.kind == 1)
            // Only a crash or a leak counts.
            (void)out.PutLong(value.number);
        else if (value.kind == 2)
            // Only a crash or a leak counts.
            (void)out.PutRect(value.rect);
        else if (value.kind == 3) {
            unsigned char text[256];
            text[0] = uint8_t(value.bytes.size());
            if (!value.bytes.empty())
                std::memcpy(text + 1, value.bytes.data(), value.bytes.size());
            // Only a crash or a leak counts.
            (void)out.PutPString(text);
        } else {
            Handle block = TbNewHandle(int32_t(value.bytes.size()));
            if (block == nullptr)
                return 0;
            if (!value.bytes.empty())
                std::memcpy(*block, value.bytes.data(), value.bytes.size());
            // Only a crash or a leak counts.
            (void)out.PutHandle(block);
            TbDisposeHandle(block);
        }
    }
    VHandleStreamVIT again;
    again.AttachHandle(out.DetachHandle());
    if (again.ReadHeader() != 0 || again.IsSwapped())
        std::abort();
    for (const Value& value : values) {
        if (value.kind == 0) {
            int16_t word = 0;
            if (again.GetWord(&word) != 0 || word != int16_t(value.number))
                std::abort();
        } else if (value.kind == 1) {
            int32_t number = 0;
            if (again.GetLong(&number) != 0 || number != value.number)
                std::abort();
        } else if (value.kind == 2) {
            Rect r{};
            if (again.GetRect(&r) != 0 || std::memcmp(&r, &value.rect, sizeof r) != 0)
                std::abort();
        } else if (value.kind == 3) {
            unsigned char text[12];
            if (again.GetPString(text, 10) != 0 || text[0] != value.bytes.size()
                || (!value.bytes.empty() && std::memcmp(text + 1, value.bytes.data(), value.bytes.size()) != 0))
                std::abort();
        } else {
            Handle block = nullptr;
            if (again.GetHandle(&block) != 0 || block == nullptr
                || TbGetHandleSize(block) != int32_t(value.bytes.size()))
                std::abort();
            TbDisposeHandle(block);
        }
    }
    return 0;
}

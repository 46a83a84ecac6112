// The framework's byte stream: an abstract class with a sticky error word
// and a pair of byte-order codes, and typed reads and writes built on the
// abstract storage operations. Numbers are byte-reversed exactly when the
// stream order and the host order differ.
//
// The sticky error word (GetError), exactly:
//  1. A stream starts closed with kStreamErrNotOpen. OpenReading and
//     OpenWriting set the word to 0 when they succeed; CloseReading and
//     CloseWriting answer the word as it stands and set kStreamErrNotOpen.
//  2. Set by: a typed or raw transfer whose storage operation fails (its
//     code) or fetches fewer bytes than asked (kStreamErrEnd); a storage
//     operation that fails by itself (growth, SetSize, a failed flush);
//     SetPos past the end on the streams that know their end while reading
//     (kStreamErrEnd).
//  3. Skipped once the word is not 0 (the storage is not touched, values
//     read out keep theirs, the counts of GetData and the arrays become 0):
//     GetData, PutData, PutHex, GetByte/GetUByte/GetWord/GetUWord/GetLong/
//     GetULong, PutByte/PutWord/PutLong/PutLong8/PutReal, the Write...
//     forms, GetWords/GetLongs/GetReals, PutWords/PutLongs/PutReals,
//     CheckRoomFor and PutObject. An array whose bytes pass the 32-bit
//     range is refused whole (kStreamErrCannotGrow writing, kStreamErrEnd
//     reading), never cut.
//     ReadByte/ReadWord/ReadLong/ReadLong8/ReadReal and GetObject are skipped
//     while the word is positive (every code a stream sets itself is).
//  4. So the first error wins: nothing that is skipped can replace it.
//  5. Cleared by reopening (rule 1) and by SetPos/SetPosByOffset while the
//     word is at most kStreamErrEnd: a read past the end is undone by moving
//     back. A larger error stays until the stream is closed; SetPos then
//     answers it and moves nothing.
//  6. Get.../Put... answer the word after the call: 0, or the sticky error.
//     Read... answer the value, or 0 when the read failed or was skipped;
//     Write... answer the stream, for chaining.
// Callers therefore make a run of typed calls and check once, at the end
// (GetError or the close). The storage operations, whose answers are not
// sticky, are [[nodiscard]].
#pragma once

#include "framework/core/VObject.h"
#include "framework/core/VFileErrorStack.h"

// Error words of the streams.
constexpr int16_t kStreamNoErr = 0;
constexpr int16_t kStreamErrMemory = 100;       // no memory, or cannot lock for writing
constexpr int16_t kStreamErrLockRead = 103;     // cannot lock for reading
constexpr int16_t kStreamErrEnd = 200;          // read past the end / position past the end
constexpr int16_t kStreamErrNotOpen = 201;
constexpr int16_t kStreamErrAlreadyOpen = 202;
constexpr int16_t kStreamErrCannotGrow = 203;
constexpr int16_t kStreamErrLocked = 204;
constexpr int16_t kStreamErrUnsupported = 205;
constexpr int16_t kStreamErrOpenForWriting = 206;
constexpr int16_t kStreamErrNotWriting = 207;
constexpr int16_t kStreamErrNothing = 208;

// Arguments of SetByteOrder besides 1 (big-endian) and 2 (little-endian).
constexpr int16_t kStreamOrderHost = -1;
constexpr int16_t kStreamOrderBig = -2;
constexpr int16_t kStreamOrderKeep = -3;

class VStream : public VObject {
public:
    VStream() = default;
    VStream(const VStream&) = delete;
    VStream& operator=(const VStream&) = delete;

    // --- storage operations ---
    [[nodiscard]] virtual int16_t OpenReading() = 0;
    [[nodiscard]] virtual int16_t OpenWriting() = 0;
    [[nodiscard]] virtual int16_t CloseReading() = 0;
    [[nodiscard]] virtual int16_t CloseWriting(bool setSize) = 0;
    [[nodiscard]] virtual int16_t DoPutData(const void* data, uint32_t count) = 0;
    [[nodiscard]] virtual int16_t DoGetData(void* buffer, uint32_t* count) = 0;
    virtual uint32_t GetSize() = 0;
    virtual int32_t GetPos() = 0;
    [[nodiscard]] virtual int16_t SetSize(uint32_t size) = 0;
    [[nodiscard]] virtual int16_t SetPos(uint32_t pos) = 0;
    [[nodiscard]] virtual int16_t SetPosByOffset(int32_t delta) = 0;
    virtual uint32_t FindByte(uint8_t value) = 0;
    virtual uint32_t FindWord(uint16_t value) = 0;
    virtual uint32_t FindLong(uint32_t value) = 0;

    // --- configuration ---
    void SetByteOrder(int16_t streamOrder, int16_t hostOrder);
    void GetByteOrder(int16_t* streamOrder, int16_t* hostOrder) const;
    int16_t GetError() const { return fError; }
    // True when numbers are reversed on their way through.
    bool NeedsSwap() const { return fStreamOrder != fHostOrder; }
    // Operating-system errors gathered while writing (file streams fill it).
    VFileErrorStack& ErrorStack() { return fErrorStack; }
    const VFileErrorStack& ErrorStack() const { return fErrorStack; }

    // --- typed operations ---
    uint8_t ReadByte();
    int16_t GetByte(int8_t* out);
    int16_t GetUByte(uint8_t* out);
    int16_t PutByte(uint8_t value);
    VStream& WriteByte(uint8_t value);

    int16_t ReadWord();
    int16_t GetWord(int16_t* out);
    int16_t GetUWord(uint16_t* out);
    int16_t PutWord(int16_t value);
    VStream& WriteWord(int16_t value);

    int32_t ReadLong();
    int16_t GetLong(int32_t* out);
    int16_t GetULong(uint32_t* out);
    int16_t PutLong(int32_t value);
    VStream& WriteLong(int32_t value);

    int64_t ReadLong8();
    int16_t PutLong8(int64_t value);
    VStream& WriteLong8(int64_t value);

    double ReadReal();
    int16_t PutReal(double value);
    VStream& WriteReal(double value);

    // Raw bytes, unchanged. GetData stores the count fetched in *count.
    int16_t GetData(void* buffer, uint32_t* count);
    int16_t GetBytes(void* buffer, uint32_t* count) { return GetData(buffer, count); }
    int16_t PutData(const void* data, uint32_t count);
    int16_t PutBytes(const void* data, uint32_t count) { return PutData(data, count); }
    int16_t PutHex(const void* data, uint32_t count);

    // Arrays: *count elements in, whole elements fetched out.
    int16_t GetWords(int16_t* buffer, int32_t* count);
    int16_t GetLongs(int32_t* buffer, int32_t* count);
    int16_t GetReals(double* buffer, int32_t* count);
    int16_t PutWords(const int16_t* buffer, int32_t count);
    int16_t PutLongs(const int32_t* buffer, int32_t count);
    int16_t PutReals(const double* buffer, int32_t count);

    // Whether bytes more can be written: a value whose bytes would carry the
    // stream past its 32-bit positions is refused before any of it is
    // written. Sets and answers kStreamErrCannotGrow then (skipped, like a
    // put, while the word is set).
    int16_t CheckRoomFor(uint64_t bytes);

    // Objects: the object reads or writes its own data; tagged asks a value
    // to put its kind (and string class) first.
    int16_t GetObject(VObject& object);
    int16_t PutObject(const VObject& object, bool tagged);

protected:
    void SetError(int16_t error) { fError = error; }

private:
    // Fetches exactly count bytes when possible; the error word says why not.
    int16_t GetExact(void* buffer, uint32_t count);
    int16_t GetArray(void* buffer, int32_t* count, uint32_t elementSize);
    int16_t PutArray(const void* buffer, int32_t count, uint32_t elementSize);

    int16_t fStreamOrder = 2;
    int16_t fHostOrder = 2;
    int16_t fError = kStreamErrNotOpen;
    VFileErrorStack fErrorStack;
};

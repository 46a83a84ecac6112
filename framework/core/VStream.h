// The framework's byte stream: an abstract class with a sticky error word
// and a pair of byte-order codes, and typed reads and writes built on the
// abstract storage operations. Numbers are byte-reversed exactly when the
// stream order and the host order differ. Once an operation fails, the typed
// operations do nothing until the caller repositions or reopens.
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
    virtual int16_t OpenReading() = 0;
    virtual int16_t OpenWriting() = 0;
    virtual int16_t CloseReading() = 0;
    virtual int16_t CloseWriting(bool setSize) = 0;
    virtual int16_t DoPutData(const void* data, uint32_t count) = 0;
    virtual int16_t DoGetData(void* buffer, uint32_t* count) = 0;
    virtual uint32_t GetSize() = 0;
    virtual int32_t GetPos() = 0;
    virtual int16_t SetSize(uint32_t size) = 0;
    virtual int16_t SetPos(uint32_t pos) = 0;
    virtual int16_t SetPosByOffset(int32_t delta) = 0;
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

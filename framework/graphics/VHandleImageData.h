// Picture data that holds one piece of data of its kind with an owned flag
// (the kinds 1, 2, 105 and 106). Holding, detaching and replacing that data
// mean the same for all of them; only how owned data is freed differs, and
// each kind names that when it is made. Owned data is freed when it is
// released and when the value goes; borrowed data never is.
#pragma once

#include "framework/graphics/VImageData.h"

class VHandleImageData : public VImageData {
public:
    ~VHandleImageData() override;

    // The data is not null.
    bool HasData() const override;
    // The two sides of GetSize.
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    void* GetHandle() const override;
    void* DetachHandle() override;
    // Handing the value its own data changes only the owned flag, so that
    // the data is not freed under its holder.
    void SetHandle(void* data, bool owned) override;
    // Writes nothing (kinds 105 and 106): the stream's error.
    [[nodiscard]] int16_t WriteHex(VStream& stream) const override;
    // Reads nothing and answers 0: only kind 1 is read from text.
    [[nodiscard]] int16_t ReadHex(VStream& stream, char terminator, bool swap) override;

    bool IsOwner() const { return fOwned; }

protected:
    // Frees owned data of the kind; null for data that is never freed.
    using FreeDataProc = void (*)(void* data);
    explicit VHandleImageData(FreeDataProc freeData, void* data = nullptr, bool owned = false);

    void* Data() const { return fData; }
    // Frees the data when owned, then holds none; owned becomes ownedAfter
    // (the kinds that make new data next own it even when none results).
    void Release(bool ownedAfter = false);
    // Holds the data as it is with the owned flag; what was held is not
    // freed (Release it first).
    void Hold(void* data, bool owned);
    // Called whenever the value lets its data go (released or detached),
    // for what a kind keeps beside it; not called by the destructor.
    virtual void DataDropped() {}

private:
    void FreeData();

    FreeDataProc fFreeData;
    void* fData = nullptr;
    bool fOwned = false;
};

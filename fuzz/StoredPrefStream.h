// A preference stream over stored bytes in memory, for the targets and
// seeds of the lists kept among the structure's preferences: the bytes are
// read from the start, and what is written replaces them when it closes.
#pragma once

#include "framework/core/VHandleStream.h"
#include "framework/core/VMemoryMgr.h"

#include <string>

class StoredPrefStream final : public VHandleStream {
public:
    explicit StoredPrefStream(std::string* store) : VHandleStream(nullptr), fStore(store)
    {
        if (VHandleStream::OpenWriting() == 0) {
            (void)PutData(store->data(), uint32_t(store->size()));
            (void)VHandleStream::CloseWriting(true);
        }
    }
    ~StoredPrefStream() override
    {
        if (GetHandle() != nullptr)
            gMemoryMgr->DisposeHandle(GetHandle());
    }
    [[nodiscard]] int16_t CloseWriting(bool setSize) override
    {
        const int16_t err = VHandleStream::CloseWriting(setSize);
        if (err == 0) {
            Handle data = GetHandle();
            const uint32_t size = data != nullptr ? gMemoryMgr->GetHandleSize(data) : 0;
            fStore->assign(size != 0 ? *data : "", size);
        }
        return err;
    }

private:
    std::string* fStore;
};

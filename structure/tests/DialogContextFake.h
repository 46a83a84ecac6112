// A dialog context for the tests: its flags are what the routine given
// answers, and it counts its changes or not as told.
#pragma once

#include <cstdint>

#include "structure/SharedServices.h"

class FakeDialogContext final : public DialogContextDelegate {
public:
    explicit FakeDialogContext(uint8_t (*flags)(), bool counted = false) : fFlags(flags), fCounted(counted) {}
    uint8_t Flags() override { return fFlags(); }
    bool ChangesCounted() override { return fCounted; }
    // Hands the fake in, counting its changes or not.
    void Install(bool counted)
    {
        fCounted = counted;
        SetDialogContextDelegate(*this);
    }

private:
    uint8_t (*fFlags)();
    bool fCounted;
};

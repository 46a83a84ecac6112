// The password system's delegates for the tests, each answer the routine
// set in a plain record (the null delegate's while it is unset), handed in
// as a copy kept until the next install: a test fills a record on its stack
// and installs it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "structure/SecurityHooks.h"

// Each routine gets the context pointer as its last argument. Installing copies only the pointer,
// so the object behind it must live for as long as the routines can be called.
struct SecurityProcessRoutines {
    int16_t (*countProcesses)(void* context) = nullptr;
    int16_t (*currentProcess)(void* context) = nullptr;
    bool (*processEnded)(int16_t process, void* context) = nullptr;
    int16_t (*processKind)(int16_t process, void* context) = nullptr;
    // Gives the address of the process's token slot, not the token, so a caller can also replace
    // what the slot holds.
    VSecurityToken** (*tokenSlot)(int16_t process, void* context) = nullptr;
    void* context = nullptr;
};

struct SecuritySettingsRoutines {
    bool (*shiftKeyDown)(void* context) = nullptr;
    // Returns whether the resource exists, with its bytes delivered through data.
    bool (*structureResource)(uint32_t type, int16_t id, std::vector<uint8_t>* data, void* context) = nullptr;
    uint32_t (*ticks)(void* context) = nullptr;
    void* context = nullptr;
};

struct SecurityDialogRoutines {
    void (*runPasswordDialogPass)(PasswordDialogState* state, void* context) = nullptr;
    void (*beep)(int32_t ticks, void* context) = nullptr;
    void* context = nullptr;
};

// The fake is a static local of an inline function, so there is one object for the whole program.
// An install replaces the complete record: a routine set by an earlier install and left out of the
// new one is unset again.
inline void InstallSecurityProcesses(const SecurityProcessRoutines& routines)
{
    class Fake final : public NullSecurityProcessDelegate {
    public:
        SecurityProcessRoutines r;
        int16_t CountProcesses() override
        {
            return r.countProcesses ? r.countProcesses(r.context) : NullSecurityProcessDelegate::CountProcesses();
        }
        int16_t CurrentProcess() override
        {
            return r.currentProcess ? r.currentProcess(r.context) : NullSecurityProcessDelegate::CurrentProcess();
        }
        // An unset routine gives false through the short circuit, without asking the base class.
        bool ProcessEnded(int16_t process) override { return r.processEnded && r.processEnded(process, r.context); }
        int16_t ProcessKind(int16_t process) override
        {
            return r.processKind ? r.processKind(process, r.context) : NullSecurityProcessDelegate::ProcessKind(process);
        }
        VSecurityToken** TokenSlot(int16_t process) override
        {
            return r.tokenSlot ? r.tokenSlot(process, r.context) : NullSecurityProcessDelegate::TokenSlot(process);
        }
    };
    static Fake fake;
    // The routines are in place before the delegate is set, so a call arriving through it finds
    // the new record.
    fake.r = routines;
    SetSecurityProcessDelegate(fake);
}

// Keeps its own static fake, so installing settings leaves the process and dialog routines as they
// are. With only ticks set, ShiftKeyDown and StructureResource both answer false.
inline void InstallSecuritySettings(const SecuritySettingsRoutines& routines)
{
    class Fake final : public NullSecuritySettingsDelegate {
    public:
        SecuritySettingsRoutines r;
        bool ShiftKeyDown() override { return r.shiftKeyDown && r.shiftKeyDown(r.context); }
        bool StructureResource(uint32_t type, int16_t id, std::vector<uint8_t>* data) override
        {
            // Without a routine, data is left untouched and the resource counts as missing.
            return r.structureResource && r.structureResource(type, id, data, r.context);
        }
        uint32_t Ticks() override { return r.ticks ? r.ticks(r.context) : NullSecuritySettingsDelegate::Ticks(); }
    };
    static Fake fake;
    fake.r = routines;
    SetSecuritySettingsDelegate(fake);
}

// The dialog pass gets the state by pointer, so a test's routine can play the user by changing it.
inline void InstallSecurityDialogs(const SecurityDialogRoutines& routines)
{
    class Fake final : public NullSecurityDialogDelegate {
    public:
        SecurityDialogRoutines r;
        void RunPasswordDialogPass(PasswordDialogState* state) override
        {
            if (r.runPasswordDialogPass)
                r.runPasswordDialogPass(state, r.context);
            else
                NullSecurityDialogDelegate::RunPasswordDialogPass(state);
        }
        void Beep(int32_t ticks) override
        {
            // Without a routine the beep does nothing, so tests that don't count beeps can leave
            // it unset.
            if (r.beep)
                r.beep(ticks, r.context);
        }
    };
    static Fake fake;
    fake.r = routines;
    SetSecurityDialogDelegate(fake);
}

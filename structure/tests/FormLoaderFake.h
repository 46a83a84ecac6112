// A form loader's delegate for the tests: each answer is the routine set
// in its member, the null delegate's while it is unset. It answers the
// interprocess variables of titles too, in the language's place.
#pragma once

#include <cstdint>

#include "structure/FormLoader.h"
#include "structure/TokensToText.h"

class FakeFormLoader final : public NullFormLoaderDelegate, public NullStructureLanguageDelegate {
public:
    bool (*keepsGroups)(void* context) = nullptr;
    int16_t (*loadChunkDescription)(const uint8_t* data, int32_t size, FormObject** form, void* context) = nullptr;
    bool (*inOwnDialog)(void* context) = nullptr;
    bool (*servesWeb)(void* context) = nullptr;
    int16_t (*interprocessValue)(const unsigned char* name, double* value, void* context) = nullptr;
    int16_t (*lineHeight)(int16_t font, int16_t size, uint8_t style, void* context) = nullptr;
    void (*registerForm)(int16_t formId, FormObject* form, void* context) = nullptr;
    void* context = nullptr;

    bool KeepsGroups() override { return keepsGroups != nullptr && keepsGroups(context); }
    int16_t LoadChunkDescription(const uint8_t* data, int32_t size, FormObject** form) override
    {
        return loadChunkDescription != nullptr ? loadChunkDescription(data, size, form, context)
                                               : NullFormLoaderDelegate::LoadChunkDescription(data, size, form);
    }
    bool InOwnDialog() override { return inOwnDialog != nullptr && inOwnDialog(context); }
    bool ServesWeb() override { return servesWeb != nullptr && servesWeb(context); }
    int16_t InterprocessValue(const unsigned char* name, double* value) override
    {
        return interprocessValue != nullptr ? interprocessValue(name, value, context) : -1;
    }
    int16_t LineHeight(int16_t font, int16_t size, uint8_t style) override
    {
        return lineHeight != nullptr ? lineHeight(font, size, style, context) : 0;
    }
    void RegisterForm(int16_t formId, FormObject* form) override
    {
        if (registerForm != nullptr)
            registerForm(formId, form, context);
    }

    // Hands the fake in as both delegates.
    void Install()
    {
        SetFormLoaderDelegate(*this);
        SetStructureLanguageDelegate(*this);
    }
};

// Both delegates back to the null ones.
inline void ResetFormLoaderFakes()
{
    ResetFormLoaderDelegate();
    ResetStructureLanguageDelegate();
}

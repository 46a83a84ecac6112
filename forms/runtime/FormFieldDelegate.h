// The form runtime's answer to the field layer: the table of a form
// context (the language runtime hands the context it was given, an opaque
// pointer, which is a VFormContext).
#pragma once

#include "language/runtime/FieldValues.h"

class FormRuntimeFieldDelegate final : public FieldFormDelegate {
public:
    int16_t FormTableNumber(void* formContext) override;
};

// The table of a form context for the field layer.
#include "forms/runtime/FormFieldDelegate.h"

#include "forms/runtime/VFormContext.h"

int16_t FormRuntimeFieldDelegate::FormTableNumber(void* formContext)
{
    return formContext != nullptr ? static_cast<VFormContext*>(formContext)->TableNumber() : int16_t(0);
}

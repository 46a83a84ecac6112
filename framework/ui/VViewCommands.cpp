// The command accessors of a view: each finds the numbered command up the
// frame chain (FindCommand) and reads or changes it; a missing command is
// left alone and answers a neutral value (0, false, an empty text, null).
#include "framework/ui/VView.h"

#include "framework/core/VString.h"
#include "framework/ui/VCommand.h"

void VView::SetCommandLongValue(int32_t number, int32_t value, int16_t notify)
{
    if (VCommand* command = FindCommand(number))
        command->SetLongValue(nullptr, value, notify);
}

int32_t VView::GetCommandLong(int32_t number)
{
    VCommand* command = FindCommand(number);
    return command != nullptr ? command->GetLongValue() : 0;
}

void VView::SetCommandText(int32_t number, const VString& text, int16_t notify)
{
    if (VCommand* command = FindCommand(number))
        command->SetTextValue(nullptr, text, notify);
}

void VView::GetCommandText(int32_t number, VString& out)
{
    out.ClearChars(/*shrink=*/false);
    if (VCommand* command = FindCommand(number))
        command->GetTextValue(out);
}

void VView::SetCommandEnabled(int32_t number, bool enabled, int16_t notify)
{
    VCommand* command = FindCommand(number);
    if (command != nullptr && command->IsEnabled() != enabled)
        command->SetEnabled(enabled, notify);
}

bool VView::IsCommandEnabled(int32_t number)
{
    VCommand* command = FindCommand(number);
    return command != nullptr && command->IsEnabled();
}

void VView::SetCommandName(int32_t number, const VString& name)
{
    if (VCommand* command = FindCommand(number))
        command->SetName(name, 0);
}

void VView::GetCommandName(int32_t number, VString& out)
{
    out.ClearChars(/*shrink=*/false);
    if (VCommand* command = FindCommand(number))
        out.FromVString(command->GetName());
}

const VString* VView::GetCommandNameString(int32_t number)
{
    VCommand* command = FindCommand(number);
    return command != nullptr ? &command->GetName() : nullptr;
}

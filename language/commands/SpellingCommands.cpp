// The spelling commands over the spelling engine and the forms' delegate.
#include "language/commands/SpellingCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"

#include "framework/controls/SpellEngine.h"
#include "platform/toolbox/HookRegistry.h"

namespace {

NullSpellingFormDelegate sNullDelegate;
SpellingFormDelegate* sDelegate = &sNullDelegate;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kFormsSlotListed = (RegisterDelegateSlot("SpellingFormDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

} // namespace

void SetSpellingFormDelegate(SpellingFormDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetSpellingFormDelegate()
{
    sDelegate = &sNullDelegate;
}

void CmdSpellCheck(CommandFrame*)
{
    // Without a text being typed (no focused edit frame) the command does
    // nothing.
    (void)sDelegate->SpellCheckFocusedText();
}

bool SetDictionaryLanguage(int32_t language)
{
    return SpellEngineSetLanguage(language);
}

void CmdSetDictionary(CommandFrame* frame)
{
    int32_t language = 0;
    if (!GetOptionalArgLong(frame, 1, &language)) {
        SetOKStatus(0);
        return;
    }
    SetOKStatus(SetDictionaryLanguage(language) ? 1 : 0);
}

void RegisterSpellingCommands()
{
    RegisterCommand(kCommandSpellCheck, CmdSpellCheck);
    RegisterCommand(kCommandSetSpellingDictionary, CmdSetDictionary);
}

// The spelling commands over the spelling engine.
#include "language/commands/SpellingCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"

#include "framework/controls/SpellEngine.h"

void CmdSetSpellingDictionary(CommandFrame* frame)
{
    int32_t language = 0;
    if (!GetOptionalArgLong(frame, 1, &language)) {
        SetOKStatus(0);
        return;
    }
    SetOKStatus(SpellEngineSetLanguage(language) ? 1 : 0);
}

void RegisterSpellingCommands()
{
    // The command number is a constant within range: registration cannot fail.
    (void)RegisterCommandHandler(kCommandSetSpellingDictionary, CmdSetSpellingDictionary);
}

/*
 * Plays a named sound by handing the command's arguments to a replaceable delegate, while the
 * language's resource file is current.
 */
#include "language/commands/SoundCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/ResourceCommands.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbResources.h"

namespace {

NullSoundDelegate sNullSounds;
SoundDelegate* sSounds = &sNullSounds;
// The comma expression registers the slot during static initialization; the constant itself is
// just true.
const bool kSoundsSlotListed = (RegisterDelegateSlot("SoundDelegate",
    [](const void*) { return sSounds != &sNullSounds; }, nullptr), true);

// The language's last opened resource file is current for the command's
// length; the file that was current comes back at its end.
class LanguageResFileInUse {
public:
    LanguageResFileInUse() : fSaved(TbCurResFile())
    {
        const int16_t last = LastLanguageResFile();
        // With 0 the current file stays, and the destructor merely selects it again.
        if (last != 0)
            TbUseResFile(last);
    }
    ~LanguageResFileInUse() { TbUseResFile(fSaved); }
    LanguageResFileInUse(const LanguageResFileInUse&) = delete;
    LanguageResFileInUse& operator=(const LanguageResFileInUse&) = delete;

private:
    int16_t fSaved;
};

} // namespace

void SetSoundDelegate(SoundDelegate& delegate)
{
    // Only the address is kept, so the delegate must outlive its use here or be reset first.
    sSounds = &delegate;
}

void ResetSoundDelegate()
{
    sSounds = &sNullSounds;
}

void CmdPlaySound(CommandFrame* frame)
{
    unsigned char name[256] = {};
    GetArgPString(frame, 1, name);
    // The second argument's presence decides; its value is never read.
    const bool wait = frame->argumentCount >= 2;
    LanguageResFileInUse files;
    sSounds->PlaySound(name, wait);
}

void RegisterSoundCommands()
{
    RegisterCommand(kCommandPlaySound, CmdPlaySound);
}

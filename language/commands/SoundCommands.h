// The command that plays a sound by name (a sound resource of the resource
// file the language opened last, else of the program's chain, or a sound
// file). The playing lies with the application shell, reached through
// SoundDelegate, which the program sets; the null one plays nothing.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandPlaySound = 290;

class SoundDelegate {
public:
    virtual ~SoundDelegate() = default;
    // name: a Pascal string; wait: play to the end before returning.
    virtual void PlaySound(const unsigned char* name, bool wait) = 0;
};
class NullSoundDelegate final : public SoundDelegate {
public:
    void PlaySound(const unsigned char*, bool) override {}
};
void SetSoundDelegate(SoundDelegate& delegate);
void ResetSoundDelegate();

// The sound named by argument 1, to its end when a second argument is
// given; OK is left as it was.
void CmdPlaySound(CommandFrame* frame);

void RegisterSoundCommands();

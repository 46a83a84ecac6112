// "Show toolbar" and "Hide toolbar": the main toolbar shown (its setting
// set to 1, its window made when it has none) or removed (its setting 0).
// The toolbar belongs to the application shell above the command library:
// the commands reach it through MainToolbarDelegate, which the composition
// root fills. One thread.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandShowToolbar = 433;
constexpr int16_t kCommandHideToolbar = 434;

class MainToolbarDelegate {
public:
    virtual ~MainToolbarDelegate() = default;
    // Shows (true) or removes the main toolbar.
    virtual void ShowMainToolbar(bool show) = 0;
};
// A program without a main toolbar: nothing is shown.
class NullMainToolbarDelegate final : public MainToolbarDelegate {
public:
    void ShowMainToolbar(bool) override {}
};
// The delegate must outlive its use; ResetMainToolbarDelegate returns to
// the null one.
void SetMainToolbarDelegate(MainToolbarDelegate& delegate);
void ResetMainToolbarDelegate();

// The toolbar's shown setting as the two commands left it (1 after "Show
// toolbar", 0 after "Hide toolbar"); 0 before either ran.
uint8_t MainToolbarSetting();

void CmdShowToolbar(CommandFrame* frame);
void CmdHideToolbar(CommandFrame* frame);
void RegisterToolbarCommands();

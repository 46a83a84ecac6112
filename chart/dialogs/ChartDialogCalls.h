// The chart module's dialogs are the client's own forms, found by name
// ("ct_" names) and run by its dialog layer through the host entry point:
// a variable set is made, the form opened over it, its variables preset by
// name, the form run pass by pass (each pass names the object that ended
// it), the results read back by name and the form closed. These wrappers
// fill one fresh parameter block per call. A dialog number of 0 (the form
// or its variables could not be made) makes every call do nothing and every
// getter answer 0 or empty. Layer: chart.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plotwell {

struct ChartScreen;

// A dialog of the module: the variables made for it, then the open form.
class ChartDialog {
public:
    // The variables; the form is opened with DlgOpen.
    ChartDialog();
    ~ChartDialog();
    ChartDialog(const ChartDialog&) = delete;
    ChartDialog& operator=(const ChartDialog&) = delete;

    // Opens the form by name, titled with the text (empty: the form's
    // name), on the screen the dialogs of the area worked on appear on;
    // false when no form of that name could be opened.
    bool DlgOpen(const char* form, const std::string& title);
    bool IsOpen() const { return fOpen; }
    // The window the open dialog shows in; null when none.
    void* Window() const;
    // The open dialog's window lying (mostly) on another screen than the
    // one given goes to its standard place on that one; nothing without a
    // screen.
    void PlaceOnScreen(const std::optional<ChartScreen>& screen);

    // One pass: the name of the object that ended it; true once the
    // dialog is finished (accepted tells OK from cancel).
    bool DlgRun(std::string* hit, bool* accepted);
    // What a press on one of the form's objects does while a pass runs,
    // told the object's variable name (check boxes and radio buttons end
    // no pass: the module keeps their values itself).
    void SetPressReaction(std::function<void(const std::string& name)> reaction) { fPress = std::move(reaction); }
    void Press(const std::string& name)
    {
        if (fPress)
            fPress(name);
    }
    // Where the press being reacted to lies in the dialog's window
    // (h, v from the content's top left); -1, -1 outside any window.
    void SetPressPoint(int32_t h, int32_t v)
    {
        fPressH = h;
        fPressV = v;
    }
    int32_t PressH() const { return fPressH; }
    int32_t PressV() const { return fPressV; }
    // The window the press being reacted to lies in (null outside any).
    void SetPressWindow(void* window) { fPressWindow = window; }
    // While the button of that press stays held, each new place of the
    // mouse (h, v from the window content's top left) as it moves; the
    // release is taken. Nothing without the press's window.
    void FollowPress(const std::function<void(int32_t h, int32_t v)>& moved);
    // What a double click on a list does, told the list's variable name
    // (the pass it ends names the list too).
    void SetDoubleClickReaction(std::function<void(const std::string& name)> reaction)
    {
        fDoubleClick = std::move(reaction);
    }
    void DoubleClick(const std::string& name)
    {
        if (fDoubleClick)
            fDoubleClick(name);
    }
    // What a key typed into an entry does once the entry holds the new
    // text, told the entry's variable name.
    void SetEntryReaction(std::function<void(const std::string& name)> reaction) { fEntry = std::move(reaction); }
    void EntryChanged(const std::string& name)
    {
        if (fEntry)
            fEntry(name);
    }

    void DlgEnable(const char* name, bool enabled);
    bool IsEnabled(const char* name);
    void DlgSetVisible(const char* name, bool visible);
    int32_t DlgGetNumber(const char* name);
    void DlgSetNumber(const char* name, int32_t value);
    void DlgSetReal(const char* name, double value);
    std::string DlgGetText(const char* name);
    // The number an entry shows, read from its text (a typed entry holds
    // a text); the fallback when the text is no number.
    double EntryReal(const char* name, double fallback);
    void DlgSetText(const char* name, const std::string& text);
    // An array variable of texts with these elements (a pop-up, a list).
    void SetLines(const char* name, const std::vector<std::string>& lines);
    std::string DlgGetTextElement(const char* name, int32_t index);
    // The picture variable shows a copy of the module's picture resource
    // ('PICT' id); nothing changes when the resource is missing.
    void DlgSetPicture(const char* name, int16_t pictureId);
    // The same with a picture's bytes as stored (header big-endian).
    void SetPictureBytes(const char* name, const std::vector<uint8_t>& picture);
    void DlgRedrawObject(const char* name);

private:
    int32_t fDialog = 0;
    bool fOpen = false;
    bool fFirstPass = true;
    int32_t fPressH = -1;
    int32_t fPressV = -1;
    void* fPressWindow = nullptr;
    std::function<void(const std::string& name)> fPress;
    std::function<void(const std::string& name)> fDoubleClick;
    std::function<void(const std::string& name)> fEntry;
};

// Whether a pass ended on the object of that name.
inline bool DlgItemIs(const std::string& hit, const char* name)
{
    return hit == name;
}

// Runs the dialog until it is finished or its Cancel button ("vCancel")
// was hit, reacting to every other pass; whether the user confirmed. A
// press on one of the check boxes turns it over, a press on a radio button
// of one of the groups (a prefix and one more character) is reacted to as
// a pass, and so is a press on one of the areas (pictures the module draws
// and reads presses on, at the dialog's press point); disabled objects take
// no press.
bool RunUntilDone(ChartDialog& dialog, std::vector<std::string> checkBoxes, std::vector<std::string> radioGroups,
    const std::function<void(const std::string& hit)>& react, std::vector<std::string> areas = {});

// A radio group prefix + suffix: the one named on, the others off.
void SetRadios(ChartDialog& dialog, const char* prefix, const char* suffixes, char on);
// The suffix of the group's radio button that the name is; 0 for another.
char RadioHit(const std::string& hit, const char* prefix, const char* suffixes);

// Item n of one of the module's text lists ('STR#'); empty when missing.
std::string ModuleText(int16_t list, int16_t item);

// The module's text lists of the dialogs.
constexpr int16_t kDialogTitles = 14507;
constexpr int16_t kFormatNameList = 14511;
constexpr int16_t kDialogMessages = 14512;

} // namespace plotwell

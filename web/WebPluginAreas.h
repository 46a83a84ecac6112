// The plug-in areas of a form a session's context process serves (an input
// form, a list form, a form shown as a dialog): the form is loaded into a
// form context of its own for the time it is served, in a hidden window
// of its own, so that its plug-in areas live as they do on the screen and
// have a window to name. They are
// initialised for a web page once when the form opens (16 with message -2)
// and released once when it closes (17 with 130); a page change of the
// form touches neither. Between the two, a page asks each area how it
// shows (128), a picture link asks for its picture (129, the data handed
// back with 130) and a click on its image map reaches it (131). Charts
// keep their own road: their variable names the chart, whose picture the
// chart module gives. Runs in the context process. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class VFormContext;
struct TbWindowRecord;

// For every page of the form and every plug-in area on it: initialised for
// a web page (modifiers 1, or 0 for an internal dialog's form), or
// released.
void InitWebPluginAreas(VFormContext& context, bool dialog);
void ReleaseWebPluginAreas(VFormContext& context);

class WebFormPluginAreas {
public:
    // The table's form at that place of its form list; no area lives when
    // it does not load or has none. dialog: a form shown as a dialog.
    WebFormPluginAreas(int16_t table, int16_t formNumber, bool dialog = false);
    ~WebFormPluginAreas();
    WebFormPluginAreas(const WebFormPluginAreas&) = delete;
    WebFormPluginAreas& operator=(const WebFormPluginAreas&) = delete;

    // The answers of the area bound to the variable (compared without
    // regard to case). Shape: 0 when there is no such area.
    int16_t Shape(const std::string& variable, std::string* html);
    // The picture as a browser takes it: 'PICT' bytes with an empty type,
    // else the bytes with "image/gif" or "image/jpeg"; false for none.
    bool Picture(const std::string& variable, std::string* bytes, std::string* type);
    // False when the form has no such area.
    bool Click(const std::string& variable, int16_t v, int16_t h);

private:
    std::unique_ptr<VFormContext> fContext;
    TbWindowRecord* fWindow = nullptr;   // hidden; null when the form did not load
};

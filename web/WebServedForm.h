// A form a session's context process serves (an input form, a list form, a
// form shown as a dialog): the form is loaded into a form context of its
// own for the time it is served, in a hidden window of its own, so that
// its methods run in that context (the form's timer among what they set)
// and its plug-in areas live as they do on the screen and have a window
// to name.
//
// Events, in the order a browser meets them: the load event is broadcast
// to every object and the form's methods as the form opens; a page change
// broadcasts the unload event, shows the page and broadcasts the load
// event again; a post that presses a button runs the button's method with
// the click event, then the table's and the form's methods; the page's
// timer asks for the form again and the form takes its timer event; the
// unload event is broadcast as the form closes.
//
// The plug-in areas are initialised for a web page once when the form
// opens (16 with message -2) and released once when it closes (17 with
// 130); a page change touches neither. Between the two, a page asks each
// area how it shows (128), a picture link asks for its picture (129, the
// data handed back with 130) and a click on its image map reaches it
// (131). Charts keep their own road: their variable names the chart, whose
// picture the chart module gives. Runs in the context process. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class VFormContext;
struct FormObject;
struct TbWindowRecord;

// For every page of the form and every plug-in area on it: initialised for
// a web page (modifiers 1, or 0 for an internal dialog's form), or
// released.
void InitWebPluginAreas(VFormContext& context, bool dialog);
void ReleaseWebPluginAreas(VFormContext& context);

class WebServedForm {
public:
    // The table's form at that place of its form list; nothing lives when it
    // does not load. dialog: a form shown as a dialog; list: a list form
    // (its events run no table method).
    WebServedForm(int16_t table, int16_t formNumber, bool dialog = false, bool list = false);
    ~WebServedForm();
    WebServedForm(const WebServedForm&) = delete;
    WebServedForm& operator=(const WebServedForm&) = delete;

    // Null when the form did not load.
    VFormContext* Context() const { return fContext.get(); }

    // --- events ---
    // The event to every object of every page, then the table's method (not
    // for a list) and the form's method, for those that take it.
    void Broadcast(uint8_t event);
    // The page's timer ran out: the form's timer event.
    void Timer();
    // Shows another page (one the form does not have: the first): unload,
    // then load; nothing for the page shown.
    void ChangePage(int16_t page);
    // The variable, as the form names it, of the button a browser posts
    // when it is pressed, bound to the posted variable (compared without
    // regard to case); empty when the form has no such button.
    std::string PostedButton(const std::string& posted) const;
    // Before a post is taken: every button's, check box's and radio
    // button's variable reads 0, so that only those the post names read 1.
    void ResetPostedControls();
    // A post's values for the objects the form shows, each name checked
    // against the stored form (AssignPostedVariableObject for each pair).
    void AssignPostedVariables(const std::string& body);
    // One posted pair of an object of the form: an enterable variable (one
    // the page lets the browser type into) takes the text posted by its
    // type, a check box or a radio button posted reads 1. A name no object
    // of the form shows changes nothing.
    void AssignPostedVariableObject(const std::string& name, const std::string& value, bool radio);
    // The first object of the form bound to the variable (compared without
    // regard to case); null when there is none.
    const FormObject* FindVariableObject(const std::string& variable) const;
    // The object bound to the variable (compared without regard to case)
    // was clicked: its method with the click event, then the table's
    // method and the form's method; false when the form shows no such
    // object.
    bool RunClickMethods(const std::string& variable);
    // The form's method with the event (a list's header and rows).
    void RunFormMethod(uint8_t event);
    // The timer the form's methods set, in ticks (0: none).
    int32_t TimerTicks() const;

    // --- plug-in areas ---
    // The answers of the area bound to the variable (compared without
    // regard to case). Shape: 0 when there is no such area.
    int16_t Shape(const std::string& variable, std::string* html);
    // The picture as a browser takes it: 'PICT' bytes with an empty type,
    // else the bytes with "image/gif" or "image/jpeg"; false for none.
    bool Picture(const std::string& variable, std::string* bytes, std::string* type);
    // False when the form has no such area.
    bool AreaClick(const std::string& variable, int16_t v, int16_t h);

private:
    std::unique_ptr<VFormContext> fContext;
    TbWindowRecord* fWindow = nullptr;   // hidden; null when the form did not load
};

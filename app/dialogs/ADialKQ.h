// The base of the application's own dialog classes: a subclass names one of
// the program's forms; the object owns a dialog record (its own variable
// set, presettable before the form opens), opens the form modally through
// the dialog layer, runs it pass by pass and calls its hooks: before and
// after opening, for every object that ends a pass, and at the end; or
// opens it modeless, its window's events driving the same hooks. One
// thread: the fiber of the process that runs it.
#pragma once

#include "app/dialogs/DialogLayer.h"

#include <cstdint>
#include <string>

// The class has no hook for menu commands and no form-event hook: a modal
// dialog runs with the process's menu bar disabled, so no menu choice
// reaches it, and the program's own forms carry no methods that could
// unload a form in the middle of a pass (the case a closing flag would
// keep from OnItemHit). A modeless dialog's menu choices would need both;
// none of the program's dialog classes opens modeless with a menu bar.
class ADialKQ : private ModelessDialogOwner {
public:
    // The form's name, kept.
    explicit ADialKQ(std::string formName);
    virtual ~ADialKQ();
    ADialKQ(const ADialKQ&) = delete;
    ADialKQ& operator=(const ADialKQ&) = delete;

    // Opens the form modally; false (and no record left) when it is not
    // there.
    bool OpenModal();
    // Runs the open dialog to its end: 0 when it was cancelled (or the
    // process is stopping), else the last result of OnItemHit.
    int32_t RunModal();
    // OpenModal, then RunModal when it opened; else 0.
    int32_t Run();
    // Opens the form modeless, its window of the dialogs' kind: the events
    // of its window, in the process that opened it, end its passes, each
    // handed to OnItemHit; a pass that finishes the dialog ends it
    // (OnEnd) and deletes the object, which closes the dialog. The object
    // must then have been made with new. False when the form is not there.
    bool OpenModeless();

    // The window definition the dialog's window is made with.
    int16_t ProcId() const { return fProcId; }
    void SetProcId(int16_t procId) { fProcId = procId; }

    // The record: variables preset before opening, read after the run;
    // null after an opening that found no form.
    DialogRecord* Record() const { return fRecord; }
    bool HasFormName(const std::string& name) const { return fFormName == name; }
    // A dialog that ends with the session (a failure that ends it) closes,
    // cancelled, once the session is asked to end (a termination signal, the
    // frame closed), rather than hold the program open.
    void SetEndsWithSession(bool ends) { fEndsWithSession = ends; }

protected:
    virtual void BeforeOpen() {}
    // Where the window opens (global coordinates); the empty rectangle
    // (the default) lets the dialog layer place it.
    virtual void GetWindowRect(Rect* out) { *out = Rect{}; }
    // Right after the form opened (it is redrawn afterwards): presets.
    virtual void AfterOpen() {}
    virtual void OnEnd(bool /*cancelled*/) {}
    // An object ended a pass (its name, Pascal) on the page the dialog
    // shows; *finished may be set to end the dialog, or cleared to keep it
    // open. The default asks the form of the hook without the page, which
    // most dialogs (one page) take.
    virtual int32_t OnItemHitOnPage(int32_t /*page*/, const unsigned char* name, bool cancelled, bool* finished)
    {
        return OnItemHit(name, cancelled, finished);
    }
    virtual int32_t OnItemHit(const unsigned char* /*name*/, bool /*cancelled*/, bool* /*finished*/) { return 0; }

private:
    bool Open(int16_t mode);
    void ModelessPassEnded(DialogRecord* record) override;
    void ModelessDialogGone() override;

    std::string fFormName;
    DialogRecord* fRecord = nullptr;
    int16_t fProcId = kDialogDefaultProcId;
    bool fEndsWithSession = false;
};

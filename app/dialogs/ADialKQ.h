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
    // Right after the form opened (it is redrawn afterwards): presets.
    virtual void AfterOpen() {}
    virtual void OnEnd(bool /*cancelled*/) {}
    // An object ended a pass (its name, Pascal); *finished may be set to end
    // the dialog, or cleared to keep it open.
    virtual int32_t OnItemHit(const unsigned char* /*name*/, bool /*cancelled*/, bool* /*finished*/) { return 0; }

private:
    bool Open(int16_t mode);
    void ModelessPassEnded(DialogRecord* record) override;
    void ModelessDialogGone() override;

    std::string fFormName;
    DialogRecord* fRecord = nullptr;
    bool fEndsWithSession = false;
};

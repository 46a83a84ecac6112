// The message dialogs: an alert (one button), a confirmation (accept or
// cancel) and a question (a line typed in). Each runs one of the program's
// forms by name over a variable set of its own, which the caller presets
// through Record() and reads after the run; the texts, variables and
// buttons belong to the form. Made without a form name they run the
// program's own "xp_Alert", "xp_Confirm" and "xp_Ask"; the program's
// alerts, confirmations and the language's ALERT, CONFIRM and REQUEST run
// their own forms through the same classes. Run() answers 1 when the
// dialog was accepted, 0 when it was cancelled or could not open. One
// thread: the fiber of the process that runs it.
#pragma once

#include "app/dialogs/ADialKQ.h"

#include <cstdint>
#include <string>
#include <utility>

constexpr const char* kAlertDialogForm = "xp_Alert";
constexpr const char* kConfirmDialogForm = "xp_Confirm";
constexpr const char* kAskDialogForm = "xp_Ask";

// What the three share: every object that ends the dialog answers 1, so
// that the run's result is whether it was accepted.
class MessageDialogBase : public ADialKQ {
public:
    using ADialKQ::ADialKQ;

protected:
    int32_t OnItemHit(const unsigned char* /*name*/, bool /*cancelled*/, bool* /*finished*/) override { return 1; }
};

class VAlertDialog : public MessageDialogBase {
public:
    explicit VAlertDialog(std::string formName = kAlertDialogForm) : MessageDialogBase(std::move(formName)) {}
};

class VConfirmDialog : public MessageDialogBase {
public:
    explicit VConfirmDialog(std::string formName = kConfirmDialogForm) : MessageDialogBase(std::move(formName)) {}
};

class VAskDialog : public MessageDialogBase {
public:
    explicit VAskDialog(std::string formName = kAskDialogForm) : MessageDialogBase(std::move(formName)) {}
};

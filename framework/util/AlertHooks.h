// The alerts and message boxes the runtime utility layer needs before the
// dialog subsystem exists: a table of routines the dialog layer registers at
// start-up. Unset, a question answers "OK": the only caller so far asks
// whether to go on with a file that cannot be written, and going on opens it
// read-only, which changes nothing on disk (refusing would leave the data
// unusable without making it any safer).
//
// It stays a table of routines rather than a delegate: the alerts are asked
// by free routines of the foundation and the layers just above it (string
// lists, the pseudo resource files, the order and table checks), which have
// no service object at hand.
#pragma once

#include "framework/core/VString.h"

#include <cstdint>
#include <initializer_list>

struct AlertHooks {
    // The yes/no alert (form "daccord"); true when accepted.
    bool (*askOkCancel)(void* alertContext, const unsigned char* message, void* context);
    // The attention alert (form "attention") with one OK button.
    void (*showAttention)(const unsigned char* message, void* context);
    // The message alert (alert 301) with one OK button.
    void (*showMessage)(const unsigned char* message, void* context);
    void* context;
};

void SetAlertHooks(const AlertHooks& hooks);
const AlertHooks& CurrentAlertHooks();

// Shows message (a Pascal string) with OK and Cancel; true when accepted.
bool AskOkCancel(void* alertContext, const unsigned char* message);
// Shows message (a Pascal string) in the attention alert; nothing while no
// dialog layer is registered.
void ShowAttentionAlert(const unsigned char* message);
// The program-wide word that keeps the message alert from showing while
// it is not 0 (0 at start).
int16_t& AlertSuppressionWord();
// Shows message (a Pascal string) in the message alert until it is closed;
// nothing while the suppression word is not 0 or no dialog layer is
// registered.
void ShowUtilityMessageAlert(const unsigned char* message);
// Item item of string list listId with its "%S", "%d" and "%s" replaced
// by the arguments in order (the framework's text formatting), cut to 255
// characters, asked with OK and Cancel; true when accepted.
bool AskOkCancelFormatted(void* alertContext, int16_t listId, int16_t item,
    std::initializer_list<VFormatArg> arguments = {});
// The attention alert with item 2 of string list 302: the structure is
// being changed by another user.
void AlertFromStr302Item2();

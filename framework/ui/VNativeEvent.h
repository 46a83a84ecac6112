// An event made from native input messages: its record is the conversion of
// the messages, and it keeps copies of them by role (key down, key up, the
// character that followed a key down, button down, button up, double click)
// for the text editors, which hand them back to their native editing. Roles
// without a message hold the zero-filled (kNone) record.
#pragma once

#include "framework/ui/VKQEvent.h"
#include "platform/native/NativeMessage.h"

class VNativeEvent : public VKQEvent {
public:
    // Built from the message and the one that followed it (null for none).
    VNativeEvent(const NativeMessage& message, const NativeMessage* following);
    // The same messages for an event whose record is given (the toolbox's
    // record of the key they came with).
    VNativeEvent(const TbEventRecord& record, const NativeMessage& message, const NativeMessage* following);

    // Each copies one role's message to the destination and answers it.
    NativeMessage* GetKeyDownMessage(NativeMessage* out) const;
    NativeMessage* GetKeyUpMessage(NativeMessage* out) const;
    NativeMessage* GetCharMessage(NativeMessage* out) const;
    NativeMessage* GetButtonDownMessage(NativeMessage* out) const;
    NativeMessage* GetButtonUpMessage(NativeMessage* out) const;
    NativeMessage* GetDoubleClickMessage(NativeMessage* out) const;

private:
    void KeepMessages(const NativeMessage& message, const NativeMessage* following);
    static TbEventRecord ConvertedRecord(const NativeMessage& message, const NativeMessage* following);
    static NativeMessage* CopyOut(const NativeMessage& block, NativeMessage* out);

    NativeMessage fKeyDown{};
    NativeMessage fKeyUp{};
    NativeMessage fChar{};
    NativeMessage fButtonDown{};
    NativeMessage fButtonUp{};
    NativeMessage fDoubleClick{};
};

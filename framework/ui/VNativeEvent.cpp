// Native events: the record from the message conversion, the messages kept
// by role as the first message's kind says.
#include "framework/ui/VNativeEvent.h"

#include "framework/ui/NativeMessageConversion.h"

// The base class is built before the message fields exist, which is why ConvertedRecord is static.
// The messages are kept in the body, after the fields have been zero-filled.
VNativeEvent::VNativeEvent(const NativeMessage& message, const NativeMessage* following)
    : VKQEvent(ConvertedRecord(message, following))
{
    KeepMessages(message, following);
}

VNativeEvent::VNativeEvent(const TbEventRecord& record, const NativeMessage& message, const NativeMessage* following)
    : VKQEvent(record)
{
    KeepMessages(message, following);
}

void VNativeEvent::KeepMessages(const NativeMessage& message, const NativeMessage* following)
{
    // A missing second message is treated as kNone, so the switch needs no null test.
    const NativeMessageKind nextKind = following != nullptr ? following->kind : NativeMessageKind::kNone;
    switch (message.kind) {
    case NativeMessageKind::kKeyDown:
        // A key down is kept only when a character or another key down follows. With a character
        // both messages are kept; with a key down only the first is. Otherwise the key and
        // character roles stay zero-filled.
        if (nextKind == NativeMessageKind::kChar) {
            fChar = *following;
            fKeyDown = message;
        } else if (nextKind == NativeMessageKind::kKeyDown) {
            fKeyDown = message;
        }
        break;
    case NativeMessageKind::kKeyUp:
        fKeyUp = message;
        break;
    // Left and right share one field, and the kind inside the copy still tells them apart.
    case NativeMessageKind::kLeftButtonDown:
    case NativeMessageKind::kRightButtonDown:
        fButtonDown = message;
        break;
    case NativeMessageKind::kLeftButtonUp:
    case NativeMessageKind::kRightButtonUp:
        fButtonUp = message;
        break;
    case NativeMessageKind::kLeftButtonDoubleClick:
    case NativeMessageKind::kRightButtonDoubleClick:
        fDoubleClick = message;
        break;
    default:
        break;
    }
}

TbEventRecord VNativeEvent::ConvertedRecord(const NativeMessage& message, const NativeMessage* following)
{
    TbEventRecord record;
    ConvertNativeMessage(&record, message, following);
    return record;
}

NativeMessage* VNativeEvent::CopyOut(const NativeMessage& block, NativeMessage* out)
{
    // A null destination is allowed and comes back as null. For a role without a message the
    // zero-filled record is copied, so callers must look at its kind, not at the returned pointer.
    if (out != nullptr)
        *out = block;
    return out;
}

NativeMessage* VNativeEvent::GetKeyDownMessage(NativeMessage* out) const
{
    return CopyOut(fKeyDown, out);
}

NativeMessage* VNativeEvent::GetKeyUpMessage(NativeMessage* out) const
{
    return CopyOut(fKeyUp, out);
}

NativeMessage* VNativeEvent::GetCharMessage(NativeMessage* out) const
{
    return CopyOut(fChar, out);
}

NativeMessage* VNativeEvent::GetButtonDownMessage(NativeMessage* out) const
{
    return CopyOut(fButtonDown, out);
}

NativeMessage* VNativeEvent::GetButtonUpMessage(NativeMessage* out) const
{
    return CopyOut(fButtonUp, out);
}

NativeMessage* VNativeEvent::GetDoubleClickMessage(NativeMessage* out) const
{
    return CopyOut(fDoubleClick, out);
}

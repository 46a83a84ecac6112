// Native events: the record is the conversion of the messages, and each
// message is kept in the block of its role, the others zero-filled.
#include "framework/ui/VNativeEvent.h"

#include "framework/ui/NativeMessageConversion.h"
#include "platform/toolbox/TbEvents.h"

#include <gtest/gtest.h>

namespace VNativeEventTest_local {

namespace {

// The time depends on the kind, and the cursor and client positions differ, so messages of
// different kinds or mixed-up coordinates cannot pass for each other. The fields not named here
// stay zero.
NativeMessage Message(NativeMessageKind kind, uint16_t key = 0, uint16_t character = 0)
{
    NativeMessage message{};
    message.kind = kind;
    message.virtualKey = key;
    message.character = character;
    message.time = 5000 + uint32_t(kind);
    message.cursorH = 12;
    message.cursorV = 34;
    message.clientH = 3;
    message.clientV = 4;
    return message;
}

// The fields are compared one by one, so padding bytes play no part.
bool SameMessage(const NativeMessage& a, const NativeMessage& b)
{
    return a.kind == b.kind && a.window == b.window && a.time == b.time && a.cursorH == b.cursorH
        && a.cursorV == b.cursorV && a.virtualKey == b.virtualKey && a.extendedKey == b.extendedKey
        && a.wasDown == b.wasDown && a.character == b.character && a.clientH == b.clientH
        && a.clientV == b.clientV && a.mouseKeys == b.mouseKeys && a.wheelDelta == b.wheelDelta;
}

// The blocks of an event, in the order of the roles.
enum Block { kKeyDownBlock, kKeyUpBlock, kCharBlock, kButtonDownBlock, kButtonUpBlock, kDoubleClickBlock };
// Must agree with the number of values in Block: the test loops over the blocks by number.
constexpr int32_t kBlockCount = 6;

// Gives the test one way to read the six blocks by number. Each getter fills the caller's message
// and answers its address, for an empty block too, so a null answer is a failure.
NativeMessage BlockOf(const VNativeEvent& event, int32_t block)
{
    NativeMessage out;
    NativeMessage* answer = nullptr;
    switch (block) {
    case kKeyDownBlock: answer = event.GetKeyDownMessage(&out); break;
    case kKeyUpBlock: answer = event.GetKeyUpMessage(&out); break;
    case kCharBlock: answer = event.GetCharMessage(&out); break;
    case kButtonDownBlock: answer = event.GetButtonDownMessage(&out); break;
    case kButtonUpBlock: answer = event.GetButtonUpMessage(&out); break;
    // The double click block is the last one and is handled here as the default.
    default: answer = event.GetDoubleClickMessage(&out); break;
    }
    EXPECT_EQ(answer, &out) << "the destination is answered";
    return out;
}

TEST(VNativeEventTest, EachMessageIsKeptInTheBlockOfItsRole)
{
    using K = NativeMessageKind;
    struct Case {
        const char* name;
        NativeMessage message;
        bool hasFollowing;
        NativeMessage following;
        int32_t messageBlock;     // -1: not kept
        int32_t followingBlock;   // -1: not kept
    };
    // A message with all fields zero, which is what an unused block has to read as.
    const NativeMessage none{};
    // A key down is kept when a character or another key down follows it, and only the character
    // is kept along with it. Alone, or before an alt character, it is kept in no block, like the
    // wheel and a character that comes by itself.
    const Case cases[] = {
        {"key down, character", Message(K::kKeyDown, 'A'), true, Message(K::kChar, 0, 'a'), kKeyDownBlock,
            kCharBlock},
        {"key down twice", Message(K::kKeyDown, 'A'), true, Message(K::kKeyDown, 'A'), kKeyDownBlock, -1},
        {"key down alone", Message(K::kKeyDown, 'A'), false, none, -1, -1},
        {"key down, alt character", Message(K::kKeyDown, 'F'), true, Message(K::kSysChar, 0, 'f'), -1, -1},
        {"key up", Message(K::kKeyUp, 'A'), false, none, kKeyUpBlock, -1},
        {"left down", Message(K::kLeftButtonDown), false, none, kButtonDownBlock, -1},
        {"right down", Message(K::kRightButtonDown), false, none, kButtonDownBlock, -1},
        {"left up", Message(K::kLeftButtonUp), false, none, kButtonUpBlock, -1},
        {"right up", Message(K::kRightButtonUp), false, none, kButtonUpBlock, -1},
        {"left double click", Message(K::kLeftButtonDoubleClick), false, none, kDoubleClickBlock, -1},
        {"right double click", Message(K::kRightButtonDoubleClick), false, none, kDoubleClickBlock, -1},
        {"wheel", Message(K::kMouseWheel), false, none, -1, -1},
        {"character", Message(K::kChar, 0, 'a'), false, none, -1, -1},
    };
    // The cases start from a known input state, whatever earlier tests left behind.
    TbResetInputState();
    for (const Case& c : cases) {
        // A null pointer, not a zero message, says that nothing follows.
        const NativeMessage* following = c.hasFollowing ? &c.following : nullptr;
        VNativeEvent* event = new VNativeEvent(c.message, following);
        for (int32_t block = 0; block < kBlockCount; ++block) {
            // For the first case block 0 must hold the key down, block 2 the character and the
            // other four nothing. The loop counts from 0, so a role of -1 matches no block and
            // leaves all of them empty.
            const NativeMessage& expected = block == c.messageBlock ? c.message
                : block == c.followingBlock                        ? c.following
                                                                   : none;
            EXPECT_TRUE(SameMessage(BlockOf(*event, block), expected)) << c.name << ", block " << block;
        }
        TbEventRecord expected;
        // The same messages are converted a second time as the reference. This needs a conversion
        // that gives the same result when repeated, and the event's record must equal it in the
        // fields below.
        ConvertNativeMessage(&expected, c.message, following);
        EXPECT_EQ(event->Record().what, expected.what) << c.name;
        EXPECT_EQ(event->Record().message, expected.message) << c.name;
        EXPECT_EQ(event->Record().modifiers, expected.modifiers) << c.name;
        EXPECT_EQ(event->Record().where.h, expected.where.h) << c.name;
        EXPECT_EQ(event->RefCount(), 1) << c.name;
        // The action is the one inherited from the plain event, which does nothing and answers
        // false.
        EXPECT_FALSE(event->Perform()) << c.name << ": no action of its own";
        VKQEvent::Release(event);
    }
}

TEST(VNativeEventTest, EventsTakeSerialNumbersLikeAnyOther)
{
    VKQEvent* plain = new VKQEvent();
    // The native event draws its serial from the same count as the plain one. The two must be made
    // directly after each other, since an event created in between would take the next number.
    VKQEvent* native = new VNativeEvent(Message(NativeMessageKind::kKeyUp, 'A'), nullptr);
    EXPECT_EQ(native->Serial(), plain->Serial() + 1);
    VKQEvent::Release(plain);
    // Release works through the base type, so native events can be counted and freed like plain
    // ones.
    VKQEvent::Release(native);
}

} // namespace

} // namespace VNativeEventTest_local

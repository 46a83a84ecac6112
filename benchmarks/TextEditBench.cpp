// A keystroke in the text edit frame, from the key event to the redrawn
// line, in a text of 32 KB (32,768 UTF-16 units) laid out in DejaVu Sans
// 16 px with its fallback fonts. Each timed step is one keystroke given to
// the frame (a letter typed in the middle of the text, then a Backspace
// that takes it out again, so the text keeps its size) followed by the
// redrawing of the caret's line onto an offscreen painter:
//   BM_TextEditKeystroke/80: the text in lines of about 80 units that mix
//     Latin, Arabic, Hebrew, Thai and CJK;
//   BM_TextEditKeystroke/32768: the same text as one line (the worst case:
//     the whole paragraph is laid out again).
//   BM_NativeEditKeystroke/80 and /32768: the same keystrokes as the
//     running program gives them to a focused field: the key's native
//     messages through the edit control's window, which posts the process
//     a native event, taken from the queue and handed back to the frame.
//   BM_RichTextEditorKeystroke/32768: the one-line text in the rich-text
//     editor (the text areas of forms), its keystrokes through the editor
//     and the redrawn line of its field.
// The figure stands alone (goal: under 2 ms a keystroke). Before timing,
// the text's length is checked after a typed and an erased letter.
#include "framework/controls/NativeTextEdit.h"
#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VRTFTextEditor.h"

#include "framework/ui/ShellProcessHooks.h"
#include "framework/ui/VKQEvent.h"
#include "framework/ui/VKQEventQueue.h"
#include "framework/ui/VKeySwitch.h"

#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/SchedulerHooks.h"

#include "platform/native/NativeFont.h"
#include "platform/native/NativeMessage.h"
#include "platform/toolbox/TbEvents.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

constexpr int32_t kTextUnits = 32768;

const char16_t* const kPieces[] = {
    u"The quick brown fox jumps over the lazy dog, 1234567890 times. ",
    u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 2024 ",
    u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD 123 and back ",
    u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\u0E07\u0E48\u0E32\u0E22 ",
    u"\u6F22\u5B57\u304B\u306A\u4EA4\u3058\u308A\u6587\u3001\u6771\u4EAC ",
};

std::u16string Text(int32_t lineLength)
{
    std::u16string text;
    int32_t inLine = 0;
    for (size_t i = 0; int32_t(text.size()) < kTextUnits; ++i) {
        const std::u16string piece = kPieces[i % (sizeof kPieces / sizeof kPieces[0])];
        text += piece;
        inLine += int32_t(piece.size());
        if (inLine >= lineLength && int32_t(text.size()) < kTextUnits) {
            text.push_back(u'\r');
            inLine = 0;
        }
    }
    text.resize(size_t(kTextUnits));
    return text;
}

void BM_TextEditKeystroke(benchmark::State& state)
{
    NativeFontDescription description;
    std::strcpy(description.faceName, "DejaVu Sans");
    description.height = -16;
    NativeFontRef font = NativeFontCreate(description);
    VRect bounds{0, 0, 1200, 800};
    VFrameTextEdit edit(nullptr, kTextEditCreateVisible, &bounds, nullptr);
    edit.SetTextFont(font);
    edit.GainFocus();
    // A 32 KB text is past the control's default maximum length.
    edit.GetNativeEdit().SetMaxLength(2 * kTextUnits);
    edit.SetCharacters(Text(int32_t(state.range(0))), kTextEditReplaceAll);
    const int32_t middle = kTextUnits / 2;
    edit.SetSelection(middle, middle);
    VOffscreenPainter painter(1200, 800, 32);
    edit.DrawContent(painter);

    const VKeySwitch letter(u'x', 0, false, false, false);
    const VKeySwitch backspace(0, kKeyDelete, false, false, false);
    edit.DoKey(letter);
    const bool typed = edit.GetTextLength() == kTextUnits + 1;
    edit.DoKey(backspace);
    if (!typed || edit.GetTextLength() != kTextUnits) {
        state.SkipWithError("the keystrokes did not change the text as typed");
        NativeFontDelete(font);
        return;
    }
    bool type = true;
    for (auto _ : state) {
        edit.DoKey(type ? letter : backspace);
        int32_t caret = 0;
        edit.GetSelection(&caret, nullptr);
        edit.DrawLine(painter, edit.LineOfIndex(caret));
        type = !type;
    }
    state.SetItemsProcessed(state.iterations());
    edit.SetTextFont(nullptr);
    NativeFontDelete(font);
}
BENCHMARK(BM_TextEditKeystroke)->Arg(80)->Arg(kTextUnits)->Unit(benchmark::kMicrosecond);

VKQEvent* gCurrentEvent = nullptr;

// The one process, handling gCurrentEvent.
struct HandlingProcess final : DefaultShellProcesses {
    VKQEvent* CurrentEvent() override { return gCurrentEvent; }
};

void BM_NativeEditKeystroke(benchmark::State& state)
{
    HandlingProcess process;
    SetShellProcesses(process);
    VKQEventQueue* queue = GetProcessEventQueue(kSchedulerDefaultProcess);
    NativeFontDescription description;
    std::strcpy(description.faceName, "DejaVu Sans");
    description.height = -16;
    NativeFontRef font = NativeFontCreate(description);
    VRect bounds{0, 0, 1200, 800};
    VFrameTextEdit edit(nullptr, kTextEditCreateVisible, &bounds, nullptr);
    edit.SetTextFont(font);
    edit.GainFocus();
    edit.GetNativeEdit().SetMaxLength(2 * kTextUnits);
    edit.SetCharacters(Text(int32_t(state.range(0))), kTextEditReplaceAll);
    const int32_t middle = kTextUnits / 2;
    edit.SetSelection(middle, middle);
    VOffscreenPainter painter(1200, 800, 32);
    edit.DrawContent(painter);

    // A key through the window: its messages, the posted event taken and
    // handed to the frame as the process does.
    auto keystroke = [&](uint16_t virtualKey, char16_t character) {
        NativeMessage down{};
        down.kind = NativeMessageKind::kKeyDown;
        down.virtualKey = virtualKey;
        NativeMessage typed = down;
        typed.kind = NativeMessageKind::kChar;
        typed.virtualKey = 0;
        typed.character = character;
        TbEventRecord record{};
        record.what = kTbKeyDownEvent;
        record.message = uint32_t(character < 0x80 ? character : 0);
        edit.GetNativeEdit().TakeKeyMessages(record, down, typed, kSchedulerDefaultProcess);
        gCurrentEvent = queue->PopFront();
        if (gCurrentEvent == nullptr)
            return;
        edit.DoKey(VKeySwitch(gCurrentEvent->Record(), false));
        VKQEvent::Release(gCurrentEvent);
        gCurrentEvent = nullptr;
    };
    keystroke('X', u'x');
    const bool typed = edit.GetTextLength() == kTextUnits + 1;
    keystroke(kNativeKeyBackspace, 8);
    if (!typed || edit.GetTextLength() != kTextUnits) {
        state.SkipWithError("the keystrokes did not change the text as typed");
        NativeFontDelete(font);
        ResetShellProcesses();
        return;
    }
    bool type = true;
    for (auto _ : state) {
        if (type)
            keystroke('X', u'x');
        else
            keystroke(kNativeKeyBackspace, 8);
        int32_t caret = 0;
        edit.GetSelection(&caret, nullptr);
        edit.DrawLine(painter, edit.LineOfIndex(caret));
        type = !type;
    }
    state.SetItemsProcessed(state.iterations());
    edit.SetTextFont(nullptr);
    NativeFontDelete(font);
    ResetShellProcesses();
}
BENCHMARK(BM_NativeEditKeystroke)->Arg(80)->Arg(kTextUnits)->Unit(benchmark::kMicrosecond);

void BM_RichTextEditorKeystroke(benchmark::State& state)
{
    NativeFontDescription description;
    std::strcpy(description.faceName, "DejaVu Sans");
    description.height = -16;
    NativeFontRef font = NativeFontCreate(description);
    VRect bounds{0, 0, 1200, 800};
    VRTFTextEditor editor(nullptr, &bounds, true, false);
    VFrameTextEdit& field = editor.Field();
    field.SetTextFont(font);
    editor.GainFocus();
    field.GetNativeEdit().SetMaxLength(2 * kTextUnits);
    field.SetCharacters(Text(int32_t(state.range(0))), kTextEditReplaceAll);
    const int32_t middle = kTextUnits / 2;
    editor.SetSelection(middle, middle);
    VOffscreenPainter painter(1200, 800, 32);
    field.DrawContent(painter);

    const VKeySwitch letter(u'x', 0, false, false, false);
    const VKeySwitch backspace(0, kKeyDelete, false, false, false);
    editor.DoKey(letter);
    const bool typed = field.GetTextLength() == kTextUnits + 1 && editor.IsModified();
    editor.DoKey(backspace);
    if (!typed || field.GetTextLength() != kTextUnits) {
        state.SkipWithError("the keystrokes did not change the text as typed");
        field.SetTextFont(nullptr);
        NativeFontDelete(font);
        return;
    }
    bool type = true;
    for (auto _ : state) {
        editor.DoKey(type ? letter : backspace);
        int32_t caret = 0;
        field.GetSelection(&caret, nullptr);
        field.DrawLine(painter, field.LineOfIndex(caret));
        type = !type;
    }
    state.SetItemsProcessed(state.iterations());
    field.SetTextFont(nullptr);
    NativeFontDelete(font);
}
BENCHMARK(BM_RichTextEditorKeystroke)->Arg(kTextUnits)->Unit(benchmark::kMicrosecond);

} // namespace

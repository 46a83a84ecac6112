// A keystroke in the styled text editor over a toolbox text-edit record
// (the quick report's and the object comments' editor), from the key event
// to the redrawn zone, in a Mac Roman text one character short of the
// editor's 32,700-character limit, its first half in bold DejaVu Sans
// 16 px and the rest plain, the characters measured in their fonts. Each
// timed step is one keystroke given to the zone (a letter typed in the
// middle of the text, then a Backspace that takes it out again, so the text
// keeps its size: each is an undoable change, so the step includes the
// undo snapshot) followed by the drawing of the zone through the shared
// offscreen bitmap onto a painter:
//   BM_StyledTextEditorKeystroke/80: the text in lines of 80 characters;
//   BM_StyledTextEditorKeystroke/32699: the text as one line.
// The figure stands alone (goal: under 2 ms a keystroke). Before timing,
// the text's length is checked after a typed and an erased letter.
#include "framework/controls/TextEditRecordDrawing.h"
#include "framework/controls/VAsiTextEditor.h"

#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VView.h"

#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/core/KeyCodes.h"

#include "platform/toolbox/TbFontNames.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int32_t kStyledTextLength = kAsiTextMaxLength - 1;

std::string MacText(int32_t lineLength)
{
    const std::string words = "The quick brown fox jumps over the lazy dog, 1234567890 times. ";
    std::string text;
    for (size_t i = 0; int32_t(text.size()) < kStyledTextLength; ++i) {
        text.push_back(words[i % words.size()]);
        if (int32_t(text.size()) % lineLength == 0)
            text.back() = '\r';
    }
    text.resize(size_t(kStyledTextLength));
    return text;
}

int32_t Length(VAsiTextEditor& editor)
{
    return editor.GetTextLength(true);
}

void BM_StyledTextEditorKeystroke(benchmark::State& state)
{
    TbSetFontFamily(3, reinterpret_cast<const unsigned char*>("\x0B" "DejaVu Sans"));
    InstallTextEditMeasuring();
    auto root = std::make_unique<VView>(nullptr, nullptr);
    root->Resize(1200, 800, kInvalidateNone);
    const VRect bounds(0, 0, 1200, 800);
    VAsiTextEditor* editor = VAsiTextEditor::Create(root.get(), &bounds, true, false);
    const std::string text = MacText(int32_t(state.range(0)));
    editor->InsertText(text.data(), int32_t(text.size()), true);
    editor->SelectAll();
    editor->SetFont(3);
    editor->SetSize(16);
    editor->SetSelection(0, kStyledTextLength / 2);
    editor->SetBold(true);
    editor->Zone()->GainFocus();
    editor->SetSelection(kStyledTextLength / 2, kStyledTextLength / 2);
    editor->ShowSelection();
    VAsiTextEditor::VAsiTextZone& zone = *editor->Zone();
    VOffscreenPainter painter(zone.GetWidth(), zone.GetHeight(), 32);
    zone.DrawContent(painter);

    const VKeySwitch letter(u'x', 0, false, false, false);
    const VKeySwitch backspace(0, kKeyDelete, false, false, false);
    zone.DoKey(letter);
    const bool typed = Length(*editor) == kStyledTextLength + 1;
    zone.DoKey(backspace);
    if (!typed || Length(*editor) != kStyledTextLength) {
        state.SkipWithError("the keystrokes did not change the text as typed");
    } else {
        bool type = true;
        for (auto _ : state) {
            zone.DoKey(type ? letter : backspace);
            zone.DrawContent(painter);
            type = !type;
        }
        state.SetItemsProcessed(state.iterations());
    }
    root.reset();
    RemoveTextEditMeasuring();
    FreeTextEditOffscreen();
    TbResetFontFamilies();
}
BENCHMARK(BM_StyledTextEditorKeystroke)->Arg(80)->Arg(kStyledTextLength)->Unit(benchmark::kMicrosecond);

} // namespace

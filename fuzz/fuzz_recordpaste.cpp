// Fuzz target: text and styles pasted from outside the program into the
// editors over toolbox text-edit records (the clipboard's 'TEXT' bytes and
// its 'styl' style scrap, any length and any runs: starts out of order or
// outside the text, sizes zero, negative or huge), and the same scrap
// applied as style runs. The first two bytes (big-endian) give the length
// of the 'TEXT' part, the next two place the selection in the editor's
// starting text; the 'TEXT' bytes follow and the rest is the 'styl'
// scrap. The styled editor pastes (the text must stay within its limit,
// and a paste that would pass it changes nothing), draws, undoes (the text
// before the paste comes back exactly), redoes (the pasted text comes
// back), applies the scrap both ways and draws again; the edit frame
// pastes the same text (refused whole past the record's limit) and draws.
#include "framework/controls/TextEditRecordDrawing.h"
#include "framework/controls/VAsiTextEditor.h"
#include "framework/controls/VEditFrame.h"
#include "framework/controls/VFrameTextEdit.h"

#include "framework/ui/VView.h"

#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VRect.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbScrap.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr uint32_t kScrapText = 0x54455854;
constexpr uint32_t kScrapStyles = 0x7374796C;
const std::string kStart = "first line\rsecond line";

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string Text(const VAsiTextEditor& editor)
{
    Handle text = editor.CopyText(true);
    Check(text != nullptr);
    std::string out(*text, size_t(TbGetHandleSize(text)));
    TbDisposeHandle(text);
    return out;
}

void Draw(VFrame& frame)
{
    VOffscreenPainter painter(std::max(1, frame.GetWidth()), std::max(1, frame.GetHeight()), 32);
    if (painter.HasBitmap())
        frame.DrawContent(painter);
}

} // namespace

// Text falls back to fonts that fontconfig finds; fontconfig keeps the
// character sets of its configuration addressed by offsets, not pointers,
// so the leak checker cannot see that the configuration still holds them.
// They live for the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    // The program measures the records' characters in their fonts.
    static const bool measuring = (InstallTextEditMeasuring(), true);
    (void)measuring;
    const size_t textLength = std::min(size - 4, size_t(data[0]) << 8 | data[1]);
    const int32_t selStart = data[2] % (kStart.size() + 1);
    const int32_t selEnd = selStart + data[3] % (kStart.size() + 1 - size_t(selStart));
    const std::string text(reinterpret_cast<const char*>(data + 4), textLength);
    const std::string styles(reinterpret_cast<const char*>(data + 4 + textLength), size - 4 - textLength);
    TbZeroScrap();
    Check(TbPutScrap(int32_t(text.size()), kScrapText, text.data()) == 0);
    Check(TbPutScrap(int32_t(styles.size()), kScrapStyles, styles.data()) == 0);

    auto root = std::make_unique<VView>(nullptr, nullptr);
    root->Resize(300, 200, kInvalidateNone);
    const VRect bounds(0, 0, 200, 80);
    VAsiTextEditor* editor = VAsiTextEditor::Create(root.get(), &bounds, true, false);
    Check(editor != nullptr);
    editor->Zone()->GainFocus();
    Check(editor->InsertText(kStart.data(), int32_t(kStart.size()), true));
    editor->SetSelection(selStart, selEnd);
    const std::string before = Text(*editor);
    editor->SendMessage(nullptr, kEditMsgPaste, 0);
    const std::string after = Text(*editor);
    Check(int32_t(after.size()) <= kAsiTextMaxLength);
    const size_t kept = before.size() - size_t(selEnd - selStart);
    if (kept + text.size() > size_t(kAsiTextMaxLength)) {
        Check(after == before);
    } else {
        Check(after == before.substr(0, size_t(selStart)) + text + before.substr(size_t(selEnd)));
        Draw(*editor->Zone());
        editor->SendMessage(nullptr, kEditMsgUndo, 0);
        Check(Text(*editor) == before);
        editor->SendMessage(nullptr, kEditMsgRedo, 0);
        Check(Text(*editor) == after);
    }
    editor->ApplyStyleRuns(reinterpret_cast<const uint8_t*>(styles.data()), int32_t(styles.size()), true);
    editor->ApplyStyleRuns(reinterpret_cast<const uint8_t*>(styles.data()), int32_t(styles.size()), false);
    Check(Text(*editor) == after);
    editor->SendMessage(nullptr, kEditMsgSelectAll, 0);
    editor->SendMessage(nullptr, kEditMsgCopy, 0);
    Draw(*editor->Zone());

    const VRect fieldBounds(0, 100, 200, 20);
    auto* field = new VEditFrame(root.get(), &fieldBounds);
    field->GainFocus();
    TbZeroScrap();
    Check(TbPutScrap(int32_t(text.size()), kScrapText, text.data()) == 0);
    field->SendMessage(nullptr, kEditMsgPaste, 0);
    Check(field->GetTextLength() == (text.size() <= size_t(kTbTextEditMaxLength) ? int32_t(text.size()) : 0));
    Draw(*field);
    root.reset();
    // What the framework's shutdown frees: the shared bitmap and its fonts.
    FreeTextEditOffscreen();
    return 0;
}

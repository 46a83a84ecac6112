// Fuzz target: text pasted into the text edit frame from outside the
// program (the clipboard's UTF-16 'utxt' or ANSI 'TEXT' bytes, any length,
// odd byte counts, unpaired surrogates, BiDi controls, carriage returns).
// The first byte holds flags (1: the bytes are ANSI 'TEXT', else UTF-16;
// 2: laid out in DejaVu Sans, else the fixed metrics; 4: a right-to-left
// paragraph; 8: the selection covers some of the text before the paste);
// the next two bytes place the caret in the frame's starting text; the
// rest is the clipboard's content. The frame pastes, then the caret walks
// the text by character, word and line with and without Shift, the
// frame draws, the spelling of the text is marked, and undo and redo must
// give back the text before and after the paste exactly.
#include "fuzz/FuzzSupport.h"

#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VNLSAPISpellChecker.h"

#include "framework/ui/VKeySwitch.h"

#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VClipScrap.h"

#include "platform/native/NativeFont.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

NativeFontRef Font()
{
    static NativeFontRef font = [] {
        NativeFontDescription description;
        std::strcpy(description.faceName, "DejaVu Sans");
        description.height = -13;
        return NativeFontCreate(description);
    }();
    return font;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckSelection(const VFrameTextEdit& edit)
{
    int32_t start = -1, end = -1;
    edit.GetSelection(&start, &end);
    Check(start >= 0 && start <= end && end <= edit.GetTextLength());
}

// Records the marked words, which must lie in the text.
class MarkedText : public VFrameTextEditSpellCheckerCom {
public:
    using VFrameTextEditSpellCheckerCom::VFrameTextEditSpellCheckerCom;
    void MarkError(int32_t start, int32_t end) override { Check(start >= 0 && start < end && end <= length); }
    int32_t length = 0;
};

} // namespace

// Text falls back to fonts that fontconfig finds; fontconfig keeps the
// character sets of its configuration addressed by offsets, not pointers,
// so the leak checker cannot see that the configuration still holds them.
// They live for the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInitFramework();
    (void)Font();   // only a crash or a leak counts
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const uint8_t flags = in.U8();
    const uint16_t place = in.U16();
    size_t got = 0;
    const uint8_t* bytes = in.Bytes(in.Remaining() > 8192 ? 8192 : in.Remaining(), &got);

    VClipScrap scrap;
    gClipScrap = &scrap;
    const uint32_t kind = (flags & 1) != 0 ? kClipKindText : kClipKindUnicodeText;
    scrap.Clear();
    (void)scrap.PutFlavorData(kind, bytes, int32_t(got));   // only a crash or a leak counts

    VRect bounds{0, 0, 160, 48};
    VFrameTextEdit edit(nullptr, kTextEditCreateVisible, &bounds, nullptr);
    if ((flags & 2) != 0)
        edit.SetTextFont(Font());
    edit.SetRightToLeft((flags & 4) != 0);
    edit.GainFocus();
    const std::u16string before = u"ab \u05D0\u05D1 12\rline \u0E01\u0E34";
    edit.SetCharacters(before, kTextEditReplaceAll);
    const int32_t caret = int32_t(place % (before.size() + 1));
    edit.SetSelection(caret, (flags & 8) != 0 ? caret + int32_t(place >> 8) % 4 : caret);
    int32_t selStart = 0, selEnd = 0;
    edit.GetSelection(&selStart, &selEnd);

    edit.Paste();
    CheckSelection(edit);
    const std::u16string after = edit.GetCharacters();
    Check(after.compare(0, size_t(selStart), before, 0, size_t(selStart)) == 0);
    Check(after.size() >= before.size() - size_t(selEnd - selStart));

    static const int16_t kKeys[] = {kKeyLeft, kKeyRight, kKeyUp, kKeyDown, kKeyHome, kKeyEnd};
    for (int pass = 0; pass < 2; ++pass) {
        for (int16_t key : kKeys) {
            for (int n = 0; n < 6; ++n) {
                edit.DoKey(VKeySwitch(0, key, pass == 1, false, n % 2 == 1));
                CheckSelection(edit);
            }
        }
    }
    Check(edit.GetCharacters() == after);

    VOffscreenPainter painter(160, 48, 32);
    edit.DrawContent(painter);

    MarkedText text(&edit);
    text.length = edit.GetTextLength();
    {
        VNLSAPISpellChecker checker(&text);
        checker.MarkErrors(0, text.length);
    }

    edit.Undo();
    Check(edit.GetCharacters() == before);
    edit.Redo();
    Check(edit.GetCharacters() == after);
    CheckSelection(edit);
    edit.SetTextFont(nullptr);
    gClipScrap = nullptr;
    return 0;
}

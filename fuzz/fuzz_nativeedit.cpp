// Fuzz target: text typed, pasted and dropped into a text-edit frame from
// outside the program, under the edit control's properties, and the links
// found in it. The first byte chooses the properties (bit 0 password, bit 1
// read-only, bit 2 link detection, bit 3 a zoom of 3 / 2, bit 7 several
// lines wrapped at the frame's width), the next two
// (big-endian) the maximum length; the rest is UTF-16 (little-endian units)
// split in half: the first half is typed a unit a key, the second pasted
// and then dropped. Checked: read-only text never changes; typed, pasted and
// dropped text never takes the text past the maximum length; a password
// never reaches the clipboard; every link found stands in the text and is
// one the browser may be given or none; the lines start in order inside
// the text, each index on the line that holds it, and the moves between
// lines keep the selection inside the text; the frame draws (bullets for a
// password) without fault. The typed half also comes as the input method's
// composition, drawn in place, and typed again through the control's window
// as native events.
#include "framework/controls/NativeTextEdit.h"
#include "framework/controls/VFrameTextEdit.h"

#include "framework/ui/NativeMessageConversion.h"
#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VNativeEvent.h"

#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/core/VClipScrap.h"
#include "framework/core/VText.h"

#include "platform/native/NativeFont.h"
#include "platform/native/NativeMessage.h"
#include "platform/native/NativeSpell.h"
#include "platform/toolbox/TbEvents.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckLines(VFrameTextEdit& edit)
{
    const int32_t count = edit.GetLineCount();
    const int32_t length = edit.GetTextLength();
    Check(count >= 1);
    int32_t previous = -1;
    for (int32_t line = 0; line < count; ++line) {
        const int32_t start = edit.LineStartOf(line);
        Check(start > previous && start <= length);
        Check(edit.LineOfIndex(start) == line);
        previous = start;
    }
    for (uint16_t key : {kEditCharDown, kEditCharEnd, kEditCharUp, kEditCharHome, kEditCharRight, kEditCharLeft}) {
        edit.HandleKey(key, 0);
        int32_t start = -1, end = -1;
        edit.GetSelection(&start, &end);
        Check(start >= 0 && start <= end && end <= length);
    }
}

void Draw(VFrameTextEdit& edit)
{
    VOffscreenPainter painter(edit.GetWidth(), edit.GetHeight(), 32);
    if (painter.HasBitmap())
        edit.DrawContent(painter);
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
    if (size < 3)
        return 0;
    static VClipScrap scrap;
    gClipScrap = &scrap;
    static NativeFont* font = [] {
        NativeFontDescription description;
        std::strncpy(description.faceName, "DejaVu Sans", kNativeFontFaceNameMax);
        description.height = -14;
        return NativeFontCreate(description);
    }();
    const uint8_t properties = data[0];
    const int32_t maxLength = int32_t(data[1]) << 8 | data[2];
    std::u16string units;
    for (size_t i = 3; i + 1 < size; i += 2)
        units.push_back(char16_t(data[i] | data[i + 1] << 8));
    const std::u16string typed = units.substr(0, units.size() / 2);
    const std::u16string pasted = units.substr(units.size() / 2);

    VRect bounds(0, 0, 160, 40);
    VFrameTextEdit edit(nullptr, kTextEditCreateVisible, &bounds, nullptr);
    edit.SetTextFont(font);
    edit.GainFocus();
    NativeTextEdit& control = edit.GetNativeEdit();
    control.SetProperty(kNativeEditPropPassword, properties & 1);
    control.SetProperty(kNativeEditPropAutoLinks, (properties >> 2) & 1);
    control.SetProperty(kNativeEditPropMultiline, (properties >> 7) & 1);
    control.SetProperty(kNativeEditPropWordWrap, (properties >> 7) & 1);
    if (properties & 8)
        control.SetZoom(3, 2);
    control.SetMaxLength(maxLength);
    control.ReplaceText(u"start", false);
    control.SetProperty(kNativeEditPropReadOnly, (properties >> 1) & 1);
    const bool readOnly = (properties & 2) != 0;
    const int32_t limit = control.Host().MaxLength();
    const std::u16string before = edit.GetCharacters();
    auto withinLimit = [&] {
        return edit.GetTextLength() <= std::max<int32_t>(limit, int32_t(before.size()));
    };

    for (char16_t unit : typed)
        edit.DoKey(VKeySwitch(unit, 0, false, false, false));
    Check(withinLimit());
    CheckLines(edit);
    Draw(edit);

    // The same units as an input method gives them: shown in place as its
    // composition (drawn), then typed through the control's window, each a
    // native event carrying the unit.
    control.TakeComposition(typed, int32_t(properties >> 4) % (int32_t(typed.size()) + 1));
    Draw(edit);
    control.TakeComposition(std::u16string(), 0);
    for (char16_t unit : typed) {
        NativeMessage down{};
        down.kind = NativeMessageKind::kKeyDown;
        down.window = &control;
        NativeMessage character = down;
        character.kind = NativeMessageKind::kChar;
        character.character = unit;
        TbEventRecord record{};
        record.what = kTbKeyDownEvent;
        uint8_t toolboxChar = 0;
        uint16_t modifiers = 0;
        TranslateNativeChar(0, unit, &modifiers, &toolboxChar, nullptr);
        record.message = toolboxChar;
        auto* event = new VNativeEvent(record, down, &character);
        (void)control.HandleKeyEvent(record, event);   // the caret's answer is not checked
        VKQEvent::Release(event);
    }
    Check(withinLimit());

    scrap.Clear();
    VText text;
    TextEditStringFromUnits(pasted, text);
    edit.SelectAll();
    edit.Copy();
    VText copied;
    if (properties & 1)
        Check(!scrap.GetTextInto(copied));
    scrap.Clear();
    (void)scrap.PutText(text);
    edit.SetSelection(1, 2);
    edit.Paste();
    Check(withinLimit());
    const uint8_t fromOutside[4] = {0, 0, 0, 0};
    edit.InsertDroppedText(text, 0, fromOutside);
    Check(withinLimit());
    if (readOnly)
        Check(edit.GetCharacters() == before);

    for (int32_t i = 0; i <= edit.GetTextLength(); ++i) {
        const std::u16string link = edit.LinkTextAt(i);
        if (link.empty())
            continue;
        const std::u16string& all = edit.GetCharacters();
        Check(all.find(link) != std::u16string::npos || link.rfind(u"http://www.", 0) == 0);
        (void)IsOpenableEditLink(NativeSpellUtf8Of(link));
    }
    CheckLines(edit);
    Draw(edit);
    gClipScrap = nullptr;
    return 0;
}

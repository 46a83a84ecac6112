// Fuzz target: the input filters of edit frames. The first byte picks the
// filter (0 a composite filter made from a format text, 1 to 4 the numeric
// filters, 5 a range); for a composite filter the next byte gives the
// format's length in UTF-16 units and the format follows (two bytes a
// unit). The rest is a script of keystrokes (a key code byte and a
// character unit each) and clicks given to a filtered edit frame, after a
// value was set through the filter. Nothing may crash; the selection stays
// in the text; a composite filter's text keeps its mask's length once set.
#include "fuzz/FuzzSupport.h"

#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VInputFilter.h"

#include "framework/ui/VKeySwitch.h"

#include "framework/graphics/VRect.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VClic.h"
#include "framework/core/VText.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::u16string Units(FuzzReader& in, size_t count)
{
    std::u16string out;
    for (size_t i = 0; i < count && in.Remaining() >= 2; ++i)
        out.push_back(char16_t(in.U16()));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInitFramework();
    return 0;
}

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
    FuzzReader in(data, size);
    const uint8_t kind = in.U8() % 6;
    std::unique_ptr<VInputFilter> filter;
    VCompositeInputFilter* composite = nullptr;
    switch (kind) {
    case 0: {
        const std::u16string format = Units(in, in.U8());
        auto made = std::make_unique<VCompositeInputFilter>(format);
        composite = made.get();
        filter = std::move(made);
        Check(int32_t(composite->GetMask().size()) <= kInputFilterMaskMax);
        break;
    }
    case 1: filter = std::make_unique<VIntegerInputFilter>(); break;
    case 2: filter = std::make_unique<VPositiveIntegerInputFilter>(); break;
    case 3: filter = std::make_unique<VRealInputFilter>(); break;
    case 4: filter = std::make_unique<VPositiveRealInputFilter>(); break;
    default: filter = std::make_unique<VRangeInputFilter>(char16_t(in.U16()), char16_t(in.U16())); break;
    }

    VRect bounds{0, 0, 200, 32};
    VFrameTextEdit edit(nullptr, kTextEditCreateVisible, &bounds, nullptr);
    edit.SetInputFilter(filter.get());
    std::u16string valueUnits = Units(in, in.U8() % 32);
    VText value;
    TextEditStringFromUnits(valueUnits, value);
    filter->SetEditFrameText(value, edit);
    const size_t maskLength = filter->GetMask().size();
    if (maskLength > 0)
        Check(edit.GetCharacters().size() <= maskLength);

    static const int16_t kCodes[] = {0, kKeyTab, kKeyReturn, kKeyLeft, kKeyRight, kKeyUp, kKeyDown, kKeyDelete,
        kKeyForwardDelete, kKeyEnter, kKeyHome, kKeyEnd};
    int steps = 0;
    while (in.Remaining() >= 3 && steps++ < 256) {
        const uint8_t code = in.U8();
        const char16_t character = char16_t(in.U16());
        if (code == 0xFF) {
            VClic click(character % 220, 4, 0);
            edit.ForwardClick(click);
        } else {
            const int16_t key = kCodes[code % (sizeof kCodes / sizeof kCodes[0])];
            const int16_t answer = edit.DoKey(VKeySwitch(key == 0 ? character : 0, key, false, false, false));
            Check(answer >= 0 && answer <= 3);
        }
        int32_t start = -1, end = -1;
        edit.GetSelection(&start, &end);
        Check(start >= 0 && start <= end && end <= edit.GetTextLength());
    }
    VText out;
    filter->GetEditFrameText(out, edit);
    if (composite != nullptr) {
        std::u16string formatted;
        composite->FormatValue(TextEditUnitsOf(out), formatted);
        std::u16string again;
        composite->ExtractValue(formatted, again);
    }
    edit.SetInputFilter(nullptr);
    return 0;
}

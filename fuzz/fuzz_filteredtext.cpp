// Fuzz target: keys, clicks and pastes a user gives a filtered text edit and
// a text-edit record carrying the same filter. The input is a length byte,
// the filter text, then operations of three bytes (kind, 16-bit argument;
// a paste takes that many bytes after it). Both editors must hold the same
// text and caret after every key and click, and a positioned filter never
// changes the length of its mask.
#include "fuzz/FuzzSupport.h"

#include "db/FilteredTextEdit.h"

#include "framework/controls/VFrameTextEdit.h"
#include "framework/graphics/VRect.h"

#include "framework/core/VClic.h"
#include "framework/core/VText.h"

#include "platform/toolbox/TbPort.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::u16string RecordUnits(const TbTextEditRecord* te)
{
    std::u16string units;
    const uint8_t* bytes = TbTextEditText(te);
    for (int32_t i = 0; i < te->teLength; ++i)
        units.push_back(char16_t(bytes[i]));
    return units;
}

void Check(const VFilteredTextEdit& edit, const TbTextEditRecord* te)
{
    int32_t start = 0, end = 0;
    edit.GetSelection(&start, &end);
    if (edit.GetCharacters() != RecordUnits(te) || start != te->selStart)
        std::abort();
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
    FuzzInitFramework();
    static TbPortRecord port{};
    if (TbGetPort() != &port)
        TbOpenPort(&port);
    FuzzReader reader(data, size);
    unsigned char text[256];
    size_t got = 0;
    const uint8_t* bytes = reader.Bytes(reader.U8(), &got);
    text[0] = uint8_t(got);
    if (got > 0)
        std::memcpy(text + 1, bytes, got);
    unsigned char mask[256];
    EntryFilter* filter = CompileEntryFilter(text, mask);

    const VRect bounds(0, 0, 300, 16);
    VFilteredTextEdit edit(nullptr, 0, &bounds, nullptr, nullptr);
    edit.SetFilter(filter);
    VText maskText;
    maskText.FromChars(mask + 1, 0, mask[0], kCharSetAnsi);
    edit.VFrameTextEdit::SetText(maskText, kTextEditReplaceAll);
    edit.SetText(VText(), kTextEditReplaceAll);

    unsigned char recordMask[256];
    EntryFilter* recordFilter = CompileEntryFilter(text, recordMask);
    TbTextEditHandle te = NewEntryTextEdit(Rect{0, 0, 16, 300}, 0, 12, 0, 0, 0, 0, nullptr);
    if (!te || TbTextEditSetText(recordMask + 1, recordMask[0], te.get()) != kTbNoErr)
        std::abort();
    (void)MergeIntoFilteredText(nullptr, 0, te.get(), recordFilter, true);   // only a crash or a leak counts
    Check(edit, te.get());
    const size_t maskLength = edit.GetCharacters().size();

    for (int ops = 0; ops < 64 && reader.Remaining() >= 3; ++ops) {
        const uint8_t kind = reader.U8();
        const uint16_t argument = reader.U16();
        switch (kind % 3) {
        case 0: {
            const uint16_t key = uint16_t(argument & 0xFF);
            // The page keys move the frame's caret a page of lines; the
            // record's editor knows no pages, so the two are not compared
            // there.
            if (key == kEditCharPageUp || key == kEditCharPageDown)
                break;
            (void)edit.DoKeyDown(key, 0);   // only a crash or a leak counts
            (void)FilteredTextKey(key, te.get(), 0, recordFilter);   // only a crash or a leak counts
            break;
        }
        case 1: {
            const int32_t index = argument % 300;
            VClic click(index * kTextEditCharWidth + 1, 2, 0);
            edit.ForwardClick(click);
            FilteredTextClick(Point{2, int16_t(index * te->charWidth + 1)}, false, te.get(), recordFilter);
            break;
        }
        default: {
            // A paste reaches the frame alone; the record then takes the
            // frame's text and selection.
            const uint8_t* pasted = reader.Bytes(argument % 64, &got);
            std::u16string units;
            for (size_t i = 0; i < got; ++i)
                units.push_back(char16_t(pasted[i]));
            VText pastedText;
            TextEditStringFromUnits(units, pastedText);
            edit.InsertText(pastedText);
            std::u16string now = edit.GetCharacters();
            std::string copy;
            for (char16_t unit : now)
                copy.push_back(char(unit));
            if (TbTextEditSetText(copy.data(), int32_t(copy.size()), te.get()) != kTbNoErr)
                std::abort();
            int32_t start = 0, end = 0;
            edit.GetSelection(&start, &end);
            TbTextEditSetSelect(start, end, te.get());
            recordFilter->position = filter->position;
            break;
        }
        }
        Check(edit, te.get());
        if (FilterHasPositions(filter) && edit.GetCharacters().size() != maskLength)
            std::abort();
    }
    VText value;
    (void)edit.GetFilteredValue(value);   // only a crash or a leak counts
    edit.SetFilter(nullptr);
    DisposeEntryFilter(filter);
    DisposeEntryFilter(recordFilter);
    return 0;
}

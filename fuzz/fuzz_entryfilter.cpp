// Fuzz target: entry filters as a form stores them, and the keys a user
// types through them. The input is a length byte, the filter text, then
// 16-bit keys. Typing never leaves the text longer than the mask, and the
// value read back never holds more characters than the filter's positions.
#include "fuzz/FuzzSupport.h"

#include "db/EntryFilters.h"

#include <cstdlib>
#include <cstring>

namespace {

class FuzzEditor : public EntryTextEditor {
public:
    std::u16string Text() const override { return fText; }
    void SetText(const std::u16string& text) override { fText = text; }
    void GetSelection(int32_t* start, int32_t* end) const override
    {
        *start = fStart;
        *end = fEnd;
    }
    void SetSelection(int32_t start, int32_t end) override
    {
        fStart = start < 0 ? 0 : (start > int32_t(fText.size()) ? int32_t(fText.size()) : start);
        fEnd = end < fStart ? fStart : (end > int32_t(fText.size()) ? int32_t(fText.size()) : end);
    }
    void DefaultKey(uint16_t key, int16_t) override
    {
        if (key >= 32 && fText.size() < 400)
            fText.insert(size_t(fStart++), 1, char16_t(key));
        fEnd = fStart;
    }
    void ReplaceSelection(const std::u16string& characters) override
    {
        fText.replace(size_t(fStart), size_t(fEnd - fStart), characters);
        fStart = fEnd = fStart + int32_t(characters.size());
    }
    void Beep(int16_t) override {}
    int32_t HeightInLines() const override { return 1; }
    int32_t TextLines() const override { return 1; }

    std::u16string fText;
    int32_t fStart = 0;
    int32_t fEnd = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    FuzzReader reader(data, size);
    unsigned char text[256];
    size_t got = 0;
    const uint8_t* bytes = reader.Bytes(reader.U8(), &got);
    text[0] = uint8_t(got);
    if (got > 0)
        std::memcpy(text + 1, bytes, got);
    unsigned char mask[256];
    EntryFilter* filter = CompileEntryFilter(text, mask);
    FuzzEditor editor;
    for (int i = 1; i <= mask[0]; ++i)
        editor.fText.push_back(char16_t(mask[i]));
    const size_t maskLength = editor.fText.size();
    (void)MergeIntoFilteredText(u"0123456789abc", editor, filter, true);   // only a crash or a leak counts
    for (int keys = 0; keys < 64 && reader.Remaining() >= 2; ++keys)
        (void)FilteredTextKey(reader.U16(), editor, 0, filter);   // only a crash or a leak counts
    FilteredTextClick(editor, filter);
    std::u16string value;
    ExtractFilteredValue(editor.fText, &value, filter);
    int32_t positions = CountFilterPositions(filter);
    if (positions >= 0 && (editor.fText.size() != maskLength || int32_t(value.size()) > positions))
        std::abort();
    DisposeEntryFilter(filter);
    return 0;
}

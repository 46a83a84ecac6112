// Fuzz target: the stored forms of styled text from outside the program
// (StyledTextRecords.h): the style scrap of 'styl' resources, the "HE"
// styled-text records and the rich-text editor's styled-text stream. The
// first byte picks the reader (0 scrap, 1 record, 2 stream, any other all
// three over the rest). Whatever is read is written back with our writer
// and read again: the second reading must give the same text and styles.
#include "framework/controls/StyledTextRecords.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz_styledtext {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

const uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

void Scrap(const uint8_t* data, size_t size)
{
    std::vector<StyleScrapRun> runs;
    if (!ReadStyleScrap(data, size, &runs))
        return;
    std::string written;
    Check(WriteStyleScrap(runs, &written));
    std::vector<StyleScrapRun> again;
    Check(ReadStyleScrap(Bytes(written), written.size(), &again));
    Check(again == runs);
}

void Record(const uint8_t* data, size_t size)
{
    StyledTextRecord record;
    if (ReadStyledTextRecord(data, size, &record) != StyledRecordRead::kText)
        return;
    std::string written;
    Check(WriteStyledTextRecord(record.text, record.runs, record.selStart, record.selEnd, &written));
    StyledTextRecord again;
    Check(ReadStyledTextRecord(Bytes(written), written.size(), &again) == StyledRecordRead::kText);
    Check(again.text == record.text);
    // Our records are layout B, where a filler byte stands for the face.
    std::vector<StyleScrapRun> expected = record.runs;
    for (StyleScrapRun& run : expected) {
        if (run.filler != 0)
            run.face = run.filler;
    }
    Check(again.runs == expected);
    Check(again.hasSelection && again.selStart == record.selStart && again.selEnd == record.selEnd);
}

// The format of every unit, so that runs merged differently compare equal.
std::vector<NativeCharFormat> Formats(const NativeRichFragment& fragment)
{
    std::vector<NativeCharFormat> formats;
    for (const NativeRichRun& run : fragment.runs) {
        for (int32_t i = 0; i < run.length; ++i)
            formats.push_back(run.format);
    }
    return formats;
}

void Stream(const uint8_t* data, size_t size)
{
    NativeRichFragment fragment;
    if (!ReadStyledTextStream(data, size, NativeCharFormat{}, &fragment))
        return;
    Check(Formats(fragment).size() == fragment.text.size());
    if (fragment.text.empty())
        return;
    NativeRichText doc;
    doc.Load(fragment);
    Check(doc.Text() == fragment.text);
    const std::string written = WriteStyledTextStream(doc);
    NativeRichFragment again;
    Check(ReadStyledTextStream(Bytes(written), written.size(), NativeCharFormat{}, &again));
    Check(again.text == fragment.text);
    const std::vector<NativeCharFormat> before = Formats(doc.Copy(0, doc.Length()));
    const std::vector<NativeCharFormat> after = Formats(again);
    Check(before.size() == after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        const uint32_t stored = kNativeRichBold | kNativeRichItalic | kNativeRichUnderline;
        Check((before[i].effects & stored) == (after[i].effects & stored));
        Check(before[i].sizeTwips / 20 == after[i].sizeTwips / 20);
        Check(before[i].colour == after[i].colour);
        Check(before[i].face.substr(0, 255) == after[i].face);
    }
}

} // namespace fuzz_styledtext

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t pick = data[0];
    ++data;
    --size;
    if (pick == 0 || pick > 2)
        fuzz_styledtext::Scrap(data, size);
    if (pick == 1 || pick > 2)
        fuzz_styledtext::Record(data, size);
    if (pick == 2 || pick > 2)
        fuzz_styledtext::Stream(data, size);
    return 0;
}

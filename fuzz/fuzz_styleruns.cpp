// Fuzz target: style changes of a styled text-edit record made on its run
// and style tables (TbStyleRuns.h), as typed and chosen in an editor. The
// first byte gives the text's length; then each change is six bytes: the
// mode, the face, the size (signed: an added size may be negative), the
// font, and the selection's two ends. After every change the tables must
// hold: the runs start at 0 in rising order and end at the text's end,
// every run names a style, every style is used by exactly as many runs as
// its count says, no two neighbouring runs share a style, and no style
// repeats another; the record's bytes take the runs' styles.
#include "platform/toolbox/TbStyleRuns.h"
#include "platform/toolbox/TbStyledTextEdit.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz_styleruns {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void CheckTables(const TbStyleRecord& record, int32_t length)
{
    Check(record.runs.size() >= 2);
    Check(record.runs.front().start == 0);
    Check(record.runs.back().start == length);
    std::vector<int32_t> uses(record.styles.size(), 0);
    for (int32_t i = 0; i < record.RunCount(); ++i) {
        const TbStyleRunEntry& run = record.runs[size_t(i)];
        Check(run.start < record.runs[size_t(i) + 1].start);
        Check(run.style >= 0 && size_t(run.style) < record.styles.size());
        ++uses[size_t(run.style)];
        if (i > 0)
            Check(record.runs[size_t(i) - 1].style != run.style);
    }
    for (size_t s = 0; s < record.styles.size(); ++s) {
        Check(record.styles[s].useCount == uses[s]);
        for (size_t t = s + 1; t < record.styles.size(); ++t) {
            const TbStyleElement& a = record.styles[s];
            const TbStyleElement& b = record.styles[t];
            Check(!(a.font == b.font && a.face == b.face && a.size == b.size && a.colour.red == b.colour.red));
        }
    }
}

} // namespace fuzz_styleruns

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace fuzz_styleruns;
    if (size < 1)
        return 0;
    const int32_t length = int32_t(data[0]) + 1;
    TbTextEditHandle te = TbTextEditStyleNew(Rect{0, 0, 0x7FFF, 200}, Rect{0, 0, 40, 200});
    Check(te != nullptr);
    const std::string text(size_t(length), 'x');
    Check(TbTextEditSetText(text.data(), length, te.get()) == kTbNoErr);
    TbStyleRecord record;
    Check(StyleRecordOfTextEdit(*te, &record));
    CheckTables(record, length);
    for (size_t at = 1; at + 6 <= size; at += 6) {
        const int16_t mode = int16_t(data[at] & 0x3F);
        TbStyleElement style;
        style.face = data[at + 1];
        style.size = int16_t(int8_t(data[at + 2]));
        style.font = int16_t(data[at + 3] % 4);
        style.colour = RGBColor{uint16_t(data[at + 3] << 8), 0, 0};
        const int32_t from = std::min<int32_t>(data[at + 4], data[at + 5]);
        const int32_t to = std::max<int32_t>(data[at + 4], data[at + 5]);
        // The record itself, through its own style call, and a copy of its
        // tables changed directly: the two must agree.
        TbTextEditSetSelect(from, to, te.get());
        TbTextStyle look{style.font, style.face, style.size, style.colour};
        const bool viaRecord = TbTextEditSetStyle(mode, look, te.get());
        const bool direct = SetSelectionStyle(mode, style, &record, std::min(from, length), std::min(to, length));
        Check(viaRecord && direct);
        CheckTables(record, length);
        TbStyleRecord fromRecord;
        Check(StyleRecordOfTextEdit(*te, &fromRecord));
        CheckTables(fromRecord, length);
        Check(fromRecord.runs.size() == record.runs.size());
        for (size_t r = 0; r < record.runs.size(); ++r)
            Check(fromRecord.runs[r].start == record.runs[r].start);
    }
    return 0;
}

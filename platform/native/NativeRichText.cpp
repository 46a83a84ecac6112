// The rich-edit document. Invariants kept by every public operation:
// 1. The runs' lengths add up to the text's length; no run is empty and no
//    two neighbours have one format (an empty text has no run).
// 2. There is one paragraph format more than the text has carriage
//    returns, and fParaStarts holds each paragraph's first index.
// 3. The selection lies inside the text, start <= end.
// 4. Every undo step is a splice whose reverse puts back the range, its
//    runs and the formats of the paragraphs it spans; Undo runs it and keeps
//    the reverse as the redo step.
#include "platform/native/NativeRichText.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace {

constexpr char16_t kParagraphEnd = u'\r';
// The history keeps this many steps.
constexpr size_t kUndoDepth = 100;

// The answer plus one is the number of paragraph formats a text needs, so "a\rb" needs two.
int32_t CountBreaks(const std::u16string& text)
{
    return int32_t(std::count(text.begin(), text.end(), kParagraphEnd));
}

} // namespace

// Even an empty document has one paragraph starting at 0. Lookups such as
// fParas[ParagraphOf(start)] rely on that entry being there.
NativeRichText::NativeRichText()
{
    fParas.resize(1);
    fParaStarts.assign(1, 0);
}

// --- text ---

int16_t NativeRichText::Replace(int32_t start, int32_t end, const std::u16string& units, bool typed)
{
    const int32_t length = Length();
    // end is settled first because it is the upper bound for start. A reversed range collapses to
    // an empty one at end: (5, 2) becomes (2, 2).
    end = std::clamp(end, 0, length);
    start = std::clamp(start, 0, end);
    // At start 0 the index -1 is clamped by FormatAt, so an insertion before all text takes the
    // first unit's format.
    NativeCharFormat format = start < end ? FormatAt(start) : FormatAt(start - 1);
    if (format.effects & kNativeRichLink) {
        // Typing at a link's edge does not lengthen the link.
        if (start == end && (start == length || LinkAt(start) != format.link || start == 0)) {
            format.effects &= ~(kNativeRichLink | kNativeRichUnderline);
            format.link.clear();
        }
    }
    NativeRichFragment with;
    with.text = units;
    if (!units.empty())
        with.runs.push_back({int32_t(units.size()), format});
    const int32_t first = ParagraphOf(start);
    const int32_t last = ParagraphOf(end);
    // The new paragraphs take the format of the one the range starts in,
    // the last the format of the one it ends in.
    const int32_t breaks = CountBreaks(units);
    // With no break in units the joined paragraph keeps the first format. Replacing from paragraph
    // A into paragraph B by "x" leaves A, and by "x\ry" leaves A then B.
    with.paras.assign(size_t(breaks + 1), fParas[size_t(first)]);
    if (breaks > 0)
        with.paras.back() = fParas[size_t(last)];
    return Change(start, end, with, typed);
}

int16_t NativeRichText::ReplaceFormatted(int32_t start, int32_t end, const std::u16string& units,
    const NativeCharFormat& format)
{
    end = std::clamp(end, 0, Length());
    start = std::clamp(start, 0, end);
    NativeRichFragment with;
    with.text = units;
    if (!units.empty())
        with.runs.push_back({int32_t(units.size()), format});
    // Every resulting paragraph takes the format of the one start lies in, including the last,
    // where Replace would use the format at end.
    with.paras.assign(size_t(CountBreaks(units) + 1), fParas[size_t(ParagraphOf(start))]);
    return Change(start, end, with, false);
}

// Calls Splice directly rather than Change, so no undo step is recorded. The paragraph formats are
// fitted to the text on the way, but the run lengths are used as given and must already add up to
// it.
void NativeRichText::Load(const NativeRichFragment& fragment)
{
    fText.clear();
    fRuns.clear();
    fParas.assign(1, NativeParaFormat{});
    // Splice looks paragraphs up in fParaStarts, so the old starts must be gone before it runs.
    RecountParagraphs();
    Splice(0, 0, fragment);
    fSelStart = fSelEnd = 0;
    ClearUndo();
}

NativeRichFragment NativeRichText::Copy(int32_t start, int32_t end) const
{
    NativeRichFragment out;
    end = std::clamp(end, 0, Length());
    start = std::clamp(start, 0, end);
    out.text = fText.substr(size_t(start), size_t(end - start));
    // at is the offset where the current run starts. Each run is cut to its overlap with the
    // range: with runs of 4 and 6 units, Copy(2, 7) yields runs of 2 and 3.
    int32_t at = 0;
    for (const NativeRichRun& run : fRuns) {
        const int32_t from = std::max(at, start);
        const int32_t to = std::min(at + run.length, end);
        if (from < to)
            out.runs.push_back({to - from, run.format});
        at += run.length;
        if (at >= end)
            break;
    }
    const int32_t first = ParagraphOf(start);
    const int32_t last = ParagraphOf(end);
    // A paragraph starts right after its predecessor's carriage return, so first to last holds one
    // format more than the copied text has returns, as a fragment requires.
    out.paras.assign(fParas.begin() + first, fParas.begin() + last + 1);
    return out;
}

int16_t NativeRichText::Paste(int32_t start, int32_t end, const NativeRichFragment& fragment)
{
    end = std::clamp(end, 0, Length());
    start = std::clamp(start, 0, end);
    NativeRichFragment with = fragment;
    // A fragment from outside may not hold to the rules: mend it first.
    int32_t covered = 0;
    // Negative lengths become 0, and lengths past the text are cut to what is left. For a text of
    // 5 units, runs of 3 and 4 become 3 and 2, and further runs are erased.
    for (auto it = with.runs.begin(); it != with.runs.end();) {
        it->length = std::clamp(it->length, 0, int32_t(with.text.size()) - covered);
        covered += it->length;
        it = it->length == 0 ? with.runs.erase(it) : it + 1;
    }
    // Text the runs leave uncovered takes the format at start, so that the lengths add up again.
    if (covered < int32_t(with.text.size()))
        with.runs.push_back({int32_t(with.text.size()) - covered, FormatAt(start)});
    // Surplus paragraph formats are dropped and absent ones filled with that of the paragraph
    // start lies in.
    with.paras.resize(size_t(CountBreaks(with.text) + 1), fParas[size_t(ParagraphOf(start))]);
    return Change(start, end, with, false);
}

// --- the primitive change ---

int16_t NativeRichText::Change(int32_t start, int32_t end, const NativeRichFragment& with, bool typed)
{
    // Summed in 64 bits so that two large 32-bit lengths cannot overflow. The test precedes any
    // modification, so a refused change leaves text, history and selection as they were.
    const int64_t newLength = int64_t(Length()) - (end - start) + int64_t(with.text.size());
    if (newLength > fLimit)
        return kNativeRichTextTooLong;
    const int32_t selStart = fSelStart;
    const int32_t selEnd = fSelEnd;
    if (fUndoEnabled) {
        Step* last = fUndo.empty() ? nullptr : &fUndo.back();
        // A keystroke joins the last step only if it inserts exactly where that step ended and
        // nothing else came between. Typing two units at 5 first records [5, 6), then widens it to
        // [5, 7). The old content and the earlier selection stay those of the first keystroke, so
        // one Undo reverts both.
        if (typed && fTypingOpen && last != nullptr && last->typed && fRedo.empty() && start == end
            && last->newEnd == start) {
            last->newEnd += int32_t(with.text.size());
        } else {
            // Copy must read the range before Splice overwrites it.
            fUndo.push_back({start, start + int32_t(with.text.size()), Copy(start, end), selStart, selEnd, typed});
            if (fUndo.size() > kUndoDepth)
                fUndo.erase(fUndo.begin());
        }
        // Redo steps hold offsets into the text as it stood before this change, so they no longer
        // apply.
        fRedo.clear();
    }
    fTypingOpen = typed;
    Splice(start, end, with);
    // Selecting comes after the splice because Select clamps to the current length.
    const int32_t caret = start + int32_t(with.text.size());
    Select(caret, caret);
    return kNativeRichTextOk;
}

// An index already on a run boundary splits nothing, and the text's end answers fRuns.size(). With
// runs of 4 and 6, index 7 gives 4, 3, 3 and answers 2. The two halves share one format, which
// breaks the run rule until NormaliseRuns is called.
size_t NativeRichText::SplitAt(int32_t index)
{
    int32_t at = 0;
    for (size_t i = 0; i < fRuns.size(); ++i) {
        if (at == index)
            return i;
        if (index < at + fRuns[i].length) {
            NativeRichRun tail{at + fRuns[i].length - index, fRuns[i].format};
            fRuns[i].length = index - at;
            fRuns.insert(fRuns.begin() + ptrdiff_t(i) + 1, tail);
            return i + 1;
        }
        at += fRuns[i].length;
    }
    return fRuns.size();
}

// Expects 0 <= start <= end <= Length(), which the callers ensure by clamping. It does not test
// the limit or touch history or selection; those are left to the caller.
void NativeRichText::Splice(int32_t start, int32_t end, const NativeRichFragment& with)
{
    fParasBefore = ParagraphCount();
    // Both paragraphs are looked up while fParaStarts still describes the old text.
    const int32_t first = ParagraphOf(start);
    const int32_t last = ParagraphOf(end);
    // Runs: cut [start, end) out and put the fragment's in.
    const size_t from = SplitAt(start);
    // Splitting at end inserts only behind from, so from stays a valid position.
    const size_t to = SplitAt(end);
    fRuns.erase(fRuns.begin() + ptrdiff_t(from), fRuns.begin() + ptrdiff_t(to));
    fRuns.insert(fRuns.begin() + ptrdiff_t(from), with.runs.begin(), with.runs.end());
    fText.replace(size_t(start), size_t(end - start), with.text);
    // Paragraphs: the formats of first..last give way to the fragment's.
    std::vector<NativeParaFormat> paras = with.paras;
    // Makes the formats match the fragment's breaks. The filler is read from fParas here, before
    // the erase below removes it.
    paras.resize(size_t(CountBreaks(with.text) + 1), fParas[size_t(first)]);
    fParas.erase(fParas.begin() + first, fParas.begin() + last + 1);
    fParas.insert(fParas.begin() + first, paras.begin(), paras.end());
    // Joins the halves left by SplitAt and any inserted run that equals its neighbour.
    NormaliseRuns();
    RecountParagraphs();
    fChangedFirst = first;
    // These are numbers in the new text: first is unchanged by the splice, and the fragment's
    // paragraphs follow it.
    fChangedLast = first + int32_t(paras.size()) - 1;
    ++fRevision;
}

void NativeRichText::NormaliseRuns()
{
    std::vector<NativeRichRun> out;
    out.reserve(fRuns.size());
    for (NativeRichRun& run : fRuns) {
        // Skipping empty runs before comparing lets the runs on either side meet: 2 units of A, 0
        // of B and 3 of A become 5 of A.
        if (run.length <= 0)
            continue;
        if (!out.empty() && out.back().format == run.format)
            out.back().length += run.length;
        else
            out.push_back(std::move(run));
    }
    fRuns = std::move(out);
}

// Scans the whole text: "a\rb" gives starts 0 and 2. A text ending in a carriage return has an
// empty last paragraph starting at Length(). The starts come out ascending, which the binary
// search in ParagraphOf needs.
void NativeRichText::RecountParagraphs()
{
    fParaStarts.assign(1, 0);
    for (int32_t i = 0; i < Length(); ++i) {
        if (fText[size_t(i)] == kParagraphEnd)
            fParaStarts.push_back(i + 1);
    }
    fParas.resize(fParaStarts.size());
}

// --- character formats ---

NativeCharFormat NativeRichText::FormatAt(int32_t index) const
{
    // No runs means no text, and the clamp below would then have an upper bound of -1.
    if (fRuns.empty())
        return fDefault;
    index = std::clamp(index, 0, Length() - 1);
    int32_t at = 0;
    for (const NativeRichRun& run : fRuns) {
        if (index < at + run.length)
            return run.format;
        at += run.length;
    }
    return fRuns.back().format;
}

int16_t NativeRichText::SetCharFormat(int32_t start, int32_t end, const NativeCharFormat& format, uint32_t mask)
{
    end = std::clamp(end, 0, Length());
    start = std::clamp(start, 0, end);
    if (start == end) {
        // No text to style: an empty document takes it as its default.
        if (Length() == 0) {
            // A one-unit scratch document carries the default format through the masked path
            // below, so the field rules exist once. Its length of 1 keeps the inner call from
            // coming back here.
            NativeRichText probe;
            probe.fRuns.push_back({1, fDefault});
            probe.fText = u" ";
            probe.RecountParagraphs();
            probe.SetCharFormat(0, 1, format, mask);
            fDefault = probe.fRuns[0].format;
        }
        return kNativeRichTextOk;
    }
    NativeRichFragment with = Copy(start, end);
    for (NativeRichRun& run : with.runs) {
        NativeCharFormat& f = run.format;
        if (mask & kNativeRichMaskFace)
            f.face = format.face;
        if (mask & kNativeRichMaskSize)
            f.sizeTwips = format.sizeTwips;
        if (mask & kNativeRichMaskColour)
            f.colour = format.colour;
        if (mask & kNativeRichMaskLink)
            f.link = format.link;
        if (mask & kNativeRichMaskBackColour)
            f.backColour = format.backColour;
        // Bits 8 to 15 of the mask choose the effects to set. Mask 0x0500 chooses 0x05: effects
        // 0x06 with a format of 0x01 become 0x03, as the unchosen 0x02 survives.
        const uint32_t effects = (mask >> kNativeRichMaskEffectsShift) & 0xFF;
        f.effects = (f.effects & ~effects) | (format.effects & effects);
        // A target without the link effect would make otherwise equal runs compare as different
        // and keep them from joining.
        if (!(f.effects & kNativeRichLink))
            f.link.clear();
    }
    // Change moves the caret to the end of the range. The text keeps its length here, so the saved
    // offsets are still valid afterwards.
    const int32_t selStart = fSelStart;
    const int32_t selEnd = fSelEnd;
    const int16_t err = Change(start, end, with, false);
    Select(selStart, selEnd);
    return err;
}

NativeCharFormat NativeRichText::GetCharFormat(int32_t start, int32_t end, uint32_t* uniform) const
{
    end = std::clamp(end, 0, Length());
    start = std::clamp(start, 0, end);
    const NativeCharFormat first = start < end ? FormatAt(start) : FormatAt(start - 1);
    uint32_t same = kNativeRichMaskAll;
    int32_t at = 0;
    for (const NativeRichRun& run : fRuns) {
        // Only runs overlapping the range are compared with its first format. For an empty range
        // nothing can differ, so all mask bits stay set.
        if (at < end && at + run.length > start) {
            const NativeCharFormat& f = run.format;
            if (f.face != first.face)
                same &= ~kNativeRichMaskFace;
            if (f.sizeTwips != first.sizeTwips)
                same &= ~kNativeRichMaskSize;
            if (f.colour != first.colour)
                same &= ~kNativeRichMaskColour;
            if (f.link != first.link)
                same &= ~kNativeRichMaskLink;
            if (f.backColour != first.backColour)
                same &= ~kNativeRichMaskBackColour;
            // The exclusive or leaves the effects that differ: 0x01 against 0x03 gives 0x02, which
            // clears mask bit 0x0200.
            same &= ~NativeRichEffectMask(f.effects ^ first.effects);
        }
        at += run.length;
    }
    if (uniform != nullptr)
        *uniform = same;
    return first;
}

void NativeRichText::SetDefaultFormat(const NativeCharFormat& format)
{
    fDefault = format;
}

// --- paragraphs ---

int32_t NativeRichText::ParagraphOf(int32_t index) const
{
    // Finds the last start not beyond index. For "ab\rcd" the starts are 0 and 3, so the return at
    // 2 still belongs to paragraph 0 and index 3 to paragraph 1. A negative index answers 0.
    auto it = std::upper_bound(fParaStarts.begin(), fParaStarts.end(), index);
    return std::max(0, int32_t(it - fParaStarts.begin()) - 1);
}

int32_t NativeRichText::ParagraphStart(int32_t paragraph) const
{
    paragraph = std::clamp(paragraph, 0, ParagraphCount() - 1);
    return fParaStarts[size_t(paragraph)];
}

int32_t NativeRichText::ParagraphEnd(int32_t paragraph) const
{
    paragraph = std::clamp(paragraph, 0, ParagraphCount() - 1);
    // The next paragraph starts one past this one's carriage return, so one less is the offset of
    // the return itself.
    if (paragraph + 1 < ParagraphCount())
        return fParaStarts[size_t(paragraph + 1)] - 1;
    return Length();
}

int16_t NativeRichText::SetParaFormat(int32_t start, int32_t end, const NativeParaFormat& format)
{
    end = std::clamp(end, 0, Length());
    start = std::clamp(start, 0, end);
    // The whole paragraphs, so the splice touches exactly them.
    const int32_t first = ParagraphOf(start);
    const int32_t last = ParagraphOf(end);
    const int32_t from = ParagraphStart(first);
    // Stops before the last paragraph's carriage return; including it would draw the following
    // paragraph into the range and restyle it too.
    const int32_t to = ParagraphEnd(last);
    NativeRichFragment with = Copy(from, to);
    for (NativeParaFormat& para : with.paras)
        para = format;
    // Keeps the tab stops ascending whatever order the caller gave. They are sorted once, then
    // copied to the other paragraphs.
    std::sort(with.paras.front().tabs.begin(), with.paras.front().tabs.end());
    for (NativeParaFormat& para : with.paras)
        para.tabs = with.paras.front().tabs;
    const int32_t selStart = fSelStart;
    const int32_t selEnd = fSelEnd;
    const int16_t err = Change(from, to, with, false);
    Select(selStart, selEnd);
    return err;
}

// --- links ---

std::string NativeRichText::LinkAt(int32_t index) const
{
    // FormatAt clamps its index, so without this test a position outside the text would report the
    // link of the nearest unit.
    if (index < 0 || index >= Length())
        return {};
    const NativeCharFormat format = FormatAt(index);
    return (format.effects & kNativeRichLink) ? format.link : std::string();
}

int16_t NativeRichText::SetLink(int32_t start, int32_t end, const std::string& target)
{
    NativeCharFormat format;
    // An empty target removes a link: both effects are still named in the mask, so they are
    // cleared, and SetCharFormat then clears the target. The underline goes with it.
    format.effects = target.empty() ? 0 : kNativeRichLink | kNativeRichUnderline;
    format.link = target;
    return SetCharFormat(start, end, format,
        kNativeRichMaskLink | NativeRichEffectMask(kNativeRichLink | kNativeRichUnderline));
}

// --- selection ---

void NativeRichText::Select(int32_t start, int32_t end)
{
    const int32_t length = Length();
    // Select(0, -1) therefore selects the whole text. A negative start, by contrast, becomes 0,
    // and reversed ends are swapped below.
    if (end < 0 || end > length)
        end = length;
    start = std::clamp(start, 0, length);
    fSelStart = std::min(start, end);
    fSelEnd = std::max(start, end);
}

// --- find ---

int32_t NativeRichText::Find(int32_t from, const std::u16string& pattern, bool caseless) const
{
    const int32_t length = Length();
    const int32_t count = int32_t(pattern.size());
    from = std::max(0, from);
    // An empty pattern is never found, rather than matching at every offset.
    if (count == 0 || count > length)
        return -1;
    for (int32_t at = from; at + count <= length; ++at) {
        bool equal = true;
        for (int32_t i = 0; i < count && equal; ++i) {
            const char16_t a = fText[size_t(at + i)];
            const char16_t b = pattern[size_t(i)];
            // Folding works unit by unit with simple one-to-one mappings, so a match has the
            // pattern's length: "ß" does not find "ss". Characters stored as surrogate pairs match
            // only exactly.
            equal = a == b || (caseless && u_foldCase(a, U_FOLD_CASE_DEFAULT) == u_foldCase(b, U_FOLD_CASE_DEFAULT));
        }
        if (equal)
            return at;
    }
    return -1;
}

// --- undo ---

void NativeRichText::Undo()
{
    if (fUndo.empty())
        return;
    Step step = std::move(fUndo.back());
    fUndo.pop_back();
    // The reverse step is taken before the splice, while the replaced text is still there. If
    // "abc" at 2 was replaced by "x", the step is [2, 3) with "abc", and its reverse is [2, 5)
    // with "x". It also keeps the current selection for Redo to restore.
    Step redo{step.start, step.start + int32_t(step.old.text.size()), Copy(step.start, step.newEnd), fSelStart,
        fSelEnd, false};
    Splice(step.start, step.newEnd, step.old);
    Select(step.selStartBefore, step.selEndBefore);
    fRedo.push_back(std::move(redo));
    fTypingOpen = false;
}

void NativeRichText::Redo()
{
    if (fRedo.empty())
        return;
    Step step = std::move(fRedo.back());
    fRedo.pop_back();
    // Mirrors Undo with the two stacks exchanged. The step is marked as not typed, so a later
    // keystroke starts a new one instead of widening it.
    Step undo{step.start, step.start + int32_t(step.old.text.size()), Copy(step.start, step.newEnd), fSelStart,
        fSelEnd, false};
    Splice(step.start, step.newEnd, step.old);
    Select(step.selStartBefore, step.selEndBefore);
    fUndo.push_back(std::move(undo));
    fTypingOpen = false;
}

void NativeRichText::ClearUndo()
{
    // Closing the typing run as well makes the next keystroke record a step of its own.
    fUndo.clear();
    fRedo.clear();
    fTypingOpen = false;
}

void NativeRichText::SetUndoEnabled(bool enabled)
{
    fUndoEnabled = enabled;
    // Changes made while recording is off would shift the text under the stored offsets, so old
    // steps are not kept.
    if (!enabled)
        ClearUndo();
}

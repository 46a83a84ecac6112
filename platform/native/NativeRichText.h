// The rich-edit engine's document: a UTF-16 text in paragraphs (each ends
// at a carriage return, the last at the text's end), the character format
// of every unit in runs, the paragraph format of every paragraph, links,
// the selection and an undo history. Every change goes through one splice
// (a range replaced by a fragment carrying its own text, runs and the
// formats of the paragraphs it spans), so undo and redo are the same
// splice run backwards. The document is a value: copyable, no outside
// state; layout and drawing stand on top of it (NativeTextLayout per run).
// Positions are 32-bit unit offsets; a change that would pass the
// document's limit is refused whole with kNativeRichTextTooLong.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int16_t kNativeRichTextOk = 0;
constexpr int16_t kNativeRichTextTooLong = -1;   // the text would pass the limit
constexpr int16_t kNativeRichTextBadRange = -2;

// Character effects.
constexpr uint32_t kNativeRichBold = 0x0001;
constexpr uint32_t kNativeRichItalic = 0x0002;
constexpr uint32_t kNativeRichUnderline = 0x0004;
constexpr uint32_t kNativeRichStrike = 0x0008;
constexpr uint32_t kNativeRichOutline = 0x0010;
constexpr uint32_t kNativeRichShadow = 0x0020;
constexpr uint32_t kNativeRichLink = 0x0040;

// Which fields of a character format a setter applies and a query finds
// the same over its whole range.
constexpr uint32_t kNativeRichMaskFace = 0x0001;
constexpr uint32_t kNativeRichMaskSize = 0x0002;
constexpr uint32_t kNativeRichMaskColour = 0x0004;
constexpr uint32_t kNativeRichMaskLink = 0x0008;     // the link target
constexpr uint32_t kNativeRichMaskBackColour = 0x0010;
constexpr uint32_t kNativeRichMaskEffectsShift = 8;  // effect bit e is mask bit e << 8
constexpr uint32_t kNativeRichMaskAll = 0xFFFFFFFF;

constexpr uint32_t NativeRichEffectMask(uint32_t effects)
{
    return effects << kNativeRichMaskEffectsShift;
}

// The colour behind characters without one of their own.
constexpr uint32_t kNativeRichAutoBackColour = 0xFFFFFFFF;

struct NativeCharFormat {
    std::string face = "Arial";   // font family name (UTF-8)
    int32_t sizeTwips = 240;      // 20 twips a point
    uint32_t effects = 0;         // kNativeRich* effect bits
    uint32_t colour = 0;          // 0x00BBGGRR
    uint32_t backColour = 0xFFFFFFFF;   // 0x00BBGGRR behind the text; kNativeRichAutoBackColour: none
    std::string link;             // the target of a link (with kNativeRichLink)
    bool operator==(const NativeCharFormat&) const = default;
};

enum class NativeRichAlign : uint8_t { kLeft, kCentre, kRight, kJustify };

struct NativeParaFormat {
    NativeRichAlign align = NativeRichAlign::kLeft;
    int32_t leftIndent = 0;    // twips
    int32_t rightIndent = 0;   // twips
    int32_t firstIndent = 0;   // twips, from the left indent (may be negative)
    std::vector<int32_t> tabs; // tab stops in twips, ascending
    bool operator==(const NativeParaFormat&) const = default;
};

struct NativeRichRun {
    int32_t length;
    NativeCharFormat format;
};

// A piece of a document: its text, the runs over it (lengths add up to the
// text's length) and the formats of the paragraphs it spans (one more than
// its carriage returns).
struct NativeRichFragment {
    std::u16string text;
    std::vector<NativeRichRun> runs;
    std::vector<NativeParaFormat> paras;
};

class NativeRichText {
public:
    static constexpr int32_t kDefaultLimit = 0x7FFFFFF0;

    NativeRichText();

    // --- text ---
    const std::u16string& Text() const { return fText; }
    int32_t Length() const { return int32_t(fText.size()); }
    // The limit of the text's length; changes beyond it are refused.
    void SetLimit(int32_t limit) { fLimit = limit; }
    int32_t Limit() const { return fLimit; }
    // Replaces [start, end) by units in the format the range starts with
    // (the format before the start for an empty range); the selection
    // becomes the caret after them. One undo step; typed steps in a row
    // join (typed: a keystroke).
    int16_t Replace(int32_t start, int32_t end, const std::u16string& units, bool typed = false);
    // The same in a given format.
    int16_t ReplaceFormatted(int32_t start, int32_t end, const std::u16string& units, const NativeCharFormat& format);
    // Replaces everything by a fragment and forgets the undo history.
    void Load(const NativeRichFragment& fragment);
    // The fragment of [start, end).
    NativeRichFragment Copy(int32_t start, int32_t end) const;
    // Replaces [start, end) by a fragment (one undo step).
    int16_t Paste(int32_t start, int32_t end, const NativeRichFragment& fragment);

    // --- character formats ---
    // The format of the unit at index (the last unit's at the end; the
    // default format of an empty text).
    NativeCharFormat FormatAt(int32_t index) const;
    // Applies the fields mask names over [start, end); one undo step.
    int16_t SetCharFormat(int32_t start, int32_t end, const NativeCharFormat& format, uint32_t mask);
    // The format of [start, end) (the caret's format when empty) and which
    // fields are the same over the whole range.
    NativeCharFormat GetCharFormat(int32_t start, int32_t end, uint32_t* uniform) const;
    const std::vector<NativeRichRun>& Runs() const { return fRuns; }
    // The format new text takes in an empty document.
    void SetDefaultFormat(const NativeCharFormat& format);
    const NativeCharFormat& DefaultFormat() const { return fDefault; }

    // --- paragraphs ---
    int32_t ParagraphCount() const { return int32_t(fParas.size()); }
    // The paragraph an index stands in.
    int32_t ParagraphOf(int32_t index) const;
    int32_t ParagraphStart(int32_t paragraph) const;
    // The paragraph's end before its carriage return.
    int32_t ParagraphEnd(int32_t paragraph) const;
    const NativeParaFormat& ParaFormat(int32_t paragraph) const { return fParas[size_t(paragraph)]; }
    // Gives every paragraph [start, end] touches the format; one undo step.
    int16_t SetParaFormat(int32_t start, int32_t end, const NativeParaFormat& format);

    // --- links ---
    // The link target at index, empty when the unit is no link.
    std::string LinkAt(int32_t index) const;
    // Makes [start, end) a link to the target (underlined, kNativeRichLink).
    int16_t SetLink(int32_t start, int32_t end, const std::string& target);

    // --- selection ---
    int32_t SelStart() const { return fSelStart; }
    int32_t SelEnd() const { return fSelEnd; }
    // Kept inside the text and in order (-1 or beyond the end: the end).
    void Select(int32_t start, int32_t end);

    // --- find ---
    // The first offset at or after from where pattern stands (exact units,
    // or ignoring case with caseless), -1 when none.
    int32_t Find(int32_t from, const std::u16string& pattern, bool caseless) const;

    // --- undo ---
    bool CanUndo() const { return !fUndo.empty(); }
    bool CanRedo() const { return !fRedo.empty(); }
    void Undo();
    void Redo();
    void ClearUndo();
    void SetUndoEnabled(bool enabled);
    bool IsUndoEnabled() const { return fUndoEnabled; }
    // Breaks a run of typing so the next keystroke starts a step of its own.
    void EndTyping() { fTypingOpen = false; }
    // Bumped by every change: layouts compare it to know when to rebuild.
    uint64_t Revision() const { return fRevision; }
    // The paragraphs the last change touched, [first, last] (after it).
    int32_t LastChangedFirst() const { return fChangedFirst; }
    int32_t LastChangedLast() const { return fChangedLast; }
    // The paragraphs before the last change (to tell a change inside one
    // paragraph from one that added or removed paragraphs).
    int32_t LastParagraphCountBefore() const { return fParasBefore; }

private:
    struct Step {
        int32_t start;
        int32_t newEnd;            // end of the replacement after the splice
        NativeRichFragment old;    // what the range held before
        int32_t selStartBefore;
        int32_t selEndBefore;
        bool typed;
    };
    // The primitive change: [start, end) by the fragment, whose paras
    // replace the formats of the paragraphs [start, end] touches.
    void Splice(int32_t start, int32_t end, const NativeRichFragment& with);
    int16_t Change(int32_t start, int32_t end, const NativeRichFragment& with, bool typed);
    void RecountParagraphs();
    void NormaliseRuns();
    // Splits runs so a run starts at index; answers that run's position.
    size_t SplitAt(int32_t index);

    std::u16string fText;
    std::vector<NativeRichRun> fRuns;
    std::vector<NativeParaFormat> fParas;
    std::vector<int32_t> fParaStarts;
    NativeCharFormat fDefault;
    int32_t fLimit = kDefaultLimit;
    int32_t fSelStart = 0;
    int32_t fSelEnd = 0;
    std::vector<Step> fUndo;
    std::vector<Step> fRedo;
    bool fUndoEnabled = true;
    bool fTypingOpen = false;
    uint64_t fRevision = 0;
    int32_t fChangedFirst = 0;
    int32_t fChangedLast = 0;
    int32_t fParasBefore = 1;
};

// The style runs of a styled text-edit record as the stored style records
// keep them: a run table (where each style starts, one run more than the
// run count, the last marking the text's end) over a style table of
// distinct styles with reference counts. A style change of a selection is
// made on these tables: the runs are split at the selection's ends, every
// run inside takes a style derived from the change, identical styles are
// shared, styles no run uses any more are dropped and neighbouring runs of
// the same style merged. The styled record (TbStyledTextEdit.h) makes its
// style changes through them. One thread.
#pragma once

#include "platform/toolbox/TbTextEdit.h"

#include <cstdint>
#include <vector>

// One style of the style table.
struct TbStyleElement {
    int16_t useCount = 0;     // the runs that use it
    int16_t lineHeight = 0;
    int16_t ascent = 0;
    int16_t font = 0;
    uint8_t face = 0;
    int16_t size = 0;
    RGBColor colour{0, 0, 0};
};

struct TbStyleRunEntry {
    int32_t start = 0;
    int16_t style = 0;        // index into the style table
};

struct TbStyleRecord {
    std::vector<TbStyleRunEntry> runs;   // run count + 1 entries
    std::vector<TbStyleElement> styles;
    int32_t RunCount() const { return runs.empty() ? 0 : int32_t(runs.size()) - 1; }
};

// Modes of a style change.
constexpr int16_t kStyleChangeFont = 0x01;
constexpr int16_t kStyleChangeFace = 0x02;
constexpr int16_t kStyleChangeSize = 0x04;
constexpr int16_t kStyleChangeColour = 0x08;
constexpr int16_t kStyleChangeAddSize = 0x10;
constexpr int16_t kStyleChangeToggleFace = 0x20;

// The run that holds the character at offset (the last run for an offset
// at or past the text's end; 0 for a record without runs).
int32_t RunIndexOfOffset(const TbStyleRecord& record, int32_t offset);
// Makes from and to run boundaries: a run split in two gives both halves
// its style, whose count rises. *firstRun and *lastRun (either may be
// null) get the runs that start at from and at to. A record with one run
// is left alone (both answers 0). False when memory is short.
bool SplitStyleRuns(TbStyleRecord* record, int32_t from, int32_t to, int32_t* firstRun, int32_t* lastRun);
// Removes a style: the last style moves into its slot and the runs that
// named the moved one name the slot.
void RemoveStyleEntry(int16_t index, TbStyleRecord* record);
// Between the two runs, each run whose style is the next run's absorbs it
// (the style's count drops). Records of fewer than 3 runs are left alone.
void MergeStyleRuns(TbStyleRecord* record, int32_t first, int32_t last);
// A style element with count 0; a line height or ascent of -1 is measured
// in the element's font (ascent = the font's ascent + leading, line height
// = ascent + descent + leading + 1).
void FillStyleElement(int16_t lineHeight, int16_t ascent, int16_t font, TbStyleElement* out, uint8_t face,
    int16_t size, const RGBColor& colour);
// The index of the style equal in face, font, size and colour, or of a new
// one appended; -1 when memory is short.
int16_t FindOrAddStyle(TbStyleRecord* record, uint8_t face, int16_t font, int16_t size, const RGBColor& colour,
    int16_t lineHeight, int16_t ascent);
// Measuring in a row switches the port's font once: the first push keeps
// the current port's font, size and face; every push applies the
// element's; the last pop puts the kept ones back. The records here have
// no port of their own: the current one is used.
void PushPopPortFont(bool push, const TbTextEditRecord* te, const TbStyleElement* element);
// The style change of [selStart, selEnd) (non-empty) on the tables: split,
// each run inside derived from the change (0x10 adds to the size, at least
// 1; 0x04 sets it; 0x01 the font; 0x02 the face, or with 0x20 toggles the
// requested bits: removed when every run of the selection has them, added
// otherwise, and an empty requested face clears all; 0x08 the colour),
// shared and counted, unused styles removed, equal neighbours merged.
// False (the record as it may then stand, every run still naming a style)
// when memory is short.
bool SetSelectionStyle(int16_t mode, const TbStyleElement& style, TbStyleRecord* record, int32_t selStart,
    int32_t selEnd);

// The tables of a styled record's bytes, and back: every byte takes the
// style of its run. False (the record unchanged) when memory is short or
// the record is not styled.
bool StyleRecordOfTextEdit(const TbTextEditRecord& te, TbStyleRecord* out);
bool ApplyStyleRecordToTextEdit(const TbStyleRecord& record, TbTextEditRecord* te);

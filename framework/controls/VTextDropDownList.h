// VTextDropDownList: the open list of a text drop-down, one row per text of
// a choice list (not owned: the command's), the current row highlighted.
// It shows as many rows as its height holds from a first visible row, which
// Select moves to keep the current row in view. Arrows, Home, End and the
// page keys move the current row; typed characters search the list
// (type-ahead: characters within 14 ticks of each other extend the text).
// Each new current row is reported to the owner (message -1000); a click
// reports it and closes the list (message -994). The choice list's current
// element is the current row.
#pragma once

#include "framework/ui/VView.h"

#include "framework/core/VStr.h"

class VArrayValue;

// Characters further apart than this start a new type-ahead search.
constexpr uint32_t kTypeAheadTicks = 14;

class VTextDropDownList : public VView {
public:
    VTextDropDownList(VView* parent, VArrayValue* choices, int32_t rowHeight);

    void DrawContent(VPainter& painter) override;
    bool OnMouseDown(VClic& click) override;
    void AdjustCursorOutside(VClic& click) override;
    int16_t DoKey(const VKeySwitch& key) override;

    // Makes the row (from 1; 0 none) current and brings it into view.
    void Select(int32_t row);
    int32_t GetCurrentRow() const { return fCurrent; }
    int32_t GetFirstVisibleRow() const { return fFirstVisible; }
    int32_t GetRowHeight() const { return fRowHeight; }
    int32_t CountRows() const;
    int32_t VisibleRows() const;
    const VString& GetTypeAhead() const { return fTypeAhead; }
    // The row under a local point, 0 outside the rows.
    int32_t RowAt(int32_t y) const;

private:
    void MoveToRow(int32_t row);
    // The first row from start whose text begins with the typed text
    // (mode 0), or the first that does not sort before it (mode 2).
    int32_t Search(int32_t start, int32_t mode) const;

    VArrayValue* fChoices;
    int32_t fRowHeight;
    int32_t fCurrent = 0;
    int32_t fFirstVisible = 1;
    VStr<255> fTypeAhead;
    uint32_t fLastKey = 0;
};

// The program's current mouse cursor, one object from the framework
// start-up to its shutdown (gCursor). Frames set it as the mouse moves over
// them and draggers while they track. A cursor is named by an id: 0 the
// arrow, 1 to 4 the toolbox's standard cursors, any other id a 'CURS'
// resource; -1 leaves the shown cursor as it is. Setting the id that is
// current does nothing, so a cursor is loaded once however often it is set.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/TbTypes.h"

// Cursor ids.
constexpr int32_t kCursorUnchanged = -1;
constexpr int32_t kCursorAtStart = -2;      // stands for the watch
constexpr int32_t kCursorArrow = 0;
constexpr int32_t kCursorIBeam = 1;
constexpr int32_t kCursorCross = 2;
constexpr int32_t kCursorPlus = 3;
constexpr int32_t kCursorWatch = 4;
// The program's own cursor resources.
constexpr int32_t kCursorGrip = 9001;       // dragging a bar by its grip
constexpr int32_t kCursorBusy1 = 9005;      // the two images of the busy cursor
constexpr int32_t kCursorBusy2 = 9006;

constexpr uint32_t kCursorResourceType = FourCC("CURS");

class VCursor : public VObject {
public:
    // Applies the start id, so that the watch shows during start-up.
    VCursor();
    // Gives back the loaded cursor resource.
    ~VCursor() override;

    VCursor(const VCursor&) = delete;
    VCursor& operator=(const VCursor&) = delete;

    // Nothing when the id is the current one; otherwise stored and, unless
    // it is kCursorUnchanged, applied.
    void SetCursorId(int32_t id);
    int32_t GetCursorId() const { return fId; }
    // Shows the cursor of the current id: the previous cursor resource is
    // released, the new one loaded ('CURS' from the framework's resource
    // file, else from the open resource files); without one (the arrow, or
    // a resource that is missing) the arrow shows.
    void Apply();
    // Busy image 1 becomes 2 and back (applied); other ids stay. Called
    // repeatedly it animates the busy cursor.
    void ToggleBusy();
    // The loaded cursor, null for the arrow or a missing resource.
    Handle GetCursorHandle() const { return fHandle; }

    // The names the frames were first written with.
    int16_t GetShape() const { return int16_t(fId); }
    void SetShape(int16_t shape) { SetCursorId(shape); }

private:
    int32_t fId = kCursorAtStart;
    [[maybe_unused]] bool fFlag = false;   // no reader yet
    Handle fHandle = nullptr;
};

// The cursor id of a cursor kind: 1 gives 9001; 2 and 3 give 9004; 4 and
// 5 give 9003; 6 and 9 busy image 1; 7 and 8 busy image 2; any other kind
// is answered unchanged.
int32_t CursorIdForKind(int32_t kind);
// Shows (flag set) or hides the cursor (one level each).
void SetCursorVisible(bool visible);
// Hides the cursor until the mouse moves; the editors call it as a
// keystroke starts.
void ObscureCursorCall();

extern VCursor* gCursor;

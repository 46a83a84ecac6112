// What the database layer asks of the program's host layer (the plug-ins'
// layer, over the language and the form runtime): for graph windows, the
// chart module, the external windows and the screen; for a record saved
// from a form, the form's record-save event and the language's error code.
// The composition root hands the delegate in; the null one answers as a
// program without those layers, as written beside each routine.
#pragma once

#include <cstdint>

struct Rect;

class DatabaseHostDelegate {
public:
    // The routines the delegate fills, each listed with the program's
    // delegate slots.
    enum class Slot {
        kChartEntryPoint, kOpenExternalWindow, kFindExternalWindowIndex, kCloseExternalWindow,
        kMoveExternalWindow, kScreenBounds, kTableWindowSize, kWindowStagger, kIsTableVisible, kPrepareWizard,
        kRunWizard, kBroadcastFormEvent, kLanguageError, kClearLanguageError, kSaveRejected
    };
    virtual ~DatabaseHostDelegate() = default;
    virtual bool Fills(Slot slot) const = 0;

    // --- graph windows (GraphWindows.h) ---
    // Calls the chart module: parameters points to count pointers to the
    // command's values (the chart area's pointer first); the result word
    // comes back in *result. Null: nothing is called.
    virtual void CallChart(int16_t command, void** parameters, int16_t count, int32_t* result) = 0;
    // Opens an external window for the chart plug-in area; its reference,
    // 0 when it could not be opened. Null: 0.
    virtual int32_t OpenExternalWindow(const Rect& frame) = 0;
    // The chart area of the window; null when none.
    virtual void* FindExternalWindowIndex(int32_t window) = 0;
    virtual void CloseExternalWindow(int32_t window) = 0;
    virtual void MoveExternalWindow(int32_t window, int16_t dh, int16_t dv) = 0;
    // The usable screen. Null: bounds stay as given (1024 x 768).
    virtual void ScreenBounds(Rect* bounds) = 0;
    // The size of the window resource the current table's entry names;
    // false when none.
    virtual bool TableWindowSize(int16_t* width, int16_t* height) = 0;
    // The program's window stagger count. Null: 0.
    virtual int16_t WindowStagger() = 0;
    // Whether the table may be shown. Null: true.
    virtual bool IsTableVisible(int16_t table) = 0;
    // Sets up the wizard's program-wide state for the area.
    virtual void PrepareWizard(void* area) = 0;
    // Runs the area's window until the wizard ends; false when it leaves
    // that to the layer (one modal call of the area, RunAreaModal).
    virtual bool RunWizard(int32_t window, void* area) = 0;

    // --- record saves (RecordSave.h) ---
    // Sends the form event to every object of the form whose context this
    // is, and of its subforms; the handlers may change or unload the
    // current record. Null: nothing.
    virtual void BroadcastFormEvent(void* formContext, int16_t event) = 0;
    // The running process's language error code. Null: 0.
    virtual int16_t LanguageError() = 0;
    virtual void ClearLanguageError() = 0;
    // Whether the form's methods rejected the record during its record-save
    // event: then it is not saved. Null: false.
    virtual bool SaveRejected(void* formContext) = 0;
};
class NullDatabaseHostDelegate : public DatabaseHostDelegate {
public:
    bool Fills(Slot) const override { return false; }
    void CallChart(int16_t, void**, int16_t, int32_t*) override {}
    int32_t OpenExternalWindow(const Rect&) override { return 0; }
    void* FindExternalWindowIndex(int32_t) override { return nullptr; }
    void CloseExternalWindow(int32_t) override {}
    void MoveExternalWindow(int32_t, int16_t, int16_t) override {}
    void ScreenBounds(Rect*) override {}
    bool TableWindowSize(int16_t*, int16_t*) override { return false; }
    int16_t WindowStagger() override { return 0; }
    bool IsTableVisible(int16_t) override { return true; }
    void PrepareWizard(void*) override {}
    bool RunWizard(int32_t, void*) override { return false; }
    void BroadcastFormEvent(void*, int16_t) override {}
    int16_t LanguageError() override { return 0; }
    void ClearLanguageError() override {}
    bool SaveRejected(void*) override { return false; }
};

// The delegate must outlive its use; Reset returns to the null one.
void SetDatabaseHostDelegate(DatabaseHostDelegate& delegate);
void ResetDatabaseHostDelegate();
DatabaseHostDelegate& DatabaseHost();

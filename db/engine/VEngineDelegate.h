// What the engine bridge asks of the layers above it: the expression
// object's dialog (the plug-in layer), the events of a task's windows and
// the tip window (the shell's window layer), the playing of a metafile into
// a picture (the drawing layer) and the menus of tables and fields (the
// controls). The composition root hands the delegate in; the null one
// answers as a program without those layers: no dialog (cancelled), events
// let go, no tip hidden, metafiles converted to nothing, no menu made.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

class VEngineObject;
class VFrame;
class VMenu;
class VString;
class VTask;
struct NativeMetafile;
struct TbEventRecord;

class VEngineDelegate {
public:
    // The routines the delegate fills, each listed with the program's
    // delegate slots.
    enum class Slot { kEditObject, kTaskEvent, kHideTip, kMetafileToPicture, kTableFieldMenu };
    virtual ~VEngineDelegate() = default;
    virtual bool Fills(Slot slot) const = 0;
    // Runs the expression object's dialog modally over the object; its
    // result (0: cancelled).
    virtual int32_t EditObject(VEngineObject* object) = 0;
    // An event for the task's windows (null, mouse, key, update): the
    // window layer finds the window and acts on it.
    virtual void TaskEvent(VTask* task, const TbEventRecord& event) = 0;
    virtual void HideTip() = 0;
    // The metafile played into a new QuickDraw picture recording of its
    // frame: a toolbox handle with the header words in machine order, or
    // null.
    virtual Handle MetafileToPicture(NativeMetafile* metafile) = 0;
    // The table-and-field menu's parts: the root text menu under the parent
    // frame, titled (null when none could be made); a submenu titled with
    // the table's name and its item in the root menu; a text item whose
    // reference value is table * 65536 + field.
    virtual VMenu* NewRootMenu(VFrame* parent, const VString& title, VFrame* owner) = 0;
    virtual VMenu* AddTableSubmenu(VMenu* root, const VString& tableName) = 0;
    virtual void AddFieldItem(VMenu* submenu, const VString& fieldName, int32_t reference) = 0;
};
class NullVEngineDelegate : public VEngineDelegate {
public:
    bool Fills(Slot) const override { return false; }
    int32_t EditObject(VEngineObject*) override { return 0; }
    void TaskEvent(VTask*, const TbEventRecord&) override {}
    void HideTip() override {}
    Handle MetafileToPicture(NativeMetafile*) override { return nullptr; }
    VMenu* NewRootMenu(VFrame*, const VString&, VFrame*) override { return nullptr; }
    VMenu* AddTableSubmenu(VMenu*, const VString&) override { return nullptr; }
    void AddFieldItem(VMenu*, const VString&, int32_t) override {}
};

// The delegate must outlive its use; Reset returns to the null one.
void SetVEngineDelegate(VEngineDelegate& delegate);
void ResetVEngineDelegate();
VEngineDelegate& EngineDelegate();

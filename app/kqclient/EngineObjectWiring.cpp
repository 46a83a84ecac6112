#include "app/kqclient/EngineObjectWiring.h"

#include "app/shell/MainToolbar.h"
#include "db/engine/VEngineDelegate.h"
#include "plugins/EngineObjectEditing.h"

namespace {

// The engine bridge's answers in the program: the expression-object dialog
// and the floater tasks' events, which go to the main toolbar's floating
// windows. Tips hide themselves, and the bridge's metafile conversion and
// table-and-field menus are not built.
class ProgramEngineDelegate final : public NullVEngineDelegate {
public:
    bool Fills(Slot slot) const override { return slot == Slot::kEditObject || slot == Slot::kTaskEvent; }
    int32_t EditObject(VEngineObject* object) override { return EditEngineObject(object); }
    // An event of no floating window is left.
    void TaskEvent(VTask*, const TbEventRecord& event) override { (void)MainToolbarTakesEvent(event); }
};

ProgramEngineDelegate sEngineDelegate;

} // namespace

void RegisterEngineObjectWiring()
{
    SetVEngineDelegate(sEngineDelegate);
}

void UnregisterEngineObjectWiring()
{
    ResetVEngineDelegate();
}

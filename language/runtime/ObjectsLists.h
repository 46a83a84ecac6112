// The design environment's shared lists of object names: one hierarchical
// list per kind of name (tables with their fields, tables with their
// forms, project methods, choice lists, menu bars, pictures, keyword
// lists, the language's commands, the plug-ins with their commands, and
// the Explorer's and the method editor's own lists), built on the first
// acquire, shared by every pane that asks for it, counted by users,
// rebuilt when the design objects change and disposed when the last user
// lets go.
//
// Panes never show a cached list directly: each has a view list of its own
// whose carrier item shows the cached list as its sub-list (ShowInView), so
// that every pane keeps its own expanded states and selection. A refresh
// rebuilds the cached list in the same record and attaches every view
// again; a pane takes its carrier back (HideInView) before it disposes its
// view list, which would otherwise dispose the shared list with it.
//
// The Explorer's list, the method editor's macros, the menu bars, the
// loaded plug-ins and the design objects' rights come from subsystems above
// this layer, through the delegate the design environment hands in; the
// default one lists nothing and lets everything be shown and edited.
//
// QListResSwitcher is the guard under which lists are drawn: a list whose
// pictures are the structure's finds them while it is drawn.
//
// One thread.
#pragma once

#include "language/runtime/HierList.h"

#include "framework/core/VObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The entries, by number.
enum ObjectListEntry : int16_t {
    kObjectListTableFields = 1,
    kObjectListTableForms = 2,
    kObjectListMethods = 3,
    kObjectListTableForms2 = 4,
    kObjectListExplorer = 5,
    kObjectListChoiceLists = 6,
    kObjectListMenuBars = 7,
    kObjectListPictures = 8,
    kObjectListMacros = 9,
    kObjectListKeywords = 10,
    kObjectListGroupedNames = 11,
    kObjectListFlatNames = 12,
    kObjectListNamedGroups = 13,
};
constexpr int16_t kObjectListEntryCount = 13;
// The tables, Explorer slots and plug-in groups the lists keep by number.
constexpr int32_t kObjectListSlots = 255;

// Icons of the lists' items.
constexpr int32_t kObjectIconTable = 600;
constexpr int32_t kObjectIconTableOpen = 620;
constexpr int32_t kObjectIconForm = 601;
constexpr int32_t kObjectIconFormLocked = 624;
constexpr int32_t kObjectIconTableEditable2 = 621;
constexpr int32_t kObjectIconTableLocked2 = 627;
constexpr int32_t kObjectIconSubtableForms = 157;
constexpr int32_t kObjectIconFieldBase = 1150;
constexpr int32_t kObjectIconChoiceList = 924;
constexpr int32_t kObjectIconMenuBar = 923;
constexpr int32_t kObjectIconPicture = 925;
constexpr int32_t kObjectIconMacro = 607;
constexpr int32_t kObjectIconKeywordList = 664;
constexpr int32_t kObjectIconTheme = 608;
constexpr int32_t kObjectIconCommand = 604;
constexpr int32_t kObjectIconPlugin = 2131;
constexpr int32_t kObjectIconPluginTheme = 610;
constexpr int32_t kObjectIconPluginCommand = 609;

// The design objects' kind codes the rights are asked for.
constexpr uint32_t kObjectKindTable = FourCC("FIKQ");
constexpr uint32_t kObjectKindForm = FourCC("FOKQ");
constexpr uint32_t kObjectKindMethod = FourCC("CCKQ");
constexpr uint32_t kObjectKindChoiceList = FourCC("List");
constexpr uint32_t kObjectKindMenuBar = FourCC("BAKQ");
constexpr uint32_t kObjectKindMenuNames = FourCC("NAM#");
constexpr uint32_t kObjectKindPictures = FourCC("PIC#");
constexpr uint32_t kObjectKindKeywords = FourCC("KQK#");
constexpr uint32_t kObjectKindCommandNumbers = FourCC("TR2#");

// The picture library's directory: 'PIC#' 128.
constexpr int16_t kPictureLibraryId = 128;
constexpr int32_t kPictureLibraryEntrySize = 34;
// Keyword lists come from the 'KQK#' resources below this id.
constexpr int16_t kKeywordListIdLimit = 15000;
// The theme-list id of the plug-ins that join the group before them.
constexpr int16_t kPluginSharedThemeList = 14900;

// --- readers of the resources the lists are built from ---
// Each takes the bytes as stored and keeps what lies wholly inside them.

// The picture library's entries: a name of up to 31 characters (a 32-byte
// Pascal field), then the picture id (16 bits, host order).
struct PictureLibraryEntry {
    std::string name;
    int16_t id = 0;
};
std::vector<PictureLibraryEntry> ReadPictureLibrary(const uint8_t* bytes, int32_t size);
// A count (16 bits) and as many 16-bit numbers, host order.
std::vector<int16_t> ReadNumberList(const uint8_t* bytes, int32_t size);
// Records of a count and its numbers, one after the other: the commands of
// each theme, by theme position.
std::vector<std::vector<int16_t>> ReadNumberRecords(const uint8_t* bytes, int32_t size);
// A string list: a count (16 bits) and as many Pascal strings.
std::vector<std::string> ReadStringList(const uint8_t* bytes, int32_t size);
// A keyword of a keyword list: the text before the first ':' and the icon
// the part after a second ':' chooses (r 151, s 150, t 152, else 159).
void SplitKeyword(const std::string& entry, std::string* text, int32_t* icon);

// --- what the subsystems above give ---

struct MenuBarName {
    std::string name;   // empty: the list names it by its number
    int16_t number = 0;
};
struct PluginTheme {
    std::string name;
    std::vector<std::string> commands;
};
struct LoadedPlugin {
    std::string name;
    int16_t themeListId = 0;
    std::vector<PluginTheme> themes;
};

class ObjectsListsDelegate {
public:
    virtual ~ObjectsListsDelegate() = default;
    // The Explorer's object model fills its entry (items with references
    // from *counter) and its slots.
    virtual void BuildExplorerList(hier::HListRecord* list, int32_t* slots, int32_t* counter) {}
    // The Explorer pages show a change of the design objects.
    virtual void RefreshExplorer() {}
    // The method editor's macros (items with references from *counter).
    virtual void BuildMacroList(hier::HListRecord* list, int32_t* counter) {}
    virtual void RefreshMethodEditorWindows() {}
    // The menu bars in use, and the menu-bar resource read again.
    virtual std::vector<MenuBarName> MenuBars() { return {}; }
    virtual void RefreshMenuBarsResource() {}
    // The plug-in loader's table.
    virtual std::vector<LoadedPlugin> LoadedPlugins() { return {}; }
    // The rights of a design object (kind code, id).
    virtual bool IsObjectShown(uint32_t kind, int16_t id) { return true; }
    virtual bool IsObjectEditable(uint32_t kind, int16_t id) { return true; }
    virtual bool IsObjectStateZero(uint32_t kind, int16_t id) { return true; }
};

class VObjectsLists : public VObject {
public:
    VObjectsLists();
    ~VObjectsLists() override;
    VObjectsLists(const VObjectsLists&) = delete;
    VObjectsLists& operator=(const VObjectsLists&) = delete;

    // The delegate (null: the default one, which lists nothing of its own);
    // it stays the caller's.
    void SetDelegate(ObjectsListsDelegate* delegate);
    bool HasDelegate() const { return fDelegate != nullptr; }

    // --- acquire and release ---
    // Builds the entry when it has no user, counts one more and answers
    // its list; null for an entry number outside 1..13.
    hier::HListRecord* Acquire(int16_t entry);
    // Counts one less and answers the users left; at 0 the list is disposed
    // (the record stays) and the entry's extra state cleared.
    int32_t Release(int16_t entry);
    int32_t Users(int16_t entry) const;
    bool ObjectListInUse(int16_t entry) const { return Users(entry) > 0; }

    hier::HListRecord* AcquireObjectNameList() { return Acquire(kObjectListTableFields); }
    int32_t ReleaseObjectNameList() { return Release(kObjectListTableFields); }
    // The field list of a table of entry 1 (null when the entry is unused
    // or the table unknown).
    hier::HListRecord* AcquireTableFieldList(int16_t table) const;
    hier::HListRecord* AcquireTableFormsList() { return Acquire(kObjectListTableForms); }
    int32_t ReleaseTableFormsList() { return Release(kObjectListTableForms); }
    hier::HListRecord* AcquireMethodList() { return Acquire(kObjectListMethods); }
    int32_t ReleaseMethodList() { return Release(kObjectListMethods); }
    hier::HListRecord* AcquireTableFormsList2() { return Acquire(kObjectListTableForms2); }
    int32_t ReleaseTableFormsList2() { return Release(kObjectListTableForms2); }
    hier::HListRecord* AcquireExplorerList() { return Acquire(kObjectListExplorer); }
    int32_t ReleaseExplorerList() { return Release(kObjectListExplorer); }
    int32_t AcquireExplorerSlot(int32_t index) const;
    hier::HListRecord* AcquireChoiceListNames() { return Acquire(kObjectListChoiceLists); }
    int32_t ReleaseChoiceListNames() { return Release(kObjectListChoiceLists); }
    hier::HListRecord* AcquireMenuBarList() { return Acquire(kObjectListMenuBars); }
    int32_t ReleaseMenuBarList() { return Release(kObjectListMenuBars); }
    hier::HListRecord* AcquirePictureList() { return Acquire(kObjectListPictures); }
    int32_t ReleasePictureList() { return Release(kObjectListPictures); }
    hier::HListRecord* AcquireEditorList() { return Acquire(kObjectListMacros); }
    int32_t ReleaseEditorList() { return Release(kObjectListMacros); }
    hier::HListRecord* AcquireKeywordLists() { return Acquire(kObjectListKeywords); }
    int32_t ReleaseKeywordLists() { return Release(kObjectListKeywords); }
    hier::HListRecord* AcquireGroupedNames() { return Acquire(kObjectListGroupedNames); }
    int32_t ReleaseGroupedNames() { return Release(kObjectListGroupedNames); }
    hier::HListRecord* AcquireFlatNames() { return Acquire(kObjectListFlatNames); }
    int32_t ReleaseFlatNames() { return Release(kObjectListFlatNames); }
    hier::HListRecord* AcquireNamedGroups() { return Acquire(kObjectListNamedGroups); }
    int32_t ReleaseNamedGroups() { return Release(kObjectListNamedGroups); }
    // The list of the first plug-in group of that name, or of that index;
    // null when none.
    hier::HListRecord* FindNamedGroup(const std::string& name) const;
    hier::HListRecord* NamedGroupAt(int32_t index) const;

    // --- the panes' views ---
    // Shows the entry's list under the carrier item of a pane's view list;
    // false when the entry is unused or the carrier cannot take it.
    bool ShowInView(int16_t entry, hier::HListRecord* view, hier::HListItem* carrier);
    // Takes the carrier back (its children gone); nothing for a view not
    // shown.
    void HideInView(int16_t entry, hier::HListRecord* view);
    // Makes every view of the list show it again and rebuilds each.
    void ObjectListReattachViews(const hier::HListRecord* list);

    // --- changes of the design objects ---
    // Rebuilds an entry that has users, keeping its views: with
    // keepViewStates each view gets its expanded tables and its selected
    // item back (byNeighbour: the item after the selected one, the one
    // before when it was the last).
    void RefreshObjectList(int16_t entry, bool keepViewStates, bool byNeighbour);
    // A table (field 0) or one of its fields changed.
    void ObjectListTableChanged(int16_t table, int16_t field, bool keepViewStates);
    // A form of a table (-1: its forms) changed.
    void ObjectListFormsChanged(int16_t table, int16_t form, bool keepViewStates, bool byNeighbour);
    // A project method (-1: the methods) changed; the method name index is
    // rebuilt after.
    void ObjectListMethodChanged(int16_t method, bool keepViewStates, bool byNeighbour);
    // The resource layer's notices while entries 7 and 8 have users.
    void MenuBarsChanged();
    void PicturesChanged();

private:
    struct View {
        hier::HListRecord* list = nullptr;
        hier::HListItem* carrier = nullptr;
    };
    struct ViewState {
        bool hasSelection = false;
        int16_t kind = 0;
        int32_t data = 0;
        std::vector<int32_t> expandedTables;
    };
    struct Entry {
        int32_t users = 0;
        hier::HListRecord list;
        int32_t kind = 0;
        int32_t itemCounter = 0;
        std::vector<View> views;
        // The sub-list records the entry's items show.
        std::vector<std::unique_ptr<hier::HListRecord>> subLists;
    };

    Entry& At(int16_t entry) { return fEntries[size_t(entry - 1)]; }
    const Entry& At(int16_t entry) const { return fEntries[size_t(entry - 1)]; }
    static bool IsEntry(int16_t entry) { return entry >= 1 && entry <= kObjectListEntryCount; }
    ObjectsListsDelegate& Delegate() { return fDelegate != nullptr ? *fDelegate : fDefaultDelegate; }

    void Load(int16_t entry);
    void Dispose(int16_t entry);
    void Begin(Entry& e);
    hier::HListItem* Add(Entry& e, const std::string& text, int16_t kind, int32_t data, int32_t icon,
        uint8_t enterable, int32_t* counter);
    hier::HListRecord* NewSubList(Entry& owner);
    hier::HListItem* AddChild(hier::HListRecord* list, const std::string& text, int16_t kind, int32_t data,
        int32_t icon, uint8_t enterable, int32_t* counter);

    void LoadTables();
    void LoadTableForms(int16_t entry);
    void LoadMethods();
    void LoadExplorer();
    void LoadChoiceLists();
    void LoadMenuBars();
    void LoadPictures();
    void LoadMacros();
    void LoadKeywords();
    void LoadGroupedNames();
    void LoadFlatNames();
    void LoadNamedGroups();
    void BuildTableFieldList(int16_t table, const class VTableDef* definition, hier::HListRecord* list);
    void BuildTableFormList(const class VTableDef* definition, int16_t table, hier::HListRecord* list, int16_t entry);
    int32_t MethodIcon(uint8_t flags, int16_t id);

    std::vector<ViewState> SaveViewStates(Entry& e, bool byNeighbour);
    void DetachViews(Entry& e);
    void AttachViews(Entry& e);
    // A state of the view's own for every shared item it has none for.
    void SeedViewStates(Entry& e, View& view);
    void RestoreViewStates(Entry& e, const std::vector<ViewState>& states);
    void SelectAgain(Entry& e, const std::vector<hier::HListItem*>& selected);
    std::vector<hier::HListItem*> SelectedItems(Entry& e);

    Entry fEntries[kObjectListEntryCount];
    hier::HListRecord* fTableFieldLists[kObjectListSlots] = {};
    int32_t fExplorerSlots[kObjectListSlots] = {};
    hier::HListRecord* fGroupLists[kObjectListSlots] = {};
    std::vector<std::string> fGroupNames;
    ObjectsListsDelegate* fDelegate = nullptr;
    ObjectsListsDelegate fDefaultDelegate;
    bool fMenuListening = false;
    bool fPictureListening = false;
};

// The program's one instance, created at start-up (null before).
VObjectsLists* ObjectsLists();
void CreateObjectsLists();
void DisposeObjectsLists();

// A new choice list was stored: the choice-list entry is rebuilt when in
// use, and the Explorer and the method editor are told.
void ChoiceListCreated(int16_t id);

// The guard under which a list is drawn: for a list whose pictures are the
// structure's (useStructureResources) the structure's resource file is
// current while it lives, and the file that was current comes back after.
class QListResSwitcher {
public:
    explicit QListResSwitcher(const hier::HListRecord* list);
    virtual ~QListResSwitcher();
    QListResSwitcher(const QListResSwitcher&) = delete;
    QListResSwitcher& operator=(const QListResSwitcher&) = delete;
    bool Switched() const { return fSwitched; }

private:
    bool fSwitched = false;
    int16_t fSavedFile = -1;
};

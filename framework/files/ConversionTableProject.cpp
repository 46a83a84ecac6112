/*
 * Keeps one working entry per dialect and moves conversion tables between those entries and three
 * kinds of file. Settings arrive through ApplyProject, BuildTicked turns them into tables, and the
 * writers first let each entry rebuild its changed sides, then take the four file-form tables in
 * the order of kFileOrder. Reading a table resource file goes the other way and hands each
 * matching entry its own copies. Ticks choose the rows for building and writing, while loading
 * tables ignores them. Rows keep their position once made, and new ones are added at the end.
 */
#include "framework/files/ConversionTableProject.h"

#include "framework/core/IntlTables.h"
#include "framework/core/UcvtFormat.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/files/VMacResFile.h"
#include "framework/intl/DCMapEntry.h"
#include "framework/intl/UcvtBuilder.h"
#include "framework/intl/UnicodeProject.h"
#include "framework/intl/UnicodeProjectHooks.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbFileReplace.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// The file-form tables in the order of a converter file.
constexpr DCTable kFileOrder[4] = {
    DCTable::MacToUnicode, DCTable::MacFromUnicode, DCTable::WinToUnicode, DCTable::WinFromUnicode};
// The resource type of each file-form table, in the same order.
constexpr uint32_t kResourceTypes[4] = {
    kTableResMacToUnicode, kTableResUnicodeToMac, kTableResWinToUnicode, kTableResUnicodeToWin};

// Reads the kind from the table's header. The size test comes first so that the read stays inside
// the handle; a null or too short table answers 0.
int16_t TableKind(Handle table)
{
    if (table == nullptr || gMemoryMgr->GetHandleSize(table) < uint32_t(kUcvtTableHeaderSize))
        return 0;
    HandleLockGuard lock(table);
    return static_cast<int16_t>(UcvtRead16(reinterpret_cast<const uint8_t*>(lock.Data()) + kUcvtTableKindOffset));
}

// The converter file image of an entry; empty when its four tables are not
// all there or not all of one kind (the client takes the kind of the whole
// converter from one table, and would misread the others).
std::vector<uint8_t> ConverterImage(const DCMapEntry& entry)
{
    if (!entry.HasFileTables())
        return {};
    // The first table sets the kind the other three must match. The loop checks all four and notes
    // their sizes before any bytes are copied, so a refusal leaves no half-made image.
    const int16_t kind = TableKind(entry.FileTable(kFileOrder[0]));
    uint32_t sizes[4];
    for (int32_t i = 0; i < 4; ++i) {
        Handle table = entry.FileTable(kFileOrder[i]);
        if (TableKind(table) != kind || (kind != kUcvtKindSingleByte && kind != kUcvtKindDoubleByte))
            return {};
        sizes[i] = gMemoryMgr->GetHandleSize(table);
    }
    // The header is filled in from the sizes, then the tables follow in the same order. Table 2,
    // for example, starts at kUcvtHeaderSize + sizes[0] + sizes[1], so sizes and the copy loop
    // must both keep to kFileOrder.
    std::vector<uint8_t> image(kUcvtHeaderSize, 0);
    UcvtFileHeader(entry.ScriptIndex(), sizes, image.data());
    for (int32_t i = 0; i < 4; ++i) {
        Handle table = entry.FileTable(kFileOrder[i]);
        HandleLockGuard lock(table);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(lock.Data());
        image.insert(image.end(), bytes, bytes + sizes[i]);
    }
    return image;
}

// Gives an entry a handle of its own, since the resource is released right after loading. Null
// passes through as null, which stands for a table the file lacks.
Handle CopyOf(Handle resource)
{
    if (resource == nullptr)
        return nullptr;
    HandleLockGuard lock(resource);
    return gMemoryMgr->NewHandleFromData(lock.Data(), static_cast<uint32_t>(TbGetHandleSize(resource)));
}

void ApplyVisitor(const UnicodeProject& project, void* context)
{
    // The context is the pair made in ReadProjectFile: the object to change and the running count.
    // The cast must name exactly that type.
    auto* state = static_cast<std::pair<ConversionTableProject*, int32_t>*>(context);
    state->first->ApplyProject(project);
    ++state->second;
}

} // namespace

ConversionTableProject::ConversionTableProject()
{
    const VDialectEntry* table = nullptr;
    const int32_t count = GetDialectTable(&table);
    fRows.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        VText name;
        name.FromAnsiCString(table[i].name);
        fRows.push_back(Row{table[i].languageId, std::make_unique<DCMapEntry>(table[i].languageId, name), false});
    }
}

ConversionTableProject::~ConversionTableProject() = default;

// --- rows ---

int32_t ConversionTableProject::RowOf(int32_t dialect) const
{
    for (size_t i = 0; i < fRows.size(); ++i) {
        if (fRows[i].dialect == dialect)
            return static_cast<int32_t>(i);
    }
    return -1;
}

DCMapEntry* ConversionTableProject::EntryAt(int32_t row) const
{
    // The range test also covers the -1 of RowOf, so EntryOf answers null for an unknown dialect
    // without a check of its own.
    return row >= 0 && row < CountRows() ? fRows[size_t(row)].entry.get() : nullptr;
}

DCMapEntry* ConversionTableProject::EntryOf(int32_t dialect) const
{
    return EntryAt(RowOf(dialect));
}

bool ConversionTableProject::IsTicked(int32_t row) const
{
    return row >= 0 && row < CountRows() && fRows[size_t(row)].ticked;
}

void ConversionTableProject::SetTicked(int32_t row, bool ticked)
{
    if (row >= 0 && row < CountRows())
        fRows[size_t(row)].ticked = ticked;
}

void ConversionTableProject::TickAll(bool ticked)
{
    for (Row& row : fRows)
        row.ticked = ticked;
}

// --- building ---

int32_t ConversionTableProject::BuildTicked(VString* diagnostics)
{
    int32_t built = 0;
    for (Row& row : fRows) {
        if (!row.ticked || row.entry == nullptr)
            continue;
        // Success is judged by the tables the entry holds afterwards, not by a result of Build. A
        // row that yields no full set is left out of the count, and the loop goes on with the
        // next.
        row.entry->Build(row.entry->MacCodePage(), row.entry->WinCodePage(), diagnostics);
        if (row.entry->HasFileTables())
            ++built;
    }
    return built;
}

// --- the project ---

void ConversionTableProject::ApplyProject(const UnicodeProject& project)
{
    int32_t row = RowOf(project.DialectCode());
    if (row < 0) {
        fRows.push_back(Row{project.DialectCode(), nullptr, false});
        row = CountRows() - 1;
    }
    // Taken only after the possible push_back, because growing the vector may move the rows and
    // leave an earlier reference dangling.
    Row& target = fRows[size_t(row)];
    if (target.entry == nullptr)
        target.entry = std::make_unique<DCMapEntry>(project.DialectCode(), project.DialectName());
    target.entry->FromProject(project);
    target.ticked = true;
}

int16_t ConversionTableProject::ReadProjectFile(VFile& file, int32_t* applied)
{
    // The pair lives on the stack, which is enough because the visitor uses it only during the
    // call. The count is handed out whatever the result is.
    std::pair<ConversionTableProject*, int32_t> state(this, 0);
    const int16_t result = HostReadUnicodeProject(file, ApplyVisitor, &state);
    if (applied != nullptr)
        *applied = state.second;
    return result;
}

int16_t ConversionTableProject::WriteProjectFile(VFile& file) const
{
    // The first vector owns the projects and the second holds plain pointers to them for the hook.
    // Each project is allocated separately, so growth of the vectors does not move it and the
    // pointers stay good until return.
    std::vector<std::unique_ptr<UnicodeProject>> projects;
    std::vector<const UnicodeProject*> list;
    for (const Row& row : fRows) {
        if (row.ticked && row.entry != nullptr) {
            projects.push_back(std::make_unique<UnicodeProject>(*row.entry));
            list.push_back(projects.back().get());
        }
    }
    return HostWriteUnicodeProject(file, list.data(), static_cast<int32_t>(list.size()));
}

// --- converter files ---

int32_t ConversionTableProject::WriteConverterFiles(const char* folder, std::vector<int32_t>* written)
{
    // Cleared before the folder test, so a null folder also leaves the caller with an empty list.
    if (written != nullptr)
        written->clear();
    if (folder == nullptr)
        return 0;
    std::vector<int32_t> done;
    for (Row& row : fRows) {
        DCMapEntry* entry = row.entry.get();
        if (!row.ticked || entry == nullptr || entry->ScriptIndex() < 0)
            continue;
        // Several dialects can share a script, and the file is named after the script. The first
        // ticked row that succeeds supplies it; a row that fails is not noted in done, so a later
        // row of the same script still gets its turn.
        if (std::find(done.begin(), done.end(), entry->ScriptIndex()) != done.end())
            continue;
        // Must come before the image is made, which copies the tables as they stand.
        entry->RebuildChanged();
        const std::vector<uint8_t> image = ConverterImage(*entry);
        if (image.empty())
            continue;
        const VScriptInfo* script = ScriptInfoAt(entry->ScriptIndex());
        std::string path = folder;
        if (path.empty() || path.back() != '/')
            path += '/';
        path += script->name;
        path += kConverterFileExtension;
        if (TbNativeReplaceFile(path.c_str(), image.data(), static_cast<int32_t>(image.size())) != 0)
            continue;
        done.push_back(entry->ScriptIndex());
    }
    if (written != nullptr)
        *written = done;
    return static_cast<int32_t>(done.size());
}

// --- table resource files ---

int16_t ConversionTableProject::ReadTableResourceFile(const char* path, int32_t* loaded)
{
    if (loaded != nullptr)
        *loaded = 0;
    if (path == nullptr)
        return kTableToolErrOpen;
    // Opening a resource file makes it the current one. The earlier choice is put back at once,
    // before the result is tested, so a failed open leaves it in place too; -1 means there was
    // none to restore.
    const int16_t saved = TbCurResFile();
    const int16_t refNum = TbOpenResFile(path);
    if (saved != -1)
        TbUseResFile(saved);
    if (refNum == -1)
        return kTableToolErrOpen;
    int32_t count = 0;
    {
        // The inner scope ends this object before the reference number it works on is closed.
        VMacResFile file(refNum);
        const int16_t scripts = file.CountResources(kTableResMacToUnicode);
        // Resource indexes count from 1, so the last one equals the count. Negative ids are passed
        // over, as they cannot be script indexes.
        for (int32_t index = 1; index <= scripts; ++index) {
            const int16_t id = file.GetIndResourceID(kTableResMacToUnicode, index);
            if (id < 0)
                continue;
            Handle resources[4] = {};
            for (int32_t i = 0; i < 4; ++i)
                resources[i] = file.GetResource(kResourceTypes[i], id, nullptr);
            // There is no break after a match: each dialect of the script gets a separate set of
            // copies, and loaded counts rows, not scripts.
            for (Row& row : fRows) {
                if (row.entry == nullptr || row.entry->ScriptIndex() != id)
                    continue;
                row.entry->LoadFileTables(CopyOf(resources[0]), CopyOf(resources[1]), CopyOf(resources[2]),
                    CopyOf(resources[3]));
                ++count;
            }
            for (Handle resource : resources) {
                if (resource != nullptr)
                    file.ReleaseResource(resource);
            }
        }
    }
    TbCloseResFile(refNum);
    if (loaded != nullptr)
        *loaded = count;
    return kTableToolNoErr;
}

int16_t ConversionTableProject::WriteTableResourceFile(const char* path)
{
    if (path == nullptr || *path == 0)
        return kTableToolErrOpen;
    // Made beside the target and renamed over it once complete.
    const std::string temporary = std::string(path) + ".new";
    // A leftover of an interrupted run must go first, or its resources would end up among the new
    // ones.
    std::remove(temporary.c_str());
    const int16_t saved = TbCurResFile();
    TbCreateResFile(temporary.c_str());
    const int16_t refNum = TbOpenResFile(temporary.c_str());
    if (saved != -1)
        TbUseResFile(saved);
    if (refNum == -1) {
        std::remove(temporary.c_str());
        return kTableToolErrOpen;
    }
    bool ok = true;
    {
        VMacResFile file(refNum);
        for (Row& row : fRows) {
            DCMapEntry* entry = row.entry.get();
            if (!row.ticked || entry == nullptr || entry->ScriptIndex() < 0)
                continue;
            entry->RebuildChanged();
            // A failed add stops further adds here and in later rows. A table the entry lacks is
            // passed over and is not an error.
            for (int32_t i = 0; i < 4 && ok; ++i) {
                Handle table = entry->FileTable(kFileOrder[i]);
                if (table == nullptr)
                    continue;
                HandleLockGuard lock(table);
                ok = file.AddResource(kResourceTypes[i], static_cast<int16_t>(entry->ScriptIndex()), nullptr,
                         lock.Data(), gMemoryMgr->GetHandleSize(table))
                    != -1;
            }
        }
        // Update stands before ok in the test so that it runs even after a failed add; its success
        // cannot turn a failure back into ok.
        ok = file.Update() == 0 && ok;
    }
    TbCloseResFile(refNum);
    // The rename is tried only when everything was written. Until it succeeds the target keeps its
    // old contents, and on failure the temporary file is deleted.
    if (!ok || std::rename(temporary.c_str(), path) != 0) {
        std::remove(temporary.c_str());
        return kTableToolErrWrite;
    }
    return kTableToolNoErr;
}

// The user form commands over the table's form list and the user form
// file.
#include "language/commands/UserFormCommands.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/UserFormFile.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/VariableSets.h"

#include "db/TableState.h"
#include "structure/FormLoader.h"
#include "structure/FormObjects.h"
#include "structure/UserAccess.h"

#include "protocol/VFormList.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The form list entry's access group.
constexpr int32_t kFormEntryGroupOffset = 50;

// The form's description from the structure file (refreshed when stale);
// false when it cannot be had.
bool FormDescription(int16_t layout, std::vector<uint8_t>* bytes)
{
    // The resource file current on entry is made current again at the end, whether or not the form
    // was found, so that the caller's later lookups do not go to the structure file.
    const int16_t saved = PseudoCurResFile();
    if (CPseudoResFile* file = PseudoStructureFile(); file != nullptr)
        PseudoUseResFile(file->RefNum());
    Handle resource = PseudoGetResource(kFormDescriptionType, layout, false);
    if (resource != nullptr)
        PseudoRefreshResource(resource);
    const bool found = resource != nullptr && *resource != nullptr;
    // A handle can exist while its block is not loaded, so both levels are tested before the bytes
    // are copied.
    if (found) {
        // Locked so that the block keeps its address during the copy; the caller gets bytes of its
        // own that outlive the resource.
        PseudoLockResource(resource);
        bytes->assign(*resource, *resource + TbGetHandleSize(resource));
        PseudoUnlockResource(resource);
    }
    PseudoUseResFile(saved);
    return found;
}

// The stamp of the form's layout in the structure; 0 when it cannot be
// loaded.
int32_t FormLayoutStamp(int16_t layout)
{
    int32_t stamp = 0;
    (void)FormResourceChanged(&stamp, layout);   // only the stamp it leaves is wanted
    return stamp;
}

std::string TextOf(const unsigned char* pascal)
{
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

int16_t RunUserFormCommand(CommandFrame* frame)
{
    const int16_t command = frame->commandNumber;
    // An explicit table moves the form name to argument 2. Otherwise argument 1 is the form name,
    // and the position OptionalTableArgument works with is thrown away because next already points
    // at the form.
    int16_t table = TableReferenceArgument(frame, 1);
    int16_t next = 1;
    if (table != 0) {
        next = 2;
    } else {
        int16_t ignored = 1;
        table = OptionalTableArgument(frame, &ignored);
    }
    unsigned char formName[256] = {};
    if (next <= frame->argumentCount)
        GetArgPString(frame, next, formName);
    unsigned char userName[256] = {};
    // For the list command the argument after the form is the array that receives the names, so it
    // is not read as text.
    if (command != kCommandUserFormList && next + 1 <= frame->argumentCount)
        GetArgPString(frame, int16_t(next + 1), userName);
    const VStructure* structure = DatabaseStructure();
    VTableDef* definition = structure != nullptr && table > 0 ? structure->TableDef(table) : nullptr;
    if (definition == nullptr || formName[0] == 0)
        return kErrUserFormNoForm;
    const int16_t position = FindNameInNameList(definition, formName);
    const VFormList* forms = definition->Forms();
    const uint8_t* entry = forms != nullptr && position > 0 ? forms->EntryAt(position) : nullptr;
    if (entry == nullptr)
        return kErrUserFormNoForm;
    int16_t group = 0;
    // Copied bytewise because a byte pointer gives no promise of int16_t alignment. Group 0 leaves
    // the form open without a membership check.
    std::memcpy(&group, entry + kFormEntryGroupOffset, sizeof group);
    if (group != 0 && !IsUserInGroup(group, CurrentSecurityToken()))
        return kErrUserFormAccess;
    const int16_t layout = forms->FormId(position);
    const int32_t stamp = FormLayoutStamp(layout);
    std::vector<uint8_t> description;
    // A stamp of 0 must not reach the file: a user form without a stamp resource also reads as 0
    // there and could pass for current.
    if (stamp == 0 || !FormDescription(layout, &description))
        return kErrUserFormLayoutMissing;
    UserFormFile file(UserFormFilePath());
    switch (command) {
    case kCommandCreateUserForm:
        if (userName[0] == 0)
            return kErrUserFormNoName;
        return file.Make(layout, TextOf(userName), stamp, description);
    case kCommandUserFormList: {
        PrepareStringArrayArg(frame, 3, 0);
        if (LastLanguageError != 0)
            return 0;
        std::vector<std::string> names;
        const int16_t error = file.List(layout, stamp, &names);
        for (const std::string& name : names) {
            // The names come through ReadUserFormList, which refuses more than 31 characters, so
            // the length fits both its byte and the buffer.
            unsigned char pascal[256] = {};
            pascal[0] = uint8_t(name.size());
            std::memcpy(pascal + 1, name.data(), name.size());
            AppendScratchArrayString(pascal);
        }
        // The array is stored even when List failed. List clears its names before it opens the
        // file, so an unopened file yields no names.
        StoreScratchArrayToVarArg(frame, 3);
        return error;
    }
    default:
        // Of the three commands registered for this handler only 810 gets here. An empty name is
        // not refused but looked up like any other.
        return file.Remove(layout, TextOf(userName), stamp);
    }
}

} // namespace

void CmdUserForm(CommandFrame* frame)
{
    // The refusals of all three commands come back as one code, so OK and the report are handled
    // in one place. A missing form name, for example, gives -9753, which sets OK to 0 and is
    // reported.
    const int16_t error = RunUserFormCommand(frame);
    SetOKStatus(error == 0 ? 1 : 0);
    UpdateOKVariable();
    if (error != 0)
        ReportErrorMessageOrEmpty(error, nullptr);
}

namespace {

// Whether the form keeps a look of its own, which its objects would draw
// in instead of the application's. Stored forms have no such setting: the
// looks are the application's (or the design environment's) alone.
bool FormKeepsOwnLook(const FormObject*)
{
    return false;
}

} // namespace

void CmdFormLookProperty(CommandFrame* frame)
{
    if (frame->argumentCount <= 0)
        return;
    int16_t next = 1;
    const int16_t table = OptionalTableArgument(frame, &next);
    const VStructure* structure = DatabaseStructure();
    VTableDef* definition = structure != nullptr && table > 0 ? structure->TableDef(table) : nullptr;
    if (definition == nullptr)
        return;
    unsigned char formName[256] = {};
    if (next <= frame->argumentCount)
        GetArgPString(frame, next, formName);
    // Lowering the length byte is enough to cut a Pascal string: a name of 100 characters is
    // looked up and loaded by its first 80.
    constexpr uint8_t kLongestFormName = 80;
    if (formName[0] > kLongestFormName)
        formName[0] = kLongestFormName;
    const int16_t position = formName[0] != 0 ? FindNameInNameList(definition, formName) : 0;
    const VFormList* forms = definition->Forms();
    if (forms == nullptr || position <= 0 || forms->EntryAt(position) == nullptr)
        return;
    if (LoadFormResource(forms->FormId(position), nullptr, true, formName) != 0)
        return;
    // The loaded form is taken over here and has to be disposed of by this command; its look is
    // read before that, while the object still exists.
    FormObject* form = TakeLastLoadedForm();
    if (form == nullptr)
        return;
    const bool ownLook = FormKeepsOwnLook(form);
    DisposeFormChain(&form);
    const int32_t selector = GetArgLong(frame, int16_t(next + 1));
    const int16_t variable = int16_t(next + 2);
    if (LastLanguageError != 0 || GetVarArg(frame, variable) == nullptr)
        return;
    const uint8_t type = LastLanguageError == 0 ? CellType(VariableValueCell()) : kCellUndefined;
    ReleaseVariableValue(false);
    // Another selector leaves before the type check, so a text variable raises error 7 only with
    // selector 0.
    if (LastLanguageError != 0 || selector != 0)
        return;
    if (type != kCellReal && type != kCellInteger && type != kCellLongint && type != kCellLong64) {
        RaiseCommandError(kErrLookVariableType);
        return;
    }
    SetVarArgLong(frame, variable, ownLook ? 0 : 1);
}

void RegisterUserFormCommands()
{
    RegisterCommand(kCommandFormLookProperty, CmdFormLookProperty);
    // One handler serves the three commands and tells them apart by the frame's command number.
    for (int16_t command : {kCommandCreateUserForm, kCommandUserFormList, kCommandDeleteUserForm})
        RegisterCommand(command, CmdUserForm);
}

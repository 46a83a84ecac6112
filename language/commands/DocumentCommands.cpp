// The document opening, creation, closing and deletion commands.
#include "language/commands/DocumentCommands.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandDialogs.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/DocumentDialogs.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/LanguageErrors.h"

#include "framework/core/HandleHelpers.h"
#include "framework/files/FileTypeTable.h"
#include "platform/toolbox/HookRegistry.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int16_t kCommandDeleteDocument = 159;
constexpr int16_t kCommandMapFileType = 366;
// Map file type: a type that is not four characters, an extension that is
// not one to three.
constexpr int16_t kErrMapFileTypeType = 65;
constexpr int16_t kErrMapFileTypeExtension = 66;
constexpr int16_t kCommandOpenDocument = 264;
constexpr int16_t kCommandAppendDocument = 265;
constexpr int16_t kCommandCreateDocument = 266;
constexpr int16_t kCommandCloseDocument = 267;
constexpr int16_t kCommandGetDocumentProperties = 477;
constexpr int16_t kCommandSetDocumentProperties = 478;
constexpr int16_t kCommandDocumentSize = 479;
constexpr int16_t kCommandSetDocumentSize = 480;
constexpr int16_t kCommandDocumentPosition = 481;
constexpr int16_t kCommandSetDocumentPosition = 482;
constexpr int16_t kCommandDocumentType = 528;
constexpr int16_t kCommandDocumentCreator = 529;
constexpr int16_t kCommandSetDocumentType = 530;
constexpr int16_t kCommandMoveDocument = 540;
constexpr int16_t kCommandCopyDocument = 541;
constexpr int16_t kCommandSelectDocuments = 905;

constexpr int16_t kMessageDocumentMove = 109;
constexpr int32_t kMaxExtension = 4;

constexpr uint32_t kTextType = 0x54455854u;   // 'TEXT'
constexpr uint32_t kAnyType = 0x3F3F3F3Fu;    // '????'
constexpr OSErr kDuplicateName = -48;

// The modes a number argument gives.
constexpr int32_t kModeReadWrite = 0;
constexpr int32_t kModeWrite = 1;
constexpr int32_t kModeRead = 2;
constexpr int32_t kModeChooseOnly = 3;

enum class Opening { open, append, create };

bool IsNumberArg(const CommandFrame* frame, int16_t n)
{
    const ValueCell* value = ArgValue(frame, n);
    return value != nullptr
        && (CellType(value) == kCellLongint || CellType(value) == kCellReal || CellType(value) == kCellInteger);
}

void SetResultDocument(CommandFrame* frame, int16_t reference)
{
    if (frame->result == nullptr)
        return;
    ResetCell(frame->result);
    SetCellType(frame->result, kCellTime);
    SetCellLong(frame->result, kCellValueOffset, reference);
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool NameHasExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// The extension of a file type with its dot (".TXT"); empty when the
// program's type table has none.
std::string ExtensionOfType(uint32_t type)
{
    const uint32_t code = FileExtensionForType(type);
    std::string extension;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((code >> shift) & 0xFFu);
        if (c != 0)
            extension.push_back(c);
    }
    return extension.empty() ? extension : "." + extension;
}

// The file a name and a type give, as the document dialogs resolve a path
// they are handed: saving appends the type's extension to a name without
// one; opening tries the name as it is, then with the extension.
std::string ResolveDocumentPath(const std::string& name, uint32_t type, bool saving)
{
    if (type == 0 || type == kAnyType)
        return name;
    const std::string extension = ExtensionOfType(type);
    if (extension.empty())
        return name;
    if (saving)
        return NameHasExtension(name) ? name : name + extension;
    if (FileExists(name) || FileExists(name + extension) == false)
        return name;
    return name + extension;
}

// Creates the file anew (an existing one is replaced); 0 or the error. The
// file system here keeps no creator and no type with a file: the type
// shows only as the name's extension, which the path already carries.
OSErr CreateEmptyFile(const std::string& path)
{
    int32_t file = kTbNoFile;
    int32_t err = TbNativeCreateNew(path.c_str(), &file);
    if (err != 0 && FileExists(path)) {
        // The duplicate name: the old file goes first.
        if (TbNativeDelete(path.c_str()) != 0)
            return kDuplicateName;
        err = TbNativeCreateNew(path.c_str(), &file);
    }
    if (err != 0)
        return TbOSErrorToMacError(err);
    (void)TbNativeClose(file);   // created empty: nothing to lose
    return 0;
}

void OpenDocument(CommandFrame* frame, Opening opening)
{
    SetOKStatus(0);
    std::string name = ArgPStringText(frame, 1);
    int8_t permission = opening == Opening::append ? kTbPermReadWrite : kTbPermCurrent;
    bool chooseOnly = false;
    const auto applyMode = [&](int32_t mode) {
        switch (mode) {
        case kModeReadWrite: permission = kTbPermReadWrite; break;
        case kModeWrite: permission = kTbPermWrite; break;
        case kModeRead: permission = kTbPermRead; break;
        case kModeChooseOnly: chooseOnly = true; break;
        default: break;   // other values change nothing
        }
    };
    if (opening == Opening::open && frame->argumentCount >= 3)
        applyMode(GetArgLong(frame, 3));
    uint32_t type = opening == Opening::create ? kTextType : kAnyType;
    if (frame->argumentCount >= 2) {
        if (IsNumberArg(frame, 2)) {
            applyMode(GetArgLong(frame, 2));
        } else {
            unsigned char text[256] = {};
            GetArgPString(frame, 2, text);
            type = 0;
            if (text[0] >= 3)
                type = (uint32_t(text[1]) << 24) | (uint32_t(text[2]) << 16) | (uint32_t(text[3]) << 8)
                    | (text[0] >= 4 ? uint32_t(text[4]) : 0u);
        }
    }
    // No name (or, choosing only, a name that is not there): the document
    // dialogs choose one; a cancelled dialog ends the command.
    if (chooseOnly && !name.empty() && !FileExists(name))
        name.clear();
    const bool asked = name.empty();
    if (asked) {
        const int16_t err = opening == Opening::create ? AskSaveDocumentFile(type, std::string(), &name)
                                                       : AskOpenDocumentFile(type, &name);
        if (err != 0 || name.empty()) {
            SetResultDocument(frame, 0);
            return;
        }
    }
    const std::string path = asked ? name : ResolveDocumentPath(name, type, opening == Opening::create);
    unsigned char documentName[256];
    documentName[0] = uint8_t(std::min<size_t>(path.size(), 255));
    std::memcpy(documentName + 1, path.data(), documentName[0]);
    SetDocumentVariable(documentName);
    if (opening == Opening::create) {
        if (const OSErr err = CreateEmptyFile(path); err != 0) {
            ReportDocumentError(kMessageDocumentCreate, err, path);
            SetResultDocument(frame, 0);
                return;
        }
    }
    int16_t reference = 0;
    if (LastLanguageError == 0 && chooseOnly) {
        SetOKStatus(1);
    } else if (LastLanguageError == 0) {
        const OSErr err = TbOpenFileByPath(path.c_str(), permission, &reference);
        if (err != 0) {
            reference = 0;
            ReportDocumentError(kMessageDocumentOpen, err, path);
        } else {
            SetOKStatus(1);
            int32_t length = 0;
            if (opening == Opening::append && TbGetEOF(reference, &length) == 0)
                (void)TbSetFPos(reference, kTbFromStart, length);   // within the file: cannot fail
        }
    }
    SetResultDocument(frame, reference);
}

void CmdOpenDocument(CommandFrame* frame)
{
    OpenDocument(frame, Opening::open);
}

void CmdAppendDocument(CommandFrame* frame)
{
    OpenDocument(frame, Opening::append);
}

void CmdCreateDocument(CommandFrame* frame)
{
    OpenDocument(frame, Opening::create);
}

// The documents the user chooses: the first argument is the folder to
// start in (a text) or the number under which the folder is remembered;
// then the type list, the title and the options; the full paths go into
// the text array of the fifth argument. The result is the first path
// ("" when nothing was chosen); DOCUMENT takes it and OK becomes 1.
void CmdSelectDocuments(CommandFrame* frame)
{
    SetOKStatus(0);
    const bool byKey = IsNumberArg(frame, 1);
    const int32_t key = byKey ? GetArgLong(frame, 1) : 0;
    const std::string folder = byKey ? std::string() : ArgPStringText(frame, 1);
    const std::string types = frame->argumentCount >= 2 ? ArgPStringText(frame, 2) : std::string();
    const std::string title = frame->argumentCount >= 3 ? ArgPStringText(frame, 3) : std::string();
    const int32_t options = frame->argumentCount >= 4 ? GetArgLong(frame, 4) : 0;
    std::vector<std::string> paths;
    const bool chosen
        = CurrentCommandDialogs().SelectDocuments(byKey, key, folder, types, title, options, &paths) && !paths.empty();
    if (!chosen)
        paths.clear();
    if (frame->argumentCount >= 5) {
        PrepareStringArrayArg(frame, 5, 0);
        if (LastLanguageError != 0)
            return;
        for (const std::string& path : paths) {
            unsigned char text[256];
            text[0] = uint8_t(std::min<size_t>(path.size(), 255));
            std::memcpy(text + 1, path.data(), text[0]);
            AppendScratchArrayString(text);
        }
        StoreScratchArrayToVarArg(frame, 5);
        if (LastLanguageError != 0)
            return;
    }
    const std::string first = chosen ? paths.front().substr(0, 255) : std::string();
    if (chosen) {
        unsigned char documentName[256];
        documentName[0] = uint8_t(first.size());
        std::memcpy(documentName + 1, first.data(), first.size());
        SetDocumentVariable(documentName);
        SetOKStatus(1);
    }
    SetResultStringText(frame, first);
}

DocumentCloseHook sCloseHook = nullptr;

void CmdCloseDocument(CommandFrame* frame)
{
    const int32_t reference = GetArgLong(frame, 1);
    if (reference <= 0 || reference > INT16_MAX)
        return;
    if (sCloseHook != nullptr && sCloseHook(int16_t(reference)))
        return;
    (void)TbFSClose(int16_t(reference));   // a reference that is not open changes nothing
}

void CmdDeleteDocument(CommandFrame* frame)
{
    SetOKStatus(0);
    const std::string path = ArgPStringText(frame, 1);
    OSErr err = kTbFileNotFoundErr;
    TbFSSpec spec{};
    // The delete goes straight to the file system: there is no layer option
    // that would first ask the system to let an open file go.
    if (!path.empty() && TbNativePathToFSSpec(path.c_str(), &spec) == 0 && FileExists(path))
        err = TbFSDelete(&spec) == 0 ? OSErr(0) : kTbFileBusyErr;
    if (err != 0)
        ReportDocumentError(kMessageDocumentDelete, err, path);
    else
        SetOKStatus(1);
}

// --- properties, size and position ---

DateTimeRecord LocalRecordOf(time_t seconds)
{
    tm local {};
    localtime_r(&seconds, &local);
    DateTimeRecord record;
    record.year = int16_t(local.tm_year + 1900);
    record.month = int16_t(local.tm_mon + 1);
    record.day = int16_t(local.tm_mday);
    record.hour = int16_t(local.tm_hour);
    record.minute = int16_t(local.tm_min);
    record.second = int16_t(local.tm_sec);
    return record;
}

void CmdGetDocumentProperties(CommandFrame* frame)
{
    SetOKStatus(0);
    const std::string path = ArgPStringText(frame, 1);
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) {
        ReportDocumentError(kMessageDocumentOpen, kTbFileNotFoundErr, path);
        return;
    }
    // Locked: nobody may write it; invisible: a name that starts with a dot.
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    SetVarArgBool(frame, 2, (info.st_mode & 0222) == 0 ? 1 : 0);
    SetVarArgBool(frame, 3, !name.empty() && name[0] == '.' ? 1 : 0);
    // The creation time is the change time where the file system keeps no
    // birth time.
    const DateTimeRecord created = LocalRecordOf(info.st_ctime < info.st_mtime ? info.st_ctime : info.st_mtime);
    const DateTimeRecord modified = LocalRecordOf(info.st_mtime);
    SetVarArgDate(frame, 4, created);
    SetVarArgTime(frame, 5, created);
    SetVarArgDate(frame, 6, modified);
    SetVarArgTime(frame, 7, modified);
    if (LastLanguageError == 0)
        SetOKStatus(1);
}

// The argument's boolean byte.
bool ArgFlag(const CommandFrame* frame, int16_t n)
{
    const ValueCell* value = ArgValue(frame, n);
    return value != nullptr && value->bytes[kCellValueOffset] != 0;
}

// The invisible argument changes nothing: a document is invisible here by
// its name (a leading dot), and renaming it is no property change.
void CmdSetDocumentProperties(CommandFrame* frame)
{
    SetOKStatus(0);
    LastToolboxError = 0;
    const std::string path = ArgPStringText(frame, 1);
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) {
        ReportDocumentError(kMessageDocumentOpen, kTbFileNotFoundErr, path);
        return;
    }
    // Unlocked first, so that the other changes are allowed.
    mode_t mode = info.st_mode & 07777;
    if (chmod(path.c_str(), mode | S_IWUSR) != 0) {
        ReportDocumentError(kMessageDocumentOpen, TbOSErrorToMacError(errno), path);
        return;
    }
    // The creation date and time (arguments 4 and 5) are not set: the
    // file system keeps a birth time no call may change.
    if (frame->argumentCount >= 7) {
        DateTimeRecord modified;
        if (GetOptionalArgDate(frame, 6, &modified))
            (void)GetOptionalArgTime(frame, 7, &modified);   // absent: the default stays
        tm local {};
        local.tm_year = modified.year - 1900;
        local.tm_mon = modified.month - 1;
        local.tm_mday = modified.day;
        local.tm_hour = modified.hour;
        local.tm_min = modified.minute;
        local.tm_sec = modified.second;
        local.tm_isdst = -1;
        const time_t seconds = mktime(&local);
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        if (seconds == time_t(-1) || utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
            ReportDocumentError(kMessageDocumentOpen, seconds == time_t(-1) ? kTbParamErr
                                                                            : TbOSErrorToMacError(errno), path);
            return;
        }
    }
    if (ArgFlag(frame, 2))
        mode &= ~mode_t(0222);
    else
        mode |= S_IWUSR;
    if (chmod(path.c_str(), mode) != 0) {
        ReportDocumentError(kMessageDocumentOpen, TbOSErrorToMacError(errno), path);
        return;
    }
    SetOKStatus(1);
}

void SetResultNumber(CommandFrame* frame, double value)
{
    if (frame->result == nullptr)
        return;
    if (CellType(frame->result) == kCellLongint) {
        SetCellLong(frame->result, kCellValueOffset, int32_t(value));
        return;
    }
    ResetCell(frame->result);
    SetCellType(frame->result, kCellReal);
    SetCellReal(frame->result, kCellValueOffset, value);
}

void CmdDocumentSize(CommandFrame* frame)
{
    SetOKStatus(0);
    const ValueCell* value = ArgValue(frame, 1);
    double size = 0;
    if (value != nullptr && CellType(value) == kCellTime) {
        int32_t length = 0;
        const OSErr err = TbGetEOF(int16_t(CellLong(value, kCellValueOffset)), &length);
        if (err != 0) {
            ReportDocumentError(kMessageDocumentOpen, err, std::string());
            return;
        }
        size = length;
    } else {
        const std::string path = ArgPStringText(frame, 1);
        struct stat info {};
        // The attribute query by path answers the system's own error
        // number (2 for a document that does not exist).
        if (path.empty() || stat(path.c_str(), &info) != 0) {
            ReportDocumentError(kMessageDocumentOpen, path.empty() ? int16_t(ENOENT) : int16_t(errno), path);
            return;
        }
        size = double(info.st_size);
    }
    SetResultNumber(frame, size);
    SetOKStatus(1);
}

void CmdSetDocumentSize(CommandFrame* frame)
{
    const OSErr err = TbSetEOF(int16_t(GetArgLong(frame, 1)), GetArgLong(frame, 2));
    LastToolboxError = err;
    if (err != 0)
        LastLanguageError = err;
    SetOKStatus(err == 0 ? 1 : 0);
}

void CmdDocumentPosition(CommandFrame* frame)
{
    int32_t position = 0;
    const OSErr err = TbGetFPos(int16_t(GetArgLong(frame, 1)), &position);
    LastToolboxError = err;
    if (err != 0)
        position = -1;
    SetResultNumber(frame, position);
}

void CmdSetDocumentPosition(CommandFrame* frame)
{
    const auto document = int16_t(GetArgLong(frame, 1));
    const int32_t offset = GetArgLong(frame, 2);
    int32_t mode = kTbFromStart;
    (void)GetOptionalArgLong(frame, 3, &mode);   // none: from the start
    int32_t base = 0;
    switch (mode) {
    case kTbFromStart: break;
    // An open document always has a length and a mark.
    case kTbFromEnd: (void)TbGetEOF(document, &base); break;
    case kTbFromMark: (void)TbGetFPos(document, &base); break;
    default: return;   // other modes change nothing
    }
    const int64_t target = std::max<int64_t>(0, int64_t(base) + offset);
    LastToolboxError = TbSetFPos(document, kTbFromStart, int32_t(std::min<int64_t>(target, INT32_MAX)));   // past the end: at the end
}

// --- types ---

// The upper-cased extension of a name's last segment (at most four
// characters); empty without one.
std::string ExtensionOfName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string extension = path.substr(dot + 1, kMaxExtension);
    for (char& c : extension) {
        const auto byte = uint8_t(c);
        if (byte >= 97 && byte <= 127)
            c = char(byte - 32);
    }
    return extension;
}

uint32_t CodeOf(const std::string& text)
{
    uint32_t code = 0;
    for (size_t i = 0; i < 4; ++i)
        code = (code << 8) | (i < text.size() ? uint8_t(text[i]) : 0u);
    return code;
}

void CmdDocumentType(CommandFrame* frame)
{
    const std::string extension = ExtensionOfName(ArgPStringText(frame, 1));
    std::string type = extension;
    if (!extension.empty()) {
        if (const uint32_t known = FileTypeForExtension(CodeOf(extension.substr(0, 3))); known != 0) {
            type.clear();
            for (int shift = 24; shift >= 0; shift -= 8)
                type.push_back(char((known >> shift) & 0xFFu));
        }
    }
    unsigned char text[8];
    text[0] = uint8_t(type.size());
    std::memcpy(text + 1, type.data(), type.size());
    SetResultString(frame, text);
}

void CmdDocumentCreator(CommandFrame* frame)
{
    unsigned char empty[1] = {0};
    SetResultString(frame, empty);
}

void CmdSetDocumentType(CommandFrame* frame)
{
    SetOKStatus(0);
    const std::string path = ArgPStringText(frame, 1);
    std::string type = ArgPStringText(frame, 2).substr(0, 4);
    type.resize(4, ' ');
    std::string extension;
    const uint32_t code = FileExtensionForType(CodeOf(type));
    if (code != 0) {
        for (int shift = 24; shift >= 8; shift -= 8)
            extension.push_back(char((code >> shift) & 0xFFu));
    } else {
        extension = type.substr(0, 3);
    }
    // Trailing spaces and zeros are no characters of the extension.
    while (!extension.empty() && (extension.back() == ' ' || extension.back() == '\0'))
        extension.pop_back();
    std::string base = path;
    const size_t from = path.size() > 5 ? path.size() - 5 : 0;
    if (const size_t dot = path.find('.', from); dot != std::string::npos && path.rfind('/') + 1 <= dot)
        base = path.substr(0, dot);
    std::string renamed = extension.empty() ? base : base + "." + extension;
    if (renamed.size() > 255)
        renamed = path;
    if (renamed != path && std::rename(path.c_str(), renamed.c_str()) != 0) {
        ReportDocumentError(kMessageDocumentOpen, TbOSErrorToMacError(errno), path);
        return;
    }
    SetOKStatus(1);
}

// --- copying and moving ---

void CmdMoveDocument(CommandFrame* frame)
{
    SetOKStatus(0);
    const std::string source = ArgPStringText(frame, 1);
    const std::string destination = ArgPStringText(frame, 2);
    struct stat info {};
    if (source.empty() || destination.empty() || stat(destination.c_str(), &info) == 0
        || TbNativeRename(source.c_str(), destination.c_str()) != 0) {
        ReportDocumentError(kMessageDocumentMove, kTbFileNotFoundErr, source);
        return;
    }
    SetOKStatus(1);
}

void CmdCopyDocument(CommandFrame* frame)
{
    SetOKStatus(0);
    const std::string source = ArgPStringText(frame, 1);
    const std::string destination = ArgPStringText(frame, 2);
    const bool replace = frame->argumentCount >= 3 && IsArgOmitted(frame, 3);   // the star
    std::error_code error;
    const auto options = replace ? std::filesystem::copy_options::overwrite_existing
                                 : std::filesystem::copy_options::none;
    if (source.empty() || destination.empty() || !std::filesystem::is_regular_file(source, error)
        || !std::filesystem::copy_file(source, destination, options, error)) {
        ReportDocumentError(kMessageDocumentDelete, kTbFileNotFoundErr, source);
        return;
    }
    SetOKStatus(1);
}

} // namespace

void ReportDocumentError(int16_t message, int16_t code, const std::string& path)
{
    unsigned char text[256];
    text[0] = uint8_t(std::min<size_t>(path.size(), 255));
    std::memcpy(text + 1, path.data(), text[0]);
    ReportErrorWithText(message, code, text);
}

namespace {

NullDocumentTypeDelegate sNullDocumentTypes;
DocumentTypeDelegate* sDocumentTypes = &sNullDocumentTypes;
const bool kDocumentTypesSlotListed = (RegisterDelegateSlot("DocumentTypeDelegate",
    [](const void*) { return sDocumentTypes != &sNullDocumentTypes; }, nullptr), true);

// Map file type (type; extension {; description}): the program's table of
// document types learns the type, unless it knows it.
void CmdMapFileType(CommandFrame* frame)
{
    const std::string type = ArgPStringText(frame, 1);
    if (type.size() != 4) {
        RaiseCommandError(kErrMapFileTypeType);
        return;
    }
    const std::string extension = ArgPStringText(frame, 2);
    if (extension.empty() || extension.size() > 3) {
        RaiseCommandError(kErrMapFileTypeExtension);
        return;
    }
    uint32_t typeCode = 0;
    for (char c : type)
        typeCode = (typeCode << 8) | uint8_t(c);
    const std::string description = frame->argumentCount >= 3 ? ArgPStringText(frame, 3).substr(0, 31) : "";
    if (!sDocumentTypes->HasType(typeCode))
        sDocumentTypes->AddType(typeCode, extension, description);
}

} // namespace

void SetDocumentTypeDelegate(DocumentTypeDelegate& delegate)
{
    sDocumentTypes = &delegate;
}

void ResetDocumentTypeDelegate()
{
    sDocumentTypes = &sNullDocumentTypes;
}

void SetDocumentCloseHook(DocumentCloseHook hook)
{
    sCloseHook = hook;
}

void RegisterDocumentCommands()
{
    const struct {
        int16_t command;
        CommandHandler handler;
    } handlers[] = {
        {kCommandDeleteDocument, CmdDeleteDocument},
        {kCommandMapFileType, CmdMapFileType},
        {kCommandOpenDocument, CmdOpenDocument},
        {kCommandAppendDocument, CmdAppendDocument},
        {kCommandCreateDocument, CmdCreateDocument},
        {kCommandCloseDocument, CmdCloseDocument},
        {kCommandGetDocumentProperties, CmdGetDocumentProperties},
        {kCommandSetDocumentProperties, CmdSetDocumentProperties},
        {kCommandDocumentSize, CmdDocumentSize},
        {kCommandSetDocumentSize, CmdSetDocumentSize},
        {kCommandDocumentPosition, CmdDocumentPosition},
        {kCommandSetDocumentPosition, CmdSetDocumentPosition},
        {kCommandDocumentType, CmdDocumentType},
        {kCommandDocumentCreator, CmdDocumentCreator},
        {kCommandSetDocumentType, CmdSetDocumentType},
        {kCommandMoveDocument, CmdMoveDocument},
        {kCommandCopyDocument, CmdCopyDocument},
        {kCommandSelectDocuments, CmdSelectDocuments},
    };
    for (const auto& entry : handlers)
        RegisterCommand(entry.command, entry.handler);
}

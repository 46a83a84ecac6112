// The document opening, creation, closing and deletion commands.
#include "language/commands/DocumentCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/LanguageErrors.h"

#include "framework/files/FileTypeTable.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int16_t kCommandDeleteDocument = 159;
constexpr int16_t kCommandOpenDocument = 264;
constexpr int16_t kCommandAppendDocument = 265;
constexpr int16_t kCommandCreateDocument = 266;
constexpr int16_t kCommandCloseDocument = 267;

constexpr uint32_t kTextType = 0x54455854u;   // 'TEXT'
constexpr uint32_t kAnyType = 0x3F3F3F3Fu;    // '????'
constexpr OSErr kDuplicateName = -48;

// The modes a number argument gives.
constexpr int32_t kModeReadWrite = 0;
constexpr int32_t kModeWrite = 1;
constexpr int32_t kModeRead = 2;
constexpr int32_t kModeChooseOnly = 3;

enum class Opening { open, append, create };

std::string ArgText(const CommandFrame* frame, int16_t n)
{
    unsigned char text[256] = {};
    GetArgPString(frame, n, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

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

// Creates the file anew (an existing one is replaced); 0 or the error.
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
    std::string name = ArgText(frame, 1);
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
    // No name: the document dialogs choose one; there is none to show here,
    // so the choice is cancelled.
    if (name.empty()) {
        SetResultDocument(frame, 0);
        return;
    }
    const std::string path = ResolveDocumentPath(name, type, opening == Opening::create);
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

void CmdCloseDocument(CommandFrame* frame)
{
    const int32_t reference = GetArgLong(frame, 1);
    if (reference > 0 && reference <= INT16_MAX)
        (void)TbFSClose(int16_t(reference));   // a reference that is not open changes nothing
}

void CmdDeleteDocument(CommandFrame* frame)
{
    SetOKStatus(0);
    const std::string path = ArgText(frame, 1);
    OSErr err = kTbFileNotFoundErr;
    TbFSSpec spec{};
    if (!path.empty() && TbNativePathToFSSpec(path.c_str(), &spec) == 0 && FileExists(path))
        err = TbFSDelete(&spec) == 0 ? OSErr(0) : kTbFileBusyErr;
    if (err != 0)
        ReportDocumentError(kMessageDocumentDelete, err, path);
    else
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

void RegisterDocumentCommands()
{
    const struct {
        int16_t command;
        CommandHandler handler;
    } handlers[] = {
        {kCommandDeleteDocument, CmdDeleteDocument},
        {kCommandOpenDocument, CmdOpenDocument},
        {kCommandAppendDocument, CmdAppendDocument},
        {kCommandCreateDocument, CmdCreateDocument},
        {kCommandCloseDocument, CmdCloseDocument},
    };
    for (const auto& entry : handlers)
        (void)RegisterCommandHandler(entry.command, entry.handler);   // numbers within the table
}

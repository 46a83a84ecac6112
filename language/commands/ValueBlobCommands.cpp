// Variables and lists in BLOBs, and variables documents.
#include "language/commands/ValueBlobCommands.h"

#include "language/commands/BlobCommands.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/DocumentDialogs.h"
#include "language/commands/ValueFormats.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/HierList.h"
#include "language/runtime/LanguageErrors.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr int16_t kErrWrongType = 54;
constexpr int16_t kErrMemory = -108;
constexpr int16_t kErrFileNotFound = -43;
constexpr int16_t kErrIO = -36;
// The type of variables documents.
constexpr uint32_t kVariablesDocumentType = 0x56415231;   // 'VAR1'

// AssignLoaded tests both sides with this before it converts, so a type added here must also be
// read correctly by NumberOf and written by the conversion branch there.
bool IsNumberType(uint8_t type)
{
    return type == kCellReal || type == kCellLongint || type == kCellTime || type == kCellInteger;
}

// The cell must have passed IsNumberType: the default branch reads whatever is left as a 32-bit
// long, which fits longints and times. A double holds each 32-bit integer exactly, so the detour
// through it loses nothing.
double NumberOf(const ValueCell* cell)
{
    switch (CellType(cell)) {
    case kCellReal: return CellReal(cell, kCellValueOffset);
    case kCellInteger: return CellWord(cell, kCellValueOffset);
    default: return CellLong(cell, kCellValueOffset);
    }
}

// A text cell keeps its characters in a handle and their number in a separate word; a fixed string
// lies in the cell itself behind a length byte. For text the smaller of the length word and the
// handle's size counts, so a length of 100 over a handle of 40 bytes gives 40 characters. Any type
// other than text is read as a fixed string, so the type must be known before the call.
std::string CellText(const ValueCell* cell)
{
    if (CellType(cell) == kCellText) {
        Handle handle = CellHandle(cell, kCellTextHandleOffset);
        const int16_t length = CellWord(cell, kCellTextLengthOffset);
        if (handle == nullptr || *handle == nullptr || length <= 0)
            return {};
        return std::string(*handle, size_t(std::min<int32_t>(length, TbGetHandleSize(handle))));
    }
    return std::string(reinterpret_cast<const char*>(cell->bytes + kCellFixedStringOffset + 1),
        cell->bytes[kCellFixedStringOffset]);
}

// Assigns a loaded value to variable argument n: a variable without a
// value, or of the same type, takes it whole; numbers convert into
// numbers, texts into strings and back; any other pair is language error
// 54 and the variable keeps its value. The loaded cell is used up.
// Every process converts: none is set to take loaded values with their own
// type, which would change a typed variable's type under its method.
void AssignLoaded(const CommandFrame* frame, int16_t n, ValueCell* loaded)
{
    // GetVarArg leaves the variable's present value in the shared cell behind VariableValueCell,
    // and the type found there decides the conversion. If the fetch fails, the loaded cell still
    // has to be cleared, because the caller has handed it over.
    const uint8_t* argument = GetVarArg(frame, n);
    if (argument == nullptr || LastLanguageError != 0) {
        ResetCell(VariableValueCell());
        ClearValue(loaded);
        return;
    }
    const uint8_t target = CellType(VariableValueCell());
    const uint8_t source = CellType(loaded);
    if (target == kCellUndefined || target == source) {
        AssignVariableArgument(argument, loaded);
        return;
    }
    // Conversion to an integer type rounds first, then clamps to the target's range, and a NaN or
    // infinity becomes 0. A loaded real of 40000.4 meant for an integer variable rounds to 40000
    // and is stored as 32767. The clamp comes before the cast because casting an out-of-range
    // double to an integer is undefined behaviour.
    if (IsNumberType(target) && IsNumberType(source)) {
        const double number = NumberOf(loaded);
        ClearValue(loaded);
        ValueCell converted;
        ResetCell(&converted);
        SetCellType(&converted, target);
        if (target == kCellReal)
            SetCellReal(&converted, kCellValueOffset, number);
        else if (target == kCellInteger)
            SetCellWord(&converted, kCellValueOffset,
                std::isfinite(number) ? int16_t(std::clamp(std::nearbyint(number), -32768.0, 32767.0)) : int16_t(0));
        else
            SetCellLong(&converted, kCellValueOffset,
                std::isfinite(number) ? int32_t(std::clamp(std::nearbyint(number), -2147483648.0, 2147483647.0)) : 0);
        AssignVariableArgument(argument, &converted);
        return;
    }
    if ((target == kCellText || target == kCellFixedString) && (source == kCellText || source == kCellFixedString)) {
        // The characters are copied out before ClearValue, since they may lie in a handle that
        // belongs to the loaded cell.
        const std::string text = CellText(loaded);
        ClearValue(loaded);
        ReleaseVariableValue(false);
        SetVarArgBytes(frame, n, text.data(), int32_t(text.size()));
        return;
    }
    // Both values are let go before the error is raised. Callers learn of the mismatch through
    // LastLanguageError, as this function returns nothing.
    ClearValue(loaded);
    ReleaseVariableValue(false);
    RaiseCommandError(kErrWrongType);
}

// The value of variable argument n, copied into a cell of the caller's
// (released with ClearValue); false when it is no variable.
bool ReadVariableValue(const CommandFrame* frame, int16_t n, std::vector<uint8_t>* record, bool forDocument)
{
    // False has two meanings: either there is no variable here, or an error occurred. Callers look
    // at LastLanguageError to tell whether an error has already been raised.
    if (GetVarArg(frame, n) == nullptr)
        return false;
    if (LastLanguageError != 0) {
        ResetCell(VariableValueCell());
        return false;
    }
    // For a document the entry is appended, so one vector can gather several variables in turn;
    // for a BLOB, WriteVariableRecord replaces the vector's contents. Only the second can give an
    // error code, and the shared cell is released in both cases.
    int16_t err = 0;
    if (forDocument)
        AppendVariablesEntry(VariableValueCell(), record);
    else
        err = WriteVariableRecord(VariableValueCell(), false, record);
    ReleaseVariableValue(false);
    return err == 0;
}

// --- 532, 533 ---

bool OffsetVariable(const CommandFrame* frame, int16_t n, int32_t* offset)
{
    // An argument that has a value of its own is an expression and not a variable, so it can't
    // take a new offset back. StarAt counts just that case, and the omitted argument, as the star.
    if (n > frame->argumentCount || IsArgOmitted(frame, n) || ArgValue(frame, n) != nullptr)
        return false;
    return GetVarArgLong(frame, n, offset);
}

bool StarAt(const CommandFrame* frame, int16_t n)
{
    return n <= frame->argumentCount && (IsArgOmitted(frame, n) || ArgValue(frame, n) != nullptr);
}

void CmdVariableToBlob(CommandFrame* frame)
{
    // OK starts at 0 and is raised only at the very end, so each early return below reports
    // failure without further work.
    SetOKStatus(0);
    std::vector<uint8_t> record;
    if (!ReadVariableValue(frame, 1, &record, false)) {
        if (LastLanguageError == 0)
            ReportRuntimeError(kMessageBlobWrite, kErrMemory);
        return;
    }
    BlobBytes blob;
    if (!LoadBlob(frame, 2, &blob))
        return;
    size_t at = 0;
    bool haveOffset = false;
    try {
        // The third argument picks one of three modes: a star appends at the BLOB's end, a
        // variable gives the byte offset to write at, and no argument replaces the contents from
        // 0. A record of 8 bytes at offset 4 of a 10-byte BLOB makes it 12 bytes long; at offset
        // 20 it becomes 28 bytes, with bytes 10 to 19 filled with zeros.
        if (StarAt(frame, 3)) {
            at = blob.size();
        } else if (frame->argumentCount >= 3) {
            int32_t offset = 0;
            if (!OffsetVariable(frame, 3, &offset))
                return;
            if (offset < 0) {
                ReportRuntimeError(kMessageBlobWrite, kErrBlobOffset);
                return;
            }
            haveOffset = true;
            at = size_t(offset);
        } else {
            blob.clear();
        }
        // The end position must fit a 32-bit signed number, because it goes back to the method as
        // a longint offset.
        if (at + record.size() > size_t(INT32_MAX)) {
            ReportRuntimeError(kMessageBlobWrite, kErrMemory);
            return;
        }
        // Writing inside a BLOB keeps its tail.
        if (blob.size() < at + record.size())
            blob.resize(at + record.size(), 0);
        else if (!haveOffset)
            blob.resize(at + record.size());
    } catch (const std::bad_alloc&) {
        ReportRuntimeError(kMessageBlobWrite, kErrMemory);
        return;
    }
    std::memcpy(blob.data() + at, record.data(), record.size());
    if (!StoreBlob(frame, 2, blob))
        return;
    // The offset moves to the first byte behind the record, so repeated calls with the same
    // variable lay records end to end. It is changed only after the BLOB has been stored.
    if (haveOffset)
        SetVarArgLong(frame, 3, int32_t(at + record.size()));
    if (LastLanguageError == 0)
        SetOKStatus(1);
}

void CmdBlobToVariable(CommandFrame* frame)
{
    SetOKStatus(0);
    BlobBytes blob;
    if (!LoadBlob(frame, 1, &blob))
        return;
    int32_t offset = 0;
    // Without an offset variable, reading starts at 0. OffsetVariable can also fail by raising an
    // error, hence the separate test of LastLanguageError.
    const bool haveOffset = OffsetVariable(frame, 3, &offset);
    if (LastLanguageError != 0)
        return;
    ValueCell value;
    ResetCell(&value);
    int32_t end = 0;
    // A damaged record or a bad offset shows up only as OK being 0: no error is raised, and the
    // variable and its offset keep their values.
    const int16_t err = ReadVariableRecord(blob.data(), int32_t(blob.size()), offset, &value, &end);
    if (err != 0)
        return;
    // The cell belongs to AssignLoaded from here on. If the types don't match, the offset stays on
    // this record, so the method can try again with another variable.
    AssignLoaded(frame, 2, &value);
    if (LastLanguageError != 0)
        return;
    if (haveOffset)
        SetVarArgLong(frame, 3, end);
    SetOKStatus(1);
}

// --- 556, 557 ---

void CmdListToBlob(CommandFrame* frame)
{
    SetOKStatus(0);
    const hier::HListRef reference = GetArgLong(frame, 1);
    if (LastLanguageError != 0 || !hier::IsHListRef(reference))
        return;
    std::vector<uint8_t> record;
    // The record is complete before the BLOB is loaded, so a list that can't be written leaves the
    // BLOB as it was.
    if (const int16_t err = WriteListRecord(hier::HListFromRef(reference), &record); err != 0) {
        ReportRuntimeError(kMessageBlobWrite, err);
        return;
    }
    BlobBytes blob;
    if (!LoadBlob(frame, 2, &blob))
        return;
    try {
        if (StarAt(frame, 3))
            blob.insert(blob.end(), record.begin(), record.end());
        else
            blob = record;
    } catch (const std::bad_alloc&) {
        ReportRuntimeError(kMessageBlobWrite, kErrMemory);
        return;
    }
    if (StoreBlob(frame, 2, blob))
        SetOKStatus(1);
}

void CmdBlobToList(CommandFrame* frame)
{
    SetOKStatus(0);
    // The result is set on every path, and 0 stands for no list. An unreadable BLOB, an offset
    // outside it and a bad record all end that way.
    hier::HListRef result = 0;
    BlobBytes blob;
    if (LoadBlob(frame, 1, &blob)) {
        int32_t offset = 0;
        const bool haveOffset = OffsetVariable(frame, 2, &offset);
        if (LastLanguageError == 0 && offset >= 0 && offset <= int32_t(blob.size())) {
            hier::HListRecord* list = hier::HListNewLanguageList(255);
            int32_t end = 0;
            if (list != nullptr) {
                if (ReadListRecord(blob.data(), int32_t(blob.size()), offset, list, &end) == 0) {
                    // The new list passes to the method through its reference, so it is freed here
                    // only when reading fails.
                    result = list->reference;
                    if (haveOffset)
                        SetVarArgLong(frame, 2, end);
                    SetOKStatus(1);
                } else {
                    hier::HListFreeLanguageList(list);
                }
            }
        }
    }
    SetResultLong(frame, result);
}

// --- 74, 75 ---

void ReportDocument(int16_t message, int16_t code, const std::string& path)
{
    // The message takes a Pascal string, whose length byte can count no more than 255; a path of
    // 300 characters is shown by its first 255.
    unsigned char name[256];
    name[0] = uint8_t(std::min<size_t>(path.size(), 255));
    std::memcpy(name + 1, path.data(), name[0]);
    ReportRuntimeErrorText(message, code, name);
}

void CmdWriteVariablesDocument(CommandFrame* frame)
{
    SetOKStatus(0);
    std::string path = ArgPStringText(frame, 1);
    // No name: the save dialog chooses one; cancelled, nothing is written.
    if (path.empty() && AskSaveDocumentFile(kVariablesDocumentType, std::string(), &path) != 0)
        return;
    std::vector<uint8_t> bytes;
    bool wrote = false;
    // Variables are gathered in argument order, and the document stores no names. Loading
    // therefore matches entries to variables purely by position.
    for (int16_t n = 2; n <= frame->argumentCount && LastLanguageError == 0; ++n) {
        if (!ReadVariableValue(frame, n, &bytes, true))
            break;
        wrote = true;
    }
    // The closing entry is written even when no variable was, so the document is never empty and a
    // reader finds where the values stop.
    AppendVariablesEnd(&bytes);
    // Written whole to a new file beside the old one, then put in its place
    // (an old document is replaced only by a whole new one). The errors
    // reported are this system's "no such file" (-43) and I/O error (-36),
    // as the method's error handler knows them, not the system's numbers.
    const std::string temporary = path + ".kqtmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        ReportDocument(kMessageVariablesCreate, errno == ENOENT ? kErrFileNotFound : kErrIO, path);
        return;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only at fclose, so a full disk can show up here although
    // fwrite succeeded. The file is closed whether or not the write went well.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        ReportDocument(kMessageVariablesWrite, kErrIO, path);
        return;
    }
    if (wrote && LastLanguageError == 0)
        SetOKStatus(1);
}

void CmdReadVariablesDocument(CommandFrame* frame)
{
    SetOKStatus(0);
    std::string path = ArgPStringText(frame, 1);
    // No name: the open dialog chooses one; cancelled, nothing is read.
    if (path.empty() && AskOpenDocumentFile(kVariablesDocumentType, &path) != 0)
        return;
    std::vector<uint8_t> bytes;
    const int32_t failure = TbNativeReadWholeFile(path.c_str(), kMaxVariablesDocument, &bytes);
    if (failure == ENOENT)
        return;   // a missing document ends the command silently
    if (failure != 0) {
        ReportDocument(kMessageVariablesRead, kErrIO, path);
        return;
    }
    // OK is set early and taken back on a bad entry or a language error. A document with fewer
    // entries than there are variables still counts as a success, and the variables left over keep
    // their values.
    SetOKStatus(1);
    int32_t at = 0;
    int16_t n = 2;
    while (n <= frame->argumentCount && LastLanguageError == 0) {
        uint8_t kind = 0;
        ValueCell value;
        ResetCell(&value);
        // Variables filled before a damaged entry keep their new values; there is no going back to
        // the old ones. ReadVariablesEntry moves the position itself, and only when it succeeds.
        if (ReadVariablesEntry(bytes.data(), int32_t(bytes.size()), &at, &kind, &value) != 0) {
            ReportDocument(kMessageVariablesRead, kErrIO, path);
            SetOKStatus(0);
            return;
        }
        if (kind == kCellUndefined)   // the closing entry
            break;
        if (CellType(&value) == kCellUndefined) {
            ++n;   // an entry of a kind without data uses its variable up
            continue;
        }
        AssignLoaded(frame, n, &value);
        ++n;
    }
    if (LastLanguageError != 0)
        SetOKStatus(0);
}

} // namespace

// Makes CellText, which is private to this file, available to other code; the same demand on the
// cell's type holds.
std::string TextCellCharacters(const ValueCell* cell)
{
    return CellText(cell);
}

void RegisterValueBlobCommands()
{
    static constexpr struct {
        int16_t command;
        CommandHandler handler;
    } kHandlers[] = {
        {kCommandReadVariablesDocument, CmdReadVariablesDocument},
        {kCommandWriteVariablesDocument, CmdWriteVariablesDocument},
        {kCommandVariableToBlob, CmdVariableToBlob},
        {kCommandBlobToVariable, CmdBlobToVariable},
        {kCommandListToBlob, CmdListToBlob},
        {kCommandBlobToList, CmdBlobToList},
    };
    for (const auto& entry : kHandlers)
        RegisterCommand(entry.command, entry.handler);
}

/*
 * Moves text, pictures and raw bytes between the program's scrap and the language's variables, and
 * reports the outcome through OK and the language error. Handlers that set OK start it at 0 and
 * raise it to 1 only at the end, so an early return reads as failure. The raw-data handlers share
 * one parser for the four-character type, and data passes through temporary handles or BLOB bytes
 * on its way. Where a handler clears the scrap matters: some do so only once their argument is in
 * hand, the text writer before it.
 */
#include "language/commands/ClipboardCommands.h"

#include "language/commands/BlobCommands.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/PictureValues.h"

#include "framework/ui/ScrapFunctions.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <new>

namespace {

constexpr uint32_t kTextType = FourCC("TEXT");
constexpr uint32_t kPictureType = FourCC("PICT");
constexpr int32_t kTypeLength = 4;

// The type named by argument n: false for a text of fewer than four
// characters.
bool TypeArgument(const CommandFrame* frame, int16_t n, uint32_t* type)
{
    unsigned char text[256] = {};
    GetArgPString(frame, n, text);
    // A failed argument and a short text both return false with *type untouched; callers tell them
    // apart by LastLanguageError. The first byte of the text is its length.
    if (LastLanguageError != 0 || text[0] < kTypeLength)
        return false;
    *type = (uint32_t(text[1]) << 24) | (uint32_t(text[2]) << 16) | (uint32_t(text[3]) << 8) | text[4];
    return true;
}

} // namespace

void CmdClipboardDataSize(CommandFrame* frame)
{
    uint32_t type = 0;
    const bool named = TypeArgument(frame, 1, &type);
    // After a language error no result is set; a short text is no error and gives 0.
    if (LastLanguageError != 0)
        return;
    SetResultLong(frame, named ? GetScrapSize(type) : 0);
}

void CmdGetClipboardData(CommandFrame* frame)
{
    SetOKStatus(0);
    uint32_t type = 0;
    if (!TypeArgument(frame, 1, &type)) {
        // No type is read: the BLOB is emptied all the same.
        if (LastLanguageError == 0)
            (void)StoreBlob(frame, 2, BlobBytes());   // a failure is reported as it happens
        return;
    }
    OwnedHandle data(TbNewHandle(0));
    if (!data) {
        RaiseCommandError(kTbMemFullErr);
        return;
    }
    const int32_t size = GetScrapData(data.Get(), type);
    BlobBytes bytes;
    if (size > 0) {
        // Running out of memory while copying is turned into a language error here, so that the
        // exception does not leave the handler.
        try {
            bytes.assign(reinterpret_cast<const uint8_t*>(*data.Get()),
                reinterpret_cast<const uint8_t*>(*data.Get()) + size);
        } catch (const std::bad_alloc&) {
            RaiseCommandError(kTbMemFullErr);
            return;
        }
    }
    // The BLOB takes what was read, empty when the clipboard had none.
    if (StoreBlob(frame, 2, bytes) && size >= 0)
        SetOKStatus(1);
}

void CmdClearClipboard(CommandFrame*)
{
    (void)ClearScrap();   // emptying the program's scrap cannot fail
}

void CmdAppendClipboardData(CommandFrame* frame)
{
    SetOKStatus(0);
    uint32_t type = 0;
    if (!TypeArgument(frame, 1, &type))
        return;
    BlobBytes bytes;
    // The BLOB is loaded before the scrap is touched, so a bad argument leaves the clipboard as it
    // was.
    if (!LoadBlob(frame, 2, &bytes))
        return;
    // The type's data is replaced, and with it every other type.
    if (ScrapHasType(type))
        (void)ClearScrap();   // emptying the program's scrap cannot fail
    if (PutScrapData(int32_t(bytes.size()), type, bytes.data()) == kTbNoErr)
        SetOKStatus(1);
}

void CmdSetPictureToClipboard(CommandFrame* frame)
{
    SetOKStatus(0);
    if (GetVarArg(frame, 1) == nullptr)
        return;
    // The picture is copied while the variable's value is held, and the scrap is written from the
    // copy after the release.
    OwnedHandle copy;
    int32_t length = 0;
    const ValueCell* cell = VariableValueCell();
    if (LastLanguageError == 0 && CellType(cell) == kCellPicture) {
        Handle data = CellHandle(cell, kCellDataHandleOffset);
        const int32_t held = data != nullptr && *data != nullptr ? TbGetHandleSize(data) : 0;
        const int32_t stated = CellLong(cell, kCellDataSizeOffset);
        // The smaller of the stated and the real size is used, so the copy stays within the
        // handle. With 106 stated and 110 held, 106 less the 6-byte trailer leaves 100 bytes to
        // put.
        length = stated < held ? stated : held;
        // The picture without its trailer.
        if (length > kPictureTrailerSize) {
            length -= kPictureTrailerSize;
            copy = OwnedHandle(TbNewHandle(length));
            if (copy)
                std::memcpy(*copy.Get(), *data, size_t(length));
        }
    }
    ReleaseVariableValue(/*written=*/false);
    if (LastLanguageError != 0)
        return;
    (void)ClearScrap();   // emptying the program's scrap cannot fail
    // With no copy, because the variable held no picture, one no longer than its trailer, or
    // memory was short, the clipboard is left empty and OK stays 0.
    if (copy && PutScrapData(length, kPictureType, *copy.Get()) == kTbNoErr)
        SetOKStatus(1);
}

void CmdGetPictureFromClipboard(CommandFrame* frame)
{
    SetOKStatus(0);
    // A plain handle, because the picture cell below takes it over; an owner here would free it a
    // second time.
    Handle data = TbNewHandle(0);
    if (data == nullptr) {
        RaiseCommandError(kTbMemFullErr);
        return;
    }
    int32_t size = GetScrapData(data, kPictureType);
    bool read = false;
    if (size > 0) {
        // Room for the trailer is added behind the data: 100 bytes on the clipboard become a
        // picture of 106, the last six zero.
        TbSetHandleSize(data, size + kPictureTrailerSize);
        if (TbMemError() == kTbNoErr) {
            std::memset(*data + size, 0, kPictureTrailerSize);
            size += kPictureTrailerSize;
            read = true;
        }
    }
    // A failed enlargement ends up like a missing picture: the handle is emptied and the size
    // reset, so that the two agree in the cell.
    if (!read) {
        TbSetHandleSize(data, 0);
        size = 0;
    }
    // The variable takes the picture in every case: an empty one when the
    // clipboard had none.
    ValueCell picture;
    ResetCell(&picture);
    SetCellType(&picture, kCellPicture);
    SetCellLong(&picture, kCellDataSizeOffset, size);
    SetCellHandle(&picture, kCellDataHandleOffset, data);
    WriteVarArgCell(frame, 1, &picture);
    if (CellType(&picture) != kCellUndefined)
        ClearValue(&picture);   // what the variable did not take
    // Both conditions are needed: an empty picture may be stored without error, and a picture that
    // was read may still fail to be stored.
    if (read && LastLanguageError == 0)
        SetOKStatus(1);
}

void CmdSetClipboardText(CommandFrame* frame)
{
    SetOKStatus(0);
    (void)ClearScrap();   // emptying the program's scrap cannot fail
    // The clipboard is already empty at this point, so a text that cannot be fetched leaves it
    // without its former contents.
    OwnedHandle text(GetArgTextHandle(frame, 1));
    if (!text || LastLanguageError != 0)
        return;
    if (PutScrapData(TbGetHandleSize(text.Get()), kTextType, *text.Get()) == kTbNoErr)
        SetOKStatus(1);
}

void CmdGetClipboardText(CommandFrame* frame)
{
    SetOKStatus(0);
    OwnedHandle text(TbNewHandle(0));
    if (!text) {
        RaiseCommandError(kTbMemFullErr);
        return;
    }
    const int32_t size = GetScrapData(text.Get(), kTextType);
    // A negative size, no text and a text over the limit are treated alike; the handle is then
    // emptied, so the result is set to an empty text rather than a cut one.
    const bool fits = size > 0 && size <= kMaxClipboardText;
    if (!fits)
        TbSetHandleSize(text.Get(), 0);
    SetResultTextHandle(frame, text.Get());
    if (fits && LastLanguageError == 0)
        SetOKStatus(1);
}

void RegisterClipboardCommands()
{
    RegisterCommand(kCommandClipboardDataSize, CmdClipboardDataSize);
    RegisterCommand(kCommandGetClipboardData, CmdGetClipboardData);
    RegisterCommand(kCommandClearClipboard, CmdClearClipboard);
    RegisterCommand(kCommandAppendClipboardData, CmdAppendClipboardData);
    RegisterCommand(kCommandSetPictureToClipboard, CmdSetPictureToClipboard);
    RegisterCommand(kCommandGetPictureFromClipboard, CmdGetPictureFromClipboard);
    RegisterCommand(kCommandSetClipboardText, CmdSetClipboardText);
    RegisterCommand(kCommandGetClipboardText, CmdGetClipboardText);
}

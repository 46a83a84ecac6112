// The picture document commands and the beep.
#include "language/commands/PictureFileCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/PictureValues.h"

#include "framework/core/HandleHelpers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbSystem.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr int16_t kCommandBeep = 151;
constexpr int16_t kCommandReadPictureDocument = 357;
constexpr int16_t kCommandWritePictureDocument = 358;
constexpr int16_t kCommandCompressPictureDocument = 359;

constexpr int16_t kDefaultBeepTicks = 30;
constexpr int32_t kDocumentHeader = 512;
constexpr int32_t kPictureHeaderWords = 5;
constexpr int16_t kMessageCodec = 97;
constexpr int16_t kMessageReadPicture = 98;
constexpr int16_t kMessageWritePicture = 99;
// Recompressing needs the picture codecs of a media library this system
// does not have.
constexpr int16_t kErrNoCodecs = -9955;
constexpr int16_t kErrNotAPicture = 64;
// The largest picture document read.
constexpr int32_t kMaxPictureDocument = 64 * 1024 * 1024;

constexpr std::array<uint32_t, 6> kCodecTypes = {
    0x72707A61u,   // 'rpza'
    0x6A706567u,   // 'jpeg'
    0x726C6520u,   // 'rle '
    0x72617720u,   // 'raw '
    0x736D6320u,   // 'smc '
    0x63766964u,   // 'cvid'
};

// Turns the size word and the frame between the machine's order and
// big-endian (the same swap both ways).
void SwapPictureHeader(uint8_t* data, int32_t length)
{
    if (length < 2 * kPictureHeaderWords)
        return;
    for (int32_t i = 0; i < kPictureHeaderWords; ++i) {
        uint16_t word = 0;
        std::memcpy(&word, data + 2 * i, 2);
        word = uint16_t((word >> 8) | (word << 8));
        std::memcpy(data + 2 * i, &word, 2);
    }
}

int16_t DocumentOf(const CommandFrame* frame)
{
    return int16_t(GetArgLong(frame, 1));
}

// A codec argument: the first four characters of a text; 0 for none.
uint32_t CodecArg(const CommandFrame* frame, int16_t n)
{
    unsigned char text[256] = {};
    GetArgPString(frame, n, text);
    if (text[0] == 0)
        return 0;
    uint32_t code = 0;
    for (int i = 1; i <= 4; ++i)
        code = (code << 8) | (i <= text[0] ? text[i] : 0u);
    return code;
}

void CmdBeep(CommandFrame* frame)
{
    int32_t duration = kDefaultBeepTicks;
    (void)GetOptionalArgLong(frame, 1, &duration);   // none: the usual length
    duration = int16_t(duration);
    if (duration >= 1)
        TbSysBeep(int16_t(duration));
}

// Reads the picture of an open picture document: its data in the machine's
// order, with the zero trailer; null after a reported error.
Handle ReadPictureDocument(int16_t document)
{
    OSErr err = TbSetFPos(document, kTbFromStart, kDocumentHeader);
    int32_t length = 0;
    if (err == 0)
        err = TbGetEOF(document, &length);
    if (err == 0 && (length < kDocumentHeader || length - kDocumentHeader > kMaxPictureDocument))
        err = kTbEofErr;
    OwnedHandle data;
    if (err == 0) {
        const int32_t size = length - kDocumentHeader;
        data.Reset(TbNewHandle(size + kPictureTrailerSize));
        if (!data) {
            err = kTbMemFullErr;
        } else {
            std::vector<uint8_t> bytes(size_t(size), 0);
            int32_t count = size;
            err = size > 0 ? TbFSRead(document, &count, bytes.data()) : OSErr(0);
            if (err == 0 && count != size)
                err = kTbEofErr;
            if (err == 0) {
                const std::vector<uint8_t> picture = PictureDataFromDocument(bytes.data(), bytes.size());
                std::memcpy(*data.Get(), picture.data(), picture.size());
            }
        }
    }
    if (err != 0) {
        ReportRuntimeError(kMessageReadPicture, err);
        return nullptr;
    }
    return data.Release();
}

// This client has no codecs: only a recompression needs them, so a
// document read as it stands is read without them, and a codec asked for
// answers the missing-codecs error.
void CmdReadPictureDocument(CommandFrame* frame)
{
    const uint32_t codec = CodecArg(frame, 2);
    if (codec != 0) {
        ReportRuntimeError(kMessageCodec, kErrNoCodecs);
        return;
    }
    Handle data = ReadPictureDocument(DocumentOf(frame));
    ValueCell picture;
    ResetCell(&picture);
    SetCellType(&picture, kCellPicture);
    SetCellHandle(&picture, kCellDataHandleOffset, data);
    SetCellLong(&picture, kCellDataSizeOffset, data != nullptr ? TbGetHandleSize(data) : 0);
    // A failed read leaves an empty picture.
    WriteVarArgCell(frame, 4, &picture);
    if (CellType(&picture) != kCellUndefined)
        ClearValue(&picture);   // what the variable did not take
}

void CmdWritePictureDocument(CommandFrame* frame)
{
    if (GetVarArg(frame, 2) == nullptr)
        return;
    const ValueCell* cell = VariableValueCell();
    if (CellType(cell) != kCellPicture) {
        ReleaseVariableValue(false);
        RaiseCommandError(kErrNotAPicture);
        return;
    }
    Handle data = CellHandle(cell, kCellDataHandleOffset);
    std::vector<uint8_t> bytes;
    if (data != nullptr && *data != nullptr) {
        const int32_t held = TbGetHandleSize(data);
        const int32_t stated = CellLong(cell, kCellDataSizeOffset);
        const int32_t size = stated < held ? stated : held;
        if (size > kPictureTrailerSize)
            bytes.assign(reinterpret_cast<const uint8_t*>(*data), reinterpret_cast<const uint8_t*>(*data) + size);
    }
    ReleaseVariableValue(false);
    if (bytes.empty())
        return;   // an empty picture writes nothing
    const int16_t document = DocumentOf(frame);
    const std::vector<uint8_t> zeros(kDocumentHeader, 0);
    int32_t count = kDocumentHeader;
    OSErr err = TbSetFPos(document, kTbFromStart, 0);
    if (err == 0)
        err = TbFSWrite(document, &count, zeros.data());
    // A copy is swapped: the variable keeps its picture as it was.
    const std::vector<uint8_t> stored = DocumentFromPictureData(bytes.data(), bytes.size());
    count = int32_t(stored.size());
    if (err == 0)
        err = TbFSWrite(document, &count, stored.data());
    if (err == 0)
        err = TbSetEOF(document, kDocumentHeader + int32_t(bytes.size()) - kPictureTrailerSize);
    if (err != 0) {
        LastLanguageError = err;
        ReportRuntimeError(kMessageWritePicture, err);
    }
}

void CmdCompressPictureDocument(CommandFrame* frame)
{
    // Only the check matters: the command keeps no setting.
    (void)NormaliseCodecType(CodecArg(frame, 2));
    LastToolboxError = kErrNoCodecs;
    ReportRuntimeError(kMessageCodec, kErrNoCodecs);
}

} // namespace

std::vector<uint8_t> PictureDataFromDocument(const uint8_t* bytes, size_t size)
{
    std::vector<uint8_t> picture(bytes, bytes + size);
    SwapPictureHeader(picture.data(), int32_t(std::min<size_t>(picture.size(), INT32_MAX)));
    picture.resize(picture.size() + kPictureTrailerSize, 0);
    return picture;
}

std::vector<uint8_t> DocumentFromPictureData(const uint8_t* data, size_t size)
{
    if (size <= size_t(kPictureTrailerSize))
        return {};
    std::vector<uint8_t> stored(data, data + size - kPictureTrailerSize);
    SwapPictureHeader(stored.data(), int32_t(std::min<size_t>(stored.size(), INT32_MAX)));
    return stored;
}

uint32_t NormaliseCodecType(uint32_t code)
{
    for (const uint32_t known : kCodecTypes)
        if (known == code)
            return code;
    uint32_t lower = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        uint32_t c = (code >> shift) & 0xFFu;
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        lower = (lower << 8) | c;
    }
    for (const uint32_t known : kCodecTypes)
        if (known == lower)
            return lower;
    return code;
}

void RegisterPictureFileCommands()
{
    const struct {
        int16_t command;
        CommandHandler handler;
    } handlers[] = {
        {kCommandBeep, CmdBeep},
        {kCommandReadPictureDocument, CmdReadPictureDocument},
        {kCommandWritePictureDocument, CmdWritePictureDocument},
        {kCommandCompressPictureDocument, CmdCompressPictureDocument},
    };
    for (const auto& entry : handlers)
        RegisterCommand(entry.command, entry.handler);
}

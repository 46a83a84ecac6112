// The picture-reading commands over the language's picture values.
#include "language/commands/PictureCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/PictureValues.h"
#include "language/runtime/ValueCellText.h"

#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t kPictType = 0x50494354;   // 'PICT'
// A picture's header: its 16-bit size, then its frame (top, left, bottom,
// right), in the machine's order.
constexpr int32_t kPictHeaderSize = 10;

struct PictureFacts {
    bool present = false;
    int32_t size = 0;          // the data's size, trailer included
    int32_t width = 0;
    int32_t height = 0;
    PictureTrailer trailer;
};

// What picture variable argument n holds; false after an error (left in
// the last language-error word).
bool ReadPictureArg(const CommandFrame* frame, int16_t n, PictureFacts* facts)
{
    if (GetVarArg(frame, n) == nullptr)
        return false;
    const ValueCell* cell = VariableValueCell();
    if (CellType(cell) == kCellPicture) {
        Handle data = CellHandle(cell, kCellDataHandleOffset);
        const int32_t held = data != nullptr && *data != nullptr ? TbGetHandleSize(data) : 0;
        const int32_t stated = CellLong(cell, kCellDataSizeOffset);
        const int32_t length = stated < held ? stated : held;
        if (length > 0) {
            facts->present = true;
            facts->size = held;
            if (length >= kPictHeaderSize + kPictureTrailerSize) {
                int16_t frameWords[4] = {};
                std::memcpy(frameWords, *data + 2, sizeof frameWords);
                facts->width = int32_t(frameWords[3]) - frameWords[1];
                facts->height = int32_t(frameWords[2]) - frameWords[0];
            }
            // Zeros without a trailer.
            (void)ReadPictureTrailer(data, length, &facts->trailer);
        }
    }
    // The variable was only read.
    ReleaseVariableValue(/*written=*/false);
    return true;
}

// The 'PICT' resource id: the structure's first, then the program's.
Handle FindPictureResource(int16_t id)
{
    if (CPseudoResFile* structure = PseudoStructureFile(); structure != nullptr) {
        const int16_t saved = PseudoCurResFile();
        PseudoUseResFile(structure->RefNum());
        Handle resource = PseudoGetResource(kPictType, id, false);
        PseudoUseResFile(saved);
        if (resource != nullptr && *resource != nullptr)
            return resource;
    }
    Handle resource = TbGetResource(kPictType, id);
    return resource != nullptr && *resource != nullptr ? resource : nullptr;
}

} // namespace

void CmdPictureSize(CommandFrame* frame)
{
    PictureFacts facts;
    if (!ReadPictureArg(frame, 1, &facts))
        return;
    SetResultLong(frame, facts.present ? facts.size : 0);
}

void CmdPictureProperties(CommandFrame* frame)
{
    PictureFacts facts;
    if (!ReadPictureArg(frame, 1, &facts))
        return;
    const int32_t values[] = {facts.width, facts.height, facts.trailer.firstOffset, facts.trailer.secondOffset,
        facts.trailer.mode};
    for (int16_t i = 0; i < 5 && LastLanguageError == 0; ++i)
        SetVarArgLong(frame, int16_t(2 + i), values[i]);
}

void CmdGetPictureResource(CommandFrame* frame)
{
    SetOKStatus(0);
    const int32_t id = GetArgLong(frame, 1);
    if (LastLanguageError != 0 || id < INT16_MIN || id > INT16_MAX)
        return;
    Handle resource = FindPictureResource(int16_t(id));
    if (resource == nullptr)
        return;
    Handle copy = resource;
    if (TbHandToHand(&copy) != 0 || copy == nullptr) {
        ReportRuntimeError(kPictureMemoryMessage, kTbMemFullErr);
        return;
    }
    ValueCell picture;
    // The cell takes the copy, with the zero trailer after it.
    const int16_t err = PictureToValueCell(copy, &picture);
    if (err != 0) {
        ReportRuntimeError(kPictureMemoryMessage, err);
        return;
    }
    WriteVarArgCell(frame, 2, &picture);
    if (CellType(&picture) != kCellUndefined)
        ClearValue(&picture);   // what the variable did not take
    if (LastLanguageError == 0)
        SetOKStatus(1);
}

void RegisterPictureCommands()
{
    RegisterCommand(kCommandPictureSize, CmdPictureSize);
    RegisterCommand(kCommandPictureProperties, CmdPictureProperties);
    RegisterCommand(kCommandGetPictureResource, CmdGetPictureResource);
}

/*
 * Copies pictures between command arguments and byte vectors. Loading takes one of two routes: an
 * expression is evaluated to a cell whose bytes are copied, while a variable or field is reached
 * through its own handle and copied from there. Storing builds a new block of data plus trailer
 * and gives it to the argument. A false return does not always come with a reported error, so the
 * last language-error word alone does not tell a caller whether a call worked.
 */
#include "language/commands/PictureArguments.h"

#include "language/commands/ArgumentHandles.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint8_t kVariableToken = 9;
constexpr int16_t kMessagePictureMemory = 111;

// The picture bytes of a cell; false when it holds another kind.
bool CellPicture(const ValueCell* cell, std::vector<uint8_t>* bytes)
{
    // An undefined cell counts as an empty picture: true is returned and the vector stays as the
    // caller cleared it.
    const uint8_t type = CellType(cell);
    if (type == kCellUndefined)
        return true;
    if (type != kCellPicture)
        return false;
    Handle data = CellHandle(cell, kCellDataHandleOffset);
    const int32_t size = CellLong(cell, kCellDataSizeOffset);
    if (data == nullptr || *data == nullptr || size <= 0)
        return true;
    // The cell's stated size and the block's real size may differ; taking the smaller keeps the
    // copy inside the block.
    const int32_t have = std::min(size, TbGetHandleSize(data));
    try {
        bytes->assign(reinterpret_cast<const uint8_t*>(*data), reinterpret_cast<const uint8_t*>(*data) + have);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace

bool LoadPictureArg(const CommandFrame* frame, int16_t n, std::vector<uint8_t>* bytes)
{
    bytes->clear();
    const uint8_t* record = ArgRecord(frame, n);
    if (record == nullptr || IsAsteriskArg(frame, n))
        return false;
    if (!IsReferenceArg(record)) {
        // A picture expression.
        const ValueCell* value = ArgValue(frame, n);
        // The type is tested before CellPicture because that would accept an undefined value as
        // empty; an undefined expression has to fail here.
        return value != nullptr && CellType(value) == kCellPicture && CellPicture(value, bytes);
    }
    // The picture's own handle, reached without a copy.
    int16_t type = -1;
    Handle data = GetArgHandleRef(frame, n, kHandleKindPicture, &type);
    if (LastLanguageError != 0)
        return false;
    // A variable that was never assigned passes as an empty picture; an undefined type from
    // another kind of reference is refused.
    if (type != kCellPicture && !(record[0] == kVariableToken && type == kCellUndefined))
        return false;
    if (data == nullptr || *data == nullptr)
        return true;
    try {
        bytes->assign(reinterpret_cast<const uint8_t*>(*data),
            reinterpret_cast<const uint8_t*>(*data) + TbGetHandleSize(data));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool StorePictureArg(const CommandFrame* frame, int16_t n, const std::vector<uint8_t>& data)
{
    static const uint8_t kZeroTrailer[kPictureTrailerBytes] = {};
    return StorePictureArgWithTrailer(frame, n, data, kZeroTrailer);
}

bool StorePictureArgWithTrailer(const CommandFrame* frame, int16_t n, const std::vector<uint8_t>& data,
    const uint8_t* trailer)
{
    const uint8_t* record = ArgRecord(frame, n);
    // The size limit keeps the sum with the trailer below from overflowing 32 bits.
    if (record == nullptr || !IsReferenceArg(record) || data.size() > size_t(INT32_MAX - kPictureTrailerBytes))
        return false;
    // Empty data gets no trailer: 100 bytes make a block of 106, but 0 bytes make a block of 0.
    const int32_t size = data.empty() ? 0 : int32_t(data.size()) + kPictureTrailerBytes;
    Handle block = TbNewHandle(size);
    if (block == nullptr) {
        ReportRuntimeError(kMessagePictureMemory, kTbMemFullErr);
        return false;
    }
    if (size > 0) {
        std::memcpy(*block, data.data(), data.size());
        std::memcpy(*block + data.size(), trailer, kPictureTrailerBytes);
    }
    // An error already standing before the call also gives false, even though the block has been
    // handed over.
    const int16_t before = LastLanguageError;
    SetPictureArg(frame, n, block);   // the argument takes the block over
    return LastLanguageError == before && LastLanguageError == 0;
}

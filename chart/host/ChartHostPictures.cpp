/*
 * Picture fields are read and written here with opposite handling of the handle: reading goes
 * through HostGetFieldValue and gives the caller a duplicate to own, while writing passes the
 * caller's handle straight to the host in a block of its own.
 */
#include "chart/host/ChartHostPictures.h"

#include "chart/host/ChartHostCalls.h"
#include "chart/module/ChartEntry.h"
#include "chart/module/ChartMemory.h"

#include "framework/core/HostParamBlock.h"

#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace plotwell {

namespace {

constexpr int32_t kSelSetFieldValue = 18;

} // namespace

// Returns 0 with *out null for an empty picture, so success alone does not promise a handle. A
// field of another kind gives kHostBadField.
int16_t HostGetPictureField(int16_t table, int16_t field, Handle* out)
{
    *out = nullptr;
    HostValue value;
    const int16_t err = HostGetFieldValue(table, field, &value);
    if (err != 0)
        return err;
    if (value.kind != kHostValuePicture)
        return kHostBadField;
    // The host's block is the record's own: the caller gets a copy.
    if (value.handle == nullptr || TbGetHandleSize(value.handle) == 0)
        return 0;
    // Duplication replaces the handle in this local; *out is set only once it has succeeded.
    Handle copy = value.handle;
    const OSErr copied = ChartDuplicateHandle(&copy);
    if (copied != 0)
        return copied;
    *out = copy;
    return 0;
}

// A null picture is sent as a null handle with length 0. The handle is not disposed of here.
int16_t HostSetPictureField(int16_t table, int16_t field, Handle picture)
{
    HostParamBlock block{};
    block.table = table;
    block.field = field;
    block.dataHandle = picture;
    block.dataLength = picture != nullptr ? TbGetHandleSize(picture) : 0;
    (void)CallHost(kSelSetFieldValue, &block);   // the host answers in the block
    return block.error;
}

} // namespace plotwell

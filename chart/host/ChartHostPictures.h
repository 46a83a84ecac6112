// The picture and BLOB fields of the current record, through the host
// entry as the other host calls go. Layer: chart.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

// A copy of the field's value of the current record in *out (the
// caller's; null for an empty value), or the host's result code.
[[nodiscard]] int16_t HostGetPictureField(int16_t table, int16_t field, Handle* out);
// The field of the current record takes the picture: 0 and the host owns
// the handle, or the host's result code and the handle stays the
// caller's.
[[nodiscard]] int16_t HostSetPictureField(int16_t table, int16_t field, Handle picture);

} // namespace plotwell

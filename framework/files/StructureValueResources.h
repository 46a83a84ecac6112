// The structure side of the small-value resource helpers: values kept as
// resources of the current pseudo resource file (the served structure's).
// Used by ResourceHelpers; the pseudo resource layer's error is kept in
// LastToolboxError.
#pragma once

#include "platform/toolbox/TbTypes.h"

// The results are those of the value helpers (kResValue...) or the layer's
// error codes.
[[nodiscard]] int16_t StructureReadResourceInto(uint32_t type, int16_t id, void* destination, int32_t length);
[[nodiscard]] int16_t StructureResourceCopy(uint32_t type, int16_t id, Handle* out);
[[nodiscard]] int16_t StructureWriteResourceData(uint32_t type, int16_t id, const void* data, int32_t length);
[[nodiscard]] int16_t StructureRemoveResource(uint32_t type, int16_t id);

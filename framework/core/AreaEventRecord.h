// The area event record of plug-in areas: one record for the whole program,
// 16 bytes, that every sender fills and the area's routine answers in. The
// plug-ins read and write it, so its layout is an interface. It stands here,
// below the form runtime and the plug-in layer, since both send through it:
// the form runtime for the plug-in areas of forms, the plug-in layer for the
// external windows. One thread: a sender fills the record, sends and reads
// the answer with no yield in between.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct AreaEventRecord {
    int16_t what = 0;
    int32_t message = 0;
    int32_t when = 0;
    int16_t whereV = 0;
    int16_t whereH = 0;
    int16_t modifiers = 0;
};
#pragma pack(pop)
static_assert(sizeof(AreaEventRecord) == 16);
extern AreaEventRecord gAreaEvent;

// The area properties block that goes with the extended initialisation
// (602, 607) and with the initialisation of an area inside a list's rows:
// 56 bytes, fields in the machine's order.
constexpr int32_t kAreaPropertiesSize = 56;
constexpr int16_t kAreaPropertiesVersion = 1542;

// Whether a call into a plug-in area (or a plug-in's change notification)
// is under way; a scoped setter keeps the outer state.
bool InPluginAreaCall();
class StPluginAreaCall {
public:
    StPluginAreaCall();
    ~StPluginAreaCall();
    StPluginAreaCall(const StPluginAreaCall&) = delete;
    StPluginAreaCall& operator=(const StPluginAreaCall&) = delete;

private:
    bool fOuter;
};

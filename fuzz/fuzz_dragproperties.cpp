// Fuzz target: drag-and-drop properties blocks handed over by form objects
// and plug-ins. A block is taken only when whole; a taken block answers
// every question within its entries and survives adding, finding and
// removing flavours.
#include "fuzz/FuzzSupport.h"

#include "framework/controls/VDragDropProperties.h"

#include "framework/core/VStr.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    VDragDropProperties properties;
    if (properties.Replace(data, int32_t(size)) != 0)
        return 0;
    if (properties.GetDataSize() > int32_t(size) + kDragPropertiesEntrySize)
        std::abort();
    VStr<63> name;
    name.FromCString("TEXT", 1);
    const int32_t offered = properties.CountFlavors(true, false);
    (void)properties.FindFlavor(name);   // any answer: the read must stay inside
    if (!properties.AddFlavor(1, 1, name) || properties.FindFlavor(name) == 0)
        std::abort();
    if (properties.CountFlavors(true, false) < offered)
        std::abort();
    properties.RemoveAcceptedFlavors();
    properties.RemoveFirstFlavors();
    if (properties.CountFlavors(true, true) != 0)
        std::abort();
    VDragDropProperties copy(properties.GetData(), properties.GetDataSize());
    if (copy.CountFlavors(true, true) != 0)
        std::abort();
    return 0;
}

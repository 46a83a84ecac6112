// A structure source over resources held in memory, and a small structure
// description shared by the structure tests.
#pragma once

#include <map>
#include <utility>

#include "structure/StructureWriter.h"

#include "protocol/VStructure.h"

class MemoryStructureSource : public VStructureSource {
public:
    explicit MemoryStructureSource(const std::vector<StructureResource>& resources)
    {
        for (const StructureResource& r : resources)
            fResources[{r.type, r.id}] = r.data;
    }
    [[nodiscard]] int16_t GetResource(uint32_t type, int16_t id, std::vector<uint8_t>* data) override;
    std::vector<uint8_t>& At(uint32_t type, int16_t id) { return fResources[{type, id}]; }

    std::map<std::pair<uint32_t, int16_t>, std::vector<uint8_t>> fResources;
};

FieldDescription Field(const char* name, uint8_t type);
// Customers (Name alpha, Age integer, City long integer -> Cities.Number,
// Orders subtable (Item alpha, Lines subtable (Quantity integer))),
// Cities (Number long integer, Name alpha, Region long integer -> Regions.Id),
// Regions (Id long integer, Capital long integer -> Cities.Number);
// Customers has the forms "Input" and "List".
StructureDescription SampleStructure();

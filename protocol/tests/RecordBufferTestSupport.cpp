/*
 * Turns a StructureDescription into a loaded VStructure in memory: the writer's resources go into
 * a map keyed by type and id, and VStructure::Load fetches them through GetResource.
 */
#include "protocol/tests/RecordBufferTestSupport.h"

#include <gtest/gtest.h>

#include "protocol/StructureFormat.h"

MemorySource::MemorySource(const std::vector<StructureResource>& resources)
{
    for (const StructureResource& r : resources)
        fResources[{r.type, r.id}] = r.data;
}

int16_t MemorySource::GetResource(uint32_t type, int16_t id, std::vector<uint8_t>* data)
{
    auto it = fResources.find({type, id});
    if (it == fResources.end())
        return kErrStructureMissing;
    *data = it->second;
    return 0;
}

FieldDescription MakeField(const char* name, uint8_t type)
{
    FieldDescription field;
    field.name = name;
    field.type = type;
    return field;
}

std::unique_ptr<VStructure> LoadDescription(const StructureDescription& description)
{
    std::vector<StructureResource> resources;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value; after a failure loading still runs.
    EXPECT_EQ(BuildStructureResources(description, false, &resources, &error), 0) << error;
    MemorySource source(resources);
    std::unique_ptr<VStructure> structure;
    EXPECT_EQ(VStructure::Load(source, &structure), 0);
    return structure;
}

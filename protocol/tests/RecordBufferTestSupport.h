// Builds a structure from a description through the structure writer and
// reader, for the record buffer tests.
#pragma once

#include <map>
#include <memory>
#include <utility>

#include "structure/StructureWriter.h"

#include "protocol/VStructure.h"

class MemorySource : public VStructureSource {
public:
    explicit MemorySource(const std::vector<StructureResource>& resources);
    [[nodiscard]] int16_t GetResource(uint32_t type, int16_t id, std::vector<uint8_t>* data) override;

private:
    std::map<std::pair<uint32_t, int16_t>, std::vector<uint8_t>> fResources;
};

FieldDescription MakeField(const char* name, uint8_t type);
std::unique_ptr<VStructure> LoadDescription(const StructureDescription& description);

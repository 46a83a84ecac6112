#include "app/shell/CompanionResources.h"

#include "framework/files/PseudoResManager.h"

namespace {

uint32_t TypeOfOwner(Handle owner)
{
    int16_t id = 0;
    uint32_t type = 0;
    // An owner no file holds answers id -10000, which names its companions.
    (void)PseudoGetResInfo(owner, &id, &type);
    return CompanionResourceType(id);
}

} // namespace

uint32_t CompanionResourceType(int16_t ownerId)
{
    return uint32_t('F') << 24 | uint32_t('i') << 16 | uint16_t(ownerId);
}

Handle GetCompanionResource(Handle owner, int16_t id)
{
    return PseudoGetResource(TypeOfOwner(owner), id, /*includeScrambled=*/false);
}

void AddCompanionResource(Handle owner, int16_t id, Handle data)
{
    PseudoAddResource(OwnedHandle(data), TypeOfOwner(owner), id);
}

void RemoveCompanionResource(Handle owner, int16_t id)
{
    // The file lets go of the loaded data as it removes the entry.
    if (Handle companion = GetCompanionResource(owner, id))
        PseudoRemoveResource(companion);
}

// Companion resources: data that belongs to one structure resource, kept in
// resources of the type 'F' 'i' followed by the owner's 16-bit id (high
// byte first), under an id the caller chooses. The structure editor's
// field-property dialogs keep their extra data so. An owner the resource
// layer does not know counts as id -10000. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

// The companion type of an owner id.
uint32_t CompanionResourceType(int16_t ownerId);
// The companion of the owner, or null.
Handle GetCompanionResource(Handle owner, int16_t id);
// The data belongs to the structure's file afterwards.
void AddCompanionResource(Handle owner, int16_t id, Handle data);
// Nothing when the owner has no such companion.
void RemoveCompanionResource(Handle owner, int16_t id);

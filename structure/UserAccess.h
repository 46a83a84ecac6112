// The access checks every subsystem asks: does the user of this process
// belong to group n? Group numbers here are k (1..G1) for group k of the
// first group table and -k for group k of the second; 0 is no group and
// always passes. The answer comes from the current token (the current
// process's, or the first process's when none is current and it has not
// ended). Where no token can be found the answer is no: a process that
// nobody logged in belongs to no group.
#pragma once

#include <cstdint>

class VSecurityToken;

// The current token (not retained), null when none.
VSecurityToken* CurrentSecurityToken();

bool IsUserInGroup(int16_t group, VSecurityToken* token);
bool IsProcessUserInGroup(int16_t group, int16_t process);
bool CanAccessDesign();
bool IsInAccessGroupSetting();
int32_t CurrentUserRecordValue();

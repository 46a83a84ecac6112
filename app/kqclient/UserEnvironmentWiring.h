// The user environment's editors, handed to the layers that open them: the
// query editor to the query commands, the Order By editor to the database
// client layer's sort, the formula editor to the query by formula; the
// About command's reach into the session.
#pragma once

#include "user/UserEnvironmentReach.h"

void RegisterUserEnvironmentWiring();
void UnregisterUserEnvironmentWiring();

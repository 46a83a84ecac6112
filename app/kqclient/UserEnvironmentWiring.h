// The user environment's editors, handed to the layers that open them: the
// query editor to the query commands, the Order By editor to the database
// client layer's sort.
#pragma once

void RegisterUserEnvironmentWiring();
void UnregisterUserEnvironmentWiring();

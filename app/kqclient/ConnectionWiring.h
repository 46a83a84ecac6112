// The connection sequence's server search, kept address and trash as the
// program hands them in (net/ConnectionServices.h).
#pragma once

void RegisterConnectionWiring();
void UnregisterConnectionWiring();

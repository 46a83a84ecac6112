// The plug-in areas of forms as the program hands them in: the form
// runtime's area events go to the loaded plug-ins' area routines, and the
// host entry point finds the areas of the current form for its area
// operations.
#pragma once

void RegisterFormAreasWiring();
void UnregisterFormAreasWiring();

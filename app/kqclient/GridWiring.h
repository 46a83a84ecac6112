// The grids' variable delegate as the program hands it in: the language's
// arrays behind the form runtime's list boxes
// (forms/runtime/LanguageGridVariables.h).
#pragma once

void RegisterGridWiring();
void UnregisterGridWiring();

// The language's formula editor command reaches the user environment's
// formula editor ("Calc Editor").
#pragma once

void RegisterFormulaCommandWiring();
void UnregisterFormulaCommandWiring();

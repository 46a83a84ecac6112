// References inside the texts the program shows ("<name>", "<[table]field>",
// "<?[table]>") reach the open structure, the current records and the
// process's variables; a form's static texts pass their form context as the
// table path and the record context.
#pragma once

void RegisterTextReferencesWiring();
void UnregisterTextReferencesWiring();

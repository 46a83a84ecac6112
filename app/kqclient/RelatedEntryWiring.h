// The related-record checks of data entry reach the form runtime and the
// program's dialogs: a field that starts a relation, once left, loads its
// related record (several found are offered in "Select Record", whose
// rows are read from the server as they are drawn), and a missing related
// record is offered for creation with the "CreateLinkedRecord" dialog and
// its table's input form.
#pragma once

void RegisterRelatedEntryWiring();
void UnregisterRelatedEntryWiring();

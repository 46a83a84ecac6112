// The count of changes to what a method name finds.
#include "platform/toolbox/CodeLookupChanges.h"

uint64_t gCodeLookupChanges = 1;

// The entry checks' hooks over the form runtime and the language: the form
// objects' stored choice lists and native controls, and the structure's
// named formats for the entry filters.
#pragma once

#include "db/EntryFilters.h"
#include "db/FormObjectServices.h"

FormObjectHooks EntryFormObjectHooks();
NamedFormatHooks EntryNamedFormatHooks();

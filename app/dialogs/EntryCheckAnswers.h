// The form object services' answers over the form runtime and the language: the form
// objects' stored choice lists and native controls.
#pragma once

#include "db/FormObjectServices.h"

FormObjectServicesDelegate& EntryFormObjects();

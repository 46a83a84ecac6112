// The form-object commands' delegate of the form runtime: the objects of the
// form the calling method runs in (else of the entry under way) that an object
// argument matches are changed or read.
#pragma once

class FormObjectDelegate;

FormObjectDelegate& FormRuntimeFormObjects();

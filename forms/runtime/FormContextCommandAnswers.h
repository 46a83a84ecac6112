// The delegate of the commands about the running call's form, over the form
// runtime: its pages, timer, character setting, list row, edited text, table
// and focused object, and the rejection of the record an entry accepts.
#pragma once

class FormContextDelegate;

FormContextDelegate& FormRuntimeFormContexts();

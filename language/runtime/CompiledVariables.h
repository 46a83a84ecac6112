// The variables the language keeps for itself, set up once compiled code
// has been loaded: OK and OKGS become Longint 0 and the import and export
// delimiters take their defaults. The values go through the variable
// references, so with compiled code active they land in its own table.
// Layer: language runtime.
#pragma once

extern const unsigned char kOKGSVariableName[];

void InitCompiledVariables();

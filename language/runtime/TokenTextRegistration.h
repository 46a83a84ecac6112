// The runtime's side of the structure layer's tokens-to-text services:
// the detokenizer, the tokenizer and the token reader handed to the
// structure's StructureLanguageDelegate, so that code below the runtime can print,
// tokenize and walk tokenized code, and the interprocess variables that
// form titles may name. LanguageRuntimeStartup registers them.
#pragma once

void RegisterTokenTextHooks();

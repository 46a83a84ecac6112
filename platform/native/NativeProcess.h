// Facts about the running program: the folder of its executable.
#pragma once

#include <string>

// The folder that holds the program's executable, with a trailing "/";
// empty when the system does not tell.
std::string NativeProgramFolder();

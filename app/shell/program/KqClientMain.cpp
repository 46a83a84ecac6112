// kqclient: the client program.
#include "app/shell/ShellProgram.h"

// Under the leak checker of the sanitizer build: SDL keeps a connection to
// the session bus for the process's life; the bus library's own allocation
// for it is not ours to free. Unused in other builds.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

int main(int argc, char** argv)
{
    return RunShellProgram(argc, argv);
}

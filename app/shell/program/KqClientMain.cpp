// kqclient: the client program.
#include "app/shell/ShellLayerServices.h"
#include "app/shell/ShellProgram.h"
#include "language/commands/LanguageCommands.h"
#include "language/runtime/LanguageRuntime.h"
#include "plugins/PluginHostEntry.h"

// Under the leak checker of the sanitizer build: SDL keeps a connection to
// the session bus for the process's life; the bus library's own allocation
// for it is not ours to free. Unused in other builds.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

int main(int argc, char** argv)
{
    // The layers above the shell start after the shell's own services and
    // stop before them.
    UpperLayerHooks upper;
    upper.start = [](void*) {
        LanguageRuntimeStartup();
        // The command table, the parameter access over the runtime's
        // variables and the command handlers.
        StartLanguageCommands();
        // The framework asks the application through the host entry point.
        RegisterPluginHostEntry();
    };
    upper.stop = [](void*) {
        StopLanguageCommands();
        LanguageRuntimeShutdown();
    };
    SetUpperLayerHooks(upper);
    return RunShellProgram(argc, argv);
}

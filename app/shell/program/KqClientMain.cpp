// kqclient: the client program.
#include "app/shell/ShellProgram.h"

int main(int argc, char** argv)
{
    return RunShellProgram(argc, argv);
}

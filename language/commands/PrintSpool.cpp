/*
 * Builds the path of a spool file without creating it: an environment variable set to nothing
 * counts as unset, and a *serial of 0 gives the first file number 1.
 */
#include "language/commands/PrintSpool.h"

#include <cstdlib>
#include <unistd.h>

std::string PrintSpoolFile(const char* kind, int* serial)
{
    std::string folder = "/tmp";
    if (const char* spool = std::getenv("KQ_PRINT_SPOOL"); spool != nullptr && spool[0] != 0)
        folder = spool;
    else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] != 0)
        folder = runtime;
    return folder + "/kqclient-" + kind + "-" + std::to_string(getpid()) + "-" + std::to_string(++*serial) + ".pdf";
}

// Test main: the framework's memory manager exists for the whole run, as it
// does in the program between start-up and shutdown.
#include "framework/core/VMemoryMgr.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A test that fails before it has read its kqclient to the end leaves the
// client running, and a client whose script has ended can spin until the
// machine is rebooted. At each test's end every client this test program
// started and that still runs is stopped; a test that passed has already
// seen its client end, so nothing else is touched.
class LeftClientStopper : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { StopLeftClients(); }

    static void StopLeftClients()
    {
        // Most test programs start no program at all: nothing to look for.
        siginfo_t child{};
        if (waitid(P_ALL, 0, &child, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD)
            return;
        DIR* folder = opendir("/proc");
        if (folder == nullptr)
            return;
        const pid_t self = getpid();
        while (dirent* entry = readdir(folder)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (pid <= 0 || *end != '\0')
                continue;
            char path[64];
            std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
            FILE* stat = std::fopen(path, "r");
            if (stat == nullptr)
                continue;
            // "pid (name) state ppid ...": the name may hold spaces, so
            // the fields after it are read from its closing parenthesis.
            char line[512] = {};
            const size_t got = std::fread(line, 1, sizeof line - 1, stat);
            std::fclose(stat);
            line[got] = '\0';
            const char* open = std::strchr(line, '(');
            const char* close = std::strrchr(line, ')');
            if (open == nullptr || close == nullptr || close < open)
                continue;
            char state = 0;
            long parent = 0;
            if (std::sscanf(close + 1, " %c %ld", &state, &parent) != 2 || parent != self || state == 'Z')
                continue;
            if (std::string(open + 1, close) == "kqclient")
                kill(static_cast<pid_t>(pid), SIGKILL);
        }
        closedir(folder);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new LeftClientStopper);
    gMemoryMgr = new VMemoryMgr_Mac();
    int result = RUN_ALL_TESTS();
    delete gMemoryMgr;
    gMemoryMgr = nullptr;
    return result;
}

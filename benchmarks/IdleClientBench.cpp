// An idle client: what kqclient costs while nothing happens, a form open.
//   BM_IdleClient: the real kqclient, headless, logged in as Alice to the
//     built sample served by kqserver on a free loopback port; once its
//     start-up has opened the customer list (the program reports "form
//     ready"), it is left alone for 30 s. Its scripted input file is
//     named but never written, so no event comes.
// The figures come from /proc: the voluntary context switches of all its
// threads (each a return from a wait that slept: a wake-up) and the CPU
// time it used. Counters: wakeups (per second) and cpu_ms (per second).
// The goal is 0 wake-ups a second while no timer is due.
#include "net/tests/KqServerProcess.h"

#include "platform/native/NativeSpawn.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kIdleSeconds = 30;

struct ClientUse {
    int64_t wakeups = 0;
    int64_t cpuTicks = 0;
};

// Every thread's voluntary switches, and the process's CPU ticks.
ClientUse Use(int32_t pid)
{
    ClientUse use;
    const std::string root = "/proc/" + std::to_string(pid);
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(root + "/task", error)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.compare(0, 24, "voluntary_ctxt_switches:") == 0)
                use.wakeups += std::stoll(line.substr(24));
    }
    std::ifstream stat(root + "/stat");
    const std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = all.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(all.substr(close + 2));
        std::string field;
        // Fields from the state on: utime and stime are the 12th and 13th.
        for (int32_t i = 1; i <= 13 && fields >> field; ++i)
            if (i == 12 || i == 13)
                use.cpuTicks += std::stoll(field);
    }
    return use;
}

// Reads the client's reports until one holds the text; false when they end
// or a minute passes first.
bool WaitForReport(NativeChildProcess* client, const std::string& text, std::string* reports)
{
    char buffer[4096];
    for (int32_t quiet = 0; reports->find(text) == std::string::npos;) {
        const int32_t n = client->Read(kNativeChildError, buffer, sizeof buffer, 1000);
        if (n < 0 || (n == 0 && ++quiet >= 60))
            return false;
        if (n > 0)
            reports->append(buffer, size_t(n));
    }
    return true;
}

void BM_IdleClient(benchmark::State& state)
{
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/kq-idle-client-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string folder = pattern;
    fs::create_directories(folder + "/served/files");
    for (const char* name : {"Structure", "Structure.users", "files/structure.res", "Records.sqlite"})
        fs::copy_file(std::string(KQ_SAMPLE_FOLDER) + "/" + name, folder + "/served/" + name);
    kqtest::KqServer server({"--folder", folder + "/served", "--files", folder + "/served/files", "--files-base",
        "Sample", "--no-search"});
    std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + folder, "XDG_CONFIG_HOME=" + folder + "/config",
        "XDG_DATA_HOME=" + folder + "/data", "TMPDIR=" + folder, "KQ_HEADLESS_INPUT=" + folder + "/input",
        "PATH=/usr/bin:/bin"};
    for (auto _ : state) {
        NativeChildProcess client;
        NativeSpawnRequest request;
        request.arguments = {KQ_CLIENT_PROGRAM, "--headless", "--server", "127.0.0.1:" + std::to_string(server.Port()),
            "--user", "Alice", "--password-stdin"};
        request.environment = &environment;
        request.pipeInput = true;
        request.pipeOutput = true;
        if (server.Port() == 0 || client.Start(request) != 0) {
            state.SkipWithError("kqserver or kqclient did not start");
            break;
        }
        const std::string password = "alice-pw\n";
        (void)client.Write(password.data(), int32_t(password.size()), 5000);
        client.CloseInput();
        std::string reports;
        if (!WaitForReport(&client, "kqclient: form ready: ", &reports)) {
            ::kill(client.ProcessId(), SIGKILL);
            state.SkipWithError("no form opened");
            break;
        }
        // The form's first drawing and the start-up's last requests settle.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const ClientUse before = Use(client.ProcessId());
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
        const ClientUse after = Use(client.ProcessId());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["wakeups"] = double(after.wakeups - before.wakeups) / seconds;
        state.counters["cpu_ms"] = double(after.cpuTicks - before.cpuTicks) * 1000.0 / double(sysconf(_SC_CLK_TCK))
            / seconds;
        ::kill(client.ProcessId(), SIGTERM);
        int32_t status = 0;
        // Ended on purpose: its status says nothing here.
        (void)client.WaitExit(30000, &status);
    }
    (void)server.Stop();
    std::error_code error;
    fs::remove_all(folder, error);
}

} // namespace

BENCHMARK(BM_IdleClient)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// An idle client: what kqclient costs while nothing happens.
//   BM_IdleClient: the real kqclient, headless, logged in as Alice to the
//     built sample served by kqserver on a free loopback port; once its
//     start-up has opened the customer list (the program reports "form
//     ready"), it is left alone for 30 s. Its scripted input file is
//     named but never written, so no event comes.
//   BM_IdleClientExitAlert: the same sample with an exit method that shows
//     an alert, kqclient in its SDL window on an Xvfb display of its own;
//     after the list is open it gets SIGTERM, the quit runs the exit
//     method, and once the alert is drawn (the program reports "dialog
//     shown: ") nobody answers it for 30 s.
// The figures come from /proc: the voluntary context switches of all its
// threads (each a return from a wait that slept: a wake-up) and the CPU
// time it used. Counters: wakeups (per second) and cpu_ms (per second).
// The goal is 0 wake-ups a second and no CPU while no timer is due. These
// are figures of our program alone (no peer does this job).
#include "net/tests/KqServerProcess.h"

#include "platform/native/NativeSpawn.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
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

// A scratch folder serving a copy of the built sample (or of the structure
// folder given), and the client's environment.
struct IdleRun {
    std::string folder;
    std::vector<std::string> environment;
};

bool PrepareRun(IdleRun* run, const std::string& served)
{
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/kq-idle-client-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return false;
    run->folder = pattern;
    fs::create_directories(run->folder + "/served/files");
    std::error_code error;
    for (const char* name : {"Structure", "Structure.users", "files/structure.res", "Records.sqlite"})
        fs::copy_file(served + "/" + name, run->folder + "/served/" + name, error);
    run->environment = {"XDG_RUNTIME_DIR=" + run->folder, "XDG_CONFIG_HOME=" + run->folder + "/config",
        "XDG_DATA_HOME=" + run->folder + "/data", "TMPDIR=" + run->folder, "PATH=/usr/bin:/bin"};
    return !error;
}

// Starts kqclient logged in as Alice on the server and waits until its list
// is open; false (the client killed) when it does not open.
bool StartClient(NativeChildProcess* client, const IdleRun& run, uint16_t port, bool headless, std::string* reports)
{
    NativeSpawnRequest request;
    request.arguments = {KQ_CLIENT_PROGRAM, "--server", "127.0.0.1:" + std::to_string(port), "--user", "Alice",
        "--password-stdin"};
    if (headless)
        request.arguments.insert(request.arguments.begin() + 1, "--headless");
    request.environment = &run.environment;
    request.pipeInput = true;
    request.pipeOutput = true;
    if (port == 0 || client->Start(request) != 0)
        return false;
    const std::string password = "alice-pw\n";
    (void)client->Write(password.data(), int32_t(password.size()), 5000);
    client->CloseInput();
    if (WaitForReport(client, "kqclient: form ready: ", reports))
        return true;
    client->Signal(SIGKILL);
    return false;
}

// Leaves the client alone for kIdleSeconds and sets the counters.
void MeasureIdle(benchmark::State& state, int32_t pid)
{
    // The form's first drawing and the start-up's last requests settle,
    // and the idle steps that follow any activity for a few seconds (a
    // double click's time, a tip's delay) have ended.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const ClientUse before = Use(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
    const ClientUse after = Use(pid);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["wakeups"] = double(after.wakeups - before.wakeups) / seconds;
    state.counters["cpu_ms"] = double(after.cpuTicks - before.cpuTicks) * 1000.0 / double(sysconf(_SC_CLK_TCK))
        / seconds;
}

void BM_IdleClient(benchmark::State& state)
{
    IdleRun run;
    if (!PrepareRun(&run, KQ_SAMPLE_FOLDER)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    run.environment.push_back("KQ_HEADLESS_INPUT=" + run.folder + "/input");
    kqtest::KqServer server({"--folder", run.folder + "/served", "--files", run.folder + "/served/files",
        "--files-base", "Sample", "--no-search"});
    for (auto _ : state) {
        NativeChildProcess client;
        std::string reports;
        if (!StartClient(&client, run, server.Port(), /*headless=*/true, &reports)) {
            state.SkipWithError("kqserver or kqclient did not start, or no form opened");
            break;
        }
        MeasureIdle(state, client.ProcessId());
        client.Signal(SIGTERM);
        int32_t status = 0;
        // Ended on purpose: its status says nothing here.
        (void)client.WaitExit(30000, &status);
    }
    (void)server.Stop();
    std::error_code error;
    std::filesystem::remove_all(run.folder, error);
}

// An X server of the benchmark's own on a free display; empty when there is
// no Xvfb.
std::string StartXvfb(NativeChildProcess* xvfb)
{
    NativeSpawnRequest request;
    request.arguments = {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
    request.pipeOutput = true;
    if (xvfb->Start(request) != 0)
        return std::string();
    std::string number;
    char buffer[64];
    for (int32_t quiet = 0; number.find('\n') == std::string::npos;) {
        const int32_t n = xvfb->Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
        if (n < 0 || (n == 0 && ++quiet >= 30))
            return std::string();
        if (n > 0)
            number.append(buffer, size_t(n));
    }
    return ":" + number.substr(0, number.find('\n'));
}

void BM_IdleClientExitAlert(benchmark::State& state)
{
    namespace fs = std::filesystem;
    NativeChildProcess xvfb;
    const std::string display = StartXvfb(&xvfb);
    if (display.empty()) {
        state.SkipWithError("Xvfb did not start (scripts/install-deps.sh installs it)");
        return;
    }
    IdleRun run;
    if (!PrepareRun(&run, KQ_SAMPLE_FOLDER)) {
        state.SkipWithError("no scratch folder");
        xvfb.Signal(SIGTERM);
        return;
    }
    // The sample with an exit method that shows an alert.
    std::string source;
    {
        std::ifstream in(std::string(KQ_SAMPLE_SOURCE_FOLDER) + "/sample.structure", std::ios::binary);
        source.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    source += "\nmethod \"On Exit\"\n    Show alert(\"The order book closes.\")\nend method\n";
    { std::ofstream(run.folder + "/alert.structure", std::ios::binary) << source; }
    const std::string served = run.folder + "/served";
    fs::remove(served + "/Structure");
    NativeChildProcess builder;
    NativeSpawnRequest build;
    build.arguments = {KQ_STRUCTURE_PROGRAM, "--resources", KQ_PROGRAM_RESOURCE_FILE, "--image", served + "/files",
        "Sample", "--records", std::string(KQ_SAMPLE_SOURCE_FOLDER) + "/sample.records",
        run.folder + "/alert.structure", served + "/Structure"};
    int32_t built = -1;
    fs::remove(served + "/Records.sqlite");
    if (builder.Start(build) != 0 || !builder.WaitExit(120000, &built) || built != 0) {
        state.SkipWithError("kqstructure did not build the sample with an exit alert");
        xvfb.Signal(SIGTERM);
        return;
    }
    run.environment.push_back("DISPLAY=" + display);
    kqtest::KqServer server({"--folder", served, "--files", served + "/files", "--files-base", "Sample",
        "--no-search"});
    for (auto _ : state) {
        NativeChildProcess client;
        std::string reports;
        if (!StartClient(&client, run, server.Port(), /*headless=*/false, &reports)) {
            state.SkipWithError("kqserver or kqclient did not start, or no form opened");
            break;
        }
        client.Signal(SIGTERM);
        if (!WaitForReport(&client, "dialog shown: ", &reports)) {
            client.Signal(SIGKILL);
            state.SkipWithError("the exit method's alert was not shown");
            break;
        }
        MeasureIdle(state, client.ProcessId());
        // Nobody answers the alert: the client is ended by force.
        client.Signal(SIGKILL);
        int32_t status = 0;
        (void)client.WaitExit(30000, &status);
    }
    (void)server.Stop();
    xvfb.Signal(SIGTERM);
    int32_t status = 0;
    (void)xvfb.WaitExit(10000, &status);
    std::error_code error;
    fs::remove_all(run.folder, error);
}

} // namespace

BENCHMARK(BM_IdleClient)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleClientExitAlert)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

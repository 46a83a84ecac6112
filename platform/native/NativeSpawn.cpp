// posix_spawnp with pipes made close-on-exec and every other descriptor
// closed in the child, signal handling reset to the defaults, and writes that
// cannot raise SIGPIPE in the caller.
#include "platform/native/NativeSpawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

// Runs a child program and exchanges bytes with it over up to three pipes. Start gathers
// descriptors and spawn settings in a SpawnParts and moves the caller's pipe ends into the object
// only once the spawn has succeeded, so a failed start leaves the object unchanged. Write and Read
// try the system call first and turn to WaitFor only when it would block; WaitFor empties the
// other output pipes into their pending strings, which Read hands out before it touches a
// descriptor. CheckExit keeps the exit status, and children that outlive their object go on a list
// swept by later starts and destructions.
extern char** environ;

namespace {

// Programs still running when their object went away; reaped later.
std::vector<pid_t>& Orphans()
{
    static std::vector<pid_t> sOrphans;
    return sOrphans;
}

void ReapOrphans()
{
    std::vector<pid_t>& orphans = Orphans();
    // With WNOHANG, 0 means still running. The pid (just reaped) and -1 (no such child) both drop
    // the entry, so no number stays listed once the system may give it to another process.
    orphans.erase(std::remove_if(orphans.begin(), orphans.end(),
                      [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; }),
        orphans.end());
}

// Monotonic, so setting the wall clock cannot move a deadline. 12 s and 345678901 ns give 12345.
int64_t NowMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Takes the variable by reference and leaves -1 in it, so closing twice is harmless and a later
// owner of the same number is not hit.
void CloseFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Affects the caller's end alone: the two ends of a pipe carry separate status flags, so the
// program still gets ordinary blocking streams.
void SetNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// write() with SIGPIPE held back: a program that closed its input gives
// EPIPE here instead of ending the caller.
ssize_t WriteNoSignal(int fd, const void* data, size_t count)
{
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE pending before the write is not ours and must stay pending.
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    const ssize_t written = write(fd, data, count);
    const int error = errno;
    // The failed write left a SIGPIPE pending on this thread. It is taken here with a zero
    // timeout, since restoring the mask would otherwise deliver it.
    if (written < 0 && error == EPIPE && !wasPending) {
        const timespec none {};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // The signal calls may change errno, and Write decides by it whether to retry, wait or close.
    errno = error;
    return written;
}

// An exit with 3 gives 3; an end by SIGKILL (9) gives 128 + 9 = 137.
int32_t ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Owns the descriptors and spawn objects of one start until it is done.
struct SpawnParts {
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    int error[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    // Set only after a successful init, because destroying an uninitialised spawn object is
    // undefined.
    bool haveActions = false;
    bool haveAttributes = false;

    // Runs on success too, where it closes the program's ends in the caller. An output write end
    // left open here would keep Read from ever seeing the end of the stream.
    ~SpawnParts()
    {
        for (int* pair : {input, output, error}) {
            CloseFd(pair[0]);
            CloseFd(pair[1]);
        }
        if (haveActions)
            posix_spawn_file_actions_destroy(&actions);
        if (haveAttributes)
            posix_spawnattr_destroy(&attributes);
    }
};

} // namespace

NativeChildProcess::~NativeChildProcess()
{
    CloseFd(fInput);
    CloseFd(fOutput.fd);
    CloseFd(fError.fd);
    if (fPid > 0 && !fExited && waitpid(fPid, nullptr, WNOHANG) == 0)
        Orphans().push_back(fPid);
    ReapOrphans();
}

int32_t NativeChildProcess::Start(const NativeSpawnRequest& request)
{
    ReapOrphans();
    // fPid is never reset, so an object starts one program at most; after a failed start it is
    // still -1 and Start may be tried again.
    if (fPid > 0 || request.arguments.empty() || request.arguments[0].empty())
        return EINVAL;
    SpawnParts parts;
    if (request.pipeInput && pipe2(parts.input, O_CLOEXEC) != 0)
        return errno;
    if (request.pipeOutput && (pipe2(parts.output, O_CLOEXEC) != 0 || pipe2(parts.error, O_CLOEXEC) != 0))
        return errno;

    int32_t result = posix_spawn_file_actions_init(&parts.actions);
    if (result != 0)
        return result;
    parts.haveActions = true;
    // The child carries these actions out in the order added: the pipe ends must be copied onto 0,
    // 1 and 2 before everything from 3 up is closed.
    posix_spawn_file_actions_t* actions = &parts.actions;
    if (request.pipeInput)
        result = posix_spawn_file_actions_adddup2(actions, parts.input[0], STDIN_FILENO);
    else
        result = posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (result == 0 && request.pipeOutput) {
        result = posix_spawn_file_actions_adddup2(actions, parts.output[1], STDOUT_FILENO);
        if (result == 0)
            result = posix_spawn_file_actions_adddup2(actions, request.joinError ? parts.output[1] : parts.error[1],
                STDERR_FILENO);
    }
    // The folder changes before the program is executed, so a relative program path containing a
    // slash is resolved from the new folder.
    if (result == 0 && !request.folder.empty())
        result = posix_spawn_file_actions_addchdir_np(actions, request.folder.c_str());
    // Nothing of the caller's but the three standard streams reaches the program.
    if (result == 0)
        result = posix_spawn_file_actions_addclosefrom_np(actions, STDERR_FILENO + 1);
    if (result != 0)
        return result;

    result = posix_spawnattr_init(&parts.attributes);
    if (result != 0)
        return result;
    parts.haveAttributes = true;
    // Blocked and ignored signals survive an exec, so the program would otherwise inherit the
    // caller's. SIGKILL and SIGSTOP are left out because their handling cannot be changed.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    result = posix_spawnattr_setsigmask(&parts.attributes, &none);
    if (result == 0)
        result = posix_spawnattr_setsigdefault(&parts.attributes, &all);
    if (result == 0)
        result = posix_spawnattr_setflags(&parts.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (result != 0)
        return result;

    // The arrays point into the request's strings, which need to last only until posix_spawnp
    // returns.
    std::vector<char*> argv;
    for (const std::string& argument : request.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // A list that is present but empty yields just the closing null, so the program starts with no
    // variables at all; only a null pointer inherits the caller's.
    if (request.environment != nullptr) {
        for (const std::string& entry : *request.environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
    }
    pid_t pid = -1;
    result = posix_spawnp(&pid, argv[0], actions, &parts.attributes, argv.data(),
        request.environment != nullptr ? envp.data() : environ);
    if (result != 0)
        return result;

    fPid = pid;
    fExited = false;
    // The caller keeps its ends only; the program's ends close here.
    if (request.pipeInput) {
        // Setting the moved end to -1 takes it from SpawnParts, whose destructor would otherwise
        // close it.
        fInput = parts.input[1];
        parts.input[1] = -1;
        SetNonBlocking(fInput);
    }
    if (request.pipeOutput) {
        fOutput.fd = parts.output[0];
        fError.fd = parts.error[0];
        parts.output[0] = -1;
        parts.error[0] = -1;
        SetNonBlocking(fOutput.fd);
        SetNonBlocking(fError.fd);
    }
    return 0;
}

// --- pipes ---

NativeChildProcess::Pipe* NativeChildProcess::PipeOf(int32_t stream)
{
    if (stream == kNativeChildOutput)
        return &fOutput;
    if (stream == kNativeChildError)
        return &fError;
    return nullptr;
}

// Relies on the descriptor being non-blocking: EAGAIN is what ends the loop while the program
// lives. Bytes gathered before the pipe closes stay in pending for Read.
void NativeChildProcess::Drain(Pipe& pipe)
{
    char buffer[65536];
    while (pipe.fd >= 0) {
        const ssize_t count = read(pipe.fd, buffer, sizeof buffer);
        if (count > 0) {
            pipe.pending.append(buffer, size_t(count));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno == EAGAIN)
            return;
        CloseFd(pipe.fd);   // the end, or a failure that ends it
    }
}

// A negative waitMs counts as 0 and still polls once.
bool NativeChildProcess::WaitFor(int fd, short events, int32_t waitMs)
{
    const int64_t deadline = NowMs() + std::max<int32_t>(waitMs, 0);
    for (;;) {
        pollfd watched[3];
        nfds_t count = 0;
        // The caller's descriptor is slot 0, and slot i belongs to others[i - 1]. During a Write
        // with both outputs open, fOutput is slot 1 and others[0], fError slot 2 and others[1].
        watched[count++] = pollfd {fd, events, 0};
        Pipe* others[2] = {nullptr, nullptr};
        for (Pipe* pipe : {&fOutput, &fError}) {
            if (pipe->fd >= 0 && pipe->fd != fd) {
                others[count - 1] = pipe;
                watched[count++] = pollfd {pipe->fd, POLLIN, 0};
            }
        }
        // Kept at 0 or more, since poll takes a negative timeout as no limit.
        const int64_t left = std::max<int64_t>(deadline - NowMs(), 0);
        const int ready = poll(watched, count, int(left));
        if (ready < 0 && errno != EINTR)
            return true;    // let the caller's own call report the failure
        // Hang-ups count as well: Drain then reads to the end and closes the pipe, which drops it
        // from the next round instead of waking poll again and again.
        for (nfds_t i = 1; ready > 0 && i < count; ++i) {
            if (watched[i].revents != 0)
                Drain(*others[i - 1]);
        }
        if (ready > 0 && watched[0].revents != 0)
            return true;
        if (NowMs() >= deadline)
            return false;
    }
}

int32_t NativeChildProcess::Write(const void* data, int32_t count, int32_t waitMs)
{
    if (fInput < 0)
        return -1;
    if (data == nullptr || count <= 0)
        return 0;
    // Allows one wait per call, so a second EAGAIN returns 0 rather than starting waitMs afresh.
    bool waited = false;
    for (;;) {
        const ssize_t written = WriteNoSignal(fInput, data, size_t(count));
        if (written > 0)
            return int32_t(written);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN) {
            CloseInput();
            return -1;
        }
        if (waited || !WaitFor(fInput, POLLOUT, waitMs))
            return 0;
        waited = true;
    }
}

void NativeChildProcess::CloseInput()
{
    CloseFd(fInput);
}

int32_t NativeChildProcess::Read(int32_t stream, void* buffer, int32_t size, int32_t waitMs)
{
    Pipe* pipe = PipeOf(stream);
    if (pipe == nullptr || buffer == nullptr || size <= 0)
        return pipe == nullptr ? -1 : 0;
    bool waited = false;
    for (;;) {
        // Pending bytes are older than those in the pipe and go first, even after the pipe has
        // closed. With 10 pending and size 4, three calls return 4, 4 and 2.
        if (!pipe->pending.empty()) {
            const size_t count = std::min(pipe->pending.size(), size_t(size));
            std::memcpy(buffer, pipe->pending.data(), count);
            pipe->pending.erase(0, count);
            return int32_t(count);
        }
        if (pipe->fd < 0)
            return -1;
        const ssize_t count = read(pipe->fd, buffer, size_t(size));
        if (count > 0)
            return int32_t(count);
        if (count < 0 && errno == EINTR)
            continue;
        // The count is tested first because read does not set errno at the end of a stream.
        if (count == 0 || errno != EAGAIN) {
            CloseFd(pipe->fd);
            return -1;
        }
        if (waited || !WaitFor(pipe->fd, POLLIN, waitMs))
            return 0;
        waited = true;
    }
}

bool NativeChildProcess::ReadToEnd(int32_t stream, std::string* text, int32_t waitMs)
{
    const int64_t deadline = NowMs() + std::max(waitMs, 0);
    char buffer[4096];
    for (;;) {
        const int64_t left = std::max<int64_t>(deadline - NowMs(), 0);
        // Waits in slices of at most a second: with waitMs 2500 and a silent program, about 1000,
        // 1000 and 500. A 0 from Read means only that a slice passed.
        const int32_t n = Read(stream, buffer, sizeof buffer, int32_t(std::min<int64_t>(left, 1000)));
        if (n < 0)
            return true;
        if (n > 0)
            text->append(buffer, size_t(n));
        else if (NowMs() >= deadline)
            return false;
    }
}

// --- exit ---

bool NativeChildProcess::Signal(int number)
{
    // Until CheckExit has reaped the program its number stays reserved, even if it has already
    // ended, so the signal cannot reach another process.
    if (fPid <= 0 || fExited)
        return false;
    return ::kill(fPid, number) == 0;
}

bool NativeChildProcess::CheckExit(int32_t* exitCode)
{
    if (fPid <= 0)
        return false;
    if (!fExited) {
        int status = 0;
        // The system hands out the status once, so it is kept in fExitCode and later calls answer
        // from there.
        const pid_t done = waitpid(fPid, &status, WNOHANG);
        if (done == 0)
            return false;
        fExited = true;
        // ECHILD: reaped elsewhere (children ignored); the status is lost.
        fExitCode = done == fPid ? ExitCodeOf(status) : -1;
    }
    if (exitCode != nullptr)
        *exitCode = fExitCode;
    return true;
}

// Checks before looking at the time, so waitMs 0 asks once. The pipes are not drained here: a
// program blocked on a full output pipe will not end until its output is read.
bool NativeChildProcess::WaitExit(int32_t waitMs, int32_t* exitCode)
{
    const int64_t deadline = NowMs() + std::max<int32_t>(waitMs, 0);
    while (!CheckExit(exitCode)) {
        const int64_t left = deadline - NowMs();
        if (fPid <= 0 || left <= 0)
            return false;
        // Sleeps 5 ms at most, or what is left: 3 ms gives 3000000 ns. A signal merely brings the
        // next check forward.
        const timespec pause {0, long(std::min<int64_t>(left, 5)) * 1000000L};
        nanosleep(&pause, nullptr);
    }
    return true;
}

void NativeCurrentEnvironment(std::vector<std::string>* entries)
{
    if (entries == nullptr)
        return;
    entries->clear();
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        entries->push_back(*entry);
}

bool NativeOpenWithDesktop(const std::string& target, const char* programVariable)
{
    const char* program = programVariable != nullptr ? std::getenv(programVariable) : nullptr;
    NativeSpawnRequest request;
    // A variable set to nothing counts as unset. Its value is taken whole as the program's name,
    // not split at spaces.
    request.arguments = {program != nullptr && program[0] != 0 ? program : "xdg-open", target};
    NativeChildProcess child;
    // True says the opener started, not that it opened the target. The child object ends here, and
    // a program still running is left to the orphan list.
    return child.Start(request) == 0;
}

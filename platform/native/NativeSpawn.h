// Starting another program with posix_spawn: the program and its arguments
// as an argument vector (no shell sees them), an optional environment and
// start folder, and optional pipes to its standard input, output and error.
// Pipes are read and written without blocking, with a bounded wait; while
// waiting on one pipe the others are drained into memory, so a program that
// fills one pipe while its caller waits on another never stalls both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Streams of NativeChildProcess::Read.
constexpr int32_t kNativeChildOutput = 1;
constexpr int32_t kNativeChildError = 2;

struct NativeSpawnRequest {
    // The program (a path, or a name looked up in the PATH folders) and
    // its arguments, each passed on as it stands.
    std::vector<std::string> arguments;
    // "NAME=value" entries the program gets in place of the caller's
    // environment; null to inherit it.
    const std::vector<std::string>* environment = nullptr;
    // The folder the program starts in; empty for the caller's.
    std::string folder;
    // With pipeInput the program reads a pipe the caller writes; without,
    // it reads an empty input (/dev/null). With pipeOutput its output and
    // error go to two pipes the caller reads; without, to the caller's.
    bool pipeInput = false;
    bool pipeOutput = false;
    // With pipeOutput, the program's error joins its output in the output
    // pipe, in the order written; the error pipe then only ends.
    bool joinError = false;
};

class NativeChildProcess {
public:
    NativeChildProcess() = default;
    // Closes the pipes. A program that still runs goes on; it is reaped
    // when it ends, at a later start or destruction of a child object.
    ~NativeChildProcess();

    NativeChildProcess(const NativeChildProcess&) = delete;
    NativeChildProcess& operator=(const NativeChildProcess&) = delete;

    // 0 when the program runs, else the system's error number (ENOENT for
    // a program that does not exist, EINVAL with no arguments or when a
    // child was already started by this object).
    int32_t Start(const NativeSpawnRequest& request);
    // Writes up to count bytes to the program's input, waiting at most
    // waitMs for room: the bytes taken (may be fewer than count), 0 when
    // none could be taken in time, -1 when there is no open input or the
    // program has closed it (the input is then closed).
    int32_t Write(const void* data, int32_t count, int32_t waitMs);
    // The program sees the end of its input.
    void CloseInput();
    bool HasInput() const { return fInput >= 0; }
    // Reads up to size bytes of the stream, waiting at most waitMs for
    // them: the count read, 0 when none came in time, -1 when the stream
    // has ended (or is not piped, or failed).
    int32_t Read(int32_t stream, void* buffer, int32_t size, int32_t waitMs);
    // Appends the stream to *text until it ends: a pause in the program's
    // output is no end. Gives up after waitMs in all: true when the stream
    // ended, false when the time ran out first.
    bool ReadToEnd(int32_t stream, std::string* text, int32_t waitMs);
    // True when the program has ended: *exitCode is its exit status, or
    // 128 plus the signal number that ended it.
    bool CheckExit(int32_t* exitCode);
    // CheckExit, waiting at most waitMs for the program to end.
    bool WaitExit(int32_t waitMs, int32_t* exitCode);
    int32_t ProcessId() const { return fPid; }
    // Sends the signal to the program while it runs (0 asks whether it
    // does); false when it never started or has ended and been waited for:
    // the process number is then no longer its own (-1 before a start,
    // which signalled every process the user may reach).
    bool Signal(int number);

private:
    struct Pipe {
        int fd = -1;
        std::string pending;    // drained while the caller waited elsewhere
    };
    Pipe* PipeOf(int32_t stream);
    // Reads everything the pipe holds now into its pending bytes; closes it
    // at its end.
    void Drain(Pipe& pipe);
    // Waits at most waitMs for fd to become ready for events (POLLIN or
    // POLLOUT), draining the output pipes meanwhile; false on time-out.
    bool WaitFor(int fd, short events, int32_t waitMs);

    int32_t fPid = -1;
    bool fExited = false;
    int32_t fExitCode = 0;
    int fInput = -1;
    Pipe fOutput;
    Pipe fError;
};

// The caller's environment as "NAME=value" entries, in its order.
void NativeCurrentEnvironment(std::vector<std::string>* entries);

// Opens target (a URL or a path) with the desktop's opener, "xdg-open", or
// with the program the environment variable programVariable names when it
// is set; the target is its one argument (no shell sees it) and the program
// goes on by itself. False when it could not be started.
bool NativeOpenWithDesktop(const std::string& target, const char* programVariable);

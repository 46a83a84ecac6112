// Starts another program with a command line, arguments, a start folder and
// an extended environment, and talks to it through pipes. Every word and
// argument reaches the program unchanged in its argument vector: no shell
// sees them. Waits on the pipes are short slices with a turn of the host
// (the scheduler and the user interface) between them.
#pragma once

#include "framework/core/VObject.h"
#include "framework/core/VText.h"

#include <memory>
#include <string>
#include <vector>

class NativeChildProcess;
class VArrayString;

// Results of VProcessLauncher::Launch.
constexpr int16_t kLaunchStarted = 0;
constexpr int16_t kLaunchFailed = 1;
// Bytes written to the program's input between two turns of the host.
constexpr int32_t kLaunchInputBlock = 8192;

class VProcessLauncher : public VObject {
public:
    VProcessLauncher();
    // Closes the pipes still open and frees the command line, the
    // environment and the arguments. A program still running goes on.
    ~VProcessLauncher() override;

    VProcessLauncher(const VProcessLauncher&) = delete;
    VProcessLauncher& operator=(const VProcessLauncher&) = delete;

    // --- setting up ---
    // The program and its first arguments, split into words at spaces,
    // tabs and line breaks; '...' keeps everything inside as it stands,
    // "..." too except that \" and \\ stand for " and \, and outside quotes
    // a backslash keeps the next character as it stands. Null clears it.
    void SetCommandLine(const VString* text);
    // The same from a zero-terminated Mac Roman text.
    void SetCommandLineMac(const char* text);
    // One argument after the command line's words, passed on unchanged.
    void AddArgument(const VString& text);
    void AddArgumentMac(const char* text);
    // The folder the program starts in; empty for the caller's.
    void SetCurrentDirectory(const VString& folder);
    // The program's environment: the caller's, with each named variable set
    // to its value (a later pair of the same name wins). Pairs with an
    // empty name, a name holding "=", or an empty value element are left
    // out. Arrays of different sizes, or empty ones, give the program the
    // caller's environment unchanged. The arrays themselves are not changed.
    void SetEnvironment(const VArrayString& names, const VArrayString& values);
    void FreeEnvironment();
    // Pipes to the program's input and to its output and error; both on by
    // default. Without an input pipe the program reads an empty input.
    void SetRedirectInput(bool on) { fRedirectInput = on; }
    bool GetRedirectInput() const { return fRedirectInput; }
    void SetRedirectOutput(bool on) { fRedirectOutput = on; }
    bool GetRedirectOutput() const { return fRedirectOutput; }
    // Kept for callers; programs have no window to hide here.
    void SetHideWindow(bool on) { fHideWindow = on; }
    bool GetHideWindow() const { return fHideWindow; }
    // Four option bytes whose meaning the callers fix (0, 0, 0, 1 at
    // first); the launcher keeps them and reads none. which is 0 to 3.
    uint8_t GetOption(int32_t which) const;
    void SetOption(int32_t which, uint8_t value);

    // --- running ---
    // kLaunchStarted when the program runs; kLaunchFailed when there is no
    // command line, it cannot be split, or the program cannot be started.
    // A program launched before goes on by itself, its pipes closed.
    [[nodiscard]] int16_t Launch();
    // Writes count bytes to the program's input in blocks of
    // kLaunchInputBlock, giving the host a turn before and after each, then
    // closes the input so that the program sees its end. The bytes written
    // (fewer when the program stopped reading); -1 when there is no open
    // input (none asked for, not launched, or written already).
    int32_t WriteInput(const void* bytes, int32_t count);
    // Nothing; the caller's step between writing and reading.
    void BeforeReading();
    // Read up to size bytes of what the program wrote to its output or
    // error, waiting for them: the count read, or -1 when nothing more
    // comes (the program closed it, no pipe, not launched).
    int32_t ReadOutput(void* buffer, int32_t size);
    int32_t ReadError(void* buffer, int32_t size);
    // The program's exit status once it has ended (128 + the signal number
    // when a signal ended it). When its output and error have been read to
    // their end, waits for the end, giving the host turns, for at most a
    // few seconds; otherwise does not wait. 0 while the program runs.
    int32_t GetStatus();

    // The words of a command line (see SetCommandLine); false for an
    // unclosed quote or a backslash at the end.
    static bool SplitCommandLine(const char* text, std::vector<std::string>* words);

private:
    int32_t ReadStream(int32_t stream, void* buffer, int32_t size);
    // Writes all of count bytes, waiting with turns of the host; false
    // when the program no longer reads.
    bool WriteWhole(const char* bytes, int32_t count);
    void StoreCommandLine(const VString* text);

    uint8_t fOptions[4] = {0, 0, 0, 1};
    Handle fCommandLine = nullptr;      // zero-terminated UTF-8
    bool fRedirectInput = true;
    bool fRedirectOutput = true;
    bool fHideWindow = false;
    VText fStartFolder;
    std::unique_ptr<VArrayString> fArguments;
    std::unique_ptr<NativeChildProcess> fChild;
    Handle fEnvironment = nullptr;      // "NAME=value" entries, each zero-ended, then a zero
    bool fOutputEnded = false;
    bool fErrorEnded = false;
};

// One running copy of the program per program folder, and the program's
// outside requests. The first copy listens on a user-private local socket
// (AF_UNIX) whose name comes from a hash of the program folder, in the
// user's runtime folder ($XDG_RUNTIME_DIR when it is an absolute path to a
// folder of this user that nobody else may enter, else a 0700 folder
// "/tmp/kqclient-<uid>" checked the same way). A later copy from the same
// folder connects, hands over its request (its arguments) and ends.
//
// A watch thread takes what arrives from outside while the program's one
// thread waits for input: requests of later copies (only from this same
// user, checked with the peer's credentials) and the termination signals
// SIGTERM and SIGINT, which are blocked in every thread and read through a
// signalfd, so no signal handler runs. Each arrival is queued or flagged
// and the wake routine is called, from the watch thread; the program's
// thread takes the request or sees the flag in its loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Blocks SIGTERM and SIGINT in the calling thread and every thread it
// starts afterwards; the program calls it first thing.
void NativeBlockTerminationSignals();

enum class NativeInstanceClaim : int32_t {
    kFirst,        // this copy listens; others hand their requests to it
    kHandedOver,   // another copy runs and took the request
    kRefused,      // another copy runs but did not take the request (too
                   // large, or it did not answer in time)
    kUnavailable,  // no private folder or socket: runs without the check
};

// The socket file used for a program folder (empty when no private
// runtime folder can be had).
std::string NativeInstanceSocketPath(const std::string& programFolder);

// Claims the folder's instance. When another copy listens, sends it the
// request (each argument as one string) and answers kHandedOver once it has
// acknowledged; a socket file nobody listens on is replaced. The reason of
// kRefused and kUnavailable goes into *problem.
NativeInstanceClaim NativeClaimSingleInstance(const std::string& programFolder,
    const std::vector<std::string>& request, std::string* problem);

// Starts the watch thread (once): wake(context) is called from it whenever
// a request or a termination signal arrived. False when it cannot start;
// the termination signals are then unblocked again in the calling thread.
bool NativeStartInstanceWatch(void (*wake)(void* context), void* context);
// The oldest request not yet taken; false when none.
bool NativeTakeInstanceRequest(std::vector<std::string>* request);
// Writes a request as a later copy sends it: {u32 count, count x {u32
// length, bytes}} in this machine's order. False, with nothing written, when
// it holds more strings or bytes than a copy accepts.
bool NativeFormatInstanceRequest(const std::vector<std::string>& request, std::string* message);
// Reads a request as the watch thread reads it from another copy, from a
// buffer holding exactly one request; false for anything else.
bool NativeParseInstanceRequest(const uint8_t* data, size_t size, std::vector<std::string>* request);
// Whether SIGTERM or SIGINT arrived.
bool NativeTerminationRequested();
// Stops the watch thread, closes the listening socket and removes its file.
void NativeReleaseSingleInstance();

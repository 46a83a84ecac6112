// The single-instance socket and the watch thread. A request travels as a
// u32 count of strings, then each string as a u32 length and its bytes
// (both copies run on this machine, so in its own byte order); the first
// copy answers one byte once it has queued the request.
#include "platform/native/NativeSingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// Checked on both sides: NativeFormatInstanceRequest refuses to build a longer list, and
// ReadRequest refuses to read one.
constexpr uint32_t kMaxRequestStrings = 256;
constexpr uint32_t kMaxRequestBytes = 64 * 1024;
// Bounds one wait for the socket to become ready, not a whole message; WaitFor starts it anew for
// each piece sent or received.
constexpr int kIoTimeoutMs = 2000;
constexpr char kAcknowledge = 'K';

// Shared by the program's thread and the watch thread. A descriptor of -1 is not open. Only
// requests is guarded by lock and terminate is atomic; the other fields are set before the watcher
// starts and cleared after it is joined, so the watcher reads them without the lock.
struct InstanceState {
    int listener = -1;
    int signals = -1;
    int stop = -1;
    std::string socketPath;
    std::thread watcher;
    void (*wake)(void*) = nullptr;
    void* wakeContext = nullptr;
    std::mutex lock;
    std::deque<std::vector<std::string>> requests;
    std::atomic<bool> terminate{false};
};

InstanceState& State()
{
    static InstanceState sState;
    return sState;
}

// Blocking, the signalfd and the unblocking on failure all take their set from here. They must
// agree: a signal that is blocked but not in the signalfd's set would stay pending and never be
// seen.
sigset_t TerminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

// FNV-1a over the folder's bytes: the same folder gives the same name.
uint64_t HashFolder(const std::string& folder)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : folder) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// A folder of this user that nobody else may enter.
bool IsPrivateFolder(const std::string& path)
{
    struct stat info{};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid()
        && (info.st_mode & 077) == 0;
}

std::string RuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime))
        return runtime;
    std::string folder = "/tmp/kqclient-" + std::to_string(getuid());
    // EEXIST is the normal case from the second start on. Whether the folder found there may be
    // used is decided by the check below, which uses lstat and so does not accept a symbolic link.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(folder) ? folder : std::string();
}

bool FillAddress(const std::string& path, sockaddr_un* address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    // A path exactly as long as sun_path is refused too, so that one zero byte from the memset
    // remains as its terminator.
    if (path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.data(), path.size());
    return true;
}

bool WaitFor(int descriptor, short events)
{
    pollfd entry{descriptor, events, 0};
    int ready = 0;
    do {
        // An interrupted wait starts again with the full time-out.
        ready = poll(&entry, 1, kIoTimeoutMs);
    } while (ready < 0 && errno == EINTR);
    // Also true when poll reports only an error or a hang-up; the send or recv that follows then
    // fails and tells the caller.
    return ready > 0;
}

bool SendAll(int descriptor, const void* data, size_t length)
{
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
        if (!WaitFor(descriptor, POLLOUT))
            return false;
        // Without MSG_NOSIGNAL, writing to a peer that has closed would raise SIGPIPE, whose
        // default action ends the program. The call may take only part of the bytes, hence the
        // loop.
        const ssize_t sent = send(descriptor, bytes, length, MSG_NOSIGNAL);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        length -= size_t(sent);
    }
    return true;
}

bool ReceiveAll(int descriptor, void* data, size_t length)
{
    char* bytes = static_cast<char*>(data);
    while (length > 0) {
        if (!WaitFor(descriptor, POLLIN))
            return false;
        const ssize_t got = recv(descriptor, bytes, length, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Zero means that the peer closed before all the bytes came, so the item is incomplete and
        // counts as a failure.
        if (got <= 0)
            return false;
        bytes += got;
        length -= size_t(got);
    }
    return true;
}

bool SendRequest(int descriptor, const std::vector<std::string>& request)
{
    std::string message;
    // Formatting comes first, so an oversized request fails before a byte is sent. The claim
    // reports that as kRefused, just like a missing acknowledgement.
    if (!NativeFormatInstanceRequest(request, &message))
        return false;
    char answer = 0;
    return SendAll(descriptor, message.data(), message.size()) && ReceiveAll(descriptor, &answer, 1)
        && answer == kAcknowledge;
}

// Reads a request {u32 count, count x {u32 length, bytes}} in this machine's
// order through read(buffer, length), which answers false when the bytes
// cannot be had. At most kMaxRequestStrings strings and kMaxRequestBytes
// bytes in all; anything beyond is refused before it is allocated.
template <typename ReadBytes>
bool ReadRequest(ReadBytes read, std::vector<std::string>* request)
{
    uint32_t count = 0;
    if (!read(&count, 4) || count > kMaxRequestStrings)
        return false;
    uint32_t total = 4;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        if (!read(&length, 4))
            return false;
        total += 4;
        if (length > kMaxRequestBytes - total)
            return false;
        total += length;
        std::string item(length, '\0');
        // An empty string has no bytes to read but is still added, so empty arguments keep their
        // place in the list.
        if (length > 0 && !read(item.data(), length))
            return false;
        // Strings are appended as they arrive: after a later failure the earlier ones are still in
        // *request, so callers must check the answer before using it.
        request->push_back(std::move(item));
    }
    return true;
}

bool ReceiveRequest(int descriptor, std::vector<std::string>* request)
{
    return ReadRequest([descriptor](void* data, size_t length) { return ReceiveAll(descriptor, data, length); },
        request);
}

int OpenLocalSocket()
{
    return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// Takes one connection: only a peer of this same user is heard.
void AcceptRequest(InstanceState& state)
{
    // The listener is non-blocking, so a connection that vanished between poll and this call gives
    // an error here instead of holding up the watch thread.
    const int peer = accept4(state.listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0)
        return;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    std::vector<std::string> request;
    // The order matters: the peer's user is checked before any byte of its request is read.
    if (getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == getuid()
        && ReceiveRequest(peer, &request)) {
        {
            // The inner block releases the lock before wake is called. A wake routine that led
            // straight to NativeTakeInstanceRequest would otherwise deadlock on it.
            std::lock_guard<std::mutex> guard(state.lock);
            state.requests.push_back(std::move(request));
        }
        // The wake goes first: a copy that has its acknowledgement knows the
        // running one has been told.
        if (state.wake != nullptr)
            state.wake(state.wakeContext);
        // A copy that has quit before its acknowledgement has nothing to be told.
        (void)SendAll(peer, &kAcknowledge, 1);
    }
    close(peer);
}

void Watch(InstanceState* state)
{
    for (;;) {
        pollfd entries[3] = {{state->stop, POLLIN, 0}, {state->signals, POLLIN, 0}, {state->listener, POLLIN, 0}};
        // The listener stands last so that a count of 2 leaves it out. That is the case when this
        // copy did not become the listening one but still watches for signals.
        const nfds_t count = state->listener >= 0 ? 3 : 2;
        const int ready = poll(entries, count, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Looked at before the other entries, so a release ends the thread even when signals or
        // connections are waiting as well.
        if (entries[0].revents != 0)
            return;
        if (entries[1].revents != 0) {
            signalfd_siginfo info{};
            // Takes one signal a round. If the other one is pending too, the descriptor stays
            // readable and the next poll returns at once.
            if (read(state->signals, &info, sizeof info) == ssize_t(sizeof info)) {
                // Set before the wake, so that the thread being woken already finds the flag.
                state->terminate = true;
                if (state->wake != nullptr)
                    state->wake(state->wakeContext);
            }
        }
        if (count == 3 && entries[2].revents != 0)
            AcceptRequest(*state);
    }
}

} // namespace

void NativeBlockTerminationSignals()
{
    // A thread inherits the mask of the thread that starts it. One started before this call would
    // keep the signals unblocked, and they could take their default action there instead of
    // reaching the signalfd.
    sigset_t set = TerminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

std::string NativeInstanceSocketPath(const std::string& programFolder)
{
    const std::string folder = RuntimeFolder();
    if (folder.empty())
        return {};
    // The name takes 10 characters of prefix, 16 hex digits and 5 of suffix, so 31 and the closing
    // zero fit into the 40.
    char name[40];
    std::snprintf(name, sizeof name, "/kqclient-%016llx.sock", static_cast<unsigned long long>(HashFolder(programFolder)));
    return folder + name;
}

NativeInstanceClaim NativeClaimSingleInstance(const std::string& programFolder,
    const std::vector<std::string>& request, std::string* problem)
{
    InstanceState& state = State();
    const std::string path = NativeInstanceSocketPath(programFolder);
    sockaddr_un address{};
    if (path.empty() || !FillAddress(path, &address)) {
        *problem = "no private runtime folder for the instance socket";
        return NativeInstanceClaim::kUnavailable;
    }
    // Two tries: a copy that starts at the same moment may win the bind.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int client = OpenLocalSocket();
        if (client < 0)
            break;
        // Success only shows that a socket listens there: the system completes the connection
        // before the watch thread accepts it. That is why SendRequest waits for the
        // acknowledgement, and why a first copy must start its watch to be able to take requests.
        if (connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const bool sent = SendRequest(client, request);
            close(client);
            if (sent)
                return NativeInstanceClaim::kHandedOver;
            *problem = "the running copy did not take the request";
            return NativeInstanceClaim::kRefused;
        }
        close(client);
        // Nobody listens: a file left by a copy that ended abruptly goes.
        struct stat info{};
        // Only a socket owned by this user is removed. Anything else at the path stays, and the
        // bind below then fails.
        if (lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == getuid())
            unlink(path.c_str());
        const int listener = OpenLocalSocket();
        if (listener < 0)
            break;
        if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
            && listen(listener, 8) == 0) {
            // Needed by AcceptRequest, which must not block the watch thread in accept4.
            fcntl(listener, F_SETFL, fcntl(listener, F_GETFL) | O_NONBLOCK);
            state.listener = listener;
            // Remembered only by the copy that bound the socket, so that
            // NativeReleaseSingleInstance in any other copy does not remove the running copy's
            // file.
            state.socketPath = path;
            return NativeInstanceClaim::kFirst;
        }
        close(listener);
    }
    *problem = std::string("cannot open the instance socket: ") + std::strerror(errno);
    return NativeInstanceClaim::kUnavailable;
}

bool NativeFormatInstanceRequest(const std::vector<std::string>& request, std::string* message)
{
    message->clear();
    if (request.size() > kMaxRequestStrings)
        return false;
    // The size is worked out before anything is written, so a refusal leaves *message empty. The
    // limit includes the count and the lengths: the strings "ab" and "" need 4 + (4 + 2) + (4 + 0)
    // = 14 bytes, and a single string can have at most 65536 - 8 = 65528.
    size_t total = 4;
    for (const std::string& item : request) {
        total += 4 + item.size();
        if (total > kMaxRequestBytes)
            return false;
    }
    auto put = [message](uint32_t value) { message->append(reinterpret_cast<const char*>(&value), 4); };
    put(uint32_t(request.size()));
    for (const std::string& item : request) {
        put(uint32_t(item.size()));
        *message += item;
    }
    return true;
}

bool NativeParseInstanceRequest(const uint8_t* data, size_t size, std::vector<std::string>* request)
{
    size_t at = 0;
    const bool whole = ReadRequest(
        [&](void* out, size_t length) {
            // at never passes size, so the subtraction cannot wrap; adding length to at instead
            // could overflow.
            if (length > size - at)
                return false;
            std::memcpy(out, data + at, length);
            at += length;
            return true;
        },
        request);
    // Bytes left over after the last string make the buffer invalid, even though the strings
    // themselves were read.
    return whole && at == size;
}

bool NativeStartInstanceWatch(void (*wake)(void* context), void* context)
{
    InstanceState& state = State();
    // With the watch already running, the new wake and context are ignored and the first ones stay
    // in use.
    if (state.watcher.joinable())
        return true;
    sigset_t set = TerminationSignals();
    // A signalfd only gets signals that are blocked, so NativeBlockTerminationSignals must have
    // run before.
    state.signals = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    state.stop = eventfd(0, EFD_CLOEXEC);
    state.wake = wake;
    state.wakeContext = context;
    if (state.signals >= 0 && state.stop >= 0) {
        // The thread constructor throws when the system cannot start a thread; that ends in the
        // same clean-up as a missing descriptor.
        try {
            state.watcher = std::thread(Watch, &state);
            return true;
        } catch (...) {
        }
    }
    // Nobody would read the blocked signals: they take their default
    // action again rather than leave the program deaf to them.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return false;
}

bool NativeTakeInstanceRequest(std::vector<std::string>* request)
{
    InstanceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.requests.empty())
        return false;
    *request = std::move(state.requests.front());
    state.requests.pop_front();
    return true;
}

bool NativeTerminationRequested()
{
    // Nothing sets the flag back, so once true this stays true, even after
    // NativeReleaseSingleInstance.
    return State().terminate;
}

void NativeReleaseSingleInstance()
{
    InstanceState& state = State();
    if (state.watcher.joinable()) {
        // An eventfd takes writes of eight bytes, hence the 64-bit value. The watcher must be
        // joined before the descriptors are closed below, since it polls them.
        const uint64_t one = 1;
        // A full pipe already holds a wake-up for the watcher.
        (void)!write(state.stop, &one, sizeof one);
        state.watcher.join();
    }
    // Setting each to -1 makes a second release harmless; otherwise it could close an unrelated
    // file that has since been given the same number.
    for (int* descriptor : {&state.listener, &state.signals, &state.stop}) {
        if (*descriptor >= 0)
            close(*descriptor);
        *descriptor = -1;
    }
    if (!state.socketPath.empty())
        unlink(state.socketPath.c_str());
    state.socketPath.clear();
    state.wake = nullptr;
    state.wakeContext = nullptr;
    std::lock_guard<std::mutex> guard(state.lock);
    state.requests.clear();
}

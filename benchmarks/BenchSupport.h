// Helpers shared by the benchmarks: a scratch folder for the files they
// write, the texts they sort and convert, drawn from fixed seeds so that
// every run measures the same input, and a link of a benchmark's own to
// its kqserver.
#pragma once

#include "net/RequestChannel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// A folder under the temporary folder, made on first use and removed with
// everything in it when the program ends.
const std::string& ScratchFolder();
// The same in memory (/dev/shm) where the system has it, else the scratch
// folder: for files whose every change is synced to disk, so that a run
// measures the work and not the disk's flushes.
const std::string& MemoryScratchFolder();

// count words of 4 to 16 letters: ASCII letters of both cases with now and
// then a Latin-1 accented letter, all in Mac Roman and in CP1252 (so that
// both the array's order and ICU's case-insensitive order see the same
// text). With distinct > 0, the words are drawn from that many values.
std::vector<std::u16string> RandomWords(int32_t count, uint32_t seed, int32_t distinct = 0);

// size bytes of text in a single-byte code page: mostly ASCII letters,
// spaces and punctuation, one byte in eight from 0x80..0xFF.
std::vector<uint8_t> RandomSingleByteText(size_t size, uint32_t seed, bool macRoman);

// About units UTF-16 units of text mixing Latin, Cyrillic, CJK and emoji
// (surrogate pairs), never splitting a pair.
std::u16string MixedScriptText(size_t units, uint32_t seed);

// A connection of one benchmark file to its own kqserver. The client
// sends every request of the main process on the link of the main
// connection record, whatever the server address says (the address is
// only used to open a link that is missing), so a benchmark that talks to
// a server of its own keeps its link in a record of its own and puts it in
// the main record's place for its scope (ServerScope).
class ServerLink {
public:
    ServerLink() = default;
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;
    // Opens the link to kqserver on 127.0.0.1:port into this record, the
    // main record and the server address as they were before; the error.
    int16_t Connect(uint16_t port);
    void* Address() const { return fAddress; }

private:
    friend class ServerScope;
    ConnectionRecord fRecord;
    void* fAddress = nullptr;
};

// The link's record and address are the main ones for the scope; the
// ones before come back after it, with whatever the link's record became
// (a reconnection, posted requests) kept in the link.
class ServerScope {
public:
    explicit ServerScope(ServerLink& link);
    ~ServerScope();
    ServerScope(const ServerScope&) = delete;
    ServerScope& operator=(const ServerScope&) = delete;

private:
    ServerLink& fLink;
    void* fAddress;
};

} // namespace bench

// Server discovery of the TCP component: the 96-byte search datagram (three
// zero-terminated name fields of 32 bytes: computer name, published name,
// server name), the answering side of a listening component, the search by
// name used while resolving an address, and the search contexts of the
// connection dialog. Names travel in the Mac character set. Datagrams of
// any other length, and requests for another published name, are ignored.
// Nothing here blocks except the search by name, which waits at most 120
// ticks for answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kSearchDatagramSize = 96;
constexpr int32_t kSearchFieldSize = 32;
constexpr int32_t kSearchNameLimit = 31;
constexpr const char* kDefaultPublishedName = "KQ Server";
// How long a search by name listens for answers.
constexpr int32_t kSearchByNameTicks = 120;

// A datagram's three names, each at most 31 characters.
struct SearchDatagram {
    std::string computer;
    std::string published;
    std::string server;
    bool byName = false;    // a request by name: the computer field holds 09 00
};

// Reads a received datagram: false when it is not exactly 96 bytes. Each
// field ends at its first zero byte, at most 31 characters.
bool ReadSearchDatagram(const uint8_t* bytes, int32_t length, SearchDatagram* datagram);
// Writes the 96 bytes (names cut to 31 characters, zero-filled; a request
// by name gets 09 00 in the computer field).
void WriteSearchDatagram(const SearchDatagram& datagram, uint8_t bytes[kSearchDatagramSize]);

// The TCP component's character tables: names converted in place between
// the Mac character set and the ANSI code page (the low 128 codes stay).
void MacToAnsiName(std::string* name);
void AnsiToMacName(std::string* name);
uint8_t MacToAnsiByte(uint8_t byte);
uint8_t AnsiToMacByte(uint8_t byte);

// Where searches are sent: 255.255.255.255 (the local network) unless set
// (host order; the tests use the loopback address).
void SetServerSearchAddress(uint32_t ip);
uint32_t ServerSearchAddress();

// The answering side of a listening component.
class ServerAnnouncer {
public:
    ServerAnnouncer() = default;
    ~ServerAnnouncer();
    ServerAnnouncer(const ServerAnnouncer&) = delete;
    ServerAnnouncer& operator=(const ServerAnnouncer&) = delete;

    // Prepares the announcement (this computer's name, the published name,
    // the server name with tabs turned into underscores) and binds the UDP
    // socket to ip:port (host order), the address the framed listener
    // listens on: 0 (every local address) hears broadcasts; a server that
    // listens on loopback only is not announced to the network. 0 or -10002.
    int16_t Start(uint32_t ip, uint16_t port, const std::string& publishedName,
        const std::string& serverName);
    // Answers every waiting request for this server; refusing: reads them
    // and answers none.
    void Answer(bool refusing);
    // The announcement's fields as they go out.
    const SearchDatagram& Announcement() const { return fAnnouncement; }
    // Whether a request is answered by this announcement.
    static bool Matches(const SearchDatagram& request, const SearchDatagram& announcement);
    int32_t Socket() const { return fSocket; }

private:
    int32_t fSocket = -1;
    SearchDatagram fAnnouncement;
    uint8_t fBytes[kSearchDatagramSize] = {};
};

// Searches the network for the server named in text ("server" or "server
// TAB computer") among the servers published as findName on port. True
// with the sender's address (host order) and port when one answered.
bool FindServerByName(const std::string& text, const std::string& findName, uint16_t port,
    uint32_t* ip, uint16_t* senderPort);

// One answer to a search, its names in ANSI.
struct SearchAnswer {
    std::string server;
    std::string computer;
    uint32_t ip = 0;       // the sender, host order
    uint16_t port = 0;
};

// A search context of the connection dialog: requests for one published
// name and the list of answers, three Pascal strings per entry (server
// name, computer name, dotted address of the sender).
class ServerSearch {
public:
    ServerSearch(const std::string& name, uint16_t port) : fName(name), fPort(port) {}
    ~ServerSearch();
    ServerSearch(const ServerSearch&) = delete;
    ServerSearch& operator=(const ServerSearch&) = delete;

    // Opens the UDP socket (broadcasts allowed, any free port); false when it cannot.
    bool Open();
    void Close();
    // Sends one request (computer and server fields empty).
    int16_t Send();
    // Reads every waiting answer into the list (rebuilt each call): the
    // number of entries.
    int32_t Collect();
    const std::vector<uint8_t>& List() const { return fList; }
    // The answers of the last Collect().
    const std::vector<SearchAnswer>& Answers() const { return fAnswers; }
    int32_t Socket() const { return fSocket; }

private:
    std::string fName;
    uint16_t fPort;
    int32_t fSocket = -1;
    std::vector<uint8_t> fList;
    std::vector<SearchAnswer> fAnswers;
};

// The dotted text of an IPv4 address (host order).
std::string DottedAddress(uint32_t ip);

// Server search datagrams, the answering side and the searching side.
#include "transport/TcpDiscovery.h"

#include "transport/NetParamBlock.h"
#include "transport/SockGen.h"
#include "transport/TcpTimers.h"

#include "platform/native/NativeSocket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// High halves (codes 128 to 255) of the component's two tables.
constexpr uint8_t kMacToAnsi[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95, 0xB6, 0xDF, 0xAE, 0xA9, 0xAA, 0xB4, 0xA8, 0x23, 0xC6, 0xD8,
    0x83, 0xB1, 0x83, 0x83, 0xA5, 0xB5, 0x83, 0x83, 0x83, 0x83, 0x83, 0xAA, 0xB0, 0x83, 0xE6, 0xF8,
    0xBF, 0x83, 0xAC, 0x83, 0x83, 0x83, 0x83, 0xAB, 0xBB, 0x85, 0x83, 0xC0, 0xC3, 0xD5, 0x83, 0x83,
    0xAD, 0x83, 0x84, 0x84, 0xB4, 0x82, 0xF7, 0x83, 0xFF, 0xFF, 0x2F, 0xA4, 0x3C, 0x3E, 0x83, 0x83,
    0x87, 0xB7, 0x82, 0x84, 0xC2, 0xCA, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4, 0x83, 0xD2,
    0xDA, 0xDB, 0xD9, 0xB9, 0x83, 0x83, 0xAF, 0x83, 0x83, 0x83, 0x83, 0x83, 0x83, 0x83, 0x83, 0x83,
};
// Indexed by code minus 128, as its counterpart is. Several codes share one entry, so a converted
// name does not always convert back to what it was.
constexpr uint8_t kAnsiToMac[128] = {
    0x80, 0x81, 0xAB, 0xC4, 0xD3, 0xC9, 0xA0, 0xE0, 0xF6, 0xE4, 0xA4, 0x3C, 0xCE, 0xC4, 0xC4, 0xC4,
    0xC4, 0xE2, 0xE2, 0xD3, 0xD2, 0xA5, 0xD0, 0xD1, 0xD3, 0xAA, 0xC4, 0x3E, 0xCF, 0xC4, 0xC4, 0xD9,
    0xC4, 0xC1, 0xA2, 0xA3, 0xDB, 0xB4, 0xC4, 0xA4, 0xAC, 0xA9, 0xBB, 0xC7, 0xC2, 0xF8, 0xA8, 0xC4,
    0xA1, 0xB1, 0xC4, 0xC4, 0xAB, 0xB5, 0xA6, 0xE1, 0xFE, 0xF5, 0xA1, 0xC8, 0xC4, 0xC4, 0xC4, 0xC0,
    0xCB, 0xE7, 0xE5, 0xCC, 0x80, 0x81, 0xAE, 0x82, 0xE9, 0x83, 0xE6, 0xE8, 0x93, 0x92, 0x94, 0x95,
    0xC4, 0x84, 0xF1, 0xEE, 0xEF, 0xCD, 0x85, 0xC4, 0xAF, 0xF4, 0xF2, 0xF3, 0x86, 0xC4, 0xC4, 0xA7,
    0x88, 0x87, 0x89, 0x8B, 0x8A, 0x8C, 0xBE, 0x8D, 0x8F, 0x8E, 0x90, 0x91, 0x93, 0x92, 0x94, 0x95,
    0xB6, 0x96, 0x98, 0x97, 0x99, 0x9B, 0x9A, 0xD6, 0xBF, 0x9D, 0x9C, 0x9E, 0x9F, 0xC4, 0xC4, 0xC4,
};

// Read afresh at each send by both FindServerByName and ServerSearch::Send, so a change takes
// effect with the next request, even on a search already open.
uint32_t sSearchAddress = 0xFFFFFFFFu;

std::string Field(const uint8_t* bytes)
{
    // The limit stops the scan at 31 characters even when the sender left out the terminating
    // zero, so a name never runs on into the next field.
    size_t length = 0;
    while (length < size_t(kSearchNameLimit) && bytes[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

void PutField(uint8_t* bytes, const std::string& text)
{
    // Zeroing all 32 bytes first clears what the buffer held and, with the cut to 31 characters,
    // guarantees a terminating zero.
    std::memset(bytes, 0, kSearchFieldSize);
    size_t length = std::min<size_t>(text.size(), kSearchNameLimit);
    std::memcpy(bytes, text.data(), length);
}

void AppendPascal(std::vector<uint8_t>* list, const std::string& text)
{
    // A Pascal string's length is one byte, so longer text is cut to 255 to keep length and
    // content in step.
    size_t length = std::min<size_t>(text.size(), 255);
    list->push_back(uint8_t(length));
    list->insert(list->end(), text.begin(), text.begin() + ptrdiff_t(length));
}

// Also runs when nothing was opened, for instance from a destructor after Close. Resetting the
// caller's variable keeps a closed descriptor from being used again.
void CloseSocket(int32_t* socket)
{
    NativeSocketAbort(*socket);
    *socket = kNativeNoSocket;
}

} // namespace

// --- datagrams and names ---

bool ReadSearchDatagram(const uint8_t* bytes, int32_t length, SearchDatagram* datagram)
{
    // On refusal the caller's datagram is left as it was, so its fields mean nothing unless the
    // result is true.
    if (bytes == nullptr || length != kSearchDatagramSize)
        return false;
    // Both bytes count: a computer name that merely starts with a tab has a nonzero second byte
    // and is read as an ordinary name.
    datagram->byName = bytes[0] == 0x09 && bytes[1] == 0;
    datagram->computer = datagram->byName ? std::string() : Field(bytes);
    datagram->published = Field(bytes + kSearchFieldSize);
    datagram->server = Field(bytes + 2 * kSearchFieldSize);
    return true;
}

void WriteSearchDatagram(const SearchDatagram& datagram, uint8_t bytes[kSearchDatagramSize])
{
    // The lone tab followed by PutField's zero filling yields the 09 00 mark; the computer name is
    // then not sent.
    PutField(bytes, datagram.byName ? std::string("\t") : datagram.computer);
    PutField(bytes + kSearchFieldSize, datagram.published);
    PutField(bytes + 2 * kSearchFieldSize, datagram.server);
}

uint8_t MacToAnsiByte(uint8_t byte)
{
    return byte < 128 ? byte : kMacToAnsi[byte - 128];
}

uint8_t AnsiToMacByte(uint8_t byte)
{
    return byte < 128 ? byte : kAnsiToMac[byte - 128];
}

void MacToAnsiName(std::string* name)
{
    // Characters past the 31st stay unconverted; they would not fit a datagram field anyway.
    for (size_t i = 0; i < name->size() && i < size_t(kSearchNameLimit); ++i)
        (*name)[i] = char(MacToAnsiByte(uint8_t((*name)[i])));
}

void AnsiToMacName(std::string* name)
{
    for (size_t i = 0; i < name->size() && i < size_t(kSearchNameLimit); ++i)
        (*name)[i] = char(AnsiToMacByte(uint8_t((*name)[i])));
}

void SetServerSearchAddress(uint32_t ip)
{
    sSearchAddress = ip;
}

uint32_t ServerSearchAddress()
{
    return sSearchAddress;
}

std::string DottedAddress(uint32_t ip)
{
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF,
        ip & 0xFF);
    return text;
}

// --- the answering side ---

ServerAnnouncer::~ServerAnnouncer()
{
    CloseSocket(&fSocket);
}

int16_t ServerAnnouncer::Start(uint32_t ip, uint16_t port, const std::string& publishedName,
    const std::string& serverName)
{
    char computer[kSearchFieldSize + 1] = {};
    NativeComputerName(computer, sizeof computer);
    fAnnouncement.byName = false;
    fAnnouncement.computer = std::string(computer).substr(0, kSearchNameLimit);
    fAnnouncement.published = publishedName.substr(0, kSearchNameLimit);
    fAnnouncement.server = serverName.substr(0, kSearchNameLimit);
    // A tab separates server from computer in a search text, and a computer field holding just a
    // tab would read as a request by name, so no announced name may contain one.
    for (std::string* field : { &fAnnouncement.computer, &fAnnouncement.published, &fAnnouncement.server })
        std::replace(field->begin(), field->end(), '\t', '_');
    // The copy keeps fAnnouncement's computer name unconverted. Published and server names go out
    // with the bytes given, the same bytes Matches compares requests with.
    SearchDatagram wire = fAnnouncement;
    AnsiToMacName(&wire.computer);
    WriteSearchDatagram(wire, fBytes);
    // A repeated Start renews the announcement but keeps the socket already bound, whatever ip and
    // port it is given. When the open fails, the announcement is still set and Answer does
    // nothing.
    if (fSocket < 0)
        fSocket = NativeDatagramOpen(ip, port, /*broadcast=*/false);
    return fSocket >= 0 ? 0 : kNetErrClosed;
}

bool ServerAnnouncer::Matches(const SearchDatagram& request, const SearchDatagram& announcement)
{
    // An empty server name asks for every server under the published name, which is what
    // ServerSearch sends. The comparison is exact, byte for byte, and the request's computer name
    // plays no part.
    return request.published == announcement.published
        && (request.server.empty() || request.server == announcement.server);
}

void ServerAnnouncer::Answer(bool refusing)
{
    if (fSocket < 0)
        return;
    // The spare byte lets an overlong datagram arrive as more than 96 bytes, so the exact length
    // test refuses it instead of taking its first 96 as valid.
    uint8_t bytes[kSearchDatagramSize + 1];
    for (;;) {
        uint32_t ip = 0;
        uint16_t port = 0;
        int32_t length = NativeDatagramReceive(fSocket, bytes, sizeof bytes, &ip, &port);
        // A negative length ends the drain; an empty datagram has length 0 and is merely skipped.
        if (length < 0)
            return;
        SearchDatagram request;
        // While refusing, requests are still taken off the socket, so that they are not answered
        // late once refusing ends.
        if (refusing || !ReadSearchDatagram(bytes, length, &request)
            || !Matches(request, fAnnouncement))
            continue;
        // a lost datagram is a server not found, as on the wire
        (void)NativeDatagramSend(fSocket, fBytes, kSearchDatagramSize, ip, port);
    }
}

// --- the searching side ---

bool FindServerByName(const std::string& text, const std::string& findName, uint16_t port,
    uint32_t* ip, uint16_t* senderPort)
{
    // "Main TAB DESK" gives server Main and computer DESK. Without a tab the whole text is the
    // server and any computer will do.
    size_t tab = text.find('\t');
    std::string server = text.substr(0, tab);
    bool wantComputer = tab != std::string::npos;
    std::string computer = wantComputer ? text.substr(tab + 1) : std::string();
    int32_t socket = NativeDatagramOpen(0, 0, /*broadcast=*/true);
    if (socket < 0)
        return false;
    SearchDatagram request;
    request.byName = true;
    request.published = findName;
    request.server = server;
    // The published name is not converted, so the replies' published field is compared with
    // findName as it stands.
    AnsiToMacName(&request.server);
    uint8_t bytes[kSearchDatagramSize + 1];
    WriteSearchDatagram(request, bytes);
    bool found = false;
    // A failed or partial send skips the wait altogether and the search reports not found.
    if (NativeDatagramSend(socket, bytes, kSearchDatagramSize, sSearchAddress, port)
        == kSearchDatagramSize) {
        int32_t start = TcpTicks();
        int32_t left = kSearchByNameTicks;
        // What is left is recomputed from the start each round, so unrelated datagrams cannot
        // prolong the search. The added millisecond makes up for the division rounding down: 120
        // ticks wait 2001 ms, 1 tick waits 17.
        while (left > 0) {
            (void)NativeSocketWaitReadable(&socket, 1, left * 1000 / 60 + 1);   // the loop reads whatever came
            uint32_t from = 0;
            uint16_t fromPort = 0;
            int32_t length = NativeDatagramReceive(socket, bytes, sizeof bytes, &from, &fromPort);
            SearchDatagram reply;
            // A wait that ended with nothing to read falls through to the time check. Requests by
            // name from other searchers are left out; the reply's server name is not compared, as
            // the answering side's Matches has done that.
            if (length >= 0 && ReadSearchDatagram(bytes, length, &reply) && !reply.byName
                && reply.published == findName) {
                // Must precede the comparison below, since the caller's computer name is not in
                // the Mac set.
                MacToAnsiName(&reply.computer);
                bool exact = wantComputer && reply.computer == computer;
                // The first answer is kept as a fallback and an exact one replaces it. Asked for
                // DESK, an answer from LAB is stored and the loop goes on; if DESK never answers,
                // LAB is returned when the time is up.
                if (!found || exact) {
                    *ip = from;
                    *senderPort = fromPort;
                    found = true;
                }
                // Without a computer name the first answer stays the result.
                if (exact || !wantComputer)
                    break;
            }
            left = kSearchByNameTicks - TcpTicksSince(start, TcpTicks());
        }
    }
    CloseSocket(&socket);
    return found;
}

ServerSearch::~ServerSearch()
{
    Close();
}

bool ServerSearch::Open()
{
    if (fSocket < 0)
        fSocket = NativeDatagramOpen(0, 0, /*broadcast=*/true);
    return fSocket >= 0;
}

void ServerSearch::Close()
{
    // Drops the results along with the socket, so List and Answers are empty afterwards; Open can
    // start the search again.
    CloseSocket(&fSocket);
    fList.clear();
    fList.shrink_to_fit();
    fAnswers.clear();
}

int16_t ServerSearch::Send()
{
    if (fSocket < 0)
        return kNetErrClosed;
    // byName stays false and the unset names stay empty, so every server published under fName
    // matches.
    SearchDatagram request;
    request.published = fName;
    uint8_t bytes[kSearchDatagramSize];
    WriteSearchDatagram(request, bytes);
    int32_t sent = NativeDatagramSend(fSocket, bytes, kSearchDatagramSize, sSearchAddress, fPort);
    // 0 means only that the request left whole; answers are picked up by later calls of Collect.
    return sent == kSearchDatagramSize ? 0 : kNetErrClosed;
}

int32_t ServerSearch::Collect()
{
    // Cleared before the socket check, so a closed search shows no old entries. Answers read by an
    // earlier call are gone from the socket and do not come back, so a caller that wants a running
    // total must merge them itself.
    fList.clear();
    fAnswers.clear();
    if (fSocket < 0)
        return 0;
    int32_t count = 0;
    uint8_t bytes[kSearchDatagramSize + 1];
    for (;;) {
        uint32_t from = 0;
        uint16_t fromPort = 0;
        int32_t length = NativeDatagramReceive(fSocket, bytes, sizeof bytes, &from, &fromPort);
        if (length < 0)
            break;
        SearchDatagram reply;
        // The published name is compared as received, before the conversion below could change it.
        if (!ReadSearchDatagram(bytes, length, &reply) || reply.byName || reply.published != fName)
            continue;
        MacToAnsiName(&reply.computer);
        MacToAnsiName(&reply.published);
        MacToAnsiName(&reply.server);
        // fList and fAnswers grow together, so entry i of one describes the same reply as entry i
        // of the other. A server that answers two requests is listed twice.
        AppendPascal(&fList, reply.server);
        AppendPascal(&fList, reply.computer);
        AppendPascal(&fList, DottedAddress(from));
        fAnswers.push_back({ reply.server, reply.computer, from, fromPort });
        ++count;
    }
    return count;
}

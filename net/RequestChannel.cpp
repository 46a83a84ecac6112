// The request channel.
//
// The connection record's reserved flag is the connection's lock:
// 1. sendxrequest sets reserved and inRequest when it starts sending and
//    clears both at the end of the exchange, whatever its outcome, except
//    that the codes 35, 36, 93, 97 and 122 keep reserved for the exchange
//    that follows (ReleaseConnection ends it). Writing posted requests
//    sets and clears both the same way.
// 2. A request that finds the record reserved waits (yielding) for at most
//    the component wait limit; req_hello is dropped instead.
// 3. A link lost and replaced under an exchange (-10066) repeats the whole
//    attempt once; a busy server (-9976) repeats the sending until the
//    server accepts or the busy wait is cancelled.
#include "net/RequestChannel.h"

#include "framework/core/SchedulerHooks.h"

#include "net/NetComponents.h"
#include "net/RequestClientLogger.h"
#include "net/RestoreInfo.h"

#include "framework/files/ByteOrderConversion.h"
#include "framework/files/ServerMessages.h"
#include "framework/files/ServerResourceCache.h"
#include "protocol/RequestFrames.h"
#include "protocol/ResourceRequests.h"
#include "protocol/SessionRequests.h"
#include "transport/TcpComponent.h"
#include "platform/native/NativeSocket.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbTime.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRequestHeaderSize = 6;
constexpr int32_t kReplyHeaderSize = 6;
// A reply or notice block longer than this is refused as a bad reply.
constexpr int32_t kMaxReplyLength = 64 * 1024 * 1024;
constexpr int32_t kBusyWaitTicks = 120;
constexpr int16_t kIdentityReplyDescription = 144;
constexpr int32_t kIdentityReplySize = 29;
constexpr int16_t kAttempts = 2;
// The most posted requests outstanding on a link; past them a request takes
// the ordinary way. The peer's side keeps at most kTcpMaxChunksPerLink
// frames of a link unread and ends a connection that sends more: the
// posted requests (a header and a payload frame each), the request after
// them and a held answer stay within that.
constexpr size_t kMostPosted = size_t(kTcpMaxChunksPerLink - 3) / 2;

const char* const RequestNameTable[kRequestCodeCount] = {
    "pasreq",
    "req_closeconnect",
    "req_accesfiche",
    "req_accesfiche_select",
    "req_saverec",
    "req_getfic",
    "req_putfic",
    "req_fixfic",
    "req_supfich",
    "req_supfichsel",
    "req_liberefiche",
    "req_starttrans",
    "req_fintrans",
    "req_annultrans",
    "req_setsemaphore",
    "req_clearsemaphore",
    "req_supsel",
    "req_selectall",
    "req_nbrecords",
    "req_sheettosel",
    "req_seltosheet",
    "req_getnumficinsel",
    "req_put1fic",
    "req_nbfic",
    "req_getres",
    "req_addres",
    "req_writeres",
    "req_countres",
    "req_counttypes",
    "req_rmveres",
    "req_getindres",
    "req_getindtype",
    "req_getresmap",
    "req_uniqid",
    "req_getresfilenum",
    "req_search",
    "req_sort",
    "req_getcachefic",
    "req_flushcache",
    "req_effsel",
    "req_deldanstabfic",
    "req_hello",
    "req_getreslock",
    "req_unloadres",
    "req_sendid",
    "req_wholockedres",
    "req_userinfo",
    "req_dropindex",
    "req_creindex",
    "req_gotoselrecord",
    "req_GetFileDef",
    "req_CountFiles",
    "req_getfields",
    "req_unlockrecord",
    "req_ModifyRecord",
    "req_NewRecord",
    "req_truegetres",
    "req_truegetindres",
    "req_truegetresinfo",
    "req_truewriteres",
    "",
    "req_gettabext",
    "req_getcatlist",
    "req_GetResName",
    "req_getrelatedfields",
    "req_Fieldnumber",
    "req_newfile",
    "req_AddFile",
    "req_ChangeFile",
    "req_GetProcessList",
    "req_lockfile",
    "req_unlockfile",
    "req_doisdialogpass",
    "req_testpass",
    "req_getlistusers",
    "req_ecrispass",
    "req_lispass",
    "req_ecrisgroups",
    "req_passcount",
    "req_findcle",
    "req_ecrisgroupsu",
    "req_getpakq",
    "req_putpakq",
    "req_copyselet",
    "req_useselect",
    "req_killselect",
    "req_moveselect",
    "req_replaceselect",
    "req_autosequence",
    "req_loadrec",
    "req_getcacheddisplay",
    "req_selTOarray",
    "req_arrayTOsel",
    "req_selret",
    "req_distinct_old",
    "req_protecr",
    "req_deprotecr",
    "req_searchinsel",
    "req_addfictoset",
    "req_creset",
    "req_creemptyset",
    "req_nbusers",
    "req_nbuserprocess",
    "req_sum",
    "req_average",
    "req_min",
    "req_max",
    "req_readfile",
    "req_writefile",
    "req_readdata",
    "req_writedata",
    "req_setlogfile",
    "req_fullbackup",
    "req_incbackup",
    "req_selinlist",
    "req_curremoveindex",
    "req_sendtobackup",
    "req_getcheckres",
    "req_counttypestruct",
    "req_getindtypestruct",
    "req_countresstruct",
    "req_getindresstruct",
    "req_join",
    "req_reducesel",
    "req_scanindex",
    "req_wholockedrec",
    "req_currentdate",
    "req_currenttime",
    "req_autolien",
    "req_ficselverstabfic",
    "req_sendpeutloadrec",
    "req_addtotabfic",
    "req_updatemodulepass",
    "req_existfile",
    "req_cleardejanum",
    "req_setlocke",
    "req_changesurpousse",
    "req_changesurpull",
    "req_searchanddelta",
    "req_setindex",
    "req_liaisonfatale",
    "req_getrelatedfieldsformatted",
    "req_getnbnewrec",
    "req_GetKQXCatInfo",
    "req_GetFileFinder",
    "",
    "req_ExecOnServer",
    "req_findtask",
    "req_SetVar",
    "req_GetVar",
    "req_SetSearchLimit",
    "req_SetSearchDest",
    "req_ens_isdedans",
    "req_ens_cardinal",
    "req_ens_createset",
    "req_ens_createemptyset",
    "req_ens_addtoset",
    "req_ens_sendset",
    "req_ens_getset",
    "req_ens_deleteset",
    "req_ens_useset",
    "req_ens_melange",
    "req_ens_copy",
    "req_addinfostruct",
    "req_getlistsets",
    "req_getlistsels",
    "req_distinct",
    "req_ens_findfile",
    "req_xgetresid",
    "req_xgetresname",
    "req_xsetresname",
    "req_RecNumsToSelOrSet",
    "req_dbparam",
    "req_registerclient",
    "req_unregisterclient",
    "req_getregclients",
    "req_execonclient",
    "req_getproctoexec",
    "req_UnlockRecords",
    "req_ValidateIdentInfo",
    "req_OKPass",
    "req_GetListOfGroupsAndUsers",
    "req_IsAdmin",
    "req_SelToRecNums",
    "req_QueryWithArray",
    "req_dataname",
    "",
    "",
    "",
    "req_getcacheddisplay_new",
    "req_isdatabaselocked",
    "",
    "req_GetDBType",
    "req_GetLastOpeningMode",
    "req_ListPseudoResFiles",
    "req_ClientServerSignature",
    "req_sendid2",
    "req_GetBackupInfo",
    "req_GetRestoreInfo",
    "req_logname",
    "",
    "req_getallindres",
    "req_FinDeListeDesRequetes",
};

} // namespace


namespace {

RequestTransport* sTransport = nullptr;
NullConnectionShellDelegate sNullShell;
ConnectionShellDelegate* sShell = &sNullShell;
uint64_t sTotalRequests = 0;
void* sServerAddress = nullptr;
ConnectionRecord sMainRecord;
// The records of the processes that have a link of their own, by process
// number, from the opening of the link to the process's end.
std::map<int16_t, std::unique_ptr<ConnectionRecord>> sProcessRecords;
// Set while notices are being handed on, so that a request made by a
// notice's handler does not start a second, nested delivery.
bool sDeliveringNotices = false;
// The requests log, made by the first link and dropped when the connection closes.
std::unique_ptr<VRequestClientLogger> sLogger;

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kShellSlotListed = (RegisterDelegateSlot("ConnectionShellDelegate",
    [](const void*) { return sShell != &sNullShell; }, nullptr), true);

bool OrdersDiffer()
{
    return ConnectionByteOrder != kConnectionSameOrder;
}

uint16_t Swap16(uint16_t v)
{
    return uint16_t(v >> 8 | v << 8);
}

uint32_t Swap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// A header field in the server's order: reversed when the orders differ.
void PutHeader(uint8_t bytes[6], int16_t first, int32_t second)
{
    uint16_t a = uint16_t(first);
    uint32_t b = uint32_t(second);
    if (OrdersDiffer()) {
        a = Swap16(a);
        b = Swap32(b);
    }
    std::memcpy(bytes, &a, 2);
    std::memcpy(bytes + 2, &b, 4);
}

void GetHeader(const uint8_t bytes[6], int16_t* first, int32_t* second)
{
    uint16_t a;
    uint32_t b;
    std::memcpy(&a, bytes, 2);
    std::memcpy(&b, bytes + 2, 4);
    if (OrdersDiffer()) {
        a = Swap16(a);
        b = Swap32(b);
    }
    *first = int16_t(a);
    *second = int32_t(b);
}

bool IsContinuingCode(int16_t code)
{
    return code == req_search || code == req_sort || code == req_selret || code == req_searchinsel
        || code == req_join;
}

// Reads one frame of exactly length bytes from the record's link.
int16_t Receive(ConnectionRecord& record, void* buffer, int32_t length)
{
    if (record.link == nullptr)
        return kNetErrNoLink;
    return NetReceive(record.link, buffer, length, ConnectionComponent(), record.receiveTimeout);
}

// Applies a block of resource-change notices.
void ApplyNotices(const uint8_t* block, int32_t length)
{
    for (int32_t at = 0; at + kResourceNoticeSize <= length; at += kResourceNoticeSize) {
        const uint8_t* p = block + at;
        uint32_t type;
        uint16_t id;
        uint32_t ref;
        std::memcpy(&type, p, 4);
        std::memcpy(&id, p + 4, 2);
        std::memcpy(&ref, p + 6, 4);
        if (OrdersDiffer()) {
            type = Swap32(type);
            id = Swap16(id);
            ref = Swap32(ref);
        }
        uint8_t action = p[10];
        if (action == kNoticeActionMessage) {
            uint16_t methodId;
            std::memcpy(&methodId, p + 6, 2);
            if (OrdersDiffer())
                methodId = Swap16(methodId);
            sShell->ShowServerNotice(int16_t(methodId), int16_t(id));
            continue;
        }
        if (action == 0 || ref == 0)
            continue;
        PseudoApplyServerNotice(type, int16_t(id), int32_t(ref), int16_t(action));
    }
}

// A message's numbers in host order: the value and the two 16-bit words
// after the type byte and the 40-byte token.
void SwapMessageFields(ServerMessage* message)
{
    uint8_t* p = message->bytes;
    uint32_t value;
    std::memcpy(&value, p + kServerMessageValueOffset, 4);
    value = Swap32(value);
    std::memcpy(p + kServerMessageValueOffset, &value, 4);
    for (int32_t offset : { kServerMessageSubKindOffset, kServerMessageExtraOffset }) {
        uint16_t word;
        std::memcpy(&word, p + offset, 2);
        word = Swap16(word);
        std::memcpy(p + offset, &word, 2);
    }
}

// Reads the block announced by a kind-3 or kind-5 header and handles it.
int16_t ReadAnnouncedBlock(ConnectionRecord& record, int16_t kind, int32_t length)
{
    if (length <= 0)
        return 0;
    if (length > kMaxReplyLength)
        return kClientErrBadReply;
    std::vector<uint8_t> block;
    try {
        block.resize(size_t(length));
    } catch (...) {
        return kClientErrNoMemory;
    }
    int16_t err = Receive(record, block.data(), length);
    if (err != 0)
        return err;
    if (kind == kReplyKindNotices) {
        ApplyNotices(block.data(), length);
    } else {
        for (int32_t at = 0; at + kServerMessageSize <= length; at += kServerMessageSize) {
            ServerMessage message;
            std::memcpy(message.bytes, block.data() + at, kServerMessageSize);
            if (OrdersDiffer())
                SwapMessageFields(&message);
            if (!AppendServerMessage(message))
                return kClientErrNoMemory;
        }
    }
    return 0;
}

void ShowProgress(int32_t value)
{
    if (value == -1)
        sShell->CloseServerProgress();
    else
        sShell->ShowServerProgress(value);
}

// Reads headers until the final one, handling the others on the way.
// Answers the read's error; *kind and *value hold the final header.
int16_t ReadFinalHeader(ConnectionRecord& record, int16_t* kind, int32_t* value,
    uint8_t raw[kReplyHeaderSize])
{
    for (;;) {
        int16_t err = Receive(record, raw, kReplyHeaderSize);
        if (err != 0)
            return err;
        GetHeader(raw, kind, value);
        if (*kind <= 0)
            return 0;
        if (*kind == kReplyKindNotices || *kind == kReplyKindMessages) {
            err = ReadAnnouncedBlock(record, *kind, *value);
            if (err != 0)
                return err;
        } else if (*kind == kReplyKindProgress) {
            ShowProgress(*value);
        }
    }
}

// Sends a posted request as it went the first time: its header and its
// payload each a frame of the link, as every request goes.
int16_t SendPostedFrame(ConnectionRecord& record, const ConnectionRecord::PostedRequest& posted)
{
    const std::vector<uint8_t>& frame = posted.frame;
    const int16_t index = ConnectionComponent();
    const auto length = int32_t(frame.size()) - kRequestHeaderSize;
    if (length <= 0)
        return NetSend(record.link, frame.data(), kRequestHeaderSize, index);
    int16_t err = NetQueueSmallSend(record.link, frame.data(), kRequestHeaderSize, index);
    if (err == 0)
        err = NetSend(record.link, frame.data() + kRequestHeaderSize, length, index);
    return err;
}

// The most blocks one gathered write carries (each request is two: its
// header and its payload).
constexpr size_t kBlocksPerWrite = 16;

// The blocks of one gathered write, in place (a send allocates nothing).
struct WriteBlocks {
    NetGatheredBlock blocks[kBlocksPerWrite];
    size_t count = 0;
    void Add(const void* data, int32_t length) { blocks[count++] = NetGatheredBlock{ data, length }; }
};

void AddFrameBlocks(const ConnectionRecord::PostedRequest& posted, WriteBlocks* blocks)
{
    const std::vector<uint8_t>& frame = posted.frame;
    blocks->Add(frame.data(), kRequestHeaderSize);
    if (frame.size() > size_t(kRequestHeaderSize))
        blocks->Add(frame.data() + kRequestHeaderSize, int32_t(frame.size()) - kRequestHeaderSize);
}

// Writes the posted requests that wait on the client, oldest first, then the
// blocks of the request being sent (none: only the posted ones), as few
// gathered writes as the blocks need, each request whole in one of them. A
// link replaced under a write (-10066) took the replies of the requests
// written before with it: those are forgotten, and the ones not written yet
// wait for the repeated attempt. Any other failure leaves the link's framing
// unknown: every posted request is forgotten.
int16_t SendWithUnsentPosted(ConnectionRecord& record, const NetGatheredBlock* own, int32_t ownCount)
{
    const int16_t index = ConnectionComponent();
    const bool gathered = NetSendsGathered(index);
    int16_t err = 0;
    size_t next = record.postedRequests.size() - record.unsentPosted;
    WriteBlocks blocks;
    while (err == 0 && (record.answerHeld || next < record.postedRequests.size() || ownCount > 0)) {
        size_t end = next;
        bool withOwn = false;
        const bool withAnswer = record.answerHeld;
        if (gathered) {
            blocks.count = 0;
            // A held answer goes first: the server reads it before anything after it.
            if (withAnswer)
                blocks.Add(record.heldAnswer, 2);
            while (end < record.postedRequests.size() && blocks.count + 2 <= kBlocksPerWrite)
                AddFrameBlocks(record.postedRequests[end++], &blocks);
            withOwn = end == record.postedRequests.size() && blocks.count + size_t(ownCount) <= kBlocksPerWrite;
            for (int32_t i = 0; withOwn && i < ownCount; ++i)
                blocks.Add(own[i].data, own[i].length);
            err = NetSendGathered(record.link, blocks.blocks, int32_t(blocks.count), index);
        } else if (withAnswer) {
            err = NetSend(record.link, record.heldAnswer, 2, index);
        } else if (next < record.postedRequests.size()) {
            // A component without gathered writes: each request as it goes alone.
            err = SendPostedFrame(record, record.postedRequests[end++]);
        } else {
            withOwn = true;
            err = ownCount > 1 ? NetQueueSmallSend(record.link, own[0].data, own[0].length, index)
                               : NetSend(record.link, own[0].data, own[0].length, index);
            if (err == 0 && ownCount > 1)
                err = NetSend(record.link, own[1].data, own[1].length, index);
        }
        if (err == 0) {
            if (withAnswer)
                record.answerHeld = false;
            record.unsentPosted -= end - next;
            next = end;
            if (withOwn)
                ownCount = 0;
        }
    }
    if (err == kNetErrReconnected) {
        record.postedRequests.erase(record.postedRequests.begin(),
            record.postedRequests.end() - std::ptrdiff_t(record.unsentPosted));
    } else if (err != 0) {
        record.postedRequests.clear();
        record.unsentPosted = 0;
        record.answerHeld = false;
    }
    return err;
}

// Writes what waits on the client, if anything (the link is about to carry
// other bytes, or the client goes idle).
int16_t SendUnsentPosted(ConnectionRecord& record)
{
    if ((record.unsentPosted == 0 && !record.answerHeld) || record.link == nullptr)
        return 0;
    return SendWithUnsentPosted(record, nullptr, 0);
}

// Reads and drops the replies of the first count requests posted on the
// record's link, in order. A busy server's answer sends its request again
// (it goes behind everything sent so far, its reply read later). An error
// leaves the link's framing unknown: the posted requests are forgotten.
int16_t DrainPosted(ConnectionRecord& record, size_t count)
{
    for (size_t i = 0; i < count && !record.postedRequests.empty(); ++i) {
        ConnectionRecord::PostedRequest frame = std::move(record.postedRequests.front());
        record.postedRequests.erase(record.postedRequests.begin());
        int16_t kind = 0;
        int32_t value = 0;
        uint8_t raw[kReplyHeaderSize];
        int16_t err = ReadFinalHeader(record, &kind, &value, raw);
        if (err == 0 && value > kMaxReplyLength)
            err = kClientErrBadReply;
        if (err == 0 && value > 0) {
            // The body is one frame of the link: read whole, then dropped.
            std::vector<uint8_t> dropped(static_cast<size_t>(value));
            err = Receive(record, dropped.data(), value);
        }
        if (err == 0 && kind == kClientErrServerBusy) {
            err = SendPostedFrame(record, frame);
            if (err == 0)
                record.postedRequests.push_back(std::move(frame));
        }
        if (err != 0) {
            record.postedRequests.clear();
            record.unsentPosted = 0;
            return err;
        }
    }
    return 0;
}

// Reads the reply whose turn it is on the record's link: its final header
// (the others handled on the way) into lastHeader, then its body. Answers
// the exchange's error: the reading's or the server's.
// *whole (when given) tells whether the reply was read to its end, so that
// the link's next bytes are the next reply's.
int16_t ReadReply(ConnectionRecord& record, int16_t replyDescription, OwnedHandle* reply,
    uint8_t lastHeader[kReplyHeaderSize], bool* whole = nullptr)
{
    if (whole != nullptr)
        *whole = false;
    int16_t kind = 0;
    int32_t value = 0;
    uint8_t raw[kReplyHeaderSize];
    int16_t err = ReadFinalHeader(record, &kind, &value, raw);
    if (err != 0)
        return err;
    std::memcpy(lastHeader, raw, kReplyHeaderSize);
    if (value == -1 || value <= 0) {
        if (whole != nullptr)
            *whole = true;
        if (value == -1)
            return kClientErrServerFailed;
    }
    int16_t result = kind < 0 ? kind : 0;
    if (value > 0) {
        if (value > kMaxReplyLength)
            return kClientErrBadReply;
        OwnedHandle body(TbNewHandle(value));
        if (!body)
            return TbMemError() != 0 ? TbMemError() : kClientErrNoMemory;
        {
            HandleLockGuard lock(body.Get());
            err = Receive(record, lock.Data(), value);
            if (err != 0)
                return err;
            if (whole != nullptr)
                *whole = true;
            if (record.maskWord != 0)
                XorMaskBuffer(lock.Data(), value, record.maskWord);
            if (OrdersDiffer() && replyDescription != 0) {
                int16_t swapErr = SwapResourceIn(replyDescription, lock.Data(), ConnectionByteOrder,
                    nullptr, value);
                if (swapErr == kSwapErrOverrun) {
                    // The reply ends before its layout: nothing of it can be trusted.
                    return result != 0 ? result : kClientErrBadReply;
                }
            }
        }
        *reply = std::move(body);
    }
    return result;
}

// Sends the request and reads its reply on the record's link.
// The last reply header read goes into lastHeader (zeros when none came).
int16_t Exchange(ConnectionRecord& record, int16_t code, const uint8_t* wire, int32_t length,
    int16_t replyDescription, OwnedHandle* reply, uint8_t lastHeader[kReplyHeaderSize])
{
    int16_t index = ConnectionComponent();
    uint8_t header[kRequestHeaderSize];
    PutHeader(header, code, length > 0 ? length : 0);
    // The requests posted before this one answer first; those still waiting
    // on the client leave ahead of it, in the same write.
    const size_t posted = record.postedRequests.size();
    int16_t err = 0;
    if (record.unsentPosted > 0 || record.answerHeld) {
        const NetGatheredBlock own[2] = { { header, kRequestHeaderSize }, { wire, length } };
        err = SendWithUnsentPosted(record, own, length > 0 ? 2 : 1);
        if (err == kNetErrReconnected)
            return err;   // the attempt is repeated, the posts still waiting with it
    } else if (length > 0) {
        err = NetQueueSmallSend(record.link, header, kRequestHeaderSize, index);
        if (err == 0)
            err = NetSend(record.link, wire, length, index);
    } else {
        err = NetSend(record.link, header, kRequestHeaderSize, index);
    }
    if (err == 0 && posted > 0)
        err = DrainPosted(record, posted);
    if (err != 0) {
        record.postedRequests.clear();
        record.unsentPosted = 0;
        return err;
    }

    return ReadReply(record, replyDescription, reply, lastHeader);
}

// Waits until the record is free, asking its holder for a turn (the
// yield-request word); false when it stayed reserved.
bool WaitForRecord(ConnectionRecord& record)
{
    uint64_t start = NativeMonotonicMilliseconds();
    while (record.reserved) {
        record.yieldRequest = kYieldRequested;
        RequestChannelYield();
        (void)PollConnectionComponent();   // only gives the component time
        if (NativeMonotonicMilliseconds() - start > uint64_t(NetWaitLimit())) {
            record.yieldRequest = 0;
            return false;
        }
        if (!SchedulerCanYield())
            NativeSocketWaitReadable(nullptr, 0, 1);
    }
    return true;
}

// The end of an exchange: a process that asked for a turn while it ran
// gets one before the holder goes on (and perhaps takes the record again).
void GiveAskedTurn(ConnectionRecord& record)
{
    if (record.yieldRequest != kYieldRequested)
        return;
    record.yieldRequest = 0;
    RequestChannelYield();
}

// Writes the posted requests still waiting on the client, the record held
// for the write: a write that waits for the socket lets other processes
// run, and those that share the link must not send on it meanwhile (the
// component refuses a second operation on a busy link).
int16_t WriteUnsentPosted(ConnectionRecord& record)
{
    // In a request, too: the process takes no call-in that would wait for
    // the record it holds itself.
    record.reserved = true;
    record.holder = SchedulerCurrentProcess();
    record.inRequest = true;
    int16_t err = SendUnsentPosted(record);
    if (err == kNetErrReconnected)
        // The replies still to come went with the old link; what was not
        // written goes once more on the new one.
        err = SendUnsentPosted(record);
    record.inRequest = false;
    record.reserved = false;
    GiveAskedTurn(record);
    return err;
}

// Writes what waits on the record's client, unless an exchange has the link
// (its next request, or its end, takes it along). The caller's error word
// stays its own: a failed write shows on the link's next exchange.
void SendWaitingOn(ConnectionRecord& record)
{
    if ((record.unsentPosted == 0 && !record.answerHeld) || record.reserved || record.link == nullptr)
        return;
    const int16_t saved = gTbProcessWords->clientError;
    (void)WriteUnsentPosted(record);   // its failure shows on the link's next exchange
    gTbProcessWords->clientError = saved;
}


bool BusyWait(const ConnectionRecord& record)
{
    return sShell->BusyServerWait(record);
}

} // namespace

bool NullConnectionShellDelegate::BusyServerWait(const ConnectionRecord&)
{
    uint32_t start = TbTickCount();
    while (TbTickCount() - start < uint32_t(kBusyWaitTicks)) {
        RequestChannelYield();
        NativeSocketWaitReadable(nullptr, 0, 10);
    }
    return false;
}

namespace {

// One attempt of sendxrequest over the network.
Handle NetworkAttempt(int16_t code, const void* payload, int32_t length, int16_t sendDescription,
    int16_t replyDescription)
{
    ConnectionRecord& record = CurrentConnectionRecord();
    if (record.inConnectionAlert)
        return nullptr;
    if (code == req_hello && record.reserved) {
        gTbProcessWords->clientError = 0;
        return nullptr;
    }
    if (!WaitForRecord(record)) {
        gTbProcessWords->clientError = kClientErrConnectionInUse;
        return nullptr;
    }
    if (record.link == nullptr) {
        if (sServerAddress == nullptr || ConnectionComponent() == 0) {
            gTbProcessWords->clientError = kRequestErrNotConnected;
            return nullptr;
        }
        ConnectToServer(sServerAddress);
        if (gTbProcessWords->clientError == 0)
            (void)SendClientIdentity();   // its error is in gTbProcessWords->clientError, read next
        if (gTbProcessWords->clientError != 0)
            return nullptr;
    } else {
        gTbProcessWords->clientError = 0;
    }
    // Requests posted on the main link and waiting on the client go before
    // a request of another link, as they would have gone when posted.
    if (&record != &sMainRecord)
        SendWaitingOn(sMainRecord);

    // The peer's form of the payload is built in a copy: the caller's bytes
    // stay as they are.
    std::vector<uint8_t> outgoing;
    const uint8_t* wire = static_cast<const uint8_t*>(payload);
    if (length > 0 && (record.maskWord != 0 || (OrdersDiffer() && sendDescription != 0))) {
        outgoing.assign(wire, wire + length);
        if (OrdersDiffer() && sendDescription != 0)
            // An unknown description leaves the bytes as they are, which is how the
            // peer of the same order reads them too.
            (void)SwapResourceOut(AbsWord(sendDescription), outgoing.data(), ConnectionByteOrder,
                nullptr, length);
        if (record.maskWord != 0)
            XorMaskBuffer(outgoing.data(), length, record.maskWord);
        wire = outgoing.data();
    }

    record.reserved = true;
    record.holder = SchedulerCurrentProcess();
    record.inRequest = true;
    gLastRequestTick = TbTickCount();
    OwnedHandle reply;
    int16_t err = 0;
    const bool logging = sLogger && sLogger->IsActive();
    for (;;) {
        reply.Reset();
        // The log shows the caller's payload, before conversion and masking.
        if (logging)
            sLogger->Log(kRequestLogCallLabel, false, code, length, 0, payload, nullptr);
        const auto start = logging ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
        uint8_t lastHeader[kReplyHeaderSize] = {};
        err = Exchange(record, code, wire, length, replyDescription, &reply, lastHeader);
        if (logging) {
            auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - start).count();
            sLogger->Log(kRequestLogReturnLabel, true, code, length, int32_t(micros), lastHeader,
                reply.Get());
        }
        if (err != kClientErrServerBusy || BusyWait(record))
            break;
    }
    gLastRequestTick = TbTickCount();
    record.inRequest = false;
    if (!IsContinuingCode(code) || err != 0)
        record.reserved = false;
    gTbProcessWords->clientError = err;
    GiveAskedTurn(record);
    gTbProcessWords->clientError = err;
    return reply.Release();
}

// sendxrequest through an installed transport.
Handle TransportRequest(int16_t code, const void* payload, int32_t length,
    int16_t sendDescription, int16_t replyDescription)
{
    std::vector<uint8_t> outgoing;
    const void* wire = payload;
    if (length > 0 && OrdersDiffer() && sendDescription != 0) {
        outgoing.assign(static_cast<const uint8_t*>(payload),
            static_cast<const uint8_t*>(payload) + length);
        // An unknown description leaves the bytes as they are, which is how the
        // peer of the same order reads them too.
        (void)SwapResourceOut(AbsWord(sendDescription), outgoing.data(), ConnectionByteOrder,
            nullptr, length);
        wire = outgoing.data();
    }

    OwnedHandle reply;
    int16_t err = sTransport->Exchange(code, length > 0 ? wire : nullptr, length, &reply);
    RequestChannelYield();
    gLastRequestTick = TbTickCount();

    if (reply && replyDescription != 0 && OrdersDiffer()) {
        int32_t size = TbGetHandleSize(reply.Get());
        if (size > 0 && *reply.Get() != nullptr) {
            int16_t swapErr = SwapResourceIn(replyDescription, *reply.Get(), ConnectionByteOrder,
                nullptr, size);
            if (swapErr == kSwapErrOverrun) {
                // The reply ends before its layout: nothing of it can be trusted.
                reply.Reset();
                if (err == 0)
                    err = kRequestErrBadReply;
            }
        }
    }
    gTbProcessWords->clientError = err;
    ReceiveServerNotices();
    // A notice's handler may have sent requests of its own: the error that
    // counts is this exchange's.
    gTbProcessWords->clientError = err;
    return reply.Release();
}

// The foundation's view of the channel: its requests pass the interceptor
// like everyone else's, and the error it asks for next is this exchange's.
int16_t sFoundationError = 0;

class FoundationChannel final : public ServerRequestChannel {
public:
    Handle Send(int16_t code, const void* payload, int32_t length, int16_t sendDescription,
        int16_t replyDescription) override
    {
        RequestResult result = SendServerRequestBytes(code, payload, length, sendDescription, replyDescription);
        sFoundationError = result.Error();
        return result.TakeReply().Release();
    }
    int16_t LastError() override { return sFoundationError; }
    int16_t Receive(void* buffer, int32_t length) override { return ReceiveFromServer(buffer, length); }
    // The key in the server's order, so the exchange converts nothing.
    Handle SendResource(int16_t code, const ServerResourceKey& key, bool write, const void* data, int32_t length,
        int16_t replyDescription) override
    {
        const bool swap = ConnectionByteOrder != kConnectionSameOrder;
        const std::vector<uint8_t> payload
            = write ? EncodeResourceWrite(key, data, length, swap) : EncodeResourceKey(key, swap);
        return Send(code, payload.data(), int32_t(payload.size()), 0, replyDescription);
    }
    Handle SendResourceName(int16_t code, const ServerResourceName& name, int16_t replyDescription) override
    {
        const std::vector<uint8_t> payload = EncodeResourceName(name, ConnectionByteOrder != kConnectionSameOrder);
        return Send(code, payload.data(), int32_t(payload.size()), 0, replyDescription);
    }
    Handle SendKeepAlive(bool withValue, int16_t value) override
    {
        const std::vector<uint8_t> payload
            = EncodeHello({withValue, withValue ? value : int16_t(0)}, ConnectionByteOrder != kConnectionSameOrder);
        return Send(req_hello, payload.empty() ? nullptr : payload.data(), int32_t(payload.size()), 0, 0);
    }
    Handle SendClockRequest(int16_t value, int16_t replyDescription) override
    {
        const std::vector<uint8_t> payload = EncodeClock({true, value}, ConnectionByteOrder != kConnectionSameOrder);
        return Send(req_currenttime, payload.data(), int32_t(payload.size()), 0, replyDescription);
    }
};

FoundationChannel sFoundationChannel;

std::string PascalText(const unsigned char* text)
{
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Builds the 130-byte identity of request 196: the station's owner ("????"
// here: this system keeps no owner name), the user, an empty password
// field and the process name.
std::vector<uint8_t> BuildIdentity(const unsigned char* userName, const ConnectionRecord& record)
{
    return EncodeIdentity({"????", PascalText(userName), std::string(), PascalText(record.processName)});
}

} // namespace

// --- hooks ---

void SetConnectionShellDelegate(ConnectionShellDelegate& delegate)
{
    sShell = &delegate;
}

void ResetConnectionShellDelegate()
{
    sShell = &sNullShell;
}

int16_t RequestTransport::Receive(void*, int32_t)
{
    return kRequestErrNotConnected;
}

bool RequestTransport::NextNotice(ResourceChangeNotice*)
{
    return false;
}

void SetRequestTransport(RequestTransport* transport)
{
    sTransport = transport;
}

bool HasRequestTransport()
{
    return sTransport != nullptr;
}

void RegisterRequestChannel()
{
    SetServerRequestChannel(sFoundationChannel);
}

// --- requests ---

namespace {

constexpr uint32_t kStatisticsWindowTicks = 180;

struct RequestStatistics {
    bool on = false;
    int64_t windowRequests = 0;
    uint32_t windowStart = 0;
    int64_t sentAtStart = 0;
    int64_t receivedAtStart = 0;
    RequestStatisticsSnapshot snapshot;
};
RequestStatistics sStatistics;

void CountRequestInWindow()
{
    ++sStatistics.windowRequests;
    const uint32_t now = TbTickCount();
    if (now - sStatistics.windowStart <= kStatisticsWindowTicks)
        return;
    sStatistics.snapshot.requests = sStatistics.windowRequests;
    sStatistics.snapshot.bytesSent = NetBytesSent() - sStatistics.sentAtStart;
    sStatistics.snapshot.bytesReceived = NetBytesReceived() - sStatistics.receivedAtStart;
    sStatistics.windowRequests = 0;
    sStatistics.windowStart = now;
    sStatistics.sentAtStart = NetBytesSent();
    sStatistics.receivedAtStart = NetBytesReceived();
}

} // namespace

void SetRequestStatistics(bool on)
{
    if (on && !sStatistics.on) {
        sStatistics = RequestStatistics();
        sStatistics.windowStart = TbTickCount();
        sStatistics.sentAtStart = NetBytesSent();
        sStatistics.receivedAtStart = NetBytesReceived();
    }
    sStatistics.on = on;
}

bool RequestStatisticsOn()
{
    return sStatistics.on;
}

RequestStatisticsSnapshot LastRequestStatistics()
{
    return sStatistics.snapshot;
}

namespace {

RequestInterceptor* sInterceptor = nullptr;

} // namespace

void SetRequestInterceptor(RequestInterceptor* interceptor)
{
    sInterceptor = interceptor;
}

RequestResult SendServerRequest(int16_t code, const OpaqueRequest& request, int16_t replyDescription)
{
    return SendServerRequestBytes(code, request.bytes.empty() ? nullptr : request.bytes.data(),
        int32_t(request.bytes.size()), request.sendDescription, replyDescription);
}

RequestResult SendServerRequestBytes(int16_t code, const void* payload, int32_t length,
    int16_t sendDescription, int16_t replyDescription)
{
    if (sInterceptor != nullptr) {
        RequestResult answer;
        if (sInterceptor->Intercept(code, payload, length, &answer))
            return answer;
    }
    OwnedHandle reply(sendxrequest(code, payload, length, sendDescription, replyDescription));
    return RequestResult(gTbProcessWords->clientError, std::move(reply));
}

namespace {

// A request posted on the main record's link, when it can be: false leaves
// it to an ordinary exchange.
bool PostOnNetwork(int16_t code, const void* payload, int32_t length, int16_t sendDescription)
{
    ConnectionRecord& record = CurrentConnectionRecord();
    // A record a process holds for an exchange, or a process's own, takes
    // the ordinary way (the latter keeps the order of its releases against
    // the requests of the other links); so does a logged request, whose
    // return the log shows, and a link with many replies outstanding.
    if (&record != &sMainRecord || record.link == nullptr || record.reserved || record.inConnectionAlert
        || (sLogger && sLogger->IsActive()) || record.postedRequests.size() >= kMostPosted)
        return false;
    std::vector<uint8_t> frame(size_t(kRequestHeaderSize + length));
    PutHeader(frame.data(), code, length);
    if (length > 0) {
        uint8_t* wire = frame.data() + kRequestHeaderSize;
        std::memcpy(wire, payload, size_t(length));
        // A description that does not cover the payload leaves the rest as
        // it is: the server checks what it reads, so the swap's answer is
        // not needed.
        if (OrdersDiffer() && sendDescription != 0)
            (void)SwapResourceOut(AbsWord(sendDescription), wire, ConnectionByteOrder, nullptr, length);
        if (record.maskWord != 0)
            XorMaskBuffer(wire, length, record.maskWord);
    }
    ++sTotalRequests;
    if (sStatistics.on)
        CountRequestInWindow();
    ++record.requestCount;
    gLastRequestTick = TbTickCount();
    record.postedRequests.push_back({ std::move(frame), 0 });
    ++record.unsentPosted;
    int16_t err = 0;
    // Where writes are gathered the request waits for the next bytes the link sends.
    if (!NetSendsGathered(ConnectionComponent()))
        err = WriteUnsentPosted(record);
    gTbProcessWords->clientError = err;
    return true;
}

} // namespace

void SendWaitingToServer()
{
    SendWaitingOn(sMainRecord);
}

uint64_t PostServerRequestBytesForLater(int16_t code, const void* payload, int32_t length, int16_t sendDescription,
    bool followedBy)
{
    if (sInterceptor != nullptr || sTransport != nullptr || length < 0 || (length > 0 && payload == nullptr))
        return 0;
    ConnectionRecord& record = CurrentConnectionRecord();
    if (record.link == nullptr || record.reserved || record.inConnectionAlert || (sLogger && sLogger->IsActive())
        || record.postedRequests.size() >= kMostPosted)
        return 0;
    static uint64_t sLastTicket = 0;
    ConnectionRecord::PostedRequest posted;
    posted.ticket = ++sLastTicket;
    posted.frame.resize(size_t(kRequestHeaderSize + length));
    PutHeader(posted.frame.data(), code, length);
    if (length > 0) {
        uint8_t* wire = posted.frame.data() + kRequestHeaderSize;
        std::memcpy(wire, payload, size_t(length));
        // A description that does not cover the payload leaves the rest as
        // it is: the server checks what it reads.
        if (OrdersDiffer() && sendDescription != 0)
            (void)SwapResourceOut(AbsWord(sendDescription), wire, ConnectionByteOrder, nullptr, length);
        if (record.maskWord != 0)
            XorMaskBuffer(wire, length, record.maskWord);
    }
    ++sTotalRequests;
    if (sStatistics.on)
        CountRequestInWindow();
    ++record.requestCount;
    gLastRequestTick = TbTickCount();
    const uint64_t ticket = posted.ticket;
    record.postedRequests.push_back(std::move(posted));
    ++record.unsentPosted;
    // One followed by another of the caller's leaves with it (or with the
    // link's next bytes, whichever come first).
    if (followedBy)
        return ticket;
    // It leaves now, with whatever waited on the client before it: the
    // server is to work on it while the caller goes on.
    const int16_t saved = gTbProcessWords->clientError;
    const int16_t err = WriteUnsentPosted(record);
    gTbProcessWords->clientError = saved;
    if (err != 0 || record.unsentPosted != 0)
        return 0;
    const bool written = std::any_of(record.postedRequests.begin(), record.postedRequests.end(),
        [ticket](const ConnectionRecord::PostedRequest& entry) { return entry.ticket == ticket; });
    return written ? ticket : 0;
}

bool CollectPostedReply(uint64_t ticket, int16_t replyDescription, RequestResult* result)
{
    ConnectionRecord& record = CurrentConnectionRecord();
    if (ticket == 0 || sTransport != nullptr || record.link == nullptr || record.reserved
        || record.inConnectionAlert)
        return false;
    const auto found = std::find_if(record.postedRequests.begin(), record.postedRequests.end(),
        [ticket](const ConnectionRecord::PostedRequest& entry) { return entry.ticket == ticket; });
    const auto before = size_t(found - record.postedRequests.begin());
    // Only a request written already has a reply coming.
    if (found == record.postedRequests.end() || before >= record.postedRequests.size() - record.unsentPosted)
        return false;
    const int16_t saved = gTbProcessWords->clientError;
    record.reserved = true;
    record.holder = SchedulerCurrentProcess();
    record.inRequest = true;
    int16_t err = DrainPosted(record, before);
    bool whole = false;
    OwnedHandle reply;
    if (err == 0 && !record.postedRequests.empty() && record.postedRequests.front().ticket == ticket) {
        record.postedRequests.erase(record.postedRequests.begin());
        uint8_t lastHeader[kReplyHeaderSize] = {};
        err = ReadReply(record, replyDescription, &reply, lastHeader, &whole);
        if (!whole) {
            // The link's framing is lost: nothing posted on it will be read.
            record.postedRequests.clear();
            record.unsentPosted = 0;
        }
    } else if (err == 0) {
        err = kClientErrBadReply;
    }
    gLastRequestTick = TbTickCount();
    record.inRequest = false;
    record.reserved = false;
    gTbProcessWords->clientError = saved;
    GiveAskedTurn(record);
    gTbProcessWords->clientError = saved;
    if (err != 0)
        return false;
    // The exchange's error word, as an ordinary exchange leaves it.
    gTbProcessWords->clientError = 0;
    *result = RequestResult(0, std::move(reply));
    return true;
}

void PostServerRequestBytes(int16_t code, const void* payload, int32_t length, int16_t sendDescription)
{
    if (sInterceptor != nullptr) {
        RequestResult answer;
        if (sInterceptor->Intercept(code, payload, length, &answer))
            return;
    }
    if (length < 0 || (length > 0 && payload == nullptr)) {
        gTbProcessWords->clientError = kSwapErrBadArgument;
        return;
    }
    if (sTransport == nullptr && PostOnNetwork(code, payload, length, sendDescription))
        return;
    OwnedHandle reply(sendxrequest(code, payload, length, sendDescription, 0));
}

Handle sendxrequest(int16_t code, const void* payload, int32_t length, int16_t sendDescription,
    int16_t replyDescription)
{
    gLastRequestTick = TbTickCount();
    if (length < 0 || (length > 0 && payload == nullptr)) {
        gTbProcessWords->clientError = kSwapErrBadArgument;
        return nullptr;
    }
    if (sTransport != nullptr)
        return TransportRequest(code, payload, length, sendDescription, replyDescription);

    ++sTotalRequests;
    if (sStatistics.on)
        CountRequestInWindow();
    ++CurrentConnectionRecord().requestCount;
    Handle reply = nullptr;
    for (int16_t attempt = 1; attempt <= kAttempts; ++attempt) {
        reply = NetworkAttempt(code, payload, length, sendDescription, replyDescription);
        if (gTbProcessWords->clientError != kNetErrReconnected || attempt == kAttempts)
            break;
        gTbProcessWords->clientError = 0;
    }
    return reply;
}

int16_t ReceiveFromServer(void* buffer, int32_t length)
{
    if (length == 0)
        return 0;
    if (length < 0 || buffer == nullptr)
        return kSwapErrBadArgument;
    int16_t intercepted = 0;
    if (sInterceptor != nullptr && sInterceptor->InterceptReceive(buffer, length, &intercepted))
        return intercepted;
    if (sTransport != nullptr)
        return sTransport->Receive(buffer, length);
    ConnectionRecord& record = CurrentConnectionRecord();
    if (record.link == nullptr)
        return kRequestErrNotConnected;
    // Replies to requests posted since come after these bytes: they are
    // read by the next exchange.
    gTbProcessWords->clientError = Receive(record, buffer, length);
    return gTbProcessWords->clientError;
}

int16_t SendToServer(const void* buffer, int32_t length)
{
    ConnectionRecord& record = CurrentConnectionRecord();
    if (sTransport != nullptr || record.link == nullptr)
        gTbProcessWords->clientError = kRequestErrNotConnected;
    else if (buffer == nullptr || length < 0)
        gTbProcessWords->clientError = kTbParamErr;
    else if (record.answerHeld) {
        const NetGatheredBlock own[1] = { { buffer, length } };
        gTbProcessWords->clientError = length > 0 ? SendWithUnsentPosted(record, own, 1) : SendUnsentPosted(record);
    } else {
        gTbProcessWords->clientError = NetSend(record.link, buffer, length, ConnectionComponent());
    }
    return gTbProcessWords->clientError;
}

int16_t HoldAnswerToServer(const uint8_t answer[2])
{
    ConnectionRecord& record = CurrentConnectionRecord();
    if (sTransport != nullptr || record.link == nullptr || !NetSendsGathered(ConnectionComponent()))
        return SendToServer(answer, 2);
    // An answer held already (never, as exchanges follow one another) leaves first.
    if (record.answerHeld) {
        const int16_t err = SendUnsentPosted(record);
        if (err != 0) {
            gTbProcessWords->clientError = err;
            return err;
        }
    }
    std::memcpy(record.heldAnswer, answer, 2);
    record.answerHeld = true;
    gTbProcessWords->clientError = 0;
    return 0;
}

int16_t ReceiveHeaderSkippingNotices(uint8_t buffer[6])
{
    ConnectionRecord& record = CurrentConnectionRecord();
    int16_t kind = 0;
    int32_t value = 0;
    uint8_t raw[kReplyHeaderSize];
    gTbProcessWords->clientError = record.link == nullptr ? kRequestErrNotConnected
                                          : ReadFinalHeader(record, &kind, &value, raw);
    if (gTbProcessWords->clientError == 0) {
        std::memcpy(buffer, &kind, 2);
        std::memcpy(buffer + 2, &value, 4);
    }
    return gTbProcessWords->clientError;
}

void ReleaseConnection()
{
    ConnectionRecord& record = CurrentConnectionRecord();
    // Whatever waits on the client goes with the link's next bytes.
    record.reserved = false;
}

int32_t ReceiveServerNotices()
{
    if (sTransport == nullptr || sDeliveringNotices)
        return 0;
    sDeliveringNotices = true;
    int32_t count = 0;
    ResourceChangeNotice notice;
    while (sTransport != nullptr && sTransport->NextNotice(&notice)) {
        PseudoApplyServerNotice(notice.type, notice.id, notice.serverFileRef, notice.kind);
        ++count;
    }
    sDeliveringNotices = false;
    return count;
}

int16_t AbsWord(int16_t value)
{
    return value < 0 ? int16_t(-int32_t(value)) : value;
}

const char* RequestName(int16_t code)
{
    if (code < 0 || code >= kRequestCodeCount)
        return "";
    return RequestNameTable[code];
}

// --- records ---

ConnectionRecord& MainConnectionRecord()
{
    return sMainRecord;
}

namespace {

// The running process's own record, whether or not it has a link now;
// null for the main process, the scheduler's own fiber and every process
// that shares the main link.
ConnectionRecord* OwnConnectionRecord()
{
    if (ConnectionRecord* record = sShell->CurrentRecord())
        return record;
    const int16_t process = SchedulerCurrentProcess();
    if (process <= 0)
        return nullptr;
    auto found = sProcessRecords.find(process);
    return found != sProcessRecords.end() ? found->second.get() : nullptr;
}

// The record without its link: no exchange reserved, held or posted.
void ForgetRecordLink(ConnectionRecord& record)
{
    record.link = nullptr;
    record.reserved = false;
    record.inRequest = false;
    record.holder = 0;
    record.yieldRequest = 0;
    record.postedRequests.clear();
    record.unsentPosted = 0;
    record.answerHeld = false;
}

// Closes a record's link; the request log goes with the main link only,
// since every link writes to the one log.
void CloseRecordLink(ConnectionRecord& record)
{
    if (record.link == nullptr || ConnectionComponent() == 0)
        return;
    if (record.reserved && &record != &sMainRecord)
        // A process's exchange stopped halfway (the process ended by force):
        // nothing more is read or written on its link.
        NetAbandonLink(record.link, ConnectionComponent());
    else
        (void)NetCloseLink(record.link, ConnectionComponent());   // the link is forgotten either way
    ForgetRecordLink(record);
    if (&record == &sMainRecord)
        sLogger.reset();
}

} // namespace

ConnectionRecord& CurrentConnectionRecord()
{
    ConnectionRecord* record = OwnConnectionRecord();
    // A process without a link of its own uses the main process's.
    if (record != nullptr && record->link != nullptr)
        return *record;
    return sMainRecord;
}

int16_t OpenProcessLink(const unsigned char* processName)
{
    const int16_t process = SchedulerCurrentProcess();
    // Requests carried by a transport in this program have no links, and a
    // program that has no server has nothing to connect to: the process
    // shares what the others use.
    if (sTransport != nullptr || sServerAddress == nullptr)
        return 0;
    if (process <= 0 || ConnectionComponent() == 0) {
        gTbProcessWords->clientError = kRequestErrNotConnected;
        return kRequestErrNotConnected;
    }
    auto& slot = sProcessRecords[process];
    if (slot && slot->link != nullptr)
        CloseRecordLink(*slot);
    slot = std::make_unique<ConnectionRecord>();
    slot->processNumber = process;
    if (processName != nullptr)
        std::memcpy(slot->processName, processName, std::min<size_t>(size_t(processName[0]) + 1, sizeof slot->processName));
    slot->processName[0] = std::min<uint8_t>(slot->processName[0], uint8_t(sizeof slot->processName - 1));
    slot->opening = true;
    const int16_t err = ConnectToServer(sServerAddress);
    if (auto found = sProcessRecords.find(process); found != sProcessRecords.end())
        found->second->opening = false;
    if (err != 0) {
        // A link kept after a failed check is of no use to the process.
        auto found = sProcessRecords.find(process);
        if (found != sProcessRecords.end()) {
            CloseRecordLink(*found->second);
            sProcessRecords.erase(found);
        }
        gTbProcessWords->clientError = gTbProcessWords->secondClientError = err;
    }
    return err;
}

bool ProcessHasOwnLink(int16_t process)
{
    auto found = sProcessRecords.find(process);
    return found != sProcessRecords.end() && found->second->link != nullptr;
}

void CloseProcessLink(int16_t process)
{
    auto found = sProcessRecords.find(process);
    if (found == sProcessRecords.end())
        return;
    CloseRecordLink(*found->second);
    sProcessRecords.erase(found);
}

// --- opening ---

void SetServerAddress(void* address)
{
    sServerAddress = address;
}

void* ServerAddress()
{
    return sServerAddress;
}

int32_t CompareVersions(uint32_t a, uint32_t b)
{
    uint32_t lowA = a & 0xFFFFu;
    uint32_t lowB = b & 0xFFFFu;
    if (lowA != lowB)
        return lowA < lowB ? -1 : 1;
    uint32_t highA = a >> 16;
    uint32_t highB = b >> 16;
    if (highA != highB)
        return highA < highB ? -1 : 1;
    return 0;
}

int16_t ConnectToServer(void* address)
{
    // What the last server said of its restores is not this connection's.
    ClearRestoreInfo();
    // The process's own record when it has one (its link opens there),
    // else the main process's.
    ConnectionRecord* own = OwnConnectionRecord();
    ConnectionRecord& record = own != nullptr ? *own : sMainRecord;
    int16_t index = ConnectionComponent();
    void* link = nullptr;
    void* second = nullptr;
    int16_t err = NetOpenLink(address, &link, &second, index, /*reestablish=*/false);
    if (err != 0) {
        if (link != nullptr)
            (void)NetCloseLink(link, index);   // closing a link that failed: nothing to add
        record.link = nullptr;
        gTbProcessWords->clientError = gTbProcessWords->secondClientError = err;
        return err;
    }
    record.maskWord = 0;
    record.secondLink = second;
    record.link = link;
    record.postedRequests.clear();
    record.unsentPosted = 0;
    record.answerHeld = false;
    if (!sLogger)
        sLogger = std::make_unique<VRequestClientLogger>();

    int16_t answer = 0;
    err = Receive(record, &answer, 2);
    if (err == 0 && answer != 0 && answer != -1) {
        (void)NetCloseLink(record.link, index);   // the server's answer is the error
        record.link = nullptr;
        uint16_t raw = uint16_t(answer);
        if (raw == 0xF3FF || raw == 0xF4FF || raw == 0x94FF)
            answer = int16_t(Swap16(raw));
        err = answer;
    }
    if (err != 0) {
        gTbProcessWords->clientError = gTbProcessWords->secondClientError = err;
        return err;
    }
    ConnectionByteOrder = answer;

    const std::vector<uint8_t> payload = BuildIdentity(kClientIdentityMarker, record);
    OwnedHandle reply(sendxrequest(req_sendid2, payload.data(), int32_t(payload.size()), 0,
        kIdentityReplyDescription));
    err = gTbProcessWords->clientError;
    if (err == 0 && (!reply || TbGetHandleSize(reply.Get()) < kIdentityReplySize)) {
        err = kClientErrIdentity;
    } else if (err == 0) {
        HandleLockGuard lock(reply.Get());
        const uint8_t* p = reinterpret_cast<const uint8_t*>(lock.Data());
        uint32_t serverVersion;
        uint32_t oldestClient;
        std::memcpy(&serverVersion, p + 2, 4);
        std::memcpy(&oldestClient, p + 6, 4);
        bool buildCheck = p[28] != 0;
        bool fits = CompareVersions(kClientVersionNumber, oldestClient) >= 0
            && CompareVersions(kOldestServerVersion, serverVersion) <= 0;
        // This client is not a built one: a server that checks builds refuses it.
        if (buildCheck)
            err = kClientErrBuiltOnly;
        else if (!fits)
            err = kClientErrIdentity;
    } else if (!reply) {
        err = kClientErrIdentity;
    }
    gTbProcessWords->clientError = gTbProcessWords->secondClientError = err;
    return err;
}

bool SendClientIdentity()
{
    static const unsigned char kNoUser[] = { 2, ' ', ' ' };
    const std::vector<uint8_t> payload = BuildIdentity(kNoUser, CurrentConnectionRecord());
    OwnedHandle reply(sendxrequest(req_sendid2, payload.data(), int32_t(payload.size()), 0, 0));
    return gTbProcessWords->clientError == 0;
}

void CloseServerConnection()
{
    // A process with a record of its own closes only its own link (none
    // when it has none now); any other closes the main one.
    ConnectionRecord* own = OwnConnectionRecord();
    CloseRecordLink(own != nullptr ? *own : sMainRecord);
}

// --- used by the component calls ---

void RequestChannelYield()
{
    SchedulerYieldNow();
}

void ReleaseRecordsHeldBy(int16_t process)
{
    // The process's own link goes with the process: an exchange cut short
    // leaves it out of step, so it is closed now.
    if (auto found = sProcessRecords.find(process); found != sProcessRecords.end() && found->second->reserved)
        CloseRecordLink(*found->second);
    ConnectionRecord& record = sMainRecord;
    if (process <= 0 || !record.reserved || record.holder != process)
        return;
    // The exchange stopped somewhere between its request and the end of its
    // reply: what the link reads next is no longer known.
    NetAbandonLink(record.link, ConnectionComponent());
    ForgetRecordLink(record);
}

bool ShowConnectionErrorAlert(int16_t error)
{
    if (error == kNetErrReconnected)
        return false;
    if (const ConnectionRecord* own = OwnConnectionRecord(); own != nullptr && own->opening)
        return false;
    ConnectionRecord& record = CurrentConnectionRecord();
    if (record.inConnectionAlert)
        return false;
    record.inConnectionAlert = true;
    bool stop = sShell->ConnectionErrorAlert(error);
    record.inConnectionAlert = false;
    return stop;
}

void NotifyConnectionReestablished()
{
    sShell->Reconnected();
}

// The backup information the clients read (requests 197 and 198). This
// server makes whole copies of the records on request 112 into its folder's
// "Backups" and keeps no schedule: it answers the settings a client starts
// from (its folder's "Backups" as the destination, no schedule), the newest
// copy there as the last backup with the count of copies as the set number,
// state 0, and no restore. The values are in the framework's stream forms,
// unconverted (the client reads them as they are).
#include "server/RequestDispatcher.h"

#include "server/RequestHandlerSupport.h"
#include "protocol/WireBuffer.h"

#include "protocol/SharedRequestCodes.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VDate.h"
#include "framework/core/VHandleStream.h"
#include "framework/core/VHour.h"
#include "framework/core/VText.h"

#include "platform/toolbox/TbMemory.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

struct LastCopy {
    std::string path;
    VDateRecord date{0, 0, 0};
    int32_t time = 0;
    int32_t count = 0;
};

LastCopy FindLastCopy(const std::string& folder)
{
    LastCopy last;
    std::error_code error;
    std::filesystem::file_time_type newest{};
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kindError;
        if (!it->is_regular_file(kindError))
            continue;
        ++last.count;
        const auto written = it->last_write_time(kindError);
        if (last.path.empty() || written > newest) {
            newest = written;
            last.path = it->path().string();
        }
    }
    if (last.path.empty())
        return last;
    const auto system = std::chrono::time_point_cast<std::chrono::seconds>(
        newest - std::filesystem::file_time_type::clock::now() + std::chrono::system_clock::now());
    const std::time_t clock = std::chrono::system_clock::to_time_t(system);
    std::tm parts{};
    (void)localtime_r(&clock, &parts);   // a time_t of now always converts
    last.date = VDateRecord{int16_t(parts.tm_mday), int16_t(parts.tm_mon + 1), int16_t(parts.tm_year + 1900)};
    // Recorded without its seconds, as a backup's time is.
    last.time = parts.tm_hour * 3600 + parts.tm_min * 60;
    return last;
}

void PutText(VStream& stream, const std::string& utf8)
{
    VText text;
    text.FromChars(utf8.data(), 0, int32_t(utf8.size()), kCharSetUTF8);
    (void)text.WriteToStream(stream, 0);   // over memory: a short handle shows at the close
}

void PutDate(VStream& stream, const VDateRecord& record)
{
    VDate date;
    date.SetDate(&record);
    (void)date.WriteToStream(stream, 0);   // as above
}

void PutTime(VStream& stream, int32_t seconds)
{
    VHour time(seconds);
    (void)time.WriteToStream(stream, 0);   // as above
}

void CopyReply(RequestDispatcher& dispatcher, Handle bytes, DispatchResult* result)
{
    WireWriter writer = dispatcher.NewReply();
    if (bytes != nullptr) {
        writer.PutBytes(*bytes, TbGetHandleSize(bytes));
        TbDisposeHandle(bytes);
    }
    SetReply(result, writer);
}

void BackupInfo(RequestDispatcher& dispatcher, const RequestCall&, DispatchResult* result)
{
    const std::string folder = dispatcher.ServedFolder().empty() ? std::string() : dispatcher.ServedFolder() + "/Backups/";
    const LastCopy last = folder.empty() ? LastCopy() : FindLastCopy(folder);
    Handle bytes = nullptr;
    {
        VHandleStream stream(&bytes);
        stream.SetByteOrder(kByteOrderLittle, kByteOrderLittle);
        if (stream.OpenWriting() != 0) {
            result->error = kServerErrBadPayload;
            return;
        }
        PutText(stream, last.path);                    // last backup
        PutText(stream, std::string());                // its log archive
        PutDate(stream, last.date);
        PutTime(stream, last.time);
        stream.PutLong(last.count);                    // current set
        stream.PutByte(1);                             // structure
        stream.PutByte(1);                             // data
        stream.PutByte(0);                             // alternate structure
        VArrayString attached(0);
        // Writes to memory: the stream's error, checked at the close, says it all.
        (void)attached.WriteToStream(stream, 0);
        PutText(stream, folder);                       // destination
        stream.PutByte(1);                             // keep a number of sets
        stream.PutLong(3);
        stream.PutByte(0);                             // backup if data change
        stream.PutByte(0);                             // erase the old set before
        stream.PutLong(0);                             // segment size
        stream.PutByte(0);                             // wait for transactions
        PutTime(stream, 180);
        stream.PutByte(0);                             // retry at the next date
        PutTime(stream, 60);
        stream.PutLong(0);                             // frequency: never
        stream.PutLong(12);
        PutTime(stream, 0);
        stream.PutLong(1);
        PutTime(stream, 0);
        stream.PutLong(1);
        for (int day = 0; day < 7; ++day)
            PutTime(stream, 0);
        for (int day = 0; day < 7; ++day)
            stream.PutByte(day == 6 ? 1 : 0);
        stream.PutLong(1);                             // monthly every
        PutTime(stream, 0);
        stream.PutLong(1);                             // monthly day
        stream.PutWord(0);                             // state
        stream.PutByte(0);                             // abort after failures
        stream.PutLong(5);
        stream.PutLong(0);                             // skipped dates
        (void)stream.CloseWriting(true);   // over memory: the bytes are in the handle
    }
    CopyReply(dispatcher, bytes, result);
}

void RestoreInfo(RequestDispatcher& dispatcher, const RequestCall&, DispatchResult* result)
{
    Handle bytes = nullptr;
    {
        VHandleStream stream(&bytes);
        stream.SetByteOrder(kByteOrderLittle, kByteOrderLittle);
        if (stream.OpenWriting() != 0) {
            result->error = kServerErrBadPayload;
            return;
        }
        // This server restores nothing itself.
        PutDate(stream, VDateRecord{0, 0, 0});
        PutTime(stream, 0);
        (void)stream.CloseWriting(true);   // over memory: the bytes are in the handle
    }
    CopyReply(dispatcher, bytes, result);
}

}  // namespace

void RequestDispatcher::RegisterBackupRequests()
{
    SetHandler(req_getbackupinfo, BackupInfo);
    SetHandler(req_getrestoreinfo, RestoreInfo);
}

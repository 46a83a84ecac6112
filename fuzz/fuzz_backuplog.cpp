// Fuzz target: database log files, which come from disks and other
// machines with a backup. The input is a whole log file: it is opened,
// scanned with its position index, sought to records across it, read record
// by record with their data and descriptions, its open transactions
// collected, and finally cut; every count and length must stay inside the
// file.
#include "fuzz/FuzzSupport.h"

#include "backup/DatabaseLogFile.h"

#include <cstdio>
#include <fstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzScratchPath("fuzz-backuplog.KQL");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    {
        xBackupLogParser parser(path);
        if (parser.Open(nullptr) == 0) {
            (void)parser.ScanLog(true);
            const LogFileHeader header = parser.FileHeader();
            const int64_t span = int64_t(uint64_t(header.lastRecord) - uint64_t(header.firstRecord));
            for (int64_t step : {span, span / 2, int64_t(1), int64_t(300), int64_t(0)}) {
                if (span >= 0 && step <= span)
                    (void)parser.SeekToRecord(int64_t(uint64_t(header.firstRecord) + uint64_t(step)));
            }
            for (int i = 0; i < 64 && parser.ReadNextRecord(nullptr); ++i) {
            }
            (void)parser.SeekToCleanPoint();
            std::vector<xBackupTrans> open;
            parser.CollectOpenTransactions(header.lastRecord, &open);
            if (span >= 0)
                (void)CutLogFile(path, int64_t(uint64_t(header.firstRecord) + uint64_t(span / 2)));
        }
    }
    std::remove(path.c_str());
    return 0;
}

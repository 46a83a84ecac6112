// Fuzz target: a print record (the 120-byte page setup a document or a
// form keeps, read from outside) and the page written into it. Whatever
// the bytes, the rectangles read are the record's words, the idle slot
// names no routine the program did not give, and a page that does not fit
// is refused with the record left as it was.
#include "fuzz/FuzzSupport.h"

#include "framework/graphics/VPrintSession.h"

#include "platform/toolbox/TbMemory.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < size_t(kPrintRecordSize) + 8)
        return 0;
    Handle record = NewPrintRecordFromData(data);
    if (record == nullptr)
        return 0;
    PrintRect page;
    PrintRect paper;
    GetPrintPageRect(record, &page);
    GetPrintPaperRect(record, &paper);
    if (page.top < -32768 || page.right > 32767 || paper.bottom < -32768 || paper.left > 32767)
        std::abort();
    if (GetPrintIdleProc(record) != nullptr)
        std::abort();
    // A session of the input's paper, margins and scale, written at its
    // resolution.
    const uint8_t* rest = data + kPrintRecordSize;
    auto word = [rest](int i) { return int32_t(int16_t(uint16_t(rest[i] << 8 | rest[i + 1]))); };
    VPrintSession_Root session;
    session.SetPaperCode(int16_t(rest[0] % 70));
    session.SetLandscape((rest[1] & 1) != 0);
    session.SetMargins(word(2) * 10, word(2) * 7, word(4) * 10, word(4) * 3);
    session.SetScale(int16_t(rest[6] % 200));
    const int32_t dotsPerInch = word(6);
    uint8_t before[kPrintRecordSize];
    CopyPrintRecordData(record, before);
    std::string error;
    if (!WritePrintRecordRects(record, session, dotsPerInch, &error)) {
        if (error.empty() || std::memcmp(before, *record, kPrintRecordSize) != 0)
            std::abort();
    } else {
        GetPrintPageRect(record, &page);
        if (page.top != 0 || page.left != 0)
            std::abort();
    }
    Handle copy = ClonePrintRecord(record);
    if (copy != nullptr && std::memcmp(*copy, *record, kPrintRecordSize) != 0)
        std::abort();
    DisposePrintRecord(&copy);
    DisposePrintRecord(&record);
    return 0;
}

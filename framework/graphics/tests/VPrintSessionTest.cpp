// Print sessions: the settings by table (paper codes, orientation, scale,
// default margins), the stored form written and read back, stored forms
// that lie about their blocks' sizes, and the virtual printer writing a
// real PDF file that qpdf accepts and pdfinfo measures.
#include "framework/graphics/VPrintSession.h"

#include "framework/core/VHandleStream.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VPtrStream.h"
#include "framework/graphics/PaintingLayer.h"
#include "framework/graphics/VPainter.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Long(Bytes* out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back(uint8_t(v >> shift));
}

void Word(Bytes* out, uint16_t v)
{
    out->push_back(uint8_t(v >> 8));
    out->push_back(uint8_t(v));
}

// A stored form: signature, version, the user chunk of an A4 page, then
// what the case adds.
Bytes StoredForm()
{
    Bytes b;
    Long(&b, kPrintSettingsSignature);
    Long(&b, 3);
    Long(&b, kPrintChunkUser);
    Word(&b, 9);
    Word(&b, 0);
    Long(&b, 21000);
    Long(&b, 29700);
    for (int i = 0; i < 4; ++i)
        Long(&b, 1000);
    Word(&b, 100);
    Word(&b, 72);
    Word(&b, 72);
    return b;
}

int16_t Read(VPrintSession_Root& session, const Bytes& bytes)
{
    VPtrStream stream(reinterpret_cast<const char*>(bytes.data()), uint32_t(bytes.size()));
    EXPECT_EQ(stream.OpenReading(), 0);
    stream.SetByteOrder(1, 2);
    const int16_t result = session.ReadSettings(&stream);
    (void)stream.CloseReading();   // a read-only stream over the test's bytes
    return result;
}

TEST(VPrintSessionTest, PaperOrientationAndScaleGiveTheSizes)
{
    const struct {
        int16_t code;
        bool landscape;
        int16_t scale;
        int32_t width;
        int32_t height;
    } cases[] = {
        {9, false, 100, 21000, 29700},
        {9, true, 100, 29700, 21000},
        {1, false, 100, 21590, 27940},
        {11, false, 100, 14800, 21000},
        {9, false, 50, 42000, 59400},   // a scale of 50 doubles the stored size
        {25, false, 100, 0, 0},
        {200, false, 100, 0, 0},
        {42, false, 100, 25000, 35300},   // ISO B4
        {48, false, 100, 0, 0},           // reserved
        {49, false, 100, 0, 0},
        {53, false, 100, 23546, 32233},   // A4 extra, 9.27 by 12.69 inches
        {66, false, 100, 42000, 59400},   // A2
        {68, true, 100, 44500, 32200},    // A3 extra transverse, landscape
        {69, false, 100, 0, 0},
    };
    for (const auto& c : cases) {
        VPrintSession_Root session;
        session.SetPaperCode(c.code);
        session.SetLandscape(c.landscape);
        session.SetScale(c.scale);
        int32_t w = -1;
        int32_t h = -1;
        if (c.width == 0) {
            PaperSizeOfCode(c.code, &w, &h);
        } else {
            session.GetPaperSize(&w, &h);
        }
        EXPECT_EQ(w, c.width) << "code " << c.code << " landscape " << c.landscape << " scale " << c.scale;
        EXPECT_EQ(h, c.height) << "code " << c.code;
        if (c.scale == 50) {
            session.GetScaledPaperSize(&w, &h);
            EXPECT_EQ(w, 21000) << "the physical size comes back";
            int32_t l, t, r, b;
            session.GetMargins(&l, &t, &r, &b);
            EXPECT_EQ(l, 1000) << "the margins double too";
        }
    }
    VPrintSession_Root fresh;
    int32_t l, t, r, b;
    fresh.GetMargins(&l, &t, &r, &b);
    EXPECT_EQ(l, 500) << "device margin 0: the next multiple of 5 mm";
    EXPECT_EQ(fresh.GetPaperCode(), 9);
}

TEST(VPrintSessionTest, StoredSettingsComeBackAsWritten)
{
    VPrintSession_Root written;
    written.SetPaperCode(11);
    written.SetLandscape(true);
    written.SetMargins(700, 800, 900, 1000);
    Handle h = nullptr;
    VHandleStream out(&h);
    ASSERT_EQ(out.OpenWriting(), 0);
    out.SetByteOrder(1, 2);
    EXPECT_EQ(written.WriteSettings(out), 0);
    ASSERT_EQ(out.CloseWriting(true), 0);
    const Bytes bytes(reinterpret_cast<uint8_t*>(*h), reinterpret_cast<uint8_t*>(*h) + gMemoryMgr->GetHandleSize(h));
    gMemoryMgr->DisposeHandle(h);

    VPrintSession_Root read;
    EXPECT_EQ(Read(read, bytes), 0);
    VPrintSettings a;
    VPrintSettings b;
    written.ExportSettings(&a);
    read.ExportSettings(&b);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(read.IsLandscape());
    int32_t w, hgt;
    read.GetPaperSize(&w, &hgt);
    EXPECT_EQ(w, 21000);
    EXPECT_EQ(hgt, 14800);
}

TEST(VPrintSessionTest, ChunkLengthsAreCheckedBeforeAnythingIsAllocated)
{
    const struct {
        const char* what;
        uint32_t tag;
        uint32_t length;
        uint32_t present;
        int16_t result;
    } cases[] = {
        {"a block that is there", kPrintChunkMac, 6, 6, 0},
        {"a length past the stream", kPrintChunkMac, 0x7FFFFFF0, 6, kPrintErrBadChunkLength},
        {"the largest length", kPrintChunkCustom, 0xFFFFFFFF, 0, kPrintErrBadChunkLength},
        {"one byte short", kPrintChunkWindows, 7, 6, kPrintErrBadChunkLength},
        {"an empty block", kPrintChunkCustom, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Bytes b = StoredForm();
        Long(&b, c.tag);
        Long(&b, c.length);
        for (uint32_t i = 0; i < c.present; ++i)
            b.push_back(uint8_t(i + 1));
        VPrintSession_Root session;
        EXPECT_EQ(Read(session, b), c.result) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(session.StoredBlock(c.tag).size(), c.length) << c.what;
        } else {
            EXPECT_TRUE(session.StoredBlock(c.tag).empty()) << c.what;
            EXPECT_EQ(session.GetPaperCode(), 9) << c.what << ": the defaults after an error";
        }
    }
}

TEST(VPrintSessionTest, ReadingStopsAtAForeignTagOrSignature)
{
    Bytes b = StoredForm();
    Long(&b, 0x41424344);   // 'ABCD': not ours
    Long(&b, kPrintChunkMac);
    Long(&b, 1);
    b.push_back(7);
    VPrintSession_Root session;
    EXPECT_EQ(Read(session, b), 0);
    EXPECT_TRUE(session.StoredBlock(kPrintChunkMac).empty()) << "nothing after the foreign tag is read";

    Bytes bad = StoredForm();
    bad[0] = 'Z';
    EXPECT_EQ(Read(session, bad), kPrintErrNotSettings);
    EXPECT_EQ(session.ReadSettings(nullptr), kPrintErrNoStream);
}

bool HaveTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        out += buffer;
    pclose(pipe);
    return out;
}

TEST(VPrintSessionTest, TheVirtualPrinterWritesAPdfOfThePapersSize)
{
    VPdfPrintSession unset;
    EXPECT_EQ(unset.StartDocument("none"), nullptr) << "no output file";

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("kq-print-session-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const struct {
        int16_t code;
        bool landscape;
        const char* size;
    } cases[] = {{9, false, "595 x 842 pts"}, {1, true, "792 x 612 pts"}};
    for (const auto& c : cases) {
        const std::string path = (folder / ("page-" + std::to_string(c.code) + ".pdf")).string();
        VPdfPrintSession session;
        session.SetPaperCode(c.code);
        session.SetLandscape(c.landscape);
        session.SetOutput(kPrintOutputFile, path);
        session.SetLastPage(2);
        VPainter* painter = session.StartDocument("test");
        ASSERT_NE(painter, nullptr) << session.LastError();
        EXPECT_EQ(session.StartDocument("again"), nullptr) << "one document at a time";
        painter->SetFillColor(0x000000);
        painter->FillRectXYWH(10, 10, 100, 50);
        EXPECT_TRUE(session.NextPage()) << "page 2 of 2";
        EXPECT_TRUE(session.NextPage()) << "page 2 ends; past the range no page starts";
        EXPECT_FALSE(session.NextPage()) << "no page runs";
        session.EndDocument();
        EXPECT_EQ(session.LastError(), "");
        std::ifstream file(path, std::ios::binary);
        std::string head(5, '\0');
        file.read(head.data(), 5);
        EXPECT_EQ(head, "%PDF-");
        ASSERT_TRUE(HaveTool("qpdf") && HaveTool("pdfinfo")) << "scripts/install-deps.sh installs qpdf and poppler-utils";
        EXPECT_EQ(std::system(("qpdf --check " + path + " >/dev/null 2>&1").c_str()), 0) << path;
        const std::string info = RunCommand("pdfinfo " + path);
        EXPECT_NE(info.find(c.size), std::string::npos) << info;
        EXPECT_NE(info.find(std::string("Pages:") + std::string(11, ' ') + "2\n"), std::string::npos) << info;
    }
    if (!HasFailure())
        std::filesystem::remove_all(folder);
}

} // namespace

namespace {

void IdleOne() {}
void IdleTwo() {}

} // namespace

// The print record helpers over 120-byte records: made empty or from
// bytes, copied apart from their source, disposed through their variable,
// read as empty rectangles when null or of another size; the idle slot
// names its routine and keeps the one before it callable.
TEST(VPrintSessionTest, PrintRecordsAreMadeCopiedReadAndDisposed)
{
    uint8_t bytes[kPrintRecordSize];
    for (int32_t i = 0; i < kPrintRecordSize; ++i)
        bytes[i] = uint8_t(i);
    Handle empty = NewPrintRecord();
    Handle filled = NewPrintRecordFromData(bytes);
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(filled, nullptr);
    uint8_t out[kPrintRecordSize];
    CopyPrintRecordData(empty, out);
    EXPECT_EQ(Bytes(out, out + kPrintRecordSize), Bytes(kPrintRecordSize, 0));
    Handle copy = ClonePrintRecordOf(filled);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, filled);
    (*filled)[9] = 0x7F;
    CopyPrintRecordData(copy, out);
    EXPECT_EQ(Bytes(out, out + kPrintRecordSize), Bytes(bytes, bytes + kPrintRecordSize)) << "a copy stands apart";
    ClearPrintRecordData(out);
    EXPECT_EQ(Bytes(out, out + kPrintRecordSize), Bytes(kPrintRecordSize, 0));

    Handle wrongSize = TbNewHandleClear(64);
    const struct {
        Handle record;
        PrintRect page;
        PrintRect paper;
    } rects[] = {
        {nullptr, {}, {}},
        {wrongSize, {}, {}},
        {copy, {0x0809, 0x0A0B, 0x0C0D, 0x0E0F}, {0x1011, 0x1213, 0x1415, 0x1617}},
    };
    for (const auto& c : rects) {
        PrintRect page{1, 1, 1, 1};
        PrintRect paper{1, 1, 1, 1};
        GetPrintPageRect(c.record, &page);
        GetPrintPaperRect(c.record, &paper);
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(paper, c.paper);
    }
    EXPECT_EQ(ClonePrintRecord(nullptr), nullptr);
    EXPECT_EQ(ClonePrintRecordB(wrongSize), nullptr);

    EXPECT_TRUE(SetPrintIdleProc(empty, IdleOne));
    EXPECT_TRUE(SetPrintIdleProc(empty, IdleTwo));
    EXPECT_EQ(GetPrintIdleProc(empty), &IdleTwo);
    EXPECT_EQ(PreviousPrintIdleProc(), &IdleOne);
    EXPECT_EQ(CurrentPrintIdleProc(), &IdleTwo);
    EXPECT_FALSE(SetPrintIdleProc(wrongSize, IdleOne));
    (*filled)[kPrintRecordIdleSlot] = 0x7F;   // a number the program never gave
    EXPECT_EQ(GetPrintIdleProc(filled), nullptr);

    for (Handle* record : {&empty, &filled, &copy}) {
        DisposePrintRecord(record);
        EXPECT_EQ(*record, nullptr);
    }
    TbDisposeHandle(wrongSize);
}

// The page (inside the page margins) and the paper (from the page's
// corner) written at a resolution; what does not fit 16-bit words is
// refused with its reason and leaves the record as it was.
TEST(VPrintSessionTest, APrintRecordTakesThePageAndPaperOrRefusesWhatDoesNotFit)
{
    const struct {
        int16_t paperCode;
        bool landscape;
        int32_t dotsPerInch;
        bool written;
        PrintRect page;
        PrintRect paper;
        const char* error;
    } cases[] = {
        // A4 (21000 x 29700) with 10 mm margins at 72 dpi: 28 dots a margin.
        {9, false, 72, true, {0, 0, 785, 539}, {-28, -28, 814, 567}, ""},
        {9, true, 72, true, {0, 0, 539, 785}, {-28, -28, 567, 814}, ""},
        {9, false, 300, true, {0, 0, 3272, 2244}, {-118, -118, 3390, 2362}, ""},
        // Tabloid (27940 x 43180) at 1200 dpi: 20400 dots high.
        {3, false, 1200, true, {0, 0, 19455, 12255}, {-472, -472, 19928, 12728}, ""},
        // A3 (42000 high) at 2400 dpi: the page alone is 37795 dots high.
        {8, false, 2400, false, {}, {}, "the page does not fit a print record: 37795 dots at 2400 dots per inch"},
        {9, false, 0, false, {}, {}, "a print record's resolution is from 1 to 9600 dots per inch, not 0"},
    };
    for (const auto& c : cases) {
        VPrintSession_Root session;
        session.SetPaperCode(c.paperCode);
        session.SetLandscape(c.landscape);
        session.SetMargins(1000, 1000, 1000, 1000);
        Handle record = NewPrintRecord();
        std::string error;
        EXPECT_EQ(WritePrintRecordRects(record, session, c.dotsPerInch, &error), c.written) << error;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        PrintRect page;
        PrintRect paper;
        GetPrintPageRect(record, &page);
        GetPrintPaperRect(record, &paper);
        EXPECT_EQ(page, c.page) << c.paperCode << " at " << c.dotsPerInch;
        EXPECT_EQ(paper, c.paper) << c.paperCode << " at " << c.dotsPerInch;
        DisposePrintRecord(&record);
    }
    VPrintSession_Root session;
    Handle small = TbNewHandleClear(64);
    std::string error;
    EXPECT_FALSE(WritePrintRecordRects(small, session, 72, &error));
    EXPECT_EQ(error, "the print record is no block of 120 bytes");
    TbDisposeHandle(small);
}

// The session's simple settings: the stored name, the highest page, the
// paper bin, colour and duplex of the virtual printer (the root keeps
// none), the sizes as printed at a scale, a paper given in screen pixels,
// the driver's settings, and the printer's use nested.
TEST(VPrintSessionTest, TheSimpleSettingsKeepWhatTheyAreGiven)
{
    VPdfPrintSession pdf;
    VPrintSession_Root root;
    const struct {
        int32_t set;
        int32_t source;
        int32_t color;
        int32_t duplex;
    } bins[] = {{0, 7, -1, -1}, {1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 2, 3}, {15, 15, 2, 3}, {16, 15, 2, 3},
        {255, 15, 2, 3}, {256, 256, 2, 3}, {-1, 256, 2, 3}};
    for (const auto& c : bins) {
        pdf.SetPaperSource(c.set);
        pdf.SetColorMode(c.set);
        pdf.SetDuplex(c.set);
        root.SetPaperSource(c.set);
        root.SetColorMode(c.set);
        root.SetDuplex(c.set);
        EXPECT_EQ(pdf.GetPaperSource(), c.source) << c.set;
        EXPECT_EQ(pdf.GetColorMode(), c.color) << c.set;
        EXPECT_EQ(pdf.GetDuplex(), c.duplex) << c.set;
        EXPECT_EQ(root.GetPaperSource(), 0);
        EXPECT_EQ(root.GetColorMode(), -1);
        EXPECT_EQ(root.GetDuplex(), -1);
    }

    root.SetStoredName(std::string(300, 'n'));
    EXPECT_EQ(root.GetStoredName(), std::string(255, 'n'));
    root.AcceptDriverSettings();
    EXPECT_TRUE(root.HasDriverSettings());
    root.SetMaxPage(12);
    EXPECT_EQ(root.GetMaxPage(), 12);
    EXPECT_FALSE(root.HasDriverSettings()) << "set by the program";

    // A4 at 50 %: the stored sizes are doubled, the printed ones A4's.
    VPrintSession_Root scaled;
    VPrintSettings settings;
    scaled.ExportSettings(&settings);
    settings.deviceLeft = settings.deviceRight = 400;
    settings.deviceTop = settings.deviceBottom = 600;
    scaled.ImportSettings(settings);
    scaled.SetScale(50);
    int32_t w = 0, h = 0, l = 0, t = 0, r = 0, b = 0;
    scaled.GetScaledPrintableSize(&w, &h);
    EXPECT_EQ(w, 21000 - 1000);   // the device margins took the 5 mm page margins
    EXPECT_EQ(h, 29700 - 1200);
    scaled.GetScaledDeviceMargins(&l, &t, &r, &b);
    EXPECT_EQ((std::vector<int32_t>{l, t, r, b}), (std::vector<int32_t>{500, 600, 500, 600}));

    // 720 by 360 screen pixels at the screen's resolution (96 dots per
    // inch: 7.5 by 3.75 inches).
    VPrintSession_Root custom;
    custom.SetPaperSizeInPixels(720, 360);
    EXPECT_EQ(custom.GetPaperCode(), 0);
    custom.GetPaperSize(&w, &h);
    EXPECT_EQ(w, std::lround(720 * 2540.0 / ScreenLogPixelsX()));
    EXPECT_EQ(h, std::lround(360 * 2540.0 / ScreenLogPixelsY()));

    // Nested use: only the outermost end gives the printer back.
    EXPECT_TRUE(root.BeginPrinterUse());
    EXPECT_TRUE(root.OpenPrinterAccess(/*wait=*/false));
    EXPECT_EQ(root.PrinterUseDepth(), 2);
    root.EndPrinterUse();
    EXPECT_EQ(root.PrinterUseDepth(), 1);
    root.ClosePrinterAccess();
    root.ClosePrinterAccess();
    EXPECT_EQ(root.PrinterUseDepth(), 0);
}

// Settings read from a stored form keep its platform blocks while they
// stay as read; applied after a change, the blocks that described the old
// settings are dropped.
TEST(VPrintSessionTest, ChangedSettingsDropTheStoredBlocksWhenApplied)
{
    // A Mac block after the user chunk.
    Bytes stored = StoredForm();
    Long(&stored, kPrintChunkMac);
    Long(&stored, 4);
    Long(&stored, 0xCAFEF00D);
    VPrintSession_Root session;
    EXPECT_EQ(Read(session, stored), 0);
    ASSERT_EQ(session.StoredBlock(kPrintChunkMac).size(), 4u);
    session.ApplySettings();
    EXPECT_EQ(session.StoredBlock(kPrintChunkMac).size(), 4u) << "the settings are as read";
    session.SetLandscape(true);
    session.AcceptDriverSettings();
    EXPECT_TRUE(session.StoredBlock(kPrintChunkMac).empty());
}

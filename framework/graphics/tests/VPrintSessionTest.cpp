// Print sessions: the settings by table (paper codes, orientation, scale,
// default margins), the stored form written and read back, stored forms
// that lie about their blocks' sizes, and the virtual printer writing a
// real PDF file that qpdf accepts and pdfinfo measures.
#include "framework/graphics/VPrintSession.h"

#include "framework/core/VHandleStream.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VPtrStream.h"
#include "framework/graphics/VPainter.h"

#include <gtest/gtest.h>

#include <unistd.h>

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

/*
 * Checks small wrappers around toolbox calls: the mapping between four-character codes and picture
 * kinds, drawing ports and patterns, text comparison, handle disposal, and opening a resource file
 * through a file specification. The current drawing port is shared state, so the port test saves
 * it first and sets it back at the end. The resource test works on files in the temporary folder,
 * named with the process id so that parallel runs do not collide.
 */
#include "framework/core/ToolboxGlue.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

namespace {

TEST(ToolboxGlueTest, PictureKindsAndFileTypes)
{
    struct Kind {
        const char type[5];
        int16_t kind;
    };
    const Kind kinds[] = {{"PICT", 1}, {"EMF ", 2}, {"WMF ", 3}, {"DXF ", 4}, {"EPSF", 5}, {"BMP ", 100},
        {"GIF ", 101}, {"PCX ", 102}, {"JPEG", 103}, {"TIFF", 104}, {"QTIM", 105}, {"PNGf", 0}};
    for (const Kind& k : kinds)
        EXPECT_EQ(PictureKindOfType(FourCC(k.type)), k.kind) << k.type;

    // The way back is a table of its own, not the inverse of the one above: 'PNGf' reads as kind
    // 0, yet kind 107 gives 'PNGf'.
    const Kind files[] = {{"PICT", 1}, {"BMPf", 100}, {"GIFf", 101}, {"JPEG", 103}, {"TIFF", 104},
        {"PNGf", 107}, {"8BPS", 108}};
    for (const Kind& f : files)
        EXPECT_EQ(FileTypeOfPictureKind(f.kind), FourCC(f.type)) << f.kind;
    EXPECT_EQ(FileTypeOfPictureKind(2), 0u);
}

TEST(ToolboxGlueTest, DrawingPortsAndPatterns)
{
    GrafPtr saved = TbGetPort();
    GrafPtr port = nullptr;
    ASSERT_EQ(NewDrawingPort(&port), port);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(TbGetPort(), port);
    DisposeDrawingPort(&port);
    EXPECT_EQ(port, nullptr);
    TbSetPort(saved);

    EXPECT_EQ(GetBlackPattern()->pat[0], 0xFF);
    EXPECT_EQ(GetWhitePattern()->pat[0], 0x00);
    EXPECT_NE(GetGrayPattern(), GetLtGrayPattern());
    EXPECT_NE(GetDkGrayPattern(), nullptr);
}

TEST(ToolboxGlueTest, TextComparisonsAndDisposal)
{
    EXPECT_EQ(CompareTextRuns("ab", "ab", 2, 2), 0);
    EXPECT_NE(CompareTextRuns("ab", "AB", 2, 2), 0);
    // Below zero means that case is folded: by raw bytes 'a' (97) would come after 'A' (65).
    EXPECT_LT(ToolboxCompareText("ab", "AC", 2, 2), 0);
    EXPECT_EQ(DisposeHandleGetErr(TbNewHandle(4)), kTbNoErr);
    EXPECT_EQ(DisposeHandleGetErr(nullptr), kTbNilHandleErr);
    ToolboxNoOp();
}

} // namespace

#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbResources.h"

#include <cstdio>
#include <unistd.h>

namespace ToolboxGlueTest_local {

namespace {

TEST(OpenResFileByPathTest, FallsBackToTheRsrFileOfTheSameName)
{
    const std::string folder = testing::TempDir();
    const std::string base = folder + "kq_glue_report_" + std::to_string(getpid());
    const std::string rsr = base + ".RSR";
    std::remove(rsr.c_str());
    TbCreateResFile(rsr.c_str());
    ASSERT_EQ(TbResError(), kTbNoErr);

    // The specification names a .dat file that was not created, so a reference above 0 has to come
    // from the .RSR file beside it.
    TbFSSpec spec{};
    const std::string missing = base + ".dat";
    EXPECT_EQ(TbNativePathToFSSpec(missing.c_str(), &spec), 0);
    int16_t ref = OpenResFileByPath(&spec, 0);
    EXPECT_GT(ref, 0) << "report.dat is missing, report.RSR opens";
    if (ref > 0)
        TbCloseResFile(ref);

    const std::string other = folder + "kq_glue_nothing_" + std::to_string(getpid()) + ".dat";
    EXPECT_EQ(TbNativePathToFSSpec(other.c_str(), &spec), 0);
    EXPECT_EQ(OpenResFileByPath(&spec, 0), -1);
    std::remove(rsr.c_str());
}

} // namespace

} // namespace ToolboxGlueTest_local

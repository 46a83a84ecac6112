// Print documents one after another in one process: the font faces a
// finished document's pages used may still be held by Cairo's caches, and
// stay sound until Cairo lets them go.
#include "platform/native/NativePrintSurface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One page of a small bitmap with runs of a few glyphs at many sizes:
// more sizes than Cairo keeps of recently used fonts, so that each document
// pushes the last one's out of its caches.
bool PrintDocument(const std::string& path, int32_t firstSize, std::string* error)
{
    NativePrintDocument* document = NativePrintDocumentCreate(path, NativePrintFormat::kPdf, 200, 200, error);
    if (document == nullptr)
        return false;
    NativeBitmapRef bitmap = NativeBitmapCreate(200, 200);
    NativeBitmapFill(bitmap, 0xFFFFFF);
    std::vector<NativeCapturedRun> runs;
    for (int32_t size = firstSize; size < firstSize + 300; ++size) {
        NativeCapturedRun run;
        run.fontFile = kFontFile;
        run.pixelSize = size;
        run.emboldened = size % 2 == 0;
        run.clipRight = 200;
        run.clipBottom = 200;
        run.glyphs = {36, 37, 38};
        run.x = {10, 30, 50};
        run.y = {100, 100, 100};
        runs.push_back(run);
    }
    const bool added = NativePrintDocumentAddPage(document, bitmap, &runs);
    NativeBitmapDelete(bitmap);
    return NativePrintDocumentClose(document, error) && added;
}

TEST(NativePrintSurface, DocumentsInARowShareFacesSafely)
{
    if (!std::filesystem::exists(kFontFile))
        GTEST_SKIP() << "no " << kFontFile;
    const std::string folder = std::filesystem::temp_directory_path() / ("kq-print-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (int32_t job = 0; job < 3; ++job) {
        std::string error;
        const std::string path = folder + "/job" + std::to_string(job) + ".pdf";
        ASSERT_TRUE(PrintDocument(path, 6 + job * 300, &error)) << error;
        EXPECT_GT(std::filesystem::file_size(path), 1000u);
    }
    std::filesystem::remove_all(folder);
}

} // namespace

// The desktop's icon of a document through "Get document icon", in the
// built kqclient against the built kqserver serving the sample: with
// "kq-icon-check" in its temporary folder the start-up asks the icon of
// that file at 16 pixels (written back as a PNG file), at the default 32,
// and of a file that does not exist. The MIME database and the icon theme
// are the test's own, in a data folder the XDG variables name.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/native/NativeImageCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace document_icon_test {

class DocumentIconTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    DocumentIconTest() { RunOnlyChecks({"ContextCheck"}); }

    // A square PNG of one colour at the path.
    static void WriteIcon(const std::string& path, int32_t side, uint32_t colour)
    {
        NativeImage image;
        image.width = side;
        image.height = side;
        image.pixels.assign(size_t(side) * size_t(side), colour);
        std::vector<uint8_t> png;
        ASSERT_EQ(NativeImageEncode(NativeImageFormat::kPng, image, 0, &png), kNativeImageNoErr);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }

    static NativeImage ReadPng(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        NativeImage image;
        EXPECT_EQ(NativeImageDecode(bytes.data(), bytes.size(), &image), kNativeImageNoErr) << path;
        return image;
    }

    std::string RunWithData(const std::string& data)
    {
        std::ofstream(fFolder + "/kq-icon-check") << "icon\n";
        std::filesystem::remove(fFolder + "/kq-icon.png");
        int32_t status = -1;
        const std::string output = RunClient("Alice", "alice-pw", &status,
            {"TMPDIR=" + fFolder, "XDG_DATA_HOME=" + data, "XDG_DATA_DIRS=" + data});
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        return output;
    }
};

// The database gives the file its type; the theme's icon of that type at
// 16 pixels (red) is the small one, its 32-pixel icon (blue) the large.
TEST_F(DocumentIconTest, TheThemesIconOfTheFilesTypeComesAtTheSizeAsked)
{
    const std::string data = fFolder + "/data";
    std::filesystem::create_directories(data + "/mime");
    std::ofstream(data + "/mime/globs2") << "# test\n50:text/x-kq-check:kq-icon-*\n10:text/plain:*\n";
    WriteIcon(data + "/icons/hicolor/16x16/mimetypes/text-x-kq-check.png", 16, 0xFFFF0000u);
    WriteIcon(data + "/icons/hicolor/32x32/mimetypes/text-x-kq-check.png", 32, 0xFF0000FFu);
    const std::string output = RunWithData(data);
    ExpectVariables(output, {{"vIconOK", "1"}, {"vIconWidth", "16"}, {"vIconHeight", "16"},
                                {"vLargeIconWidth", "32"}, {"vLargeIconHeight", "32"}, {"vNoIconOK", "0"}});
    const NativeImage icon = ReadPng(fFolder + "/kq-icon.png");
    ASSERT_EQ(icon.width, 16);
    ASSERT_EQ(icon.height, 16);
    for (uint32_t pixel : icon.pixels)
        ASSERT_EQ(pixel & 0x00FFFFFFu, 0x00FF0000u);
}

// Without a theme icon of the type (or of its generic icon) the program
// draws its own document icon, compared with its golden image.
TEST_F(DocumentIconTest, WithoutAThemeIconTheProgramsOwnDocumentIconIsDrawn)
{
    const std::string data = fFolder + "/empty";
    std::filesystem::create_directories(data);
    const std::string output = RunWithData(data);
    ExpectVariables(output, {{"vIconOK", "1"}, {"vIconWidth", "16"}, {"vLargeIconWidth", "32"}});
    std::filesystem::copy_file(fFolder + "/kq-icon.png", fFolder + "/generic.png",
        std::filesystem::copy_options::overwrite_existing);
    ExpectGolden(fFolder + "/generic.png", "generic-document-icon-16", kDrawingTolerance);
}

} // namespace document_icon_test

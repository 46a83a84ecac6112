// The MIME database's lists as the document icons read them: the type of
// a name by the weight and length of its matching pattern, and the icon
// names of a type.
#include "platform/native/NativeDocumentIcon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NativeDocumentIconTest, ANamesTypeIsItsHeaviestLongestPatterns)
{
    const std::string globs = "# comment\n"
                              "50:text/plain:*.txt\n"
                              "50:text/x-readme:readme*\n"
                              "80:text/x-readme-txt:readme.txt\n"
                              "50:text/x-c:*.c:cs\n"
                              "50:text/x-c++:*.C:cs\n"
                              "60:application/x-archive:*.tar.gz\n"
                              "50:application/gzip:*.gz\n"
                              "bad line\n"
                              "x:text/y:*.y\n"
                              "50:nodash:*.z\n";
    const std::vector<NativeMimeGlob> list = NativeParseMimeGlobs(globs.data(), globs.size());
    EXPECT_EQ(list.size(), 7u);
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"notes.TXT", "text/plain"},   // case folded
        {"readme.txt", "text/x-readme-txt"},   // the heavier
        {"readme.md", "text/x-readme"},
        {"main.c", "text/x-c"},
        {"main.C", "text/x-c++"},   // case kept
        {"a.tar.gz", "application/x-archive"},
        {"a.gz", "application/gzip"},
        {"a.y", ""},
        {"a.z", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NativeMimeTypeOfName(list, c.name), c.type) << c.name;
}

TEST(NativeDocumentIconTest, ATypesIconNamesAreItsOwnItsGenericAndItsMedias)
{
    const std::string text = "text/x-c:text-x-script\nimage/png:../up\nbad\n";
    const auto generic = NativeParseGenericIcons(text.data(), text.size());
    EXPECT_EQ(NativeIconNamesOfType("text/x-c", generic),
        (std::vector<std::string>{"text-x-c", "text-x-script", "text-x-generic"}));
    // A name that would leave the theme's folder is not offered.
    EXPECT_EQ(NativeIconNamesOfType("image/png", generic), (std::vector<std::string>{"image-png", "image-x-generic"}));
    const NativeImage icon = NativeGenericDocumentIcon(32);
    EXPECT_EQ(icon.width, 32);
    EXPECT_EQ(icon.pixels.size(), 32u * 32u);
}

} // namespace

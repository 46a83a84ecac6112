/*
 * Gives the file tests a temporary folder on disk, a small fixed table of file types and a way to
 * run a check as another user. The folder is made before each test and deleted after it, and the
 * file helpers resolve their names against it. The type table consists of plain functions that one
 * static object passes on, and a TestFileTypes object registers that object while it lives. Checks
 * for another user run in a forked child whose exit code carries the result.
 */
#include "FileTestSupport.h"

#include "platform/toolbox/TbTypes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

void ScratchFolderTest::SetUp()
{
    // This must be a writable array, because mkdtemp puts the final name over the six X characters
    // in place.
    char pattern[] = "/tmp/kq-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Readable by an unprivileged child of a test.
    ASSERT_EQ(chmod(pattern, 0755), 0);
    fFolder = std::string(pattern) + "/";
}

void ScratchFolderTest::TearDown()
{
    // The chmod comes first because a test may leave a folder its owner cannot enter, and rm would
    // then fail for a user other than root.
    std::string command = "chmod -R u+rwx '" + fFolder + "' && rm -rf '" + fFolder + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

void ScratchFolderTest::WriteFile(const std::string& name, const std::string& bytes) const
{
    int fd = open(PathOf(name).c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
}

std::string ScratchFolderTest::ReadFile(const std::string& name) const
{
    int fd = open(PathOf(name).c_str(), O_RDONLY);
    if (fd < 0)
        return "<missing>";
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(n));
    close(fd);
    return out;
}

void ScratchFolderTest::MakeFolder(const std::string& name) const
{
    ASSERT_EQ(mkdir(PathOf(name).c_str(), 0755), 0) << name;
}

// --- file types ---

namespace {

uint32_t ExtensionForType(uint32_t type, void*)
{
    if (type == FourCC("TEXT"))
        return FourCC("TEXT");
    if (type == FourCC("WDBN"))
        return FourCC("DOC\0");
    return type == kAnyFileType ? kAnyFileType : 0;
}

// Two codes lead to 'TEXT', so the tables are not inverses: "TXT" gives 'TEXT', whose own
// extension code is "TEXT". Unknown codes give 0.
uint32_t TypeForExtension(uint32_t extension, void*)
{
    if (extension == FourCC("TXT\0") || extension == FourCC("TEXT"))
        return FourCC("TEXT");
    if (extension == FourCC("DOC\0"))
        return FourCC("WDBN");
    return extension == kAnyFileType ? kAnyFileType : 0;
}

uint32_t AliasForType(uint32_t type, void*)
{
    return type == FourCC("TEXT") ? FourCC("ttxt") : 0;
}

bool TypeFlag(uint32_t type, void*)
{
    return type == FourCC("WDBN");
}

// The first "." among the last five characters, up to four characters after
// it, upper case, padded with zero bytes.
uint32_t ExtensionCodeOfName(const VString& name, void*)
{
    std::u16string text = PathUnitsOf(name);
    // Five characters hold a "." and four more. In "a.b.c" the first "." wins, giving "B.C" and a
    // zero byte; in "a.jpeg2" the "." lies outside the window and the answer is 0.
    size_t from = text.size() > 5 ? text.size() - 5 : 0;
    size_t dot = text.find(u'.', from);
    if (dot == std::u16string::npos)
        return 0;
    uint32_t code = 0;
    for (size_t i = 0; i < 4; ++i) {
        char16_t c = dot + 1 + i < text.size() ? text[dot + 1 + i] : 0;
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
        code = (code << 8) | uint8_t(c);
    }
    return code;
}

class TestAnswers final : public FileTypeAnswers {
public:
    // The leading "::" reaches the function above; the bare name would find this method itself.
    uint32_t ExtensionForType(uint32_t type) override { return ::ExtensionForType(type, nullptr); }
    uint32_t TypeForExtension(uint32_t extension) override { return ::TypeForExtension(extension, nullptr); }
    uint32_t AliasForType(uint32_t type) override { return ::AliasForType(type, nullptr); }
    bool TypeFlag(uint32_t type) override { return ::TypeFlag(type, nullptr); }
    uint32_t ExtensionCodeOfName(const VString& name) override { return ::ExtensionCodeOfName(name, nullptr); }
};
TestAnswers sTestAnswers;

} // namespace

TestFileTypes::TestFileTypes()
{
    SetFileTypeAnswers(sTestAnswers);
}

TestFileTypes::~TestFileTypes()
{
    ResetFileTypeAnswers();
}

// --- privileges ---

int RunUnprivileged(const std::function<int()>& check)
{
    pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // The group goes first, since after setuid the process may no longer change it.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(120);
        // _exit skips the exit handlers and buffered output copied from the parent. Only the low
        // eight bits arrive, so check should return 0 to 255.
        _exit(check());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

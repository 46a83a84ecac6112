// "KeyboardMapping.xml" end to end: the keyboard manager loads its settings
// through the registered XML host, a missing file is written with the
// defaults, an existing one is read whole and written back without losing
// what the client does not own, a damaged one is left alone, and the forced
// start-up dialect is found whatever the case of its attribute.
#include "xml/XmlKeyboardMappingHost.h"

#include "framework/intl/KeyboardMapping.h"
#include "framework/intl/VKeyboardManager.h"
#include "xml/tests/XmlTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace xmltest;

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with its own folder and no
// settings file in it.
class KeyboardMappingFile : public ::testing::Test {
protected:
    // From here on the manager and the host functions work on this path. The string is a member,
    // so the pointer stays valid until after TearDown.
    void SetUp() override { RegisterXmlKeyboardMapping(fPath.c_str()); }
    // The registration outlives the fixture's objects unless it is undone, and the next test would
    // find the path of a folder it does not own.
    void TearDown() override { UnregisterXmlKeyboardMapping(); }

    // Must stay above fPath: members are initialised in the order of declaration, and fPath asks
    // this folder for its name.
    TempFolder fFolder;
    std::string fPath = fFolder.File("KeyboardMapping.xml");
};

// Builds one Keyboard element. The arguments go in without escaping, so they must not contain
// characters such as < or &.
std::string Entry(const std::string& code, const std::string& name, const std::string& mode,
    const std::string& id, const std::string& keyboard)
{
    return "<Keyboard><DialectCode>" + code + "</DialectCode><DialectName>" + name
        + "</DialectName><MappingMode>" + mode + "</MappingMode><KeyboardID>" + id
        + "</KeyboardID><KeyboardName>" + keyboard + "</KeyboardName></Keyboard>";
}

} // namespace

TEST_F(KeyboardMappingFile, MissingFileIsWrittenWithTheDefaults)
{
    VKeyboardManager manager;
    manager.LoadKeyboardSettings();
    ASSERT_NE(manager.Settings(), nullptr);
    EXPECT_EQ(manager.Settings()->Version(), 2);
    EXPECT_EQ(manager.KeyboardSync(), -1);

    const std::string written = ReadFile(fPath);
    EXPECT_TRUE(Contains(written, "<KeyboardMapping>")) << written;
    EXPECT_TRUE(Contains(written, "<!--DC_")) << "the dialect table comes first: " << written;
    // Each line of the dialect table pairs a name with its number and ends in CR LF, which the
    // serialised comment has to keep.
    EXPECT_TRUE(Contains(written, " = 1033\r\n")) << written;
    EXPECT_TRUE(Contains(written, "<Version>2</Version>")) << written;
    EXPECT_TRUE(Contains(written, "<Enable_Keyboard_Switching>1</Enable_Keyboard_Switching>")) << written;
    EXPECT_TRUE(Contains(written, "<KeyBoardSync>-1</KeyBoardSync>")) << written;
    // The position matters as well as the presence: the comment must stand before the first
    // setting.
    EXPECT_LT(written.find("<!--"), written.find("<Version>"));
    EXPECT_EQ(fFolder.Listing(), "KeyboardMapping.xml;");

    // Finds the file the first manager wrote. The comparison covers the full text, so a rewrite
    // with other content would show.
    VKeyboardManager second;
    second.LoadKeyboardSettings();
    EXPECT_EQ(ReadFile(fPath), written) << "a readable file is not written again";
}

TEST_F(KeyboardMappingFile, ExistingFileIsReadAndWrittenBackWhole)
{
    // Longer than the 255 characters that are kept, so the check below sees the cut.
    const std::string longName(300, 'k');
    // Version 3, switching 0 and sync 4 all differ from the defaults 2, 1 and -1, so each check
    // proves that the value was read. The attribute is in lower case, and Extra is an element the
    // client does not know.
    WriteFile(fPath, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KeyboardMapping forcedialect=\"1031\">"
        "<Version>3</Version><Enable_Keyboard_Switching>0</Enable_Keyboard_Switching>"
        "<KeyBoardSync>4</KeyBoardSync><Mapping>"
        + Entry("1036", "DC_FRENCH", "By Name", "1036", "French")
        + Entry("1041", "DC_JAPANESE", "", "17", longName)
        + "</Mapping><Extra>kept</Extra></KeyboardMapping>");

    VKeyboardManager manager;
    manager.LoadKeyboardSettings();
    const VKeyboardSettingsV2* settings = manager.Settings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->Version(), 3);
    EXPECT_EQ(settings->SwitchingEnabled(), 0);
    EXPECT_EQ(settings->KeyboardSync(), 4);
    EXPECT_EQ(manager.KeyboardSync(), 4);
    ASSERT_EQ(settings->Entries().GetCount(), 2);
    // Positions count from 1, in the order of the file.
    const VKeyboardInfo* french = settings->Entries().GetAt(1);
    EXPECT_EQ(french->DialectCode(), 1036);
    EXPECT_EQ(Ascii(french->DialectName()), "DC_FRENCH");
    EXPECT_EQ(french->MappingMode(), kKeyboardMappingByName);
    EXPECT_EQ(Ascii(french->KeyboardName()), "French");
    const VKeyboardInfo* japanese = settings->Entries().GetAt(2);
    EXPECT_EQ(japanese->MappingMode(), kKeyboardMappingNone) << "an empty mode text";
    EXPECT_EQ(japanese->KeyboardId(), 17);
    EXPECT_EQ(Ascii(japanese->KeyboardName()), std::string(255, 'k')) << "texts cut to 255 characters";

    EXPECT_EQ(ReadForceDialect(), 1031) << "the attribute's name is matched without regard to case";

    // The entry is changed inside the manager's own settings, so the save that follows writes 99
    // in place of 1036.
    settings->Entries().GetAt(1)->SetKeyboardId(99);
    manager.SaveKeyboardSettings(true);
    const std::string written = ReadFile(fPath);
    EXPECT_TRUE(Contains(written, "forcedialect=\"1031\"")) << "never written, never lost: " << written;
    EXPECT_TRUE(Contains(written, "<Extra>kept</Extra>")) << written;
    EXPECT_TRUE(Contains(written, "<KeyboardID>99</KeyboardID>")) << written;
    // The second entry's empty mode was read as no mapping and is written back by name, so the
    // text does change here from empty to "None".
    EXPECT_TRUE(Contains(written, "<MappingMode>None</MappingMode>")) << written;
    EXPECT_TRUE(Contains(written, "<!--DC_")) << written;

    // The caller owns the object returned, hence the unique_ptr. It is read from the file just
    // saved and must agree with the newer settings.
    std::unique_ptr<VKeyboardSettings> older(HostReadKeyboardSettingsObject());
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(older->Version(), 3);
    EXPECT_EQ(older->SwitchingEnabled(), 0);
    EXPECT_EQ(older->Entries().GetCount(), 2);
}

TEST_F(KeyboardMappingFile, DamagedFileGivesDefaultsAndStaysOnDisk)
{
    // The root element is never closed, so the file cannot be parsed as a whole, although its
    // attribute and Version look complete.
    const std::string damaged = "<KeyboardMapping ForceDialect=\"1031\"><Version>3</Version>";
    WriteFile(fPath, damaged);
    VKeyboardManager manager;
    manager.LoadKeyboardSettings();
    ASSERT_NE(manager.Settings(), nullptr);
    EXPECT_EQ(manager.Settings()->Version(), 2);
    EXPECT_TRUE(manager.Settings()->Entries().IsEmpty());
    // The manager now holds defaults, and writing them would destroy what the user could still
    // mend, so even this save must leave the file as it was.
    manager.SaveKeyboardSettings(true);
    EXPECT_EQ(ReadFile(fPath), damaged);
    EXPECT_EQ(fFolder.Listing(), "KeyboardMapping.xml;");
    // The attribute stands in the intact part of the text, but a file that does not parse gives
    // the same answer as one without it.
    EXPECT_EQ(ReadForceDialect(), -2);
    EXPECT_EQ(HostReadKeyboardSettingsObject(), nullptr);
}

TEST_F(KeyboardMappingFile, ForceDialect)
{
    struct Row {
        const char* text;
        int32_t expected;
    };
    // The result -2 means that no dialect was found, while -1 is a value a file can really hold,
    // so the two must stay apart. A child element of the same name does not count.
    const Row rows[] = {
        {"<KeyboardMapping ForceDialect=\"1036\"/>", 1036},
        {"<KeyboardMapping FORCEDIALECT=\"-1\"/>", -1},
        {"<KeyboardMapping Other=\"1\"/>", -2},
        {"<KeyboardMapping><ForceDialect>1036</ForceDialect></KeyboardMapping>", -2},
        {"", -2},
    };
    for (const Row& row : rows) {
        // Each row overwrites the file, so the answer must come from a fresh read and not from an
        // earlier one.
        WriteFile(fPath, row.text);
        EXPECT_EQ(ReadForceDialect(), row.expected) << row.text;
    }
    std::remove(fPath.c_str());
    EXPECT_EQ(ReadForceDialect(), -2) << "no file";
}

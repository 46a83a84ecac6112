/*
 * Checks the spelling engine and the checker that walks through the text of an edit frame. The
 * engine's suggestions are compared with those of the hunspell command-line tool on the same
 * dictionary, and a scripted dialog answers the questioned words in place of a user. Other tests
 * look at how long text is cut into pieces for the engine and which ranges are marked without a
 * dialog. Engine, host and dialog delegate are shared by the whole process, so the fixture resets
 * them around each test and gives the engine a temporary user folder.
 */
#include "framework/controls/SpellEngine.h"
#include "framework/controls/VNLSAPISpellChecker.h"

#include "framework/controls/VFrameTextEdit.h"

#include "framework/graphics/VRect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Used both for the check in SetUp and for the command-line tool, so the tool reads the dictionary
// whose presence was checked.
constexpr const char* kDictionaryFolder = "/usr/share/hunspell";

// Widens byte by byte, which is right for ASCII only: an accented letter in UTF-8 would become two
// units. The cast to uint8_t keeps bytes above 127 from being extended to values such as 0xFFE9.
std::u16string U(const std::string& text)
{
    std::u16string out;
    for (char c : text)
        out.push_back(char16_t(uint8_t(c)));
    return out;
}

// Units outside ASCII become '?', one for one, so the length stays the same and failures can be
// printed.
std::string A(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 128 ? char(c) : '?');
    return out;
}

// A host with a user folder of its own.
class TestHost : public VSpellEngineHost {
public:
    std::string GetUserFolder() const override { return userFolder; }
    std::string userFolder;
};

class SpellCheckTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Without the dictionary the tests fail at once; they are not skipped.
        ASSERT_TRUE(std::filesystem::exists(std::string(kDictionaryFolder) + "/en_US.dic"))
            << "the hunspell-en-us dictionary is missing";
        // The process id keeps test programs that run side by side out of each other's folder.
        fFolder = std::filesystem::temp_directory_path() / ("kq-spell-" + std::to_string(getpid()));
        std::filesystem::create_directories(fFolder);
        fHost.userFolder = fFolder.string();
        // The engine is stopped before the host changes, so that nothing it loaded for an earlier
        // test is still in use.
        SpellEngineShutdown();
        SpellEngineSetHost(&fHost);
        SpellSetDialogDelegate(nullptr);
    }
    void TearDown() override
    {
        // The engine stops while its host and folder still exist. Only then is the pointer to
        // fHost cleared and the folder removed.
        SpellEngineShutdown();
        SpellEngineSetHost(nullptr);
        SpellSetDialogDelegate(nullptr);
        // With an error code remove_all does not throw, so a leftover folder cannot fail a test.
        std::error_code error;
        std::filesystem::remove_all(fFolder, error);
    }

    std::filesystem::path fFolder;
    TestHost fHost;
    VRect fBounds{0, 0, 400, 64};
    VFrameTextEdit fEdit{nullptr, kTextEditCreateVisible, &fBounds, nullptr};
};

// What `hunspell -a` answers for each word: its suggestions, in order.
std::map<std::string, std::vector<std::string>> HunspellTool(const std::vector<std::string>& words)
{
    const std::filesystem::path input = std::filesystem::temp_directory_path() / ("kq-spell-words-" + std::to_string(getpid()));
    {
        // The braces close the file, so all words are written before the tool reads them.
        std::ofstream out(input);
        for (const std::string& w : words)
            out << w << '\n';
    }
    const std::string command = std::string("hunspell -a -d ") + kDictionaryFolder + "/en_US < " + input.string();
    std::map<std::string, std::vector<std::string>> answers;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return answers;
    char line[4096];
    while (fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // "& word count offset: one, two" or "# word offset" (no suggestion).
        if (text.size() < 2 || (text[0] != '&' && text[0] != '#'))
            continue;
        std::istringstream fields(text.substr(2));
        std::string word;
        fields >> word;
        // The entry is made before the suggestions are looked at, so a word without any still
        // counts as answered, with an empty list.
        std::vector<std::string>& list = answers[word];
        const size_t colon = text.find(": ");
        if (text[0] == '#' || colon == std::string::npos)
            continue;
        std::string rest = text.substr(colon + 2);
        size_t at = 0;
        // For "the, tea" the first comma is at 3: "the" is taken and the search goes on at 5. No
        // further comma is found, so "tea" runs to the end at 8, and the next start, 10, ends the
        // loop.
        while (at <= rest.size()) {
            size_t comma = rest.find(", ", at);
            if (comma == std::string::npos)
                comma = rest.size();
            list.push_back(rest.substr(at, comma - at));
            at = comma + 2;
        }
    }
    pclose(pipe);
    std::filesystem::remove(input);
    return answers;
}

TEST_F(SpellCheckTest, SuggestionsMatchTheHunspellTool)
{
    const std::vector<std::string> words = {"recieve", "teh", "definately", "seperate", "occured", "accomodate",
        "wierd", "untill", "langauge", "beleive", "goverment", "tommorow", "neccessary", "xqzvy", "Wensday"};
    const auto expected = HunspellTool(words);
    // An ASSERT, because at() below throws for a word without an entry.
    ASSERT_EQ(expected.size(), words.size()) << "the hunspell tool did not answer for every word";
    for (const std::string& word : words) {
        std::vector<std::u16string> suggestions;
        SpellGetSuggestions(U(word), suggestions);
        std::vector<std::string> ours;
        for (const auto& s : suggestions)
            ours.push_back(A(s));
        // Compares the lists as they are, so the order of the suggestions has to agree as well as
        // the words.
        EXPECT_EQ(ours, expected.at(word)) << word;
        EXPECT_FALSE(SpellIsWordCorrect(U(word))) << word;
    }
    EXPECT_TRUE(SpellIsWordCorrect(u"receive"));
}

TEST_F(SpellCheckTest, LanguagesSwitchOnlyToSupportedCodes)
{
    EXPECT_TRUE(SpellEngineSetLanguage(0x10000));
    EXPECT_EQ(SpellEngineGetLanguage(), 0x10000);
    EXPECT_FALSE(SpellEngineSetLanguage(0x10001)) << "not a supported code";
    EXPECT_FALSE(SpellEngineSetLanguage(0x70000)) << "Dutch is not among the codes";
    EXPECT_TRUE(SpellEngineIsLanguageSupported(0x30105));
    EXPECT_TRUE(SpellEngineIsLanguageSupported(0x40085));
    EXPECT_FALSE(SpellEngineIsLanguageSupported(0x30114));
}

// A dialog that answers each questioned word from a script.
class ScriptedDialog : public VSpellingDialogDelegate {
public:
    struct Answer {
        enum Kind { Skip, Change, ChangeAll, IgnoreAll, Add, Close } kind;
        // Read for Change and ChangeAll only, so the other answers may leave it null.
        const char* text;
    };
    std::vector<Answer> answers;
    std::vector<std::string> shown;
    // The checker already stands on a questioned word when the dialog is called, so the loop
    // answers first and looks for the next error afterwards. True means the walk reached its end,
    // false that the dialog was closed early.
    bool RunSpellingDialog(VNLSAPISpellChecker& checker) override
    {
        size_t next = 0;
        do {
            // Noted before the script is consulted, so a question too many shows up in the list
            // even when no answer is left for it.
            shown.push_back(A(checker.GetCurrentWord()));
            if (next >= answers.size())
                return false;
            const Answer& a = answers[next++];
            switch (a.kind) {
            case Answer::Skip: checker.Skip(); break;
            case Answer::Change: checker.Replace(U(a.text)); break;
            case Answer::ChangeAll: checker.ChangeAll(U(a.text)); break;
            case Answer::IgnoreAll: checker.IgnoreAll(); break;
            case Answer::Add: checker.AddToDictionary(); break;
            case Answer::Close: return false;
            }
        } while (checker.FindNextError());
        return true;
    }
};

TEST_F(SpellCheckTest, TheDialogWalksTheQuestionedWordsOfAFrame)
{
    ScriptedDialog dialog;
    SpellSetDialogDelegate(&dialog);
    // Eight words here are unknown: "Thiss" once, "tset" three times, "Zorblax" and "qwertz" twice
    // each. ChangeAll, IgnoreAll and Add settle the repeats, so four questions are enough.
    fEdit.SetCharacters(U("Thiss tset is a tset. Zorblax and qwertz, then tset and Zorblax and qwertz."), kTextEditReplaceAll);
    dialog.answers = {{ScriptedDialog::Answer::Change, "This"}, {ScriptedDialog::Answer::ChangeAll, "test"},
        {ScriptedDialog::Answer::IgnoreAll, nullptr}, {ScriptedDialog::Answer::Add, nullptr}};
    fEdit.SetShowsSelectionWithoutFocus(false);
    fEdit.SpellCheck();
    EXPECT_EQ(dialog.shown, (std::vector<std::string>{"Thiss", "tset", "Zorblax", "qwertz"}))
        << "later occurrences are replaced or ignored without asking";
    EXPECT_EQ(A(fEdit.GetCharacters()), "This test is a test. Zorblax and qwertz, then test and Zorblax and qwertz.");
    EXPECT_FALSE(fEdit.ShowsSelectionWithoutFocus()) << "the option is as it was";
    EXPECT_TRUE(fEdit.IsChanged());

    // The added word lives in the personal dictionary's file and comes back
    // with the engine.
    std::ifstream personal(fFolder / "perso65536.dic");
    std::string line;
    ASSERT_TRUE(std::getline(personal, line));
    EXPECT_EQ(line, "qwertz");
    // Stopping the engine drops what it held in memory. The next question starts it again, and the
    // added word is read back from the file.
    SpellEngineShutdown();
    EXPECT_TRUE(SpellIsWordCorrect(u"qwertz"));
    EXPECT_FALSE(SpellIsWordCorrect(u"Zorblax")) << "ignoring lasts while the engine runs";
}

TEST_F(SpellCheckTest, ATextWithoutQuestionedWordsNeverOpensTheDialog)
{
    ScriptedDialog dialog;
    SpellSetDialogDelegate(&dialog);
    fEdit.SetCharacters(U("All of these words are fine; 123 too."), kTextEditReplaceAll);
    // Set to true here and to false in the test before, so the two together show that the option
    // is kept either way.
    fEdit.SetShowsSelectionWithoutFocus(true);
    fEdit.SpellCheck();
    EXPECT_TRUE(dialog.shown.empty());
    EXPECT_TRUE(fEdit.ShowsSelectionWithoutFocus());
}

TEST_F(SpellCheckTest, PiecesForTheEngineKeepIndexesAndEndAtSentenceEnds)
{
    VFrameTextEditSpellCheckerCom text(&fEdit);
    struct Case {
        const char* what;
        std::u16string content;
        int32_t start, end;
        size_t expectedLength;
        std::u16string expectedHead;
    };
    // Each sentence has 16 characters with its space, so 2500 of them make exactly 40000.
    const std::u16string sentences = [] {
        std::u16string s;
        while (s.size() < 40000)
            s += u"Word word word. ";
        return s;
    }();
    // A piece holds at most 32000 characters. In the sentences the last full stop within that
    // limit is at 31998, so the piece ends at 31999, without the space. With no full stop the cut
    // comes after the space at 20000, which gives 20001. Characters outside Latin-1 turn into one
    // star each, so an index in the piece plus the start is still an index in the text.
    const Case cases[] = {
        {"short text whole", u"Hello there", 0, 11, 11, u"Hello there"},
        {"outside Latin-1 as stars", u"ab\u05D0\u4E2D", 0, 4, 4, u"ab**"},
        {"a range inside", u"Hello there", 6, 11, 5, u"there"},
        {"40000 characters cut back to the last sentence end", sentences, 0, 40000, 31999, u"Word word word. "},
        {"no sentence end: cut after the last word", std::u16string(20000, u'a') + u" " + std::u16string(20000, u'b'),
            0, 40001, 20001, u"aaaa"},
        {"one word of 40000 letters: 32000 kept", std::u16string(40000, u'a'), 0, 40000, 32000, u"aaaa"},
    };
    for (const Case& c : cases) {
        fEdit.SetCharacters(c.content, kTextEditReplaceAll);
        std::u16string out;
        text.GetCheckText(c.start, c.end, out);
        EXPECT_EQ(out.size(), c.expectedLength) << c.what;
        EXPECT_EQ(out.substr(0, c.expectedHead.size()), c.expectedHead) << c.what;
    }
}

TEST_F(SpellCheckTest, ALongTextWithoutSentenceEndsIsCheckedToItsEnd)
{
    // 40,000 characters with no sentence end: the walk must move on, piece
    // by piece, and find the word at the end.
    std::u16string content;
    // 8000 times five characters make 40000, so the wrong word lies at 40000 to 40006, beyond the
    // first piece.
    while (content.size() < 40000)
        content += u"fine ";
    content += u"wrongg";
    fEdit.SetCharacters(content, kTextEditReplaceAll);
    // Made with new because it is given up through Release at the end, after the braces have ended
    // the checker that uses it.
    auto* text = new VFrameTextEditSpellCheckerCom(&fEdit);
    {
        VNLSAPISpellChecker checker(text);
        checker.Begin();
        ASSERT_TRUE(checker.FindNextError());
        EXPECT_EQ(A(checker.GetCurrentWord()), "wrongg");
        int32_t start = 0, end = 0;
        fEdit.GetSelection(&start, &end);
        EXPECT_EQ(start, int32_t(content.size()) - 6);
        EXPECT_EQ(end, int32_t(content.size()));
        // Moves past the word; the search that follows then finds nothing up to the end.
        checker.Skip();
        EXPECT_FALSE(checker.FindNextError());

        // One word longer than a piece ends too.
        fEdit.SetCharacters(std::u16string(70000, u'x'), kTextEditReplaceAll);
        checker.Begin();
        EXPECT_TRUE(checker.FindNextError());
        checker.Skip();
        EXPECT_TRUE(checker.FindNextError()) << "the rest of the long word, a piece of its own";
        checker.Skip();
        EXPECT_TRUE(checker.FindNextError());
        checker.Skip();
        EXPECT_FALSE(checker.FindNextError());
    }
    text->Release();
}

// Records the words a check without dialog marks.
class MarkingText : public VFrameTextEditSpellCheckerCom {
public:
    using VFrameTextEditSpellCheckerCom::VFrameTextEditSpellCheckerCom;
    // Takes the place of the frame's own marking and keeps the ranges in the order they are
    // reported.
    void MarkError(int32_t start, int32_t end) override { marked.emplace_back(start, end); }
    std::vector<std::pair<int32_t, int32_t>> marked;
};

TEST_F(SpellCheckTest, MarkingReportsEachQuestionedWordOfARange)
{
    fEdit.SetCharacters(U("One twoo three fourr five sixx."), kTextEditReplaceAll);
    MarkingText text(&fEdit);
    {
        VNLSAPISpellChecker checker(&text);
        EXPECT_TRUE(checker.MarkErrors(0, 31));
        // The ranges are half open, start included and end not: "twoo" is 4 to 8, and the full
        // stop at 30 is not part of "sixx".
        EXPECT_EQ(text.marked, (std::vector<std::pair<int32_t, int32_t>>{{4, 8}, {15, 20}, {26, 30}}));
        text.marked.clear();
        EXPECT_TRUE(checker.MarkErrors(9, 25));
        // Only "fourr" lies between 9 and 25. Its place is still counted from the start of the
        // text, 15 and not 6.
        EXPECT_EQ(text.marked, (std::vector<std::pair<int32_t, int32_t>>{{15, 20}}));

        std::u16string many;
        // 150 wrong words are more than one call marks; it stops at kSpellMarkLimit.
        for (int i = 0; i < 150; ++i)
            many += u"zzq ";
        fEdit.SetCharacters(many, kTextEditReplaceAll);
        text.marked.clear();
        checker.MarkErrors(0, int32_t(many.size()));
        EXPECT_EQ(text.marked.size(), size_t(kSpellMarkLimit));
    }
    // Marking leaves the frame's option off, as it was.
    EXPECT_FALSE(fEdit.ShowsSelectionWithoutFocus());
}

} // namespace

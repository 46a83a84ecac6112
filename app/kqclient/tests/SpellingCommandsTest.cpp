// The spelling dictionary command in the built kqclient against the built
// kqserver serving the sample: the start-up's "SpellingCheck" opens the
// English dictionary (installed with hunspell-en-us) and is refused a code
// that names no supported language. A second run answers the same.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SpellingCommandsTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    SpellingCommandsTest() { RunOnlyChecks({"SpellingCheck"}); }
};

TEST_F(SpellingCommandsTest, TheSampleOpensTheEnglishDictionaryAndNotAnUnknownOne)
{
    const std::vector<std::string> expected = {
        "variable vSpellEnglish = 1",
        "variable vSpellUnknown = 0",
    };
    ExpectOutputOnEveryRun(expected);
}

} // namespace

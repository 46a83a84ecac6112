// The fixture's own hand-over of scripted input, through the real kqclient
// headless against the served sample: a script handed while the client has
// not taken the one before is kept until it has, so no key is lost.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <string>

namespace served_sample_input_test {

using namespace kqtest;

class ServedSampleInputTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    ServedSampleInputTest() { RunOnlyChecks({"DataCommandsCheck"}); }
};

// Ctrl+E chooses Cities > New customer. The second script is handed at
// once after the first, before the client can have taken it: both run,
// the customer is saved.
TEST_F(ServedSampleInputTest, AScriptHandedBeforeTheLastIsTakenWaitsForIt)
{
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output));
    SendInput(WithControl("key 69 101\n") + kIdle + TypedKeys("Grace Hopper") + kTabKey + TypedKeys("20"));
    SendInput(kReturnKey + kQuitWhenIdle);
    FinishScripted(&client, &output);
    ExpectLinesAndNoError(output, {"alert: Entry OK: 1; customers: 1"});
}

} // namespace served_sample_input_test

// The tests' order book is built with its records
// (tests/data/sample-checks.records, stored by kqstructure into its
// Records.sqlite): the real kqclient, headless against kqserver serving it
// with them, lists the two dozen customers at once in the customer list
// instead of making its own, and the records the server keeps are the
// loaded ones.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace sample_records_test {

using namespace kqtest;

class SampleRecordsTest : public ServedSampleTest {
protected:
    SampleRecordsTest() { fServeSampleRecords = true; }
};

// Ctrl+L chooses Cities > Customer list; Escape closes the list.
const std::string kCustomerList = WithControl("key 76 108\n");

TEST_F(SampleRecordsTest, TheCustomerListShowsTheCustomersBuiltWithTheSample)
{
    fQuickStart = true;
    const std::string output = RunScriptedInForm(kCustomerList, "Customers", kEscapeKey + kQuitKeys);
    ExpectLinesAndNoError(output, {"alert: Customers listed: 24",
                                      "alert: List OK: 0; customers: 24; first: Acme Tools; last: Willow Tea"});
}

} // namespace sample_records_test

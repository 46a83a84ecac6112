// The records text kqstructure --records reads: each record's values go
// into an image that reads back with its table's definition, in the text's
// order; a fault stops the reading at its line, and the records before it
// stay taken.
#include "tools/kqstructure/SampleRecords.h"
#include "tools/kqstructure/StructureText.h"

#include "structure/StructureWriter.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace SampleRecordsTextTest_local {

namespace sample_records_text_test {

// Small records texts are read against a structure built in memory, and what arrives at the sink
// is compared as plain strings. SetUp turns this description into resources and loads a VStructure
// from them; Read passes ReadRecordsText a sink that decodes each record image with its table's
// definition and writes the values out. Tables are numbered from 1 in the order given here, so
// People is 1 and Towns 2.
const char* const kTables =
    "table People\n"
    "    field Name alpha length 20\n"
    "    field Age integer\n"
    "    field Score real\n"
    "    field Born date\n"
    "    field At time\n"
    "    field Member boolean\n"
    "    field Notes text\n"
    "end\n"
    "table Towns\n"
    "    field Number longint\n"
    "end\n";

class SampleRecordsTextTest : public testing::Test {
protected:
    // Each step needs the result of the one before it, hence the ASSERTs: the text becomes a
    // description, that becomes resources, and the structure is loaded from those.
    void SetUp() override
    {
        StructureDescription description;
        std::string error;
        ASSERT_EQ(ParseStructureText(kTables, &description, &error), 0) << error;
        std::vector<StructureResource> resources;
        ASSERT_EQ(BuildStructureResources(description, false, &resources, &error), 0) << error;
        BuiltStructureSource source(resources);
        ASSERT_EQ(VStructure::Load(source, &fStructure), 0);
    }

    // Reads the text; each record taken as "TABLE:" and its field values.
    int16_t Read(const std::string& text, std::vector<std::string>* records, std::string* error)
    {
        const RecordImageSink sink = [this, records](int16_t table, const std::vector<uint8_t>& image) {
            const VTableDef* definition = fStructure->TableDef(table);
            int32_t position = 0;
            RecordBuffer* record = nullptr;
            // On failure record stays null; the field loop and the release are then skipped, and
            // the string shows the table number alone.
            EXPECT_EQ(ReadRecordImage(definition, image.data(), int32_t(image.size()), &position, false, &record), 0);
            std::string shown = std::to_string(table) + ":";
            // Fields count from 1 and are shown in the table's order, whatever order the text
            // names them in.
            for (int16_t field = 1; record != nullptr && field <= definition->CountFields(); ++field) {
                FieldValue value;
                GetRecordFieldValue(definition, record, field, &value);
                switch (definition->FieldType(field)) {
                case kFieldAlpha:
                    // An alpha value is a length byte with the characters behind it.
                    shown += " " + std::string(reinterpret_cast<const char*>(value.alpha + 1), value.alpha[0]);
                    break;
                case kFieldInteger:
                case kFieldBoolean:
                    shown += " " + std::to_string(value.word);
                    break;
                case kFieldReal:
                    // std::to_string prints six decimals, so 1.5 is expected as 1.500000.
                    shown += " " + std::to_string(value.real);
                    break;
                case kFieldDate:
                    // The date is held as day, month, year and shown year first without padding:
                    // 1990-02-28 becomes 1990/2/28.
                    shown += " " + std::to_string(value.date[2]) + "/" + std::to_string(value.date[1]) + "/"
                        + std::to_string(value.date[0]);
                    break;
                case kFieldLongInteger:
                case kFieldTime:
                    // A time is a count of seconds since midnight: 08:30:05 is 28800 + 1800 + 5 =
                    // 30605.
                    shown += " " + std::to_string(value.longValue);
                    break;
                // The text field adds nothing to the string, so Notes never appears in the
                // expected records.
                default:
                    break;
                }
            }
            if (record != nullptr)
                ReleaseRecordBuffer(definition, record);
            records->push_back(shown);
            // The cast gives the lambda its int16_t return type; 0 tells the reader to go on.
            return int16_t(0);
        };
        size_t stored = 0;
        const int16_t err = ReadRecordsText(text, *fStructure, sink, &stored, error);
        // The count must match after a fault as well. This compares it with the whole list, so
        // records has to be empty when Read is called.
        EXPECT_EQ(stored, records->size());
        return err;
    }

    std::unique_ptr<VStructure> fStructure;
};

TEST_F(SampleRecordsTextTest, EachLineIsARecordOfTheNamedFieldsTheOthersLeftEmpty)
{
    std::vector<std::string> records;
    std::string error;
    ASSERT_EQ(Read("# people\n"
                   "table People Age Name Born At Member Score\n"
                   "31 \"Ann Lee\" 1990-02-28 08:30:05 true 1.5\n"
                   "\n"
                   "-2 Bob 2000-12-31 23:59:59 false -0.25\n"
                   "table Towns Number\n"
                   "70000\n",
                  &records, &error),
        0)
        << error;
    // The values come back in the table's order although the text names Age first. The comment
    // line and the blank line give no record. 23:59:59 is 86399, the last second of a day, and
    // 70000 needs the longint field, as it is too big for 16 bits.
    EXPECT_EQ(records, (std::vector<std::string>{"1: Ann Lee 31 1.500000 1990/2/28 30605 1",
                           "1: Bob -2 -0.250000 2000/12/31 86399 0", "2: 70000"}));
}

TEST_F(SampleRecordsTextTest, AFaultStopsTheReadingAtItsLine)
{
    struct Case {
        const char* text;
        const char* error;
        size_t taken;
    };
    const Case cases[] = {
        {"table People Name\nAnn\n\"Bob\n", "line 3: a quote is not closed", 1},
        {"Ann\n", "line 1: a record before its \"table\" line", 0},
        {"table Streets Name\n", "line 1: no table \"Streets\"", 0},
        {"table People Height\n", "line 1: no field \"Height\" in [People]", 0},
        {"table People\n", "line 1: expected: table NAME FIELD...", 0},
        {"table People Name Age\nAnn\n", "line 2: 2 values expected, 1 given", 0},
        {"table People Age\n40000\n", "line 2: \"40000\" is no value of the field's type", 0},
        {"table People Age\n1.5\n", "line 2: \"1.5\" is no value of the field's type", 0},
        {"table People Born\n2001-02-30x\n", "line 2: \"2001-02-30x\" is no value of the field's type", 0},
        {"table People At\n24:00:00\n", "line 2: \"24:00:00\" is no value of the field's type", 0},
        {"table People Member\nyes\n", "line 2: \"yes\" is no value of the field's type", 0},
        {"table People Name\n\"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz123\"\n",
            "line 2: \"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz123\" is longer "
            "than 80 characters",
            0},
        {"table People Notes\n\"a text\"\n", "line 2: a field of this type takes no value here", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> records;
        std::string error;
        // Each of these faults returns the same -1; only the message and its line number tell them
        // apart.
        EXPECT_EQ(Read(c.text, &records, &error), -1);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(records.size(), c.taken);
    }
}

} // namespace sample_records_text_test

} // namespace SampleRecordsTextTest_local

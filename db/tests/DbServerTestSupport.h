// The peer of the database client layer's tests: the built kqserver on a
// free loopback port, serving the test structure ("Customers" with a
// many-to-one relation City -> Cities.Number, and "Cities") with records
// written into its folder beforehand. Every request the layer sends is
// logged (code and payload as the layer gave it), and a test may script
// the reply of a request code in place of the server's.
#pragma once

#include "db/DatabaseClientHooks.h"

#include "server/ServerRecordRequests.h"

#include "net/tests/KqServerProcess.h"

#include "platform/toolbox/TbTypes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class VTableDef;
struct FieldValue;

constexpr int16_t kCustomers = 1;
constexpr int16_t kCities = 2;
// Fields of the test structure.
constexpr int16_t kCustomerName = 1;
constexpr int16_t kCustomerAge = 2;
constexpr int16_t kCustomerCity = 3;
constexpr int16_t kCustomerPhoto = 5;
constexpr int16_t kCustomerOrders = 6;
constexpr int16_t kCityNumber = 1;
constexpr int16_t kCityName = 2;
// The records written: customers "C00".."C69" (record n: age n, city
// 10, 20 or 30 by n mod 3) and the cities 10 "Oslo", 20 "Rome", 30 "Lima"
// (records 0, 1, 2).
constexpr int32_t kCustomerCount = 70;

struct SentRequest {
    int16_t code;
    std::vector<uint8_t> payload;
};

struct ScriptedReply {
    int16_t error = 0;
    bool hasReply = true;
    std::vector<uint8_t> reply;
};

FieldValue AlphaValue(const char* text);
FieldValue LongValue(int32_t value);

// The parameter: the server writes its numbers in the other byte order.
class DbServerTest : public testing::TestWithParam<bool> {
protected:
    // What the layer tells the layers above, kept in the test's fields;
    // with fWithProgressExchange it carries out the exchange as well.
    class RecordingClient final : public NullDatabaseClientDelegate {
    public:
        explicit RecordingClient(DbServerTest* test) : fTest(test) {}
        void ReportErrorWithDetail(int16_t message, int16_t error, int16_t, int32_t) override
        {
            fTest->fReports.emplace_back(message, error);
        }
        void ReportTableError(int16_t message, int16_t error, int16_t, int32_t) override
        {
            fTest->fReports.emplace_back(message, error);
        }
        void ReportRuntimeError(int16_t message, int16_t error) override
        {
            fTest->fReports.emplace_back(message, error);
        }
        void UpdateOKVariable(int16_t ok) override { fTest->fOKUpdates.push_back(ok); }
        bool RunServerProgressExchange(int16_t titleItem, int32_t maximum) override
        {
            return fTest->fWithProgressExchange
                && NullDatabaseClientDelegate::RunServerProgressExchange(titleItem, maximum);
        }

    private:
        DbServerTest* fTest;
    };

    void SetUp() override;
    void TearDown() override;

    bool OtherOrder() const { return GetParam(); }
    const VTableDef* Definition(int16_t table) const;
    // The alpha field of a table's current record, as text.
    std::string CurrentAlpha(int16_t table, int16_t field) const;
    int32_t CurrentLong(int16_t table, int16_t field) const;

    // The requests sent since the last call, and their count by code.
    std::vector<SentRequest> TakeRequests();
    int32_t CountSent(int16_t code) const;
    void ClearSent() { fSent.clear(); }
    // Answers every request code with the reply instead of the server.
    void Script(int16_t code, const ScriptedReply& reply) { fScripts[code] = reply; }

    // A structure of the test's own (the structure text of kqstructure),
    // served without records in place of the test structure when set
    // before SetUp.
    std::string fStructureText;
    std::string fFolder;
    ServedDatabase fDatabase;
    std::unique_ptr<kqtest::KqServer> fServer;
    void* fAddress = nullptr;
    std::vector<SentRequest> fSent;
    std::map<int16_t, ScriptedReply> fScripts;
    // What the layer's hooks were told.
    std::vector<std::pair<int16_t, int16_t>> fReports;   // (message, error)
    std::vector<int16_t> fOKUpdates;
    // The layer's hooks carry out the server progress exchange
    // (ProgressExchange.h), as the program's start-up installs it: a query
    // sent to the server without it leaves the server waiting for the
    // answers to its progress headers and the link out of step. Cleared
    // only where a scripted reply stands in for the server.
    bool fWithProgressExchange = true;
    std::unique_ptr<RecordingClient> fClient;
};

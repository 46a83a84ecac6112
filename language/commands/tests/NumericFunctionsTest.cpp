// The numeric functions run from method text: each row is one expression
// and the text the program prints for its value.
#include "language/commands/NumericFunctions.h"

#include "language/commands/tests/MethodTextFixture.h"

#include "language/runtime/CodeCalls.h"

#include "framework/core/NumberFormats.h"
#include "framework/core/RealNumbers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace NumericFunctionsTest_local {

namespace {

using NumericFunctionsTest = MethodTextFixture;

struct Case {
    const char* expression;
    const char* expected;
};

TEST_F(NumericFunctionsTest, ComputeAsTheUserSeesTheNumbers)
{
    const Case cases[] = {
        {"Integer part(1.5)", "1"},
        {"Integer part(-1.5)", "-2"},
        {"Integer part(2.9999999999999996)", "3"},
        // A tiny number's text has an exponent: its integer part is still 0.
        {"Integer part(0.00000000000000001)", "0"},
        {"Integer part(-0.00000000000000001)", "-1"},
        {"Decimal part(-1.25)", "0.25"},
        {"Decimal part(3.75)", "0.75"},
        {"Decimal part(4)", "0"},
        {"Round(1.25;1)", "1.3"},
        {"Round(-2.5;0)", "-3"},
        {"Round(0.49999995;0)", "1"},
        {"Round(1234.5678;-2)", "1200"},
        {"Round(-0.2;0)", "0"},
        {"Truncate(0.29;2)", "0.29"},
        {"Truncate(3.789;1)", "3.7"},
        {"Truncate(-1.25;1)", "-1.3"},
        {"Modulo(-7;3)", "-1"},
        {"Modulo(7;3)", "1"},
        {"Modulo(7.6;3)", "2"},
        {"Modulo(7;0)", "0"},
        {"Absolute value(-4.5)", "4.5"},
        {"Absolute value(3)", "3"},
        {"Sine(0)", "0"},
        {"Cosine(0)", "1"},
        {"Round(Tangent(Arc tangent(1)*1);6)", "1"},
        {"Round(Arc tangent(1)*4;6)", "3.141593"},
        {"Round(Exponential(1);5)", "2.71828"},
        {"Natural log(1)", "0"},
        {"Round(Natural log(Exponential(2.5));9)", "2.5"},
        {"Text to number(\"12.5\")", "12.5"},
        {"Text to number(\"-3\")", "-3"},
        {"Text to number(\"abc\")", "0"},
        {"Text to number(1=1)", "1"}, {"Text to number(1=2)", "0"},
        {"Text to number(Value to text(1234.25))", "1234.25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Evaluate(c.expression), c.expected) << c.expression;
}

// Whole parts and decimals are taken from the number itself when its text
// is exact: for every value, and every noise-digit count, they must be the
// bits the round trip through the text gives.
TEST_F(NumericFunctionsTest, PartsTakenWithoutTheTextAreThoseOfTheText)
{
    std::vector<double> values = {1.0 / 7, 100.0 / 7, -100.0 / 7, 0.89999999999999991, 0.9, 2.8999999999999999,
        12345.899999999999, 3.9999999999999996, 1e-15, 2e-15, 0.5e-14, 0.0, -0.0, 0.5, -0.25, 1.0 / 1024, 12.25, 1e12 + 0.5, 9999999999999.5, 1e13 - 1,
        1e13, 4503599627370495.5, 0.1, 0.3, 0.1 + 0.2, 2.9999999999999996, 123456789.0078125, 1234567.9990234375,
        98765.99999904632568359375, -77.000000953674316, 0.0000009536743164062500, 1e-300, 5e15};
    // Multiples of small binary fractions, as loops of divisions make them.
    for (int32_t i = -3000; i <= 3000; i += 7) {
        for (double divisor : {2.0, 3.0, 4.0, 8.0, 10.0, 1024.0, 65536.0, 1048576.0})
            values.push_back(double(i) * 1237.0 / divisor);
        for (double divisor : {7.0, 9.0, 11.0, 13.0, 1e6, 3e9})
            values.push_back(double(i) * 1237.0 / divisor);
    }
    auto bits = [](double v) {
        uint64_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (int16_t noise : {5, 1, 3, 8, 12}) {
        SetNoiseDigitCount(noise);
        for (double v : values) {
            // The text of a number below 10^-15 has an exponent (see the
            // integer parts of tiny numbers above).
            if (v != 0.0 && std::fabs(v) < 1e-15)
                continue;
            EXPECT_EQ(bits(TruncateByText(v)), bits(TruncateThroughText(v))) << v << " noise " << noise;
            EXPECT_EQ(bits(DecimalPartByText(v)), bits(DecimalPartThroughText(v))) << v << " noise " << noise;
        }
    }
    SetNoiseDigitCount(5);
}

TEST_F(NumericFunctionsTest, ToleranceOutsideItsRangeIsIgnored)
{
    ASSERT_EQ(Run({"Set real tolerance(0.0001)"}), 0);
    EXPECT_DOUBLE_EQ(ComparisonTolerance, 0.0001);
    ASSERT_EQ(Run({"Set real tolerance(0.01)"}), 0);
    EXPECT_DOUBLE_EQ(ComparisonTolerance, 0.0001);
    ASSERT_EQ(Run({"Set real tolerance(-1)"}), 0);
    EXPECT_DOUBLE_EQ(ComparisonTolerance, 0.0001);
    ComparisonTolerance = kDefaultComparisonTolerance;
}

// Wrong types and counts of arguments are refused by the argument walk
// with its errors, before the function runs.
TEST_F(NumericFunctionsTest, WrongArgumentsAreRefused)
{
    const struct {
        const char* expression;
        int16_t error;
    } cases[] = {
        {"Round(\"a\";1)", kErrArgumentNotExpected},   // a text for a number
        {"Sine", kErrCommandNeedsArguments},   // no argument list
        {"Modulo(1)", kErrArgumentNotExpected},   // too few arguments
        {"Absolute value(1;2)", kErrLastArgumentNotEnded},   // one argument too many
    };
    for (const auto& c : cases)
        EXPECT_EQ(Evaluate(c.expression), "error " + std::to_string(c.error)) << c.expression;
}

} // namespace

namespace {

// A resource file of its own holding the rates of the currencies given.
class CurrencyRatesFile {
public:
    explicit CurrencyRatesFile(std::initializer_list<std::pair<const char*, double>> rates)
    {
        char pattern[] = "/tmp/kq-euro-rates-XXXXXX";
        const int descriptor = mkstemp(pattern);
        if (descriptor >= 0)
            close(descriptor);
        fPath = pattern;
        std::remove(fPath.c_str());
        TbCreateResFile(fPath.c_str());
        fFile = TbOpenResFile(fPath.c_str());
        for (const auto& [code, rate] : rates) {
            uint64_t bits = 0;
            std::memcpy(&bits, &rate, sizeof bits);
            Handle data = TbNewHandleClear(8);
            for (int32_t i = 0; i < 8; ++i)
                (*data)[i] = char(bits >> (56 - 8 * i));
            unsigned char name[8] = {3};
            std::memcpy(name + 1, code, 3);
            TbAddResource(data, kCurrencyRateType, TbUniqueID(kCurrencyRateType), name);
        }
        TbUpdateResFile(fFile);   // written, so that a released rate reads again
    }
    ~CurrencyRatesFile()
    {
        if (fFile != -1)
            TbCloseResFile(fFile);
        std::remove(fPath.c_str());
    }
    int16_t File() const { return fFile; }

private:
    std::string fPath;
    int16_t fFile = -1;
};

TEST_F(NumericFunctionsTest, CurrenciesConvertThroughTheEuro)
{
    CurrencyRatesFile rates({{"ITL", 1936.27}, {"FRF", 6.55957}, {"DEM", 1.95583}, {"XXX", 0.0}});
    ASSERT_NE(rates.File(), -1);
    const Case cases[] = {
        {"Convert currency(1;\"EUR\";\"ITL\")", "1936"},
        {"Convert currency(1;\"EUR\";\"FRF\")", "6.56"},
        {"Convert currency(100;\"FRF\";\"EUR\")", "15.24"},
        {"Convert currency(100;\"DEM\";\"FRF\")", "335.39"},
        {"Convert currency(10000;\"ITL\";\"DEM\")", "10.1"},
        {"Convert currency(12.345;\"EUR\";\"EUR\")", "12.345"},
        {"Convert currency(1;\"EURO\";\"FRF\")", "6.56"},
        {"Convert currency(1;\"EUR\";\"XXX\")", "0"},
        {"Convert currency(1;\"EUR\";\"ABC\")", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Evaluate(c.expression), c.expected) << c.expression;
}

} // namespace

} // namespace NumericFunctionsTest_local

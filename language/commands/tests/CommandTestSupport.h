// The parts the command tests share: argument records built as the
// argument walk builds them, and a small store of process variables that
// fills the variable hooks the way the variable layer does (whole
// variables read shallow, elements deep; an index on a variable that is no
// array gives 52, outside the array 53, an element of another type 54).
#pragma once

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandProcess.h"

#include "framework/util/ValueCell.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

std::string TextOf(const unsigned char* pascal);

// One argument record: a value cell or an 88-byte reference.
class TestArgument {
public:
    static TestArgument Real(double value);
    static TestArgument Longint(int32_t value);
    static TestArgument Long64(int64_t value);
    static TestArgument Time(int32_t seconds);
    static TestArgument Date(int16_t day, int16_t month, int16_t year);
    static TestArgument Boolean(bool value);
    static TestArgument Text(const std::string& text);
    static TestArgument String(const std::string& text);
    static TestArgument Fixed(const std::string& text, int16_t capacity);
    static TestArgument Variable(const std::string& name, int32_t index = -1, uint8_t kind = kArgProcessVariable);
    static TestArgument Field(int16_t table, int16_t field);
    // An operator argument (> < = ...), as the argument walk passes it.
    static TestArgument Operator(uint8_t code);
    static TestArgument Star();

    TestArgument(TestArgument&&) = default;
    ~TestArgument();
    void* Record() { return fBytes.data(); }

private:
    explicit TestArgument(size_t size);
    static TestArgument NewCell(uint8_t type);
    ValueCell* Cell();
    std::vector<uint8_t> fBytes;
    bool fCell = false;
};

// A frame over the arguments, with its own result cell.
class TestFrame {
public:
    explicit TestFrame(std::vector<TestArgument> arguments);
    ~TestFrame();
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;
    CommandFrame* Frame() { return &fFrame; }
    ValueCell* Result() { return &fResult; }

private:
    std::vector<TestArgument> fArguments;
    std::vector<void*> fPointers;
    ValueCell fResult;
    CommandFrame fFrame;
};

// Process variables by name, handed in as the commands' variables for its
// lifetime; the OK variable is kept apart.
class TestVariables final : public NullCommandProcessDelegate {
public:
    TestVariables();
    ~TestVariables() override;
    TestVariables(const TestVariables&) = delete;
    TestVariables& operator=(const TestVariables&) = delete;
    // Hands this store in as the commands' variables (done on construction).
    void Install();

    // The variable takes over the cell's storage.
    void Set(const std::string& name, ValueCell* value);
    void SetLongint(const std::string& name, int32_t value);
    void SetText(const std::string& name, const std::string& text);
    void SetFixed(const std::string& name, const std::string& text, int16_t capacity);
    void SetLongintArray(const std::string& name, const std::vector<int32_t>& values);
    void SetTextArray(const std::string& name, const std::vector<std::string>& values);
    void SetStringArray(const std::string& name, int16_t elementSize, const std::vector<std::string>& values);

    const ValueCell* Get(const std::string& name) const;
    bool Has(const std::string& name) const;
    uint8_t TypeOf(const std::string& name) const;
    std::string TextValue(const std::string& name) const;
    int32_t LongValue(const std::string& name) const;
    double RealValue(const std::string& name) const;
    std::vector<std::string> StringElements(const std::string& name) const;
    std::vector<int32_t> LongElements(const std::string& name) const;
    int16_t okVariable = -1;
    int reads = 0;
    int writes = 0;

private:
    void ReadVariable(const VariableAccess& access, ValueCell* cell) override;
    void WriteVariable(const VariableAccess& access, ValueCell* cell) override;
    void UpdateOKVariable(int16_t ok) override { okVariable = ok; }
    std::map<std::string, std::unique_ptr<ValueCell>> fVariables;
};

// Objects built on the engine bridge for work that runs in the engine's
// language processes: the handshake that starts a task in a process of its
// own (VEngineTaskRunner), a project method called by name with framework
// values as parameters (VEngineCallback), an expression (a field reference
// or a tokenized formula) evaluated through the engine with a display
// format and a stored form (VEngineObject), and the engine's quick report
// (VEngineReport).
#pragma once

#include "framework/core/VObject.h"
#include "framework/core/VStr.h"

#include <initializer_list>

class VTask;
class VValue;
class VValueSingle;
class VStream;

// The handshake between the process that starts a task and the task's
// process. At most one runner exists at a time: a second one waits, giving
// the processor away, until the first is gone.
class VEngineTaskRunner : public VObject {
public:
    explicit VEngineTaskRunner(VTask* task);
    ~VEngineTaskRunner() override;
    VEngineTaskRunner(const VEngineTaskRunner&) = delete;
    VEngineTaskRunner& operator=(const VEngineTaskRunner&) = delete;

    VTask* GetTask() const { return runnerTask; }
    // In the task's process: tells the starter, then waits until it has
    // taken the signal (or the runner is gone).
    void Signal();
    // In the starting process: waits for the signal (also one given
    // before the wait) and takes it.
    void WaitSignal();

    // The runner in place, or null.
    static VEngineTaskRunner* Current();

private:
    VTask* runnerTask = nullptr;
    volatile bool runnerSignal = false;
};

// A project method called by name. The method's number is looked up once
// (selector -117) and kept until the name changes.
class VEngineCallback : public VObject {
public:
    VEngineCallback() = default;
    explicit VEngineCallback(const VString& name);

    void SetName(const VString& name);
    void CopyFrom(const VEngineCallback& other);
    const VString& GetName() const { return methodName; }
    int32_t GetMethodNumber() const { return methodNumber; }

    // Runs the method with the values as its parameters; false when the
    // method is unknown or the engine refused.
    bool Call(std::initializer_list<const VValue*> values);
    // The same; the method's result as a new value (the caller owns it), or
    // null when the method is unknown.
    VValue* CallForResult(std::initializer_list<const VValue*> values);
    // The same with a null-terminated list of values.
    bool CallWith(const VValue* first, ...);
    VValue* CallForResultWith(const VValue* first, ...);

private:
    bool Run(const VValue* const* values, int32_t count, VValue** result);

    VStr<31> methodName;
    int32_t methodNumber = 0;
};

// Tags of the stored form.
constexpr uint32_t kEngineObjectTag = FourCC("5OBJ");
constexpr uint32_t kEngineObjectOldTag = FourCC("4OBJ");

class VEngineObject : public VObject {
public:
    VEngineObject();
    // A formula from its text (tokenized by the engine).
    explicit VEngineObject(const VString& formula);
    // A field reference; virtual numbers are converted to the real ones.
    VEngineObject(int16_t table, int16_t field, bool virtualNumbers);
    // A tokenized formula (taken over); converted when convert is set.
    VEngineObject(Handle tokens, bool convert);
    ~VEngineObject() override;
    VEngineObject(const VEngineObject&) = delete;
    VEngineObject& operator=(const VEngineObject&) = delete;

    [[nodiscard]] int16_t ReadFromStream(VStream& stream, int32_t tag = 0) override;
    [[nodiscard]] int16_t WriteToStream(VStream& stream, int32_t tag = 0) const override;

    void SetDisplayFormat(const VString& format);
    void RefreshText();
    // The value (the caller owns it), formatted when a display format is
    // set; null when it cannot be evaluated.
    VValue* Evaluate(bool keep);

    int16_t Table() const { return objTable; }
    int16_t Field() const { return objField; }
    const VString& Text() const { return objText; }
    const VString& DisplayFormat() const { return displayFormat; }
    Handle Tokens() const { return formulaTokens; }
    uint8_t TimeFormat() const { return timeFormat; }
    uint8_t DateFormat() const { return dateFormat; }

private:
    void ClearAll();

    int16_t objTable = 0;
    int16_t objField = 0;
    VStr<255> objText;
    Handle formulaTokens = nullptr;
    VStr<255> displayFormat;
    uint8_t timeFormat = 0;
    uint8_t dateFormat = 0;
};

// Runs the expression object's dialog (the engine delegate's, which the
// dialogs layer runs modally) over the object; its result (0 for none or
// no object).
int32_t HostEditEngineObject(VEngineObject* object);

// The engine's quick report over a table.
class VEngineReport : public VObject {
public:
    VEngineReport() = default;
    ~VEngineReport() override;
    VEngineReport(const VEngineReport&) = delete;
    VEngineReport& operator=(const VEngineReport&) = delete;

    void SetTable(int16_t table) { reportTable = table; }
    bool Create();
    void SetColumn(int16_t table, int16_t field, uint8_t first, uint8_t second);
    bool GetText(VValueSingle& out);
    bool Load(void* source, int32_t object);
    void ShowArea(void* dialog, bool show);
    void SetAreaState(void* dialog, int32_t data, int32_t state);
    void SetAreaTitle(int32_t area, int32_t part, const VString& title);
    void SetAreaReport(void* dialog, bool flag);
    void* Report() const { return reportHandle; }

private:
    void AreaCommand(void* dialog, uint32_t command, int32_t data, int32_t argument, const VString* title);

    int16_t reportTable = 0;
    void* reportHandle = nullptr;
};

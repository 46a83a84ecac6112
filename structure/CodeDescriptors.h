// Code descriptors: one names a piece of the application's code (a project
// method, an object or form method, a table's code, a database method, an
// external call-back, a trigger or an expression) by identities only —
// numbers and names — and resolves them against the open structure on
// demand, so that a descriptor streamed out and read back after the
// structure was reopened still names the same code. The call chain keeps
// one per active call; the debugger creates, compares, names and streams
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "framework/core/VObject.h"
#include "platform/toolbox/TbTypes.h"

class AHandleRegistrator;
class ModuleMgr;
class VStreamVIT;
class VStructure;
class VTableDef;

enum CodeDescKind : int32_t {
    kCodeDescProc = 1,
    kCodeDescScriptDyna = 2,
    kCodeDescLayout = 3,
    kCodeDescFileFormula = 4,
    kCodeDescDBProc = 5,
    kCodeDescExternalCallBack = 6,
    kCodeDescTrigger = 7,
    kCodeDescExpression = 8,
};

// Icons beside calls in lists of calls.
constexpr int32_t kCodeDescIconMethod = 871;
constexpr int32_t kCodeDescIconObject = 869;
constexpr int32_t kCodeDescIconForm = 870;
constexpr int32_t kCodeDescIconOther = 693;

// String lists naming code: 104 (brackets, items 2 and 3), 405 (database
// methods by index + 1), 444 (item 1: a method the modules hide), 852
// (item 3 the separator, 50 external code, 52 the trigger prefix).
constexpr int16_t kBracketList = 104;
constexpr int16_t kDatabaseMethodNames = 405;
constexpr int16_t kHiddenCodeList = 444;
constexpr int16_t kCodeNameList = 852;

// Project-method list entries: the Pascal name at 0, the code id at 32.
constexpr int32_t kProjectMethodEntrySize = 44;
constexpr int32_t kProjectMethodCodeId = 32;
// The entry's flags byte and its bits: offered as a web service, listed in
// the WSDL, callable from a web request.
constexpr int32_t kMethodEntryFlagsOffset = 34;
constexpr uint8_t kMethodFlagWebService = 0x02;
constexpr uint8_t kMethodFlagInWsdl = 0x04;
constexpr uint8_t kMethodFlagCallableFromWeb = 0x08;
constexpr int32_t kDatabaseMethodCount = 10;
constexpr int32_t kObjectNameCapacity = 63;

// What descriptors and modules need of the open database and the layers
// above (the structure itself is OpenStructure()): the project method table,
// the tables' display names, the database-method table, the registry of form
// descriptions, the module manager and the shell's separator string. The
// null one answers as a program without them: no method and no module, a
// table's display name is its name in the structure, the separator a blank.
class CodeDescDelegate {
public:
    virtual ~CodeDescDelegate() = default;
    // The project method table's block (44-byte entries laid out as the
    // method list's: the method's resource id at 32, flags at 34) and its
    // entry count; null when there is none.
    virtual uint8_t* ProjectMethodTable(int32_t* count) = 0;
    // GetFieldFullName of field 0 of the process's context of the table;
    // false when the layers above do not name it (its structure name then).
    virtual bool TableDisplayName(const VTableDef* definition, unsigned char* out) = 0;
    // The ten code ids of the database methods; null when not loaded.
    virtual const int16_t* DatabaseMethods() = 0;
    virtual AHandleRegistrator* FormRegistry() = 0;
    virtual ModuleMgr* ModuleManager() = 0;
    // The shell's one-blank separator string (Pascal) of module names;
    // false when the shell does not give one (a blank then).
    virtual bool SeparatorString(unsigned char* out) = 0;
};
class NullCodeDescDelegate : public CodeDescDelegate {
public:
    uint8_t* ProjectMethodTable(int32_t* count) override
    {
        *count = 0;
        return nullptr;
    }
    bool TableDisplayName(const VTableDef*, unsigned char*) override { return false; }
    const int16_t* DatabaseMethods() override { return nullptr; }
    AHandleRegistrator* FormRegistry() override { return nullptr; }
    ModuleMgr* ModuleManager() override { return nullptr; }
    bool SeparatorString(unsigned char*) override { return false; }
};
// The delegate must outlive its use; Reset returns to the null one.
void SetCodeDescDelegate(CodeDescDelegate& delegate);
void ResetCodeDescDelegate();
CodeDescDelegate& CurrentCodeDescDelegate();

// What an object method's descriptor takes from its form object record.
struct FormObjectIdentity {
    uint8_t kind = 0;              // 1 field, 9 active object, 22 list-box grid carry a method
    int16_t methodCodeId = 0;
    int16_t originTable = 0;       // non-zero: the object comes from another form
    int16_t originFormId = 0;
    unsigned char name[kObjectNameCapacity + 1] = {};
};

class ACodeDesc : public VStreamableObject {
public:
    ~ACodeDesc() override = default;

    CodeDescKind Kind() const { return fKind; }
    int16_t CodeId() const { return fCodeId; }
    void SetCodeId(int16_t id) { fCodeId = id; }
    // The code LoadCode asked for, fetched when first asked for here.
    Handle CodeHandle() const;

    [[nodiscard]] virtual int16_t Read(VStreamVIT& stream);
    [[nodiscard]] virtual int16_t Write(VStreamVIT& stream) const;
    virtual int32_t TypeNumber() const { return kCodeDescIconMethod; }
    // A Pascal string of at most maxLength characters.
    virtual void GetName(unsigned char* out, int16_t maxLength, bool skipHiddenCheck) = 0;
    virtual bool Resolve() { return true; }
    virtual std::unique_ptr<ACodeDesc> Clone() const = 0;
    bool Equals(ACodeDesc& other);

    // Asks for 'CCKQ' with the code id from the structure's resources,
    // fetched by CodeHandle when it is first wanted (a call binds its entry
    // on every call; its code is seldom looked at); the descriptor does not
    // own the handle.
    void LoadCode();

    [[nodiscard]] int32_t ReadFromToolStream(void* stream, void* context) override;
    [[nodiscard]] int32_t WriteToToolStream(void* stream) const override;

protected:
    explicit ACodeDesc(CodeDescKind kind) : fKind(kind) {}
    ACodeDesc(const ACodeDesc& other) : VStreamableObject(), fKind(other.fKind), fCodeId(other.fCodeId) {}
    // Empties the name, resolves, and gives the hidden name when the
    // modules hide the code. False when the kind's own name must not follow.
    bool NameIfHidden(unsigned char* out, int16_t maxLength, bool skipHiddenCheck);
    [[nodiscard]] int16_t WriteBase(VStreamVIT& stream) const;
    [[nodiscard]] int16_t ReadBase(VStreamVIT& stream);

    CodeDescKind fKind;
    int16_t fCodeId = 0;
    mutable Handle fCode = nullptr;
    mutable bool fCodeWanted = false;   // LoadCode asked, CodeHandle has not fetched yet
};

class AProcDesc : public ACodeDesc {
public:
    AProcDesc();
    // By code id (unresolved), or by 1-based project-method number.
    AProcDesc(int32_t value, bool byCodeId);
    explicit AProcDesc(const unsigned char* methodName);
    AProcDesc(const AProcDesc& other);

    void GetName(unsigned char* out, int16_t maxLength, bool skipHiddenCheck) override;
    bool Resolve() override;
    std::unique_ptr<ACodeDesc> Clone() const override;
    [[nodiscard]] int16_t Read(VStreamVIT& stream) override;
    bool IsResolved() const { return fResolved; }

    // A method call pushes one on the call chain and pops it on return:
    // their blocks are kept for the next calls instead of going back to
    // the heap each time.
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block, size_t size) noexcept;

private:
    unsigned char fName[32] = {};
    bool fResolved = false;
};

class AScriptDynaDesc : public ACodeDesc {
public:
    AScriptDynaDesc();
    AScriptDynaDesc(VTableDef* definition, int16_t formPosition, const FormObjectIdentity& object);
    AScriptDynaDesc(VTableDef* definition, Handle formDescription, const FormObjectIdentity& object);
    AScriptDynaDesc(VTableDef* definition, int16_t formId, int16_t codeId, const unsigned char* formName,
        const unsigned char* objectName);
    AScriptDynaDesc(const AScriptDynaDesc& other);

    int32_t TypeNumber() const override { return kCodeDescIconObject; }
    void GetName(unsigned char* out, int16_t maxLength, bool skipHiddenCheck) override;
    bool Resolve() override;
    std::unique_ptr<ACodeDesc> Clone() const override;
    [[nodiscard]] int16_t Read(VStreamVIT& stream) override;
    [[nodiscard]] int16_t Write(VStreamVIT& stream) const override;
    VTableDef* TableDef() const { return fTable; }
    int16_t FormId() const { return fFormId; }
    int16_t OriginTable() const { return fOriginTable; }
    int16_t OriginFormId() const { return fOriginFormId; }

private:
    void TakeObject(const FormObjectIdentity& object);

    VTableDef* fTable = nullptr;
    int16_t fFormId = 0;
    unsigned char fFormName[32] = {};
    unsigned char fObjectName[kObjectNameCapacity + 1] = {};
    bool fResolved = false;
    int16_t fOriginTable = 0;
    int16_t fOriginFormId = 0;
};

class ALayoutDesc : public ACodeDesc {
public:
    ALayoutDesc();
    ALayoutDesc(VTableDef* definition, int16_t formPosition);
    ALayoutDesc(VTableDef* definition, Handle formDescription);
    ALayoutDesc(const ALayoutDesc& other);

    int32_t TypeNumber() const override { return kCodeDescIconForm; }
    void GetName(unsigned char* out, int16_t maxLength, bool skipHiddenCheck) override;
    bool Resolve() override;
    std::unique_ptr<ACodeDesc> Clone() const override;
    [[nodiscard]] int16_t Read(VStreamVIT& stream) override;
    [[nodiscard]] int16_t Write(VStreamVIT& stream) const override;
    VTableDef* TableDef() const { return fTable; }
    int16_t FormId() const { return fFormId; }

private:
    int16_t fFormId = 0;
    unsigned char fFormName[32] = {};
    VTableDef* fTable = nullptr;
    bool fResolved = false;
};

class AFileFormulaDesc : public ACodeDesc {
public:
    AFileFormulaDesc();
    explicit AFileFormulaDesc(VTableDef* definition);
    AFileFormulaDesc(const AFileFormulaDesc& other);

    void GetName(unsigned char* out, int16_t maxLength, bool skipHiddenCheck) override;
    std::unique_ptr<ACodeDesc> Clone() const override;
    [[nodiscard]] int16_t Read(VStreamVIT& stream) override;
    [[nodiscard]] int16_t Write(VStreamVIT& stream) const override;
    VTableDef* TableDef() const { return fTable; }

private:
    VTableDef* fTable = nullptr;
};

class ADBProcDesc : public ACodeDesc {
public:
    ADBProcDesc();
    explicit ADBProcDesc(int16_t index);
    ADBProcDesc(const ADBProcDesc& other);

    void GetName(unsigned char* out, int16_t maxLength, bool skipHiddenCheck) override;
    bool Resolve() override;
    std::unique_ptr<ACodeDesc> Clone() const override;
    [[nodiscard]] int16_t Read(VStreamVIT& stream) override;
    [[nodiscard]] int16_t Write(VStreamVIT& stream) const override;

private:
    int16_t fIndex = 0;
};

class AExternalCallBackDesc : public ACodeDesc {
public:
    AExternalCallBackDesc();
    explicit AExternalCallBackDesc(void* callBackContext);
    AExternalCallBackDesc(const AExternalCallBackDesc& other);

    int32_t TypeNumber() const override { return kCodeDescIconOther; }
    void GetName(unsigned char* out, int16_t maxLength, bool skipHiddenCheck) override;
    std::unique_ptr<ACodeDesc> Clone() const override;
    [[nodiscard]] int16_t Read(VStreamVIT& stream) override;
    [[nodiscard]] int16_t Write(VStreamVIT& stream) const override;

private:
    void* fCallBack = nullptr;
};

class ATriggerDesc : public ACodeDesc {
public:
    ATriggerDesc();
    explicit ATriggerDesc(VTableDef* definition);
    ATriggerDesc(const ATriggerDesc& other);

    void GetName(unsigned char* out, int16_t maxLength, bool skipHiddenCheck) override;
    bool Resolve() override;
    std::unique_ptr<ACodeDesc> Clone() const override;
    [[nodiscard]] int16_t Read(VStreamVIT& stream) override;
    [[nodiscard]] int16_t Write(VStreamVIT& stream) const override;
    VTableDef* TableDef() const { return fTable; }

private:
    VTableDef* fTable = nullptr;
};

class AExpressionDesc : public ACodeDesc {
public:
    AExpressionDesc();
    explicit AExpressionDesc(const void* expression);
    AExpressionDesc(const AExpressionDesc& other);

    int32_t TypeNumber() const override { return kCodeDescIconOther; }
    void GetName(unsigned char* out, int16_t maxLength, bool skipHiddenCheck) override;
    std::unique_ptr<ACodeDesc> Clone() const override;
    [[nodiscard]] int16_t Read(VStreamVIT& stream) override;
    [[nodiscard]] int16_t Write(VStreamVIT& stream) const override;
    const void* Expression() const { return fExpression; }

private:
    const void* fExpression = nullptr;
};

// A new, empty descriptor of the kind's class (kinds 1 to 5 and 7); null
// for any other kind or when memory is short.
std::unique_ptr<ACodeDesc> NewCodeDescriptor(int32_t kind);

// The descriptor of the code with the id. With a table: the table's own
// code or a form method of its forms (FindTableCodeDescriptor), else an
// object method of its forms (FindObjectCodeDescriptor). Without one: the
// project method of that code id. Null when none has it.
std::unique_ptr<ACodeDesc> FindCodeDescriptor(int16_t codeId, VTableDef* table);
// The table's own code (its code id), else the form method of its first
// form with the id; null when neither.
std::unique_ptr<ACodeDesc> FindTableCodeDescriptor(VTableDef* table, int16_t codeId);
// The method of the first field or active object of the table's forms
// (each form loaded in turn, its pages walked, and let go) whose method has
// the id; null when none.
std::unique_ptr<ACodeDesc> FindObjectCodeDescriptor(VTableDef* table, int16_t codeId);

// The kind as a 16-bit value, then the descriptor's own form.
[[nodiscard]] int16_t WriteCodeDescWithKind(VStreamVIT& stream, const ACodeDesc& descriptor);
// Reads a stored kind and a descriptor of that kind (kinds 1 to 5 and 7
// have a stored form); -1 and null for any other kind.
[[nodiscard]] int16_t ReadCodeDescWithKind(VStreamVIT& stream, std::unique_ptr<ACodeDesc>* out);

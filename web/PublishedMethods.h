// The project methods the web server offers as SOAP web services and their
// published arguments: one cell per method offered (flag 0x02 of its entry
// in the project-method list), in 43 buckets by method id, each with its
// arguments in declaration order (the name a SOAP message carries, the
// numbered parameter or variable that holds it, in or out, the language
// value type). The arguments are stored with the structure as one 'PrTo'
// resource per method (four zero-ended strings a record, a zero byte after
// the last) and found again in the method's own code by the declarations
// scan: numbered parameters of the declaration commands, and the web
// service declaration command (782) of a parameter or variable with a type,
// a direction and a published name. One registry per open database, on the
// program's one thread; nothing here yields.
#pragma once

#include "structure/CodeDescriptors.h"
#include "framework/core/VObject.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr uint32_t kPublishedArgumentsType = FourCC("PrTo");
constexpr int32_t kPublishedBuckets = 43;
constexpr int32_t kPublishedTypeSlots = 100;
// The command that declares a published argument.
constexpr int16_t kCommandWebServiceDeclaration = 782;

// One entry of the project-method list as the registry reads it.
struct PublishedMethodEntry {
    std::string name;   // Mac Roman, at most 31 characters
    int16_t id = 0;
    uint8_t flags = 0;
};

class ProcInfoArgument : public VObject {
public:
    // The published name; for a numbered parameter without one,
    // "Vexo_arg" and the number (set on first use). Empty with neither.
    const std::string& GetName();
    void SetName(const std::string& name) { fName = name; fHasName = true; }
    bool HasName() const { return fHasName; }
    // "$" and the number for a numbered parameter, else the variable.
    const std::string& GetVariableText();
    // Sets the text; "$" and digits set the index.
    void SetVariableText(const std::string& text);
    bool HasVariable() const { return fHasVariable; }
    bool IsInputParameter() const { return fDirection == 0 && fIndex >= 0; }

    int16_t Index() const { return fIndex; }
    void SetIndex(int16_t index) { fIndex = index; }
    int32_t Direction() const { return fDirection; }
    void SetDirection(int32_t direction) { fDirection = direction; }
    uint8_t Type() const { return fType; }
    void SetType(uint8_t type) { fType = type; }

private:
    std::string fName;
    bool fHasName = false;
    std::string fVariable;
    bool fHasVariable = false;
    int16_t fIndex = -1;
    int32_t fDirection = 0;
    uint8_t fType = 0;
};

// The text of a design comment or help resource as stored (Mac text): by
// the word at offset 2, 0 an empty comment, 1 a plain text (a 32-bit
// length at offset 4, the characters from offset 8), anything else a
// styled stream ('HECO', 128, the style scrap, the text, the selection).
// A stream of another kind, or a length past the bytes, gives what is
// there of a plain text and nothing of a styled one.
std::string DesignCommentText(const uint8_t* bytes, size_t size);
// The design comment of the method of that id (its 'CCHE' resource);
// empty when it has none.
std::string LoadMethodComment(int16_t methodId);

class ProcInfoCell : public VObject {
public:
    explicit ProcInfoCell(int16_t methodId) : fMethodId(methodId) {}

    int16_t MethodId() const { return fMethodId; }
    const std::string& Name() const { return fName; }
    void SetName(const std::string& name) { fName = name; }

    void ClearArguments();
    int32_t CountArguments() const { return int32_t(fArguments.size()); }
    ProcInfoArgument* ArgumentAt(int32_t i) { return fArguments[size_t(i)].get(); }
    ProcInfoArgument* NewArgument();
    // The highest index among the input arguments of index 0 or more; 0
    // when none.
    int16_t MaxInputIndex();
    ProcInfoArgument* FindArgumentByIndex(int16_t index);
    // The first input argument of that name (letter case not significant).
    ProcInfoArgument* FindInputArgument(const std::string& name);
    // The first argument whose set name equals the name, else a new one.
    ProcInfoArgument* FindOrAddArgument(const std::string& name);

    // The 'PrTo' content of the arguments, and its reading (as far as its
    // strings go).
    std::string DeclarationsBytes();
    void ParseDeclarations(const uint8_t* bytes, size_t length);
    // Reads the method's 'PrTo' resource; false when there is none.
    bool LoadDeclarations();
    // Stores the arguments as the method's 'PrTo' resource.
    void WriteDeclarations();

    // The documentation of the method's operation: the one set, else the
    // method's design comment (read once it is not empty).
    const std::string& GetDocumentation();
    void SetDocumentation(const std::string& text) { fDocumentation = text; fHasDocumentation = true; }

    ProcInfoCell* next = nullptr;

private:
    int16_t fMethodId = 0;
    std::string fName;
    std::vector<std::unique_ptr<ProcInfoArgument>> fArguments;
    std::string fDocumentation;
    bool fHasDocumentation = false;
};

class ProcInfoManager : public VObject {
public:
    ProcInfoManager();
    ~ProcInfoManager() override;
    ProcInfoManager(const ProcInfoManager&) = delete;
    ProcInfoManager& operator=(const ProcInfoManager&) = delete;

    ProcInfoCell* FindCell(int16_t methodId, ProcInfoCell** previous = nullptr);
    // Takes the cell; replaces (deletes) a cell of the same method id.
    void InsertCell(ProcInfoCell* cell);
    void RemoveCell(int16_t methodId);

    // Method-list indexes, -1 at the end.
    int32_t FirstSoapMethod();
    int32_t NextSoapMethod();
    int32_t FirstWsdlMethod();
    int32_t NextWsdlMethod();
    // The entries the iterations walk (read at each First call).
    const std::vector<PublishedMethodEntry>& Entries() const { return fEntries; }

    // The cell of the SOAP method of that name (at most 31 characters).
    ProcInfoCell* FindCellByName(const std::string& name);
    void FillFromResources();
    // True when naming errors were logged in the WSDL error text.
    bool PrepareWsdl();
    const std::string& WsdlErrorText() const { return fWsdlErrors; }
    const uint8_t* TypeSet() const { return fTypeSet; }

    void RefreshFromNotice(int16_t methodId);
    void UpdateMethodAt(int32_t index, bool write);
    void UpdateMethod(int16_t methodId, bool write);
    // Fills the cell from its method's code; with write, stores 'PrTo'.
    void ScanDeclarations(ProcInfoCell* cell, bool write);

private:
    int32_t NextWithFlags(int32_t from, bool wsdl);
    void Update(int32_t index, bool write);
    ProcInfoCell* NewNamedCell(const PublishedMethodEntry& entry);

    uint8_t fTypeSet[kPublishedTypeSlots];
    std::string fWsdlErrors;
    ProcInfoCell* fBuckets[kPublishedBuckets] = {};
    int32_t fWsdlCursor = -1;
    int32_t fSoapCursor = -1;
    int32_t fCollectErrors = 0;
    std::vector<PublishedMethodEntry> fEntries;
};

// The registry of the open database (null before one opens).
extern ProcInfoManager* PublishedMethodRegistry;
void CreatePublishedMethodRegistry();
void DisposePublishedMethodRegistry();
// A change notice of the pseudo-resource layer (kind 3: removed).
void OnPrToResourceChanged(uint32_t type, int16_t id, int16_t kind);

// The declarations scan over a method's code lines (a block of line
// handles and its signed count, as the code loader gives them).
void ScanDeclarationLines(Handle lines, int16_t count, ProcInfoCell* cell);
// The project-method list of the open structure.
std::vector<PublishedMethodEntry> ReadPublishedMethodEntries();

// The language's type test: the array value types.
bool IsPublishedArrayType(uint8_t type);
// Not empty, no blank, not starting with a digit.
bool IsValidPublishedName(const std::string& name);

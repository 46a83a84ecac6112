// The command syntax tables: the parameter description of every built-in
// command, compiled from the text "List syntax" (one line per command, in
// command-number order: name, colon, description) into the resource 'SYNT'
// id 0 that the argument walk of command calls reads, and into the richer
// 'GRAM' id 1 form with result types. The compiler reads any line without
// failing (an unknown letter becomes code 0, or 1 right after "{"); the
// only refusal is a line that does not fit a Pascal string. The reader of a
// 'SYNT' resource checks every count and offset against its bytes, so a
// damaged resource is refused, never overrun. Tables in memory are in host
// byte order; the stored form is big-endian. One thread.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/TbTypes.h"

#include <vector>

class OwnedHandle;
class VStream;

// --- the 'SYNT' form ---
constexpr uint32_t kSyntaxResourceType = 0x53594E54;   // 'SYNT'
constexpr int16_t kSyntaxResourceID = 0;
constexpr uint32_t kGrammarResourceType = 0x4752414D;  // 'GRAM'
constexpr int16_t kGrammarResourceID = 1;
constexpr int32_t kSyntaxTableHeaderSize = 4;          // s16 count, s16 use counter
constexpr int32_t kSyntaxElementSize = 12;
constexpr int32_t kGrammarTableHeaderSize = 6;         // s16 count, result type, result length
constexpr int32_t kGrammarElementSize = 8;
// No link: the loop-back word of an element that has none.
constexpr int16_t kSyntaxNoLoopBack = static_cast<int16_t>(0xAAAA);
constexpr uint8_t kGrammarNoElement = 255;

// Link modes (byte +5 of an element).
constexpr uint8_t kSyntaxLinkPlain = 0;
constexpr uint8_t kSyntaxLinkAfterBrace = 1;     // the element directly follows "{"
constexpr uint8_t kSyntaxLinkGroupLast = 2;      // last of a repeatable group of several
constexpr uint8_t kSyntaxLinkGroupOnly = 3;      // the only element of a repeatable group

// Flags of a 'GRAM' element (byte +6).
constexpr uint8_t kGrammarLinkModeMask = 0x03;
constexpr uint8_t kGrammarGroupFirst = 0x10;
constexpr uint8_t kGrammarMustContinue = 0x20;
constexpr uint8_t kGrammarRequired = 0x40;
constexpr uint8_t kGrammarOptional = 0x80;

// 'SYNT' type codes: the argument kinds the argument walk accepts.
constexpr uint8_t kSyntaxEnd = 0;              // X: nothing more
constexpr uint8_t kSyntaxNumber = 1;           // L, l
constexpr uint8_t kSyntaxReal = 2;             // R
constexpr uint8_t kSyntaxTextOrString = 3;     // a
constexpr uint8_t kSyntaxText = 4;             // A
constexpr uint8_t kSyntaxDate = 5;             // D
constexpr uint8_t kSyntaxBoolean = 6;          // B
constexpr uint8_t kSyntaxTime = 7;             // T
constexpr uint8_t kSyntaxPointer = 8;          // U
constexpr uint8_t kSyntaxAnyValue = 9;         // e
constexpr uint8_t kSyntaxDefinedValue = 10;    // E
constexpr uint8_t kSyntaxVariable = 11;        // V
constexpr uint8_t kSyntaxField = 12;           // C
constexpr uint8_t kSyntaxVariableOrField = 13; // Y
constexpr uint8_t kSyntaxFieldOrTable = 14;    // F
constexpr uint8_t kSyntaxTable = 15;           // f
constexpr uint8_t kSyntaxParameter = 16;       // $
constexpr uint8_t kSyntaxAnyReference = 17;    // W
constexpr uint8_t kSyntaxVariableFieldOrParameter = 18;   // y
constexpr uint8_t kSyntaxVariableOrParameter = 19;        // v
constexpr uint8_t kSyntaxRestOfLine = 31;      // Z

// Results of the builders and of the resource reader.
constexpr int16_t kSyntaxErrLineTooLong = -1;  // a line of more than 255 bytes
constexpr int16_t kSyntaxErrTooManyElements = -2;   // more than a table's numbers hold
constexpr int16_t kSyntaxErrDamaged = -3;      // a count or offset outside the bytes
constexpr int16_t kSyntaxErrNoInput = -4;      // the text file is missing
constexpr int16_t kSyntaxErrMemory = -108;     // the toolbox's memory-full code
constexpr int16_t kSyntaxErrMissing = -192;    // the toolbox's resource-not-found code

// One element as the compiler builds it (both forms).
struct SyntaxElement {
    uint8_t type = 0;                          // 'SYNT' or 'GRAM' code
    int16_t alternative = -1;                  // element tried when this one does not match
    uint8_t optional = 0;                      // the apostrophe flag
    uint8_t linkMode = kSyntaxLinkPlain;
    uint8_t required = 1;
    int16_t following = -1;                    // element after a match; -1 ends
    int16_t loopBack = kSyntaxNoLoopBack;
    uint8_t grammarFlags = 0;                  // bits 4 and 5 of the 'GRAM' flags
};

// The input and the state of the description compiler.
class VListSyntaxAnalyser : public VObject {
public:
    // Keeps the stream (not owned; opened for reading by the caller) and
    // sets its position to 0.
    explicit VListSyntaxAnalyser(VStream* input);
    VListSyntaxAnalyser(const VListSyntaxAnalyser&) = delete;
    VListSyntaxAnalyser& operator=(const VListSyntaxAnalyser&) = delete;

    // Reads bytes up to a carriage return or line feed (not kept) or the
    // end of the stream into a Pascal string; false when the line did not
    // fit 255 bytes (the string then holds its first 255).
    bool ReadLine(unsigned char* line);
    bool AtEnd() const { return fAtEnd; }
    // The next character of the line above 32 (0 at the end of the line),
    // without and with consuming it.
    uint8_t PeekNonBlank();
    uint8_t NextNonBlank();

protected:
    // Reads every line of the input and compiles its description; the
    // result of the first line that failed, else 0.
    [[nodiscard]] int16_t CompileAllLines(bool grammar);
    // Compiles the current line's description from the cursor to its end.
    void CompileDescription(bool grammar, std::vector<SyntaxElement>& elements);

    std::vector<std::vector<SyntaxElement>> fTables;
    std::vector<int16_t> fResultTypes;
    std::vector<int16_t> fResultLengths;

private:
    VStream* fInput;
    bool fAtEnd = false;
    unsigned char fLine[256] = {0};
    int32_t fCursor = 1;        // the next character of fLine
    int32_t fLineEnd = 1;       // one past the description's last character
};

// Compiles the lines into 'SYNT' id 0.
class VMakeSYNT : public VListSyntaxAnalyser {
public:
    explicit VMakeSYNT(VStream* input) : VListSyntaxAnalyser(input) {}
    // The resource in memory form (host order) in out.
    [[nodiscard]] int16_t Compile(OwnedHandle* out);
    // Compiles and writes 'SYNT' id 0 with the name into the resource file.
    [[nodiscard]] int16_t Build(int16_t resourceFile, const unsigned char* name);
};

// Compiles the lines into 'GRAM' id 1, with result types and the marks of
// elements after which something must still match.
class VMakeGRAM : public VListSyntaxAnalyser {
public:
    explicit VMakeGRAM(VStream* input) : VListSyntaxAnalyser(input) {}
    [[nodiscard]] int16_t Compile(OwnedHandle* out);
    [[nodiscard]] int16_t Build(int16_t resourceFile, const unsigned char* name);
};

// Builds the syntax resources from the text file "List syntax" in the
// folder (a path ending in "/"): creates SYNT.RSR there, writes 'SYNT' and
// 'GRAM' (named with the build's date and time), copies the command-name
// list (string list 8) into it as "Debug Command list" and renames the file
// to SYNT.KXR. A missing text file ends it with kSyntaxErrNoInput and no
// output.
[[nodiscard]] int16_t BuildSyntaxResources(const char* folder);

// --- reading a 'SYNT' resource ---

// Converts a 'SYNT' resource between its stored (big-endian) form and the
// host's, checking every count and offset against size first; on a fault
// nothing is changed and kSyntaxErrDamaged is answered.
[[nodiscard]] int16_t SyntaxResourceFromStored(uint8_t* data, int32_t size);
[[nodiscard]] int16_t SyntaxResourceToStored(uint8_t* data, int32_t size);
// Checks a resource in host form: 0, or kSyntaxErrDamaged.
[[nodiscard]] int16_t CheckSyntaxResource(const uint8_t* data, int32_t size);

// One command's table inside a checked resource.
struct SyntaxTableView {
    const uint8_t* table = nullptr;    // the table's header
    int16_t count = 0;                 // elements 1 .. count
};
// The table of command 1 .. number of tables; false for any other number
// or a damaged resource.
bool FindSyntaxTable(const uint8_t* data, int32_t size, int16_t command, SyntaxTableView* view);
// Element 1 .. count of the table; false outside.
bool ReadSyntaxElement(const SyntaxTableView& view, int16_t index, SyntaxElement* element);
// 'SYNT' id 0 from the open resource chain, copied, converted to host order
// and checked.
[[nodiscard]] int16_t LoadSyntaxResource(OwnedHandle* out);

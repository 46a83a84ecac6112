// The parser of the method and formula editors: one line of UTF-16 text
// (which may carry the editors' inline style codes) into the same tokens the
// tokenizer makes, and, in the same pass, what an editor needs besides: the
// line again with a style code before each token, each token's place in
// that text, the line's first fault, the check of its brackets and
// keywords, and the two sides of an assignment swapped. Words resolve as
// the tokenizer resolves them, with the editors' rules (Tokenizer.h,
// EditorScanRules). A command enabler given by the caller may refuse
// commands and methods. One thread; a parser belongs to its caller.
#pragma once

#include "framework/core/SharedUniString.h"
#include "framework/core/VObject.h"
#include "language/runtime/CodeBlock.h"
#include "language/runtime/Tokenizer.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbTypes.h"

#include <memory>
#include <string>
#include <vector>

class CTipInfoArray;

// Asked by the parser whether a command or a project method may be used in
// the line being parsed: the formula editor's filter of what a restricted
// user may put into a formula. The commands are those of the resource
// 'EnCm' 129 (16-bit numbers), else 8 to 25; the methods those the language
// allows (a handle: a 16-bit count, then the names as Pascal strings),
// none until it does. An unrestricted user may use everything; whether the
// user is one is the formula editor's to say.
class ACommandEnabler {
public:
    ACommandEnabler();
    virtual ~ACommandEnabler();
    ACommandEnabler(const ACommandEnabler&) = delete;
    ACommandEnabler& operator=(const ACommandEnabler&) = delete;

    virtual bool IsCommandAllowed(int16_t command) const;
    // The method's name as the method list stores it (a Pascal string).
    virtual bool IsMethodAllowed(const unsigned char* name) const;
    // Replaces (and frees) the allowed methods' list; takes the handle.
    void SetAllowedMethods(Handle list);
    Handle AllowedMethods() const { return fAllowedMethods.Get(); }
    void SetUnrestricted(bool unrestricted) { fUnrestricted = unrestricted; }

private:
    std::vector<int16_t> fAllowedCommands;
    OwnedHandle fAllowedMethods;
    bool fUnrestricted = false;
};
// The program's one enabler, made on first use.
ACommandEnabler* GetCommandEnabler();

// One token of a parsed line.
struct CToken {
    int32_t start = 0;           // offset of its text in the parser's styled text
    int32_t end = 0;             // just after it
    SharedUniString text;        // the token's text as written
    TokenBuffer token{};         // the token as the code block holds it
};

// Items of the editors' message list (string list 872).
constexpr int16_t kEditorMessageList = 872;
constexpr int16_t kEditorMessageTooFewBraces = 1;
constexpr int16_t kEditorMessageTooManyBraces = 2;
constexpr int16_t kEditorMessageTooFewParens = 3;
constexpr int16_t kEditorMessageTooManyParens = 4;
constexpr int16_t kEditorMessageTooFewIndexBrackets = 5;
constexpr int16_t kEditorMessageTooManyIndexBrackets = 6;
constexpr int16_t kEditorMessageUnknownName = 8;
constexpr int16_t kEditorMessageKeywordAlone = 11;
constexpr int16_t kEditorMessageKeywordPlace = 12;

class CParser : public VObject {
public:
    explicit CParser(uint8_t methodsWithCodeOnly = 1);
    ~CParser() override;
    CParser(const CParser&) = delete;
    CParser& operator=(const CParser&) = delete;

    // Tokenizes the line; the parser then holds the code block, the styled
    // text and the tokens. Answers the line's first fault (Tokenizer.h,
    // kEditorErr...), 0 when none; the tokens are produced in any case.
    int32_t Parse(Handle tableDefinition, const SharedUniString& line, int32_t unused = 0,
        const ACommandEnabler* enabler = nullptr);

    // With fromTokens, the code block printed back; else the styled text,
    // with *offset (in the source line) moved to the same place in it.
    void GetText(SharedUniString* out, bool fromTokens, int32_t* offset) const;

    int32_t TokenCount() const { return static_cast<int32_t>(fTokens.size()); }
    const CToken* TokenAt(int32_t index) const;
    // The first token's kind; 8 (the end) for a line without tokens.
    uint8_t FirstTokenKind() const;
    bool FirstTokenOpensBlock() const;
    int32_t FirstIndentDelta(uint8_t closing) const;
    // The last token starting before the offset (at it when inclusive);
    // -1 when none.
    int32_t LastTokenBefore(int32_t offset, bool inclusive) const;

    // Checks brackets, braces and keywords of the parsed line: the message
    // of the first problem (string list 872) in message, and, with showHelp
    // and the offset in or after a command's token, that command's syntax
    // line instead (helpShown set). True when the message is not empty.
    bool CheckLine(SharedUniString* message, int32_t offset, uint8_t* helpShown, uint8_t showHelp) const;
    // The first line of the command's syntax text in the help file (its
    // 'TEXT' resource of the command's number); empty without a help file.
    static void CommandSyntaxLine(int16_t command, SharedUniString* out);
    // A line holding an assignment after its first token becomes: the
    // tokens after the sign up to a comment, the sign, the tokens before it,
    // then the comment. The styled text is the new block printed back.
    void SwapAssignment();

    // The completion list of a name pattern (Mac text, "@" a wildcard):
    // its groups of matching names in order (CompletionLists.h).
    void BuildTips(const std::string& text, Handle tableDefinition, CTipInfoArray* tips) const;
    // A group: a separator first unless the list is empty or ends with one,
    // then an entry per name (in the order of the names) with the class;
    // macro indexes, when given, go with the names.
    static void AddTipGroup(CTipInfoArray* tips, const std::vector<std::string>& names, int16_t displayClass,
        const std::vector<int32_t>* macroIndexes = nullptr);

    // The code block; the parser keeps it unless the caller takes it.
    Handle Code() const { return fCode.Get(); }
    OwnedHandle TakeCode() { return std::move(fCode); }
    const SharedUniString& StyledText() const { return fStyledText; }
    int32_t Error() const { return fError; }

    void SetTitleMode(uint8_t on) { fTitleMode = on; }
    uint8_t TitleMode() const { return fTitleMode; }
    // Whether only methods whose code exists resolve (the tokenizer's own
    // lookup finds no other).
    uint8_t MethodsWithCodeOnly() const { return fMethodsWithCodeOnly; }
    void SetKeepTableNumber(uint8_t on) { fKeepTableNumber = on; }

private:
    void BuildStyledText(const std::vector<int32_t>& sourceOfByte, int32_t byteCount,
        const std::vector<EditorScanToken>& scanned);

    SharedUniString fSource;
    SharedUniString fStyledText;
    const ACommandEnabler* fEnabler = nullptr;
    Handle fTableDefinition = nullptr;
    OwnedHandle fCode;
    int32_t fError = 0;
    std::vector<CToken> fTokens;
    // Offsets in the source of the characters the styled text copies, one
    // per unit of the styled text (-1 for style codes).
    std::vector<int32_t> fSourceOfStyled;
    uint8_t fTitleMode = 0;
    uint8_t fMethodsWithCodeOnly = 1;
    uint8_t fKeepTableNumber = 0;
};

// The help file whose 'TEXT' resources hold the commands' syntax lines
// (0 or -1: none).
void SetEditorHelpResourceFile(int16_t file);

// True when the text's first character is not an operator or punctuation
// and no later character ends a word: the text can serve as a name.
bool IsSingleWord(const SharedUniString& text);
// False for more than 31 characters, else IsSingleWord of the text.
bool IsValidNameText(const unsigned char* name);

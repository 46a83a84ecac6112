// The international manager of one dialect: converts text between the Mac
// character set of the dialect's script, its ANSI (Windows) code page and
// UTF-16, compares and case-maps UTF-16 text, and answers character classes.
// Managers are reference counted (IRefCountable); the international root owns
// one per dialect used. Conversions never write past the destination limit
// and never read past the source range; they stop with false before a
// character that does not fit whole.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/OwnedHandle.h"

class VIntlConverterData;
class VProfilingCounter;
class VString;
struct VIntlTable;

// --- dialects ---
// A dialect is a Windows language identifier (primary language in the low 10
// bits, sublanguage above them) or one of these special values.
constexpr int32_t kDialectStartup = 0;        // the start-up dialect
constexpr int32_t kDialectSystemDefault = -1;  // the system's default language
constexpr int32_t kDialectUserDefault = -2;    // the user's default language
constexpr int32_t kDialectEnglishUS = 1033;

// --- result codes ---
constexpr int16_t kIntlErrTableMissing = -8232;  // a table resource of Init is missing

// The four-character types of the manager's table resources.
constexpr uint32_t kIntlLowerTable = FourCC("lwrn");
constexpr uint32_t kIntlLowerTableAlt = FourCC("lwra");
constexpr uint32_t kIntlUpperTable = FourCC("uprn");
constexpr uint32_t kIntlUpperTableAlt = FourCC("upra");
constexpr uint32_t kIntlCharSetTable = FourCC("uset");
constexpr uint32_t kIntlDialectScripts = FourCC("XDLC");
constexpr uint32_t kIntlDialectNames = FourCC("XDLN");
constexpr int16_t kIntlDialectListId = 128;

// Character coders: convert one character, advancing both cursors. A decoder
// reads at most up to sourceEnd; an encoder or decoder answers false, without
// moving either cursor, when the character's result does not fit before limit.
using VIntlDecoder = bool (*)(const VIntlTable& table, const uint8_t** source,
    const uint8_t* sourceEnd, uint16_t** destination, const uint16_t* limit);
using VIntlEncoder = bool (*)(const VIntlTable& table, const uint16_t** source,
    uint8_t** destination, const uint8_t* limit);

class VIntlMgr : public VObject, public IRefCountable {
public:
    VIntlMgr();
    ~VIntlMgr() override;

    VIntlMgr(const VIntlMgr&) = delete;
    VIntlMgr& operator=(const VIntlMgr&) = delete;

    // Loads a table resource and detaches it so that the manager owns the
    // block; an empty owner when absent. Tests override it to supply tables.
    virtual OwnedHandle LoadTableResource(uint32_t type, int16_t id);

    // 0, or kIntlErrTableMissing when one of the table resources is missing
    // (the converter and the flags are set up all the same).
    [[nodiscard]] int16_t Init(int32_t dialect);
    // Turns the stored dialect into a real language identifier and stores it.
    int32_t ResolveDialect();

    // --- conversions (cursors advance; limit is one past the last usable
    // destination element) ---
    bool MacToUnicode(const uint8_t** source, uint16_t** destination, const uint16_t* limit,
        int32_t sourceLength);
    bool MacCStrToUnicode(const uint8_t** source, uint16_t** destination, const uint16_t* limit);
    bool MacCharToUnicode(const uint8_t** source, uint16_t** destination, const uint16_t* limit);
    bool UnicodeToMac(const uint16_t** source, uint8_t** destination, const uint8_t* limit,
        int32_t sourceCount);
    bool UnicodeCStrToMac(const uint16_t** source, uint8_t** destination, const uint8_t* limit);
    bool UnicodeCharToMac(const uint16_t** source, uint8_t** destination, const uint8_t* limit);

    bool AnsiToUnicode(const uint8_t** source, uint16_t** destination, const uint16_t* limit,
        int32_t sourceLength);
    bool AnsiCStrToUnicode(const uint8_t** source, uint16_t** destination, const uint16_t* limit);
    bool AnsiCharToUnicode(const uint8_t** source, uint16_t** destination, const uint16_t* limit);
    bool UnicodeToAnsi(const uint16_t** source, uint8_t** destination, const uint8_t* limit,
        int32_t sourceCount);
    bool UnicodeCStrToAnsi(const uint16_t** source, uint8_t** destination, const uint8_t* limit);
    bool UnicodeCharToAnsi(const uint16_t** source, uint8_t** destination, const uint8_t* limit);

    uint16_t MacCharValueToUnicode(uint8_t c);
    uint16_t AnsiCharValueToUnicode(uint8_t c);
    // The first byte of the character's Mac form (0 when it has none).
    uint8_t UnicodeCharValueToMac(uint16_t c);

    // --- comparison and case (-1, 0 or 1) ---
    int32_t CompareChars(uint16_t a, uint16_t b, bool exact);
    // Zero-terminated UTF-16 texts; a null text sorts before every other.
    int32_t CompareStrings(const uint16_t* a, const uint16_t* b, bool exact);
    // Texts of any character set; a null pointer sorts before every other.
    int32_t CompareText(const VString* a, const VString* b, bool exact);
    void ToUpperChars(uint16_t* chars, int32_t count, bool variant);
    void ToLowerChars(uint16_t* chars, int32_t count, bool variant);
    void ToUpperChar(uint16_t* c, bool variant);
    void ToLowerChar(uint16_t* c, bool variant);

    // --- character classes ---
    bool IsLineBreakChar(uint16_t c);
    bool IsInCharSet0(uint16_t c);
    bool IsInCharSet1(uint16_t c);
    bool IsInCharSet3(uint16_t c);

    // --- double-byte text (Pascal strings, Mac set) ---
    void TruncateDoubleByteSafe(unsigned char* pstr, int32_t newLength);
    int32_t FindInPString(const unsigned char* pattern, const unsigned char* text);

    // --- accessors ---
    int32_t Dialect() const { return fDialect; }
    int32_t ScriptCode() const { return fScriptCode; }
    // The converter of the dialect's script (no added reference); may be null.
    VIntlConverterData* Converter() const { return fConverter; }
    bool IsDoubleByte() const;
    bool IsComplexScript() const { return fComplexScript != 0; }
    bool IsRightToLeft() const { return fRightToLeft != 0; }
    uint16_t WildcardChar() const { return fWildcardChar; }
    void SetWildcardChar(uint16_t c) { fWildcardChar = c; }
    bool IsWildcardEnabled() const { return fWildcardEnabled != 0; }
    void SetWildcardEnabled(bool enabled) { fWildcardEnabled = enabled ? 1 : 0; }
    // The conversion-statistics counters (Unicode to Mac, Mac to Unicode,
    // Unicode to ANSI, ANSI to Unicode); null unless a tool set them.
    VProfilingCounter* StatisticsCounter(int32_t index) const;
    void SetStatisticsCounter(int32_t index, VProfilingCounter* counter);

    // The script code of a dialect from the 'XDLC' list; -1 when none.
    int32_t LookupScriptCode(int32_t dialect);

private:
    enum TableSlot : int32_t {
        kSlotLower = 0,
        kSlotLowerAlt,
        kSlotUpper,
        kSlotUpperAlt,
        kSlotSet0,
        kSlotSet1,
        kSlotSet2,
        kSlotSet3,
        kSlotCount
    };
    struct TableSlotData {
        OwnedHandle handle;
        const uint8_t* locked = nullptr;
        int32_t size = 0;
    };
    class SlotReadScope;

    bool Decode(const VIntlTable& table, const uint8_t** source, uint16_t** destination,
        const uint16_t* limit, int32_t sourceLength);
    bool DecodeCStr(const VIntlTable& table, const uint8_t** source, uint16_t** destination,
        const uint16_t* limit);
    // One character of a byte set (two bytes for a double-byte lead byte).
    bool DecodeChar(const VIntlTable& table, bool ansi, const uint8_t** source,
        uint16_t** destination, const uint16_t* limit);
    // The unit of a one-byte character (0 when it has none).
    uint16_t DecodeCharValue(const VIntlTable& table, uint8_t c);
    bool Encode(const VIntlTable& table, const uint16_t** source, uint8_t** destination,
        const uint8_t* limit, int32_t sourceCount, bool ansi);
    bool EncodeCStr(const VIntlTable& table, const uint16_t** source, uint8_t** destination,
        const uint8_t* limit, bool ansi);
    // One character; false when the destination is full or it cannot be encoded.
    bool EncodeOne(const VIntlTable& table, const uint16_t** source, uint8_t** destination,
        const uint8_t* limit, bool ansi);
    const VIntlTable& MacToUnicodeTable() const;
    const VIntlTable& UnicodeToMacTable() const;
    const VIntlTable& AnsiToUnicodeTable() const;
    const VIntlTable& UnicodeToAnsiTable() const;
    void MapCase(TableSlot slot, uint16_t* chars, int32_t count);
    bool InSet(TableSlot slot, uint16_t c);
    bool LoadSlot(TableSlot slot, uint32_t type, int16_t id);

    VIntlDecoder fDecoder;
    VIntlEncoder fEncoder;
    VIntlConverterData* fConverter = nullptr;
    VProfilingCounter* fCounters[4] = {};
    int32_t fDialect = kDialectUserDefault;
    int32_t fScriptCode = -1;
    uint8_t fComplexScript = 0;
    uint8_t fRightToLeft = 0;
    uint16_t fWildcardChar = 64;
    uint8_t fWildcardEnabled = 1;
    TableSlotData fTables[kSlotCount];
};

// --- the managers of the program ---
// Creates the international root for the start-up dialect and the global
// default manager; a second call does nothing.
void InitIntlManager(int32_t startupDialect);
// Releases the global default manager and deletes the root.
void ShutdownIntlManager();
// The dialect's manager with one added reference (the caller releases it);
// negative dialects give the default manager; null before InitIntlManager.
VIntlMgr* GetIntlMgr(int32_t dialect);
// The default manager (dialect 0) without an added reference; null before
// InitIntlManager.
VIntlMgr* GetDefaultIntlMgr();
// The current manager with one added reference, or null.
VIntlMgr* GetCurrentIntlMgrGlobal();
bool IntlMgrFlag8(int32_t dialect);   // complex-script flag; false without root
bool IntlMgrFlag9(int32_t dialect);   // right-to-left flag; false without root
bool IsDoubleByteDialect(int32_t dialect);
int32_t SystemScript();
int32_t KeyboardScript();

// --- byte conversions without a string at hand ---
// Mac and ANSI bytes of the default manager's dialect; true when the whole
// source was consumed.
bool MacToAnsiBytes(const uint8_t** source, uint8_t** destination, const uint8_t* limit,
    int32_t sourceLength);
bool AnsiToMacBytes(const uint8_t** source, uint8_t** destination, const uint8_t* limit,
    int32_t sourceLength);

// UTF-8 and UTF-16, lenient. True when the conversion went to the end of the
// source (a sequence cut by the source's end ends it early but successfully);
// false when the destination was full or a code point lies above U+10FFFF.
// The cursors tell the units consumed and produced.
bool ConvertUTF8ToUTF16(const uint8_t** source, const uint8_t* sourceEnd,
    uint16_t** destination, const uint16_t* destinationEnd);
bool ConvertUTF16ToUTF8(const uint16_t** source, const uint16_t* sourceEnd,
    uint8_t** destination, const uint8_t* destinationEnd);

// Converts count bytes of a Windows code page into the string's contents
// (replaced only when characters were produced); answers the string's length.
int32_t MultiByteToUniString(const uint8_t* bytes, int32_t count, int32_t codePage, VString& string);

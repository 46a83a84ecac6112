// Help tips: the named help messages the structure keeps, which fields and
// active objects of forms, list headers and tab controls name by number.
// The index is the structure's resource 'LiHe' 0, an array of 18-byte
// entries (a 16-byte Pascal name of at most 15 characters, then the tip's
// number as a big-endian 16-bit word); the text of tip n is the resource
// 'HEKQ' n (the text's bytes). A name or text ":LIST,ITEM" names item ITEM
// of the structure's string list LIST. The tips manager reads and writes
// both through the structure's resource file; GetHelpTipText gives the text
// a tip shows, with its references expanded. One thread.
#pragma once

#include "framework/core/VObject.h"

#include <cstdint>
#include <string>
#include <vector>

class CPseudoResFile;

constexpr uint32_t kTipIndexType = 0x4C694865;   // 'LiHe'
constexpr uint32_t kTipTextType = 0x48454B51;    // 'HEKQ'
constexpr int32_t kTipIndexEntrySize = 18;
constexpr int32_t kTipNameMax = 15;
// The program's list whose item 5 names a tip added without a name.
constexpr int16_t kTipDefaultNameList = 176;
constexpr int16_t kTipDefaultNameItem = 5;

// Errors of the index's bytes.
constexpr int16_t kErrTipNameTooLong = -9960;      // a name of more than 15 characters
constexpr int16_t kErrTipIndexTooLarge = -9961;    // more entries than a 16-bit count

struct TipIndexEntry {
    std::string name;      // Mac text, at most 15 characters
    int16_t number = 0;
};

// The entries of an index's bytes: every whole 18-byte entry; a name byte
// count above 15 reads as 15; trailing bytes that make no entry are
// ignored. Never reads past size.
std::vector<TipIndexEntry> ReadTipIndex(const uint8_t* bytes, int32_t size);
// The bytes of the entries; a name longer than 15 characters or more than
// 32767 entries is refused (nothing written). 0 or the error.
[[nodiscard]] int16_t WriteTipIndex(const std::vector<TipIndexEntry>& entries, std::vector<uint8_t>* out);
// True when the Pascal text is ":LIST,ITEM" with two decimal numbers; they
// come back in list and item.
bool ParseTipListRef(const unsigned char* text, int16_t* list, int16_t* item);

// The tips of one resource file. Numbers are the 'HEKQ' ids.
class TipsManager : public VObject {
public:
    TipsManager() = default;

    // The text of a tip, or of item ITEM of list LIST when the tip's name
    // is a string-list reference; with resolve a text ":L,I" is replaced by
    // its item. False when the tip has no text.
    virtual bool GetTipTextValue(int16_t tip, int16_t* list, int16_t* item, std::string* out, bool resolve) = 0;
    virtual bool GetTipText(int16_t tip, int16_t* list, int16_t* item, unsigned char* out, int16_t maximum,
        bool resolve) = 0;
    // Loads the index; false when it was open already.
    virtual bool Open();
    virtual void Close();
    // A held tip's text may be replaced.
    virtual bool Hold(int16_t tip);
    virtual bool IsHeld(int16_t tip) const;
    virtual int32_t Release(int16_t tip);
    virtual void LoadIndex() = 0;
    virtual void ReleaseIndex() = 0;

    bool IsOpen() const { return fOpen; }
    int32_t Stamp() const { return fStamp; }
    int16_t Count() const { return int16_t(fIndex.size()); }

    bool GetTipName(int16_t tip, unsigned char* out, int16_t maximum) const;
    bool GetTipName(int16_t tip, std::string* out) const;
    // Index from 1.
    bool GetTipByIndex(int16_t index, int16_t* tip, std::string* name) const;
    bool GetTipListRef(int16_t tip, int16_t* list, int16_t* item) const;
    bool SetTipName(int16_t tip, const std::string& name);
    bool SetTipText(int16_t tip, const std::string& text);
    bool DeleteTip(int16_t tip);
    // Null name: the default name and the new count; null text: empty.
    bool AddTip(int16_t* tip, const std::string* name, const std::string* text);
    int16_t FindOrAddTip(const std::string& name, const std::string& text, bool findFirst);
    void ListTips(std::vector<std::string>* names, std::vector<int16_t>* numbers) const;
    // The error of the last write (0 when it went through).
    int16_t LastError() const { return fError; }

protected:
    // The resource file's side, overridden by each kind of manager.
    virtual bool ReadText(int16_t tip, std::string* text) = 0;
    virtual bool WriteText(int16_t tip, const std::string& text) = 0;
    virtual void RemoveText(int16_t tip) = 0;
    virtual bool WriteIndex() = 0;
    virtual int16_t FreshTipNumber() = 0;

    const TipIndexEntry* Find(int16_t tip) const;
    TipIndexEntry* Find(int16_t tip);

    int32_t fStamp = 1;
    bool fOpen = false;
    std::vector<TipIndexEntry> fIndex;   // while open
    std::vector<int16_t> fHeld;
    int16_t fError = 0;
};

// The tips of the structure's resource file.
class DesignTipsManager : public TipsManager {
public:
    // Read-only: nothing is loaded from or written to the file.
    explicit DesignTipsManager(bool readOnly = false);

    bool GetTipTextValue(int16_t tip, int16_t* list, int16_t* item, std::string* out, bool resolve) override;
    bool GetTipText(int16_t tip, int16_t* list, int16_t* item, unsigned char* out, int16_t maximum,
        bool resolve) override;
    void LoadIndex() override;
    void ReleaseIndex() override;
    // The index changed in the file: the next load reads it again.
    void MarkStale() { fStale = true; }

protected:
    bool ReadText(int16_t tip, std::string* text) override;
    bool WriteText(int16_t tip, const std::string& text) override;
    void RemoveText(int16_t tip) override;
    bool WriteIndex() override;
    int16_t FreshTipNumber() override;

private:
    bool fReadOnly;
    bool fStale = true;
};

// The program's manager of the structure's tips.
DesignTipsManager& StructureTipsManager();

// The help text the structure keeps for a field of a table: the resource of
// type 'H', 'E' and the table's comment key (its definition's resource id),
// with the field's number as id. Empty when there is none.
constexpr uint32_t kFieldHelpTypePrefix = 0x48450000;   // 'HE' and the key
std::string FieldHelpText(int16_t table, int16_t field);
// The text of such a resource's bytes: word 0 at offset 2, empty; word 1,
// plain text (a 32-bit length at offset 4, the characters from offset 8);
// otherwise the comment editor's styled stream ('HECO', 128, the style
// scrap's size and bytes, the text's length and the text). Both words and
// lengths are read in the order the 'HECO' mark or the word 1 shows (either
// byte order). A length past the bytes gives what the bytes hold; a stream
// that does not start with its mark gives nothing. Never reads past size.
std::string ReadHelpResourceText(const uint8_t* bytes, size_t size);

// The text a help reference shows (at most maximum - 1 characters, out a
// Pascal string): the tip's text when tip is not 0, else item of the
// structure's string list when list is not 0, else the field's help text
// when a field is given; then its "<...>" references are expanded in the
// table's context. False when the text is empty.
bool GetHelpTipText(int16_t tip, int16_t list, int16_t item, int16_t table, int16_t field, unsigned char* out,
    int16_t maximum);

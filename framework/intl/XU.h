// The to-Unicode analyser of the table-building tool: which codes of a
// to-Unicode table map to each Unicode value, the pairs the developer has
// moved aside (kept out of the map) and the values that several codes map
// to. Loading never reads past the table it is given: a table too short for
// its kind leaves the map empty. Codes are bytes (kind 1) or 16-bit values,
// lead byte x 256 + trail byte (kind 2).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

class VString;

// A (Unicode value, code) pair.
using XUPair = std::pair<uint16_t, uint16_t>;

class XU {
public:
    XU() = default;
    // Starts with the set-aside pairs of the text (see SetSetAsideText).
    explicit XU(const VString& setAsideText);
    virtual ~XU() = default;

    XU(const XU&) = delete;
    XU& operator=(const XU&) = delete;

    // A file-form to-Unicode table (12-byte header, big-endian); false when
    // the table is damaged (the map is then empty).
    virtual bool LoadFileTable(const uint8_t* table, int32_t size);
    // A resource-form to-Unicode table (host order).
    virtual bool LoadResourceTable(const uint8_t* table, int32_t size);
    // The codes of a value, in table order; null when none.
    virtual const std::vector<uint16_t>* CodesOf(uint16_t unicode) const;
    // Appends a code to the value's list (the duplicate list follows).
    virtual void AddPair(uint16_t unicode, uint16_t code);
    // The number of values with more than one code.
    virtual int32_t DuplicateCount() const;

    // --- the developer's edits (each answers false when nothing changed) ---
    // Takes the code out of the value's list and keeps the pair aside.
    bool MoveAside(uint16_t unicode, uint16_t code);
    // Gives a set-aside pair back: the code is appended to the value's list.
    bool Restore(uint16_t unicode, uint16_t code);
    // The value's list becomes the codes given, in that order.
    bool ReplaceCodes(uint16_t unicode, const std::vector<uint16_t>& codes);

    // --- set-aside pairs as text: "u;c;u;c" in decimal ---
    // Takes the pairs of the text two numbers at a time; a number left over
    // at the end, or a pair with a part that is not a number from 0 to
    // 65,535, is ignored.
    void SetSetAsideText(const VString& text);
    // The pairs in ascending order, in the same form (empty when none).
    void GetSetAsideText(VString& out) const;
    bool IsSetAside(uint16_t unicode, uint16_t code) const { return fSetAside.count(XUPair(unicode, code)) != 0; }
    const std::set<XUPair>& SetAsidePairs() const { return fSetAside; }

    // Unicode values with more than one code, ascending.
    const std::vector<uint16_t>& Duplicates() const { return fDuplicates; }
    const std::map<uint16_t, std::vector<uint16_t>>& Map() const { return fMap; }
    // The kind of the last table loaded (0 before any).
    int16_t Kind() const { return fKind; }

    // The predicate that selects map entries with more than one code.
    static bool XU_NonUnique(const std::pair<const uint16_t, std::vector<uint16_t>>& entry)
    {
        return entry.second.size() > 1;
    }

private:
    void Enter(uint16_t unicode, uint16_t code);
    void RebuildDuplicates();

    std::map<uint16_t, std::vector<uint16_t>> fMap;
    std::set<XUPair> fSetAside;
    std::vector<uint16_t> fDuplicates;
    int16_t fKind = 0;
};

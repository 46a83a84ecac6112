// One dialect's working entry in the table-building tool: its settings (code
// pages, set-aside pairs, check and euro flags), the eight conversion tables
// of its script built from the system's code pages (file form, big-endian,
// and resource form, host order) and the four analysers over them. The
// entry owns its tables (movable blocks of the memory manager) and its
// analysers; FreeTables and the destructor dispose of them.
#pragma once

#include "framework/core/VText.h"
#include "platform/toolbox/TbTypes.h"

#include <memory>
#include <vector>

class UnicodeProject;
class UX;
class XU;

// The four tables of each form.
enum class DCTable : int32_t {
    MacFromUnicode = 0,
    WinFromUnicode = 1,
    MacToUnicode = 2,
    WinToUnicode = 3,
};

class DCMapEntry {
public:
    // The script and code pages come from the dialect's script; a dialect
    // without a script gets code pages 0, check flag 0 and euro flag 1.
    DCMapEntry(int32_t dialect, const VString& dialectName);
    virtual ~DCMapEntry();

    DCMapEntry(const DCMapEntry&) = delete;
    DCMapEntry& operator=(const DCMapEntry&) = delete;

    // Builds the eight tables and the four analysers with the entry's check
    // and euro flags; the code pages become the entry's. A dialect without a
    // script builds nothing. The build's remarks go to diagnostics.
    void Build(int32_t macCodePage, int32_t windowsCodePage, VString* diagnostics);
    // Frees the entry's tables, then takes the four file-form (or
    // resource-form) tables, any of which may be null, and builds the
    // analysers over them.
    void LoadFileTables(Handle macToUnicode, Handle unicodeToMac, Handle winToUnicode, Handle unicodeToWin);
    void LoadResourceTables(Handle macToUnicode, Handle unicodeToMac, Handle winToUnicode, Handle unicodeToWin);
    // Disposes of the eight tables and the four analysers.
    void FreeTables();
    // Frees the tables, then takes the project's dialect, code pages,
    // set-aside texts and flags, and finds the dialect's script again.
    void FromProject(const UnicodeProject& project);
    // For each side the developer changed: the resource-form tables and the
    // file-form to-Unicode table are written again from that side's
    // analyser, so that the written files carry the edits.
    void RebuildChanged();

    // The code of a unit through the file-form from-Unicode table: its bytes,
    // lead byte first, then a zero byte. False when there is none.
    bool MacCodeOf(uint16_t unicode, uint8_t code[3]) const;
    bool WinCodeOf(uint16_t unicode, uint8_t code[3]) const;
    // The unit of a code through the file-form to-Unicode table (a lead byte
    // takes the byte after it). False when the entry is 0 or there is no table.
    bool UnicodeOfMac(const uint8_t* code, int32_t length, uint16_t* unicode) const;
    bool UnicodeOfWin(const uint8_t* code, int32_t length, uint16_t* unicode) const;

    // --- the developer's edits of a side's analyser (mark the side changed;
    // false when nothing changed) ---
    bool MoveAside(bool mac, uint16_t unicode, uint16_t code);
    bool Restore(bool mac, uint16_t unicode, uint16_t code);
    bool ReplaceCodes(bool mac, uint16_t unicode, const std::vector<uint16_t>& codes);

    // --- tables and analysers (owned by the entry; null when not built) ---
    Handle FileTable(DCTable table) const { return fFileTables[int32_t(table)]; }
    Handle ResourceTable(DCTable table) const { return fResourceTables[int32_t(table)]; }
    // True when all four file-form tables exist.
    bool HasFileTables() const;
    XU* MacAnalyser() const { return fMacAnalyser.get(); }
    XU* WinAnalyser() const { return fWinAnalyser.get(); }
    UX* MacFromAnalyser() const { return fMacFromAnalyser.get(); }
    UX* WinFromAnalyser() const { return fWinFromAnalyser.get(); }

    // --- settings ---
    int16_t Kind() const { return fKind; }
    int32_t DialectCode() const { return fDialectCode; }
    const VText& DialectName() const { return fDialectName; }
    int32_t ScriptIndex() const { return fScriptIndex; }
    const VText& ScriptName() const { return fScriptName; }
    const VText& MacSetAsideText() const { return fMacSetAside; }
    const VText& WinSetAsideText() const { return fWinSetAside; }
    bool MacChanged() const { return fMacChanged != 0; }
    bool WinChanged() const { return fWinChanged != 0; }
    int32_t MacCodePage() const { return fMacCodePage; }
    void SetMacCodePage(int32_t codePage) { fMacCodePage = codePage; }
    int32_t WinCodePage() const { return fWinCodePage; }
    void SetWinCodePage(int32_t codePage) { fWinCodePage = codePage; }
    bool CheckReversible() const { return fCheckReversible != 0; }
    void SetCheckReversible(bool check) { fCheckReversible = check ? 1 : 0; }
    bool PatchEuro() const { return fPatchEuro != 0; }
    void SetPatchEuro(bool euro) { fPatchEuro = euro ? 1 : 0; }

private:
    void FindScript();
    void BuildAnalysers(bool fileForm);
    void RebuildSide(bool mac);
    bool CodeOf(DCTable table, uint16_t unicode, uint8_t code[3]) const;
    bool UnicodeOf(DCTable table, const uint8_t* code, int32_t length, uint16_t* unicode) const;
    XU* AnalyserOf(bool mac) const { return mac ? fMacAnalyser.get() : fWinAnalyser.get(); }

    std::unique_ptr<XU> fMacAnalyser;
    std::unique_ptr<XU> fWinAnalyser;
    std::unique_ptr<UX> fMacFromAnalyser;
    std::unique_ptr<UX> fWinFromAnalyser;
    Handle fResourceTables[4] = {};
    Handle fFileTables[4] = {};
    VText fMacSetAside;
    VText fWinSetAside;
    int16_t fKind = 0;
    int32_t fDialectCode;
    VText fDialectName;
    int32_t fScriptIndex = -1;
    VText fScriptName;
    uint8_t fMacChanged = 0;
    uint8_t fWinChanged = 0;
    int32_t fMacCodePage = 0;
    int32_t fWinCodePage = 0;
    uint8_t fCheckReversible = 0;
    uint8_t fPatchEuro = 0;
};

// Print sessions: the printer settings of one document (paper, orientation,
// margins, scale, copies, page range, output to a file), their stored form,
// and the print job with its pages drawn through a printer painter. Lengths
// are in hundredths of a millimetre. VPrintSession_Root keeps the settings
// and runs no job; VPdfPrintSession is this system's printer: a virtual one
// that writes each page into a PDF file through Cairo.
#pragma once

#include "framework/core/VObject.h"
#include "framework/graphics/MemoryBitmapDC.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VPainter;
class VPrinterPainter;
class VStream;

// The stored form's signature and chunk tags.
constexpr uint32_t kPrintSettingsSignature = 0x58505249;   // 'XPRI'
constexpr uint32_t kPrintChunkUser = 0x55505249;           // 'UPRI'
constexpr uint32_t kPrintChunkMac = 0x4D505249;            // 'MPRI'
constexpr uint32_t kPrintChunkWindows = 0x57505249;        // 'WPRI'
constexpr uint32_t kPrintChunkCustom = 0x43505249;         // 'CPRI'
constexpr int32_t kPrintSettingsVersion = 3;

// Results of ReadSettings.
constexpr int16_t kPrintErrNoStream = -3;
constexpr int16_t kPrintErrNoDriverSettings = 300;
constexpr int16_t kPrintErrNotSettings = 301;
constexpr int16_t kPrintErrSettingsChanged = 302;
// A chunk's block is larger than what the stream holds, or than any stored
// platform block may be: refused before anything is allocated.
constexpr int16_t kPrintErrBadChunkLength = 303;
// The largest stored platform block a reader accepts.
constexpr uint32_t kPrintMaxStoredBlock = 1u << 20;

// Output kinds.
constexpr int32_t kPrintOutputNone = 0;
constexpr int32_t kPrintOutputPrinter = 1;
constexpr int32_t kPrintOutputFile = 2;

// --- the print record ---
// The page setup that forms, labels and reports keep: a block of exactly
// 120 bytes in the published layout of the classic print record. The
// program reads and writes the page rectangle (offset 8), the paper
// rectangle (offset 16, relative to the page's corner), each as top, left,
// bottom, right in signed 16-bit big-endian words of printer dots, and
// the idle slot (offset 70, 32 bits); the other bytes are copied whole.
constexpr int32_t kPrintRecordSize = 120;
constexpr int32_t kPrintRecordPageRect = 8;
constexpr int32_t kPrintRecordPaperRect = 16;
constexpr int32_t kPrintRecordIdleSlot = 70;

struct PrintRect {
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    bool operator==(const PrintRect& other) const = default;
};

// A new all-zero record, or one holding a copy of 120 bytes; null when
// memory runs out.
Handle NewPrintRecord();
Handle NewPrintRecordFromData(const uint8_t data[kPrintRecordSize]);
void ClearPrintRecordData(uint8_t data[kPrintRecordSize]);
// The record's bytes (nothing for null or a block of another size).
void CopyPrintRecordData(Handle record, uint8_t data[kPrintRecordSize]);
// A copy of the record (the source stays the caller's); null when it
// fails. The three are one: where they are called from differs.
Handle ClonePrintRecord(Handle record);
Handle ClonePrintRecordB(Handle record);
Handle ClonePrintRecordOf(Handle record);
// The record of a page setup is its handle itself.
Handle GetPrintRecordHandle(Handle record);
// Clears the variable, then disposes of the record it held.
void DisposePrintRecord(Handle* record);
// The page or paper rectangle; empty for null or a damaged record.
void GetPrintPageRect(Handle record, PrintRect* rect);
void GetPrintPaperRect(Handle record, PrintRect* rect);
// The routine the printing layer calls while it prints. A 32-bit slot
// holds no 64-bit address: the slot keeps the routine's number in the
// program's table of idle routines. The routine that was there stays
// callable (PreviousPrintIdleProc) from the new one.
using PrintIdleProc = void (*)();
bool SetPrintIdleProc(Handle record, PrintIdleProc routine);
PrintIdleProc GetPrintIdleProc(Handle record);
PrintIdleProc PreviousPrintIdleProc();
PrintIdleProc CurrentPrintIdleProc();

class VPrintSession_Root;
// Writes the session's page (inside its page margins) and paper at the
// resolution into the record. Refused, with the record left as it was and
// the reason in error, when a rectangle does not fit 16-bit words, or the
// record is no 120-byte block.
bool WritePrintRecordRects(Handle record, const VPrintSession_Root& session, int32_t dotsPerInch, std::string* error);

// --- printer use ---
// Whose the printer is: the processes take it in turn (the running
// program's process layer answers; without one it is always free).
class VPrinterAccess {
public:
    virtual ~VPrinterAccess() = default;
    // Takes the printer for the current process: waiting until no other
    // holds it, or only when it is free. heldAlready: it held it before.
    virtual bool Take(bool wait, bool* heldAlready) = 0;
    virtual void Give() = 0;
};
void SetPrinterAccess(VPrinterAccess* access);

// The paper size of a Windows paper code (1 to 68) in hundredths of a
// millimetre; 0 by 0 for codes without a fixed size and codes outside.
void PaperSizeOfCode(int16_t code, int32_t* width, int32_t* height);

// The fields from the paper code to the resolution, as one record.
struct VPrintSettings {
    int16_t paperCode = -1;
    uint8_t landscape = 0;
    int32_t paperWidth = 0;
    int32_t paperHeight = 0;
    int32_t deviceLeft = 0;
    int32_t deviceRight = 0;
    int32_t deviceTop = 0;
    int32_t deviceBottom = 0;
    int32_t marginLeft = 0;
    int32_t marginRight = 0;
    int32_t marginTop = 0;
    int32_t marginBottom = 0;
    int16_t scale = 100;
    int16_t resolutionX = 0;
    int16_t resolutionY = 0;

    bool operator==(const VPrintSettings& other) const;
};

class VPrintSession_Root : public VObject {
public:
    VPrintSession_Root();
    VPrintSession_Root(const VPrintSession_Root&) = delete;
    VPrintSession_Root& operator=(const VPrintSession_Root&) = delete;
    ~VPrintSession_Root() override;

    // --- the print job (the root runs none) ---
    virtual VPainter* StartDocument(const std::string& name);
    virtual bool NextPage();
    virtual void EndDocument();
    bool IsDocumentStarted() const { return fDocumentStarted; }

    // --- settings ---
    int16_t GetPaperCode() const { return fSettings.paperCode; }
    // A paper of the code's size (codes 1 to 68; others keep the size).
    void SetPaperCode(int16_t code);
    bool IsLandscape() const { return fSettings.landscape != 0; }
    void SetLandscape(bool landscape);
    int16_t GetScale() const { return fSettings.scale; }
    void SetScale(int16_t percent);
    void SetMargins(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void GetMargins(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const;
    void SetScaledMargins(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void GetScaledMargins(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const;
    void GetPaperSize(int32_t* width, int32_t* height) const;
    void GetScaledPaperSize(int32_t* width, int32_t* height) const;
    void GetPrintableSize(int32_t* width, int32_t* height) const;
    void GetDeviceMargins(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const;
    void ClampMarginsToDevice();
    void ExportSettings(VPrintSettings* out) const { *out = fSettings; }
    void ImportSettings(const VPrintSettings& settings);
    // The default printer's settings: A4 portrait, page margins the next
    // multiple of 5 mm above the device margins.
    virtual void ResetToDefaults();
    // Empties the settings (the page margins stay); answers -1.
    int32_t ClearSettings();

    // The page range, the copies and the highest page the print dialog
    // offers; set by the program, they are no longer the driver's.
    void SetFirstPage(int32_t page);
    void SetLastPage(int32_t page);
    void SetCopies(int32_t copies);
    void SetMaxPage(int32_t page);
    int32_t GetMaxPage() const { return fMaxPage; }
    int32_t GetCopies() const { return fCopies; }
    int32_t GetFirstPage() const { return fFirstPage; }
    int32_t GetLastPage() const { return fLastPage; }
    int32_t GetPageCount() const { return fPageCount; }
    int32_t GetCurrentPage() const { return fCurrentPage; }

    // The name the session keeps for its owner (at most 255 characters).
    void SetStoredName(const std::string& name) { fStoredName = name.substr(0, 255); }
    const std::string& GetStoredName() const { return fStoredName; }

    // The paper bin (7 when none is set; only 1 to 15 or 256 and more are
    // taken), the colour mode (1 monochrome, 2 colour, -1 not set) and the
    // duplex mode (1 simplex, 2 long edge, 3 short edge; -1 not set). The
    // root keeps none.
    virtual int32_t GetPaperSource() const { return 0; }
    virtual void SetPaperSource(int32_t) {}
    virtual int32_t GetColorMode() const { return -1; }
    virtual void SetColorMode(int32_t) {}
    virtual int32_t GetDuplex() const { return -1; }
    virtual void SetDuplex(int32_t) {}

    // The sizes as printed: multiplied by scale / 100.
    void GetScaledPrintableSize(int32_t* width, int32_t* height) const;
    void GetScaledDeviceMargins(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const;
    // A custom paper of the size in screen pixels (at the screen's
    // resolution, 72 dots per inch when none is known).
    void SetPaperSizeInPixels(int32_t width, int32_t height);
    // Makes the fields and the printer's settings agree: each page margin
    // at least its device margin; settings that no longer are those read
    // drop the stored platform blocks.
    virtual void ApplySettings();
    // The settings came from the printer (its driver or a dialog).
    void AcceptDriverSettings();
    bool HasDriverSettings() const { return fDriverSettings; }

    // The printer taken for the current process, nested: the outermost
    // end gives it back.
    bool BeginPrinterUse() { return OpenPrinterAccess(/*wait=*/true); }
    void EndPrinterUse() { ClosePrinterAccess(); }
    bool OpenPrinterAccess(bool wait);
    void ClosePrinterAccess();
    int32_t PrinterUseDepth() const { return fPrinterUse; }

    virtual void SetOutput(int32_t kind, const std::string& fileName);
    virtual void GetOutput(int32_t* kind, std::string* fileName) const;

    // --- text measured for the printer ---
    // The printer's information device context, made on first use with the
    // system font selected; null for a session without a printer (the
    // root's). Painters measure text through it (VPainter::
    // SetReferenceDevice).
    virtual NativeDCRef GetPrinterDC() { return nullptr; }
    // Makes the painter (or null) the one that measures through this
    // session; whether it changed.
    bool SetClientPainter(VPainter* painter);
    VPainter* ClientPainter() const { return fClientPainter; }

    // --- the stored form ---
    // Reads the signature, the version and the chunks; answers 0, a
    // stream error or one of the kPrintErr codes (the settings are then
    // the defaults).
    int16_t ReadSettings(VStream* stream);
    // Writes the signature, version 3 and the chunks.
    int16_t WriteSettings(VStream& stream) const;
    const std::vector<uint8_t>& StoredBlock(uint32_t tag) const;

protected:
    virtual int16_t ReadChunk(VStream& stream, uint32_t tag, int32_t version);
    int16_t ReadRootChunk(VStream& stream, uint32_t tag, int32_t version);
    virtual int16_t WriteChunks(VStream& stream) const;
    void TakeSnapshot();
    // Reads a 32-bit length and that many bytes into the block, the length
    // checked against the stream's remaining bytes and the block limit
    // first.
    int16_t ReadBlock(VStream& stream, int32_t version, std::vector<uint8_t>* block);
    void ApplyPaperCode();

    VPrintSettings fSettings;
    VPrintSettings fSnapshot;
    bool fSnapshotTaken = false;
    int32_t fFirstPage = 1;
    int32_t fLastPage = -1;
    int32_t fMaxPage = -1;
    int32_t fCopies = 1;
    int32_t fPageCount = 0;
    int32_t fCurrentPage = 0;
    std::vector<uint8_t> fMacBlock;
    std::vector<uint8_t> fWindowsBlock;
    std::vector<uint8_t> fCustomBlock;
    bool fDriverSettings = false;
    int32_t fOutputKind = kPrintOutputNone;
    std::string fOutputFile;
    bool fDocumentStarted = false;
    VPainter* fClientPainter = nullptr;
    std::string fStoredName;
    int32_t fPrinterUse = 0;
    bool fPrinterOwned = false;
};

// The virtual printer: every page is drawn at 72 dots per inch (one painter
// unit a point, as the screen's forms are laid out) into a page bitmap the
// size of the paper, and each finished page becomes a page of the PDF file
// the output names, of the paper's size in whole points.
class VPdfPrintSession : public VPrintSession_Root {
public:
    VPdfPrintSession();
    ~VPdfPrintSession() override;

    // Null without an output file, when the file cannot be made or while a
    // document runs. The painter (the session's) starts at the paper's
    // corner, on white.
    VPainter* StartDocument(const std::string& name) override;
    bool NextPage() override;
    void EndDocument() override;
    // The last job's error text (empty when it went well).
    const std::string& LastError() const { return fError; }
    // The page bitmap's size in pixels (points).
    int32_t PageWidth() const { return fPageWidth; }
    int32_t PageHeight() const { return fPageHeight; }
    // The painter of the page being drawn (a new one on each page); null
    // outside a document.
    VPainter* PagePainter() const;
    // The virtual printer's information context: its resolution is the
    // page bitmap's.
    NativeDCRef GetPrinterDC() override;
    int32_t GetPaperSource() const override { return fPaperSource; }
    void SetPaperSource(int32_t bin) override;
    int32_t GetColorMode() const override { return fColorMode; }
    void SetColorMode(int32_t mode) override;
    int32_t GetDuplex() const override { return fDuplex; }
    void SetDuplex(int32_t mode) override;

private:
    bool EmitPage();
    void StartPageBitmap();

    struct Output;
    std::unique_ptr<Output> fOutput;
    MemoryBitmapDC fPage;
    std::unique_ptr<VPrinterPainter> fPainter;
    MemoryBitmapDC fInformation;
    int32_t fPageWidth = 0;
    int32_t fPageHeight = 0;
    std::string fError;
    int32_t fPaperSource = 7;
    int32_t fColorMode = -1;
    int32_t fDuplex = -1;
};

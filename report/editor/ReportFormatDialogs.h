// The quick report editor's formatting dialogs: the break spacing of a
// subtotal row ("NQR Break Properties") and the page header and footer
// ("NQR Headers Footers"). Each is run modally once on the stack of the
// command that opens it and changes the document only when accepted.
// One thread. Layer: the quick report editor.
#pragma once

#include "report/CQR_Document.h"

#include "framework/ui/VDialKQ.h"

#include <cstdint>
#include <string>

constexpr const char* kBreakSpacingForm = "NQR Break Properties";
constexpr const char* kHeadersFootersForm = "NQR Headers Footers";

// What follows a subtotal row: 0 nothing, 1 to 29999 extra points, -p
// percent, 30000 or more a page break (the dialog writes 32000).
constexpr int16_t kSpacingPageBreak = 32000;

class CQRBreakSpacingDialog final : public VDialKQ {
public:
    explicit CQRBreakSpacingDialog(int16_t spacing);
    int16_t Result() const { return fResult; }

protected:
    bool OnAccepted() override;
    bool PrepareOpen() override;
    bool InitDialog() override;
    // The radio buttons of each group exclude one another.
    void OnClicked(const std::string& objectName, int32_t page, int16_t, int16_t, bool, bool, bool) override;

private:
    int16_t fResult;
    int16_t fInitial;
};

class CQR_DialHeadersFooters final : public VDialKQ {
public:
    explicit CQR_DialHeadersFooters(CQR_Document* document);

    // Points shown in the units (0 points, 1 centimetres, 2 inches) and back.
    static double PointsToUnits(int16_t units, double points);
    static int32_t UnitsToPoints(int16_t units, double value);

protected:
    bool PrepareOpen() override;
    bool InitDialog() override;
    void DoObjectAction(const std::string& objectName, int32_t page) override;
    bool OnAccepted() override;
    // A check box clicked turns over, a radio button turns on; then as any
    // other object's action.
    void OnClicked(const std::string& objectName, int32_t page, int16_t, int16_t, bool, bool, bool) override;

private:
    struct Part {
        int32_t height = 0;
        std::string texts[3];
        CQR_FontInfo font;
        int32_t alignment = 1;
        std::vector<uint8_t> picture;
    };

    // The part and the units their pop-ups hold now: a choice in their
    // menu is taken when the dialog next hears of the user.
    void TakeChoices();
    void LoadFromDocument();
    void ShowPart();
    void ReadPart();
    void ApplyToDocument();
    void SetHeightFormat();
    void AppendCode(int32_t side, const char* code);
    Part& Shown() { return fEditingHeader ? fHeader : fFooter; }

    CQR_Document* fDocument;
    Part fHeader;
    Part fFooter;
    int16_t fUnits = 0;
    bool fEditingHeader = true;
    bool fFrame = false;
    double fPointsPerInch = 72.0;
};

// --- cell borders ---

constexpr const char* kCellBordersForm = "NQR Borders";

// The entries of a border set (the document's order) and their kinds.
enum : int32_t { kEdgeLeft = 0, kEdgeTop = 1, kEdgeInnerH = 2, kEdgeInnerV = 3, kEdgeRight = 4, kEdgeBottom = 5 };
constexpr uint8_t kLineMixed = 255;

// Every entry a black hairline; every entry mixed; every entry that
// differs from the other set's becomes mixed.
void BorderSetInitDefault(CQR_BorderSet* set);
void BorderSetInitMixed(CQR_BorderSet* set);
void BorderSetMerge(CQR_BorderSet* set, const CQR_BorderSet& other);
inline bool BorderEntryIsLine(const CQR_BorderEntry& entry) { return entry.line >= 1 && entry.line <= 4; }

class CQRBorderChooser;
class CQRBorderViewer;

// The borders of the selected cells: the chooser of line kinds, the
// colour, the six check boxes and the buttons that set several lines at
// once. Accepted, the result holds the lines to give the cells (mixed
// entries: leave each cell's own).
class CQRCellBorderDialog final : public VDialKQ {
public:
    // Inner lines apply: vertical, horizontal (the builder view's rule).
    CQRCellBorderDialog(const CQR_BorderSet& borders, bool verticalInner, bool horizontalInner);
    ~CQRCellBorderDialog() override;
    const CQR_BorderSet& Result() const { return fWorking; }

protected:
    DialogPlugInView* CreatePlugIn(const std::string& areaName, const PlugInAreaParams& params) override;
    bool PrepareOpen() override;
    bool InitDialog() override;
    void DoObjectAction(const std::string& objectName, int32_t page) override;
    void OnClicked(const std::string& objectName, int32_t page, int16_t, int16_t, bool, bool, bool) override;
    bool OnAccepted() override;

private:
    CQR_BorderEntry CurrentStyle() const;
    void Show(const CQR_BorderSet& lines);
    void SetBoxes(uint32_t on);

    CQR_BorderSet fInitial;
    CQR_BorderSet fWorking;
    CQR_BorderSet fShown;
    bool fVerticalInner;
    bool fHorizontalInner;
    CQRBorderChooser* fChooser = nullptr;
    CQRBorderViewer* fViewer = nullptr;
    void* fNativeWindow = nullptr;
};

// --- the formatting form ---

constexpr const char* kAutoFormatForm = "NQR_Formatting";

// The program's formatting form run on a builder area: its variable
// "nqr_area" receives the area's reference (the number the quick report
// area commands know it by); the rest is the form's.
class CQR_AutoFormatDialog final : public VDialKQ {
public:
    explicit CQR_AutoFormatDialog(int32_t areaReference);

protected:
    bool PrepareOpen() override;

private:
    int32_t fAreaReference;
};

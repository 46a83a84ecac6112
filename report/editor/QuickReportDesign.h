// A quick report area on a form being designed: the area is not run; the
// host sends the package design events and the package answers each with a
// short-lived design plug-in that draws a placeholder (a frame, the
// package's icon 14901 and a label with the area's name and the state of
// its binding to a field). An area named X in a form of a table is saved in
// that table's field named X followed by "_" when the field is a BLOB.
// Labels: STR# 11000 items 1 to 7 ("$" the field's name); properties: the
// 'STR ' resource "NoProperties" shown as a message. One thread. Layer: the
// quick report editor.
#pragma once

#include "framework/ui/VFrame.h"

#include "platform/toolbox/TbTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class VPainter;

// The host's design event record as the package receives it: the event
// code, the answer word at byte 2 (604's error at byte 6), the properties
// result flag at byte 14, then what the design event carries.
#pragma pack(push, 1)
struct QuickReportDesignRecord {
    int16_t code = 0;
    int32_t answer = 0;
    int32_t error = 0;
    int32_t reserved = 0;
    int16_t resultFlag = 0;
    // The area's rectangle in the form.
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
    unsigned char name[32] = {};   // the area's variable name (Pascal)
    int16_t table = 0;             // the form's table, 0 for none
    int16_t interprocess = 0;      // the variable is an interprocess one
    // A document stored with the area (the plug-in's own bytes).
    Handle storedDocument = nullptr;
    int32_t storedSize = 0;
    // The area's data block: the properties' result (a block the package
    // allocates; the host owns it afterwards) or a block to release.
    void* data = nullptr;
    int32_t dataSize = 0;
    // Where 26 and 607 draw.
    VPainter* painter = nullptr;
};
#pragma pack(pop)
static_assert(offsetof(QuickReportDesignRecord, answer) == 2);
static_assert(offsetof(QuickReportDesignRecord, error) == 6);
static_assert(offsetof(QuickReportDesignRecord, resultFlag) == 14);

constexpr int16_t kDesignEventDraw = 26;
constexpr int16_t kDesignEventProperties = 600;
constexpr int16_t kDesignEventRelease = 601;
constexpr int16_t kDesignEventQuery = 603;
constexpr int16_t kDesignEventPlaced = 605;
constexpr int16_t kDesignEventClose = 606;
constexpr int16_t kDesignEventDrawInRect = 607;
constexpr int16_t kDesignEventQueryToo = 608;
constexpr int16_t kDesignEventPropertiesToo = 609;
constexpr int16_t kDesignEventReleaseToo = 610;
constexpr int32_t kDesignAnswerDrawn = 102;
constexpr int16_t kDesignPropertiesResult = 0x600;

constexpr int16_t kQuickReportDesignIcon = 14901;
constexpr int16_t kDesignLabels = 11000;

// Binds an area to the field of its table that holds its document.
class VKQ_PlugInDocMgr {
public:
    virtual ~VKQ_PlugInDocMgr() = default;
    virtual bool HasDocuments() const { return true; }
    virtual int32_t GetDataSignature() const { return 0; }
    virtual int32_t GetDataVersion() const { return 0; }
    virtual bool AcceptsBlobField() const { return false; }
    virtual bool AcceptsPictureField() const { return false; }

    // The field of the table named the area's name and "_" (the last such
    // field), for a table above 0 and an area that is no interprocess one,
    // when the manager takes BLOB or picture fields; bound when its type
    // is one the manager takes.
    void Bind(int16_t table, const std::string& name, bool interprocess);
    int16_t Table() const { return fTable; }
    int16_t Field() const { return fField; }
    bool Bound() const { return fBound; }
    // The binding state: 0 neither kind taken, 1 bound, 2 to 4 a field of a
    // type not taken (both kinds, pictures, BLOBs), 5 to 7 no field.
    int16_t State() const;

private:
    int16_t fTable = 0;
    int16_t fField = 0;
    bool fBound = false;
};

class CQR_BuilderDPDM final : public VKQ_PlugInDocMgr {
public:
    bool AcceptsBlobField() const override { return true; }
};

// The placeholder of one area for one design event.
class VKQ_DesignPlugIn : public VFrame {
public:
    VKQ_DesignPlugIn(int16_t iconId, const QuickReportDesignRecord& record);
    ~VKQ_DesignPlugIn() override;

    void MoveTo(int32_t x, int32_t y, int16_t redraw) override;
    void DrawContent(VPainter& painter) override;
    VWindow* GetWindow() const override { return nullptr; }

    // "<>" for an interprocess area, the name; with a state: ": ", the
    // type text, item (state) of STR# 11000 with "$" replaced.
    virtual std::string GetDesignLabel(int16_t state);
    virtual void SetStoredDocument(Handle document, int32_t size);
    virtual void ReleaseDocument() {}
    virtual void EditProperties(QuickReportDesignRecord& record);
    virtual void UseStoredDocument(Handle, int32_t) {}
    virtual std::unique_ptr<VKQ_PlugInDocMgr> NewDocMgr() { return std::make_unique<VKQ_PlugInDocMgr>(); }

    // Creates the manager on first need and binds it.
    VKQ_PlugInDocMgr& AttachDocMgr();
    // Handles one design event (the answers go into the record).
    void HandleDesignEvent(QuickReportDesignRecord& record);

    int16_t IconId() const { return fIconId; }
    const std::string& AreaName() const { return fName; }

protected:
    std::string fTypeText;

private:
    void DrawPlaceholder(VPainter& painter, int32_t originX, int32_t originY);

    int16_t fIconId;
    int32_t fOffsetX = 0;
    int32_t fOffsetY = 0;
    int32_t fAreaWidth = 0;
    int32_t fAreaHeight = 0;
    int32_t fAreaLeft = 0;
    int32_t fAreaTop = 0;
    std::unique_ptr<VKQ_PlugInDocMgr> fDocMgr;
    std::string fName;
    bool fInterprocess = false;
    int16_t fTable = 0;
};

class CQR_BuilderDP final : public VKQ_DesignPlugIn {
public:
    explicit CQR_BuilderDP(const QuickReportDesignRecord& record)
        : VKQ_DesignPlugIn(kQuickReportDesignIcon, record) {}
    std::unique_ptr<VKQ_PlugInDocMgr> NewDocMgr() override { return std::make_unique<CQR_BuilderDPDM>(); }
};

// The properties of an area: this package has none, and says so.
class VKQ_PlugInProperties {
public:
    VKQ_PlugInProperties(VKQ_DesignPlugIn& plugIn, QuickReportDesignRecord& record);
    // Writes the result into the record's data block (a copy of its bytes,
    // or nothing) and releases it.
    virtual ~VKQ_PlugInProperties();
    // Shows the text resource "NoProperties" as a message.
    virtual void Show();
    void SetResult(Handle result);
    // The result, else a copy of the record's data when it is the
    // manager's (its signature first, its version not above the manager's,
    // either byte order).
    Handle GetStoredData();

private:
    VKQ_DesignPlugIn& fPlugIn;
    QuickReportDesignRecord& fRecord;
    int32_t fSignature = 0;
    int32_t fVersion = 0;
    Handle fResult = nullptr;
};

// The package's area event entry for design events: 26, 600, 601 and 603
// make a design plug-in of the area, let it handle the event, close it and
// delete it; the others are not design events (nothing here).
void QuickReportPackageDesignEvent(QuickReportDesignRecord& record);

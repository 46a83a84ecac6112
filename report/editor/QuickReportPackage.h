// The built-in quick report package "KQ Quick" (plug-in 14900, its one
// area routine item 1 of STR# 14900): a package object answers the host's
// calls and makes a builder area for every quick report area a form opens.
// A builder area holds one report document over the form's table and
// shows the list builder's grid; a click selects the cell under it, a
// second click edits its text, which the keys type into and tab, enter,
// return or a click elsewhere end. The document is kept in the area's
// field, the table's BLOB field named after the area followed by "_": it
// is loaded from the current record's field as the area starts and when
// another record becomes current, and written back into it, when changed,
// as the record is saved (not when it is cancelled); a field holding no
// readable report shows the run-time error and leaves the area empty. While the area lives the language's
// quick report area commands reach its document by the number the area's
// variable holds. The design events (26, 600, 601, 603) go to a
// short-lived design plug-in (QuickReportDesign.h). One thread. Layer: the
// quick report editor.
#pragma once

#include "framework/core/AreaEventRecord.h"

#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <memory>
#include <vector>

constexpr int16_t kQuickReportCommandList = 14900;
// The package's texts: item 1 the choice of command 1005, item 4 the
// warning when the package stops with areas still open.
constexpr int16_t kQuickReportTexts = 14903;
constexpr int16_t kQuickReportAreasStillOpen = 4;

// The host's selectors (negative) and the area selector.
constexpr int32_t kPackageSelectorStart = -1;
constexpr int32_t kPackageSelectorStop = -2;
constexpr int32_t kPackageSelectorHostCall3 = -3;
constexpr int32_t kPackageSelectorHostCall4 = -4;
constexpr int32_t kPackageSelectorInit = -200;
constexpr int32_t kPackageSelectorContextOpened = -201;
constexpr int32_t kPackageSelectorContextClosed = -202;
constexpr int32_t kPackageSelectorDeinit = -220;
constexpr int32_t kPackageSelectorArea = 1;

// What an area routine call carries: the event record (design events
// carry a QuickReportDesignRecord, whose first word is its code too), the
// area's rectangle in window coordinates, its name (Pascal) and the
// area's private data, which is the builder area's reference. The package
// sets redraw when the area must be drawn again.
struct QuickReportAreaCall {
    AreaEventRecord* event = nullptr;
    Rect rect = {};
    const unsigned char* name = nullptr;
    int32_t* privateData = nullptr;
    bool redraw = false;
};

class CQR_BuilderArea;

// The package base of a built-in plug-in that has areas.
class VKQ_Package {
public:
    virtual ~VKQ_Package() = default;

    virtual bool Init() { return true; }
    virtual void Deinit() {}
    virtual void OnContextOpened() {}
    virtual void OnContextClosed() {}
    virtual void OnHostCall3(void*) {}
    virtual void OnHostCall4(void*) {}
    virtual bool AcceptsSelector(int32_t selector) const { return selector == kPackageSelectorArea; }
    virtual void HandleAreaEvent(QuickReportAreaCall& call) = 0;
    virtual int16_t GetAreaError(int32_t) { return 0; }

    // A negative selector is the host's; an accepted one an area event;
    // others are ignored. The resource file is kept around the call.
    void Dispatch(int32_t selector, void* parameters);
    int32_t OpenContexts() const { return fContexts; }

private:
    void HandleHostSelector(int32_t selector, void* parameters);

    int32_t fContexts = 0;
};

class CQuickReportPackage final : public VKQ_Package {
public:
    ~CQuickReportPackage() override;
    // The package stops: with areas still open, the user is warned
    // (STR# 14903 item 4 in the message alert, shown whatever the
    // program's alert suppression says).
    void Deinit() override;
    void HandleAreaEvent(QuickReportAreaCall& call) override;
    // The live builder areas.
    size_t AreaCount() const { return fAreas.size(); }

private:
    CQR_BuilderArea* Find(int32_t reference) const;

    std::vector<std::unique_ptr<CQR_BuilderArea>> fAreas;
};

// The package's entry: -200 and -1 make the package (kept in *packageData
// and program-wide), -220 and -2 stop and destroy it; every selector
// reaches the package while it lives. parameters: a QuickReportAreaCall
// for the area selector.
void QuickReportPackageEntry(int32_t selector, void* parameters, void** packageData);
// The one package while it lives (null otherwise).
CQuickReportPackage* QuickReportPackage();

// A form in a window of its own.
#include "forms/runtime/FormWindow.h"

#include "forms/runtime/FormEvents.h"
#include "forms/runtime/FormNavigator.h"
#include "forms/runtime/VFormContext.h"

#include "structure/OpenStructure.h"

#include "process/PendingUpdates.h"

#include "db/TableTitles.h"

#include "framework/core/TextCompare.h"

#include "protocol/VStructure.h"

#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>

namespace {

// Where a form window opens (global), and its smallest and largest content.
constexpr int16_t kWindowLeft = 20;
// Counted from below the menu bar, whose height Make adds.
constexpr int16_t kWindowTop = 40;
// These limits hold for the form's part of the window; a navigator strip adds its width on top of
// them.
constexpr int32_t kMinWidth = 80;
constexpr int32_t kMinHeight = 40;
constexpr int32_t kMaxWidth = 1000;
constexpr int32_t kMaxHeight = 700;
// The document window definition.
constexpr int16_t kDocumentWindow = 0;
// A window placed left of or above this is out of sight; a form shown in it
// brings it back by the distance such windows are put away.
constexpr int16_t kOutOfSight = -5000;
constexpr int16_t kBroughtBack = 10000;

// Writes the length byte and then the characters, without a terminating zero; a text of 300
// characters is cut to its first 255.
void ToPascal(const std::string& text, unsigned char out[256])
{
    out[0] = uint8_t(std::min<size_t>(text.size(), 255));
    std::memcpy(out + 1, text.data(), out[0]);
}

} // namespace

// Table numbers start at 1, so 0 can mean that no table matches or no structure is open. The first
// match in number order wins.
int16_t FindTableByName(const std::string& name)
{
    VStructure* structure = OpenStructure();
    unsigned char wanted[256];
    ToPascal(name, wanted);
    for (int16_t t = 1; structure != nullptr && t <= structure->CountTables(); ++t) {
        unsigned char tableName[32] = {};
        structure->TableName(t, tableName);
        if (CompareNameOrRef(tableName, wanted) == 0)
            return t;
    }
    return 0;
}

std::string TableWindowTitle(int16_t table)
{
    // The zeroed buffer makes the title empty when no definition is found.
    unsigned char name[32] = {};
    VStructure* structure = OpenStructure();
    if (const VTableDef* definition = structure != nullptr ? structure->TableDef(table) : nullptr)
        GetTableDisplayName(definition, name, 0);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// Each step needs the one before: the table's number makes the context, the context loads the
// form, and only a loaded form gets a window. The error tells which step failed; on success it is
// 0.
std::unique_ptr<VFormWindow> VFormWindow::Open(const std::string& table, const std::string& form, int16_t* error)
{
    *error = 0;
    const int16_t number = FindTableByName(table);
    if (number == 0) {
        *error = kErrFormNoTable;
        return nullptr;
    }
    auto context = std::make_unique<VFormContext>(number);
    unsigned char name[256];
    ToPascal(form, name);
    if (!context->LoadFormByName(name)) {
        *error = kErrFormNoForm;
        return nullptr;
    }
    // The title joins both names, as in "Orders: Input". The load event waits until after this
    // call, when the context already has its window, origin and area size.
    std::unique_ptr<VFormWindow> shown = Show(std::move(context), table + ": " + form, error);
    if (shown == nullptr)
        return nullptr;
    // The form opens: its objects and then the form method get the load
    // event, and what they set is what is drawn.
    shown->fContext->BroadcastEvent(kFormEventLoad, false);
    shown->Draw();
    return shown;
}

// Takes the context over, and on failure the context is destroyed with the attempt. Unlike Open,
// it neither sends the load event nor draws, which is left to the caller.
std::unique_ptr<VFormWindow> VFormWindow::Show(std::unique_ptr<VFormContext> context, const std::string& title,
    int16_t* error)
{
    return Make(std::move(context), title, /*navigator=*/false, /*host=*/nullptr, error);
}

std::unique_ptr<VFormWindow> VFormWindow::ShowWithNavigator(std::unique_ptr<VFormContext> context,
    const std::string& title, int16_t* error)
{
    return Make(std::move(context), title, /*navigator=*/true, /*host=*/nullptr, error);
}

std::unique_ptr<VFormWindow> VFormWindow::ShowWithNavigatorIn(std::unique_ptr<VFormContext> context,
    TbWindowRecord* window, const std::string& title, int16_t* error)
{
    // A null host would make Make open a new window instead, so it is refused here.
    if (window == nullptr || !TbIsWindow(window)) {
        *error = kErrFormNoWindow;
        return nullptr;
    }
    return Make(std::move(context), title, /*navigator=*/true, window, error);
}

// The common end of all the ways to open a form window: it measures the form, adds the strip if
// asked, takes the host or makes a window, and last ties the context and the navigator to it.
std::unique_ptr<VFormWindow> VFormWindow::Make(std::unique_ptr<VFormContext> context, const std::string& title,
    bool navigator, TbWindowRecord* host, int16_t* error)
{
    *error = 0;
    if (context == nullptr || !context->HasForm()) {
        *error = kErrFormNoForm;
        return nullptr;
    }
    std::unique_ptr<VFormWindow> shown(new VFormWindow());
    shown->fContext = std::move(context);
    // The content size is brought up to date before the width and height are read from it.
    shown->fContext->UpdateContentSize(true);
    // A form 50 wide gets 80, one 1200 wide gets 1000.
    const int32_t width = std::clamp(shown->fContext->ContentWidth(), kMinWidth, kMaxWidth);
    int32_t height = std::clamp(shown->fContext->ContentHeight(), kMinHeight, kMaxHeight);
    // The strip takes the window's left; the form lies beside it, and the
    // window is high enough for the strip's controls.
    int16_t strip = 0;
    if (navigator) {
        shown->fNavigator = CreateNavigator(*shown->fContext);
        strip = shown->fNavigator->Width();
        const int32_t need = shown->fNavigator->GetKind() == ANavigator::Kind::kPage
            ? kPageNavigatorHeight
            : std::max<int32_t>(kButtonNavigatorHeight, shown->fNavigator->StripHeight());
        // The upper limit is applied again after the strip's need: a form 300 high with a need of
        // 400 gives 400, but a need of 900 gives 700.
        height = std::clamp<int32_t>(std::max(height, need), kMinHeight, kMaxHeight);
    }
    unsigned char pascalTitle[256];
    ToPascal(title, pascalTitle);
    if (host != nullptr) {
        // The window stays where it is, unless it was put out of sight.
        const Rect content = TbGetWindowContentRect(host);
        shown->fOwnsWindow = false;
        shown->fWindow = host;
        // The host's size and title are kept before anything is changed, because the destructor
        // gives them back.
        shown->fHostWidth = int16_t(content.right - content.left);
        shown->fHostHeight = int16_t(content.bottom - content.top);
        TbGetWindowTitle(host, shown->fHostTitle);
        // Each direction is judged by itself: a left of -9980 becomes 20, while a top of 60 stays
        // 60.
        if (content.left < kOutOfSight || content.top < kOutOfSight)
            TbMoveWindow(host, content.left < kOutOfSight ? int16_t(content.left + kBroughtBack) : content.left,
                content.top < kOutOfSight ? int16_t(content.top + kBroughtBack) : content.top, /*front=*/false);
        TbSizeWindow(host, int16_t(strip + width), int16_t(height), /*update=*/true);
        TbSetWindowTitle(host, pascalTitle);
        if (!TbIsWindowVisible(host))
            TbShowWindow(host);
    } else {
        const int16_t top = int16_t(kWindowTop + TbGetMenuBarHeight());
        // A Rect lists top, left, bottom, right. With a strip of 60 and a form 400 wide the window
        // runs from 20 to 480.
        const Rect bounds = {top, kWindowLeft, int16_t(top + height), int16_t(kWindowLeft + strip + width)};
        shown->fWindow =
            TbNewWindow(nullptr, bounds, pascalTitle, /*visible=*/true, kDocumentWindow, TbInFront(), true, 0);
    }
    // The half-built object is destroyed on return; its destructor finds no window and stops after
    // the context.
    if (shown->fWindow == nullptr) {
        *error = kErrFormNoWindow;
        return nullptr;
    }
    shown->fContext->SetHostWindow(shown->fWindow);
    // The form starts to the right of the strip, and the area set below is the form's alone,
    // without the strip.
    shown->fContext->SetAreaOrigin(strip, 0);
    if (shown->fNavigator != nullptr)
        shown->fNavigator->SetWindow(shown->fWindow);
    shown->fContext->SetAreaWidth(int16_t(width));
    shown->fContext->SetAreaHeight(int16_t(height));
    return shown;
}

VFormWindow::~VFormWindow()
{
    // The navigator was created from the context, so it goes first, and both go before the window
    // they are shown in.
    fNavigator.reset();
    fContext.reset();
    if (fWindow == nullptr)
        return;
    if (fOwnsWindow) {
        TbDisposeWindow(fWindow);
        return;
    }
    // The process's window is its own again: as large as it was, its title
    // back, drawn afresh by its owner.
    if (TbIsWindow(fWindow)) {
        // Only a host that still exists is touched, as it may have been closed meanwhile. Its
        // position is not restored, so a window brought into sight stays there.
        TbSizeWindow(fWindow, fHostWidth, fHostHeight, /*update=*/true);
        TbSetWindowTitle(fWindow, fHostTitle);
        InvalWholeWindow(fWindow);
    }
}

// Asked of the window each time, so it follows a later resize; the strip is included.
int32_t VFormWindow::Width() const
{
    const Rect r = TbGetWindowContentRect(fWindow);
    return int32_t(r.right) - r.left;
}

int32_t VFormWindow::Height() const
{
    const Rect r = TbGetWindowContentRect(fWindow);
    return int32_t(r.bottom) - r.top;
}

void VFormWindow::Draw()
{
    // The form is drawn before the strip, and the window is reported as drawn only after both.
    fContext->RedrawTopWindow();
    DrawNavigator();
    TbWindowDrawn(fWindow);
}

void VFormWindow::DrawNavigator()
{
    if (fNavigator == nullptr)
        return;
    (void)fNavigator->UpdateStates();   // drawn whether it changed or not
    // The states are updated just before, so the strip shows what the context allows now.
    DrawNavigatorInWindow(*fNavigator, fWindow);
}

std::vector<uint32_t> VFormWindow::Pixels() const
{
    // The pixels come row by row from the top, so the one at x, y has the index y * width + x.
    // Without a drawing context or bitmap the result is empty.
    std::vector<uint32_t> pixels;
    NativeDCRef dc = TbGetPortDC(TbGetWindowPort(fWindow));
    NativeBitmapRef bitmap = dc != nullptr ? NativeDCGetBitmap(dc) : nullptr;
    if (bitmap == nullptr)
        return pixels;
    // The window and its bitmap may differ in size; the smaller measure keeps the reads inside
    // both.
    const int32_t width = std::min(Width(), NativeBitmapWidth(bitmap));
    const int32_t height = std::min(Height(), NativeBitmapHeight(bitmap));
    // A negative measure would turn into a huge unsigned size, hence the floor of 0.
    pixels.reserve(size_t(std::max(0, width)) * size_t(std::max(0, height)));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels.push_back(NativeBitmapGetPixel(bitmap, x, y) | 0xFF000000u);
    // Every pixel had its top byte set to 0xFF, so 0x00123456 is returned as 0xFF123456.
    return pixels;
}

#include "user/AboutCommand.h"

#include "user/EditorDialogSupport.h"

#include "app/dialogs/DialogLayer.h"
#include "app/shell/HelpFiles.h"
#include "app/shell/ShellProgram.h"
#include "app/shell/StandardMenuBars.h"
#include "app/shell/WindowServices.h"

#include "structure/OpenStructure.h"

#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "process/WindowTable.h"

#include "net/ConnectionDialog.h"

#include "protocol/NetFileTypes.h"

#include "framework/graphics/PictPlayer.h"

#include "platform/native/NativeRegion.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTypes.h"
#include "platform/toolbox/TbWindows.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

namespace {

constexpr uint32_t kPictureType = FourCC("PICT");
// The shortcut's file type (the one of ".PTH") and the program's creator.
constexpr uint32_t kShortcutFileType = kFavouriteFileType;
constexpr uint32_t kProgramCreator = 0x4B51434Cu;   // 'KQCL'
constexpr const char* kShortcutExtension = ".PTH";
// The application menu's About item.
constexpr int16_t kAboutItem = 1;
// The about loop's sleep between idle passes, in ticks.
constexpr int32_t kAboutSleep = 5;

NullAboutDelegate sNullDelegate;
AboutDelegate* sDelegate = &sNullDelegate;
// An about run in progress (the about method may choose About again).
bool sAboutRunning = false;

constexpr AboutDelegate::Slot kSlots[] = {
    AboutDelegate::Slot::kShortcut, AboutDelegate::Slot::kAboutMethod, AboutDelegate::Slot::kShown};
constexpr const char* kSlotNames[] = {
    "AboutDelegate.sessionShortcut", "AboutDelegate.runAboutMethod", "AboutDelegate.shown"};
const bool kSlotsListed = RegisterDelegateSlots(kSlotNames, kSlots,
    [](const void* slot) { return sDelegate->Fills(*static_cast<const AboutDelegate::Slot*>(slot)); });

// The shortcut's file name: the structure's last path part without its
// ".KQB" or ".KQC" extension, with the shortcut's extension.
std::string ShortcutFileName(const std::string& structurePath)
{
    std::string name = FileNameOf(structurePath);
    if (name.size() >= 4) {
        std::string tail = name.substr(name.size() - 4);
        for (char& c : tail)
            c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        if (tail == ".KQB" || tail == ".KQC")
            name.resize(name.size() - 4);
    }
    return name + kShortcutExtension;
}

// The picture's frame, and whether its header is in the machine's order
// (one made in memory) rather than big-endian (one stored).
bool PictureFrame(const uint8_t* bytes, uint32_t size, bool* machineOrder, Rect* frame)
{
    for (const bool order : {false, true})
        if (ReadPictFrame(bytes, size, order, frame) && frame->bottom > frame->top && frame->right > frame->left) {
            *machineOrder = order;
            return true;
        }
    return false;
}

void DrawPicture(WindowPtr window, Handle picture, bool machineOrder, int32_t width, int32_t height)
{
    HandleLockGuard lock(picture);
    TbBeginUpdate(window);
    if (NativeDeviceContext* surface = TbGetPortDC(TbGetWindowPort(window)))
        // a picture that does not play leaves the window blank
        (void)PlayPicture(reinterpret_cast<const uint8_t*>(*picture), uint32_t(TbGetHandleSize(picture)),
            machineOrder, surface, NativeRegionRect{0, 0, width, height});
    TbEndUpdate(window);
}

// The about window while it is shown, for its updates.
struct AboutShown {
    WindowPtr window = nullptr;
    Handle picture = nullptr;
    bool machineOrder = false;
    int32_t width = 0;
    int32_t height = 0;
};
AboutShown sShown;

void UpdateAboutWindow(ShellWindow window, int32_t)
{
    if (window == sShown.window && sShown.picture != nullptr)
        DrawPicture(sShown.window, sShown.picture, sShown.machineOrder, sShown.width, sShown.height);
}

} // namespace

void SetAboutDelegate(AboutDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetAboutDelegate()
{
    sDelegate = &sNullDelegate;
}

bool HandleCommonMenuCommand(int32_t command)
{
    const auto menu = int16_t(uint32_t(command) >> 16);
    const auto item = int16_t(command & 0xFFFF);
    if (menu == kApplicationMenu && item == kAboutItem)
        return AboutCommand();
    if (menu == kHelpMenuId) {
        (void)HandleHelpMenuCommand(command);   // the fixed item does nothing
        return true;
    }
    return false;
}

std::string WriteConnectionShortcut(const AboutDelegate::Shortcut& session, std::string* problem)
{
    problem->clear();
    if (session.folder.empty() || session.structurePath.empty()) {
        *problem = "no folder or structure for the shortcut";
        return {};
    }
    FavouriteRecord record;
    record.address = session.serverAddress;
    record.userName = session.userName;
    record.password = kFavouritePasswordPlaceholder;
    record.kind = session.connectionValue;
    uint8_t bytes[kFavouriteRecordSize] = {};
    if (WriteFavouriteRecord(record, bytes) != 0) {
        *problem = "the server address or the user name is too long for a shortcut";
        return {};
    }
    const std::string path = session.folder + ShortcutFileName(session.structurePath);
    // Only a file made now is written: one already there stays as it is.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        if (errno != EEXIST)
            *problem = "the shortcut " + path + " could not be made: " + std::strerror(errno);
        return {};
    }
    size_t written = 0;
    while (written < sizeof bytes) {
        const ssize_t n = ::write(descriptor, bytes + written, sizeof bytes - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += size_t(n);
    }
    const bool closed = ::close(descriptor) == 0;
    if (written != sizeof bytes || !closed) {
        *problem = "the shortcut " + path + " could not be written";
        (void)::unlink(path.c_str());   // no half record is left; gone already is fine
        return {};
    }
    (void)WriteFileTypeAndCreator(path.c_str(), kShortcutFileType, kProgramCreator);   // the name says what it is
    return path;
}

bool AboutCommand()
{
    if ((TbCurrentModifiers() & kTbOptionKeyModifier) != 0) {
        AboutDelegate::Shortcut session;
        if (sDelegate->SessionShortcut(&session)) {
            std::string problem;
            const std::string path = WriteConnectionShortcut(session, &problem);
            sDelegate->Shown(!path.empty() ? "connection shortcut written: " + FileNameOf(path)
                    : problem.empty()      ? "connection shortcut kept: " + ShortcutFileName(session.structurePath)
                                           : "connection shortcut not written: " + problem);
        }
    }
    if (sAboutRunning)
        return false;
    sAboutRunning = true;
    if (!sDelegate->RunAboutMethod() && OpenStructure() != nullptr)
        (void)AboutWindow();   // without its picture the command shows nothing
    sAboutRunning = false;
    return true;
}

bool AboutWindow()
{
    Handle picture = TbGetResource(kPictureType, kAboutPictureId);
    if (picture == nullptr)
        return false;
    bool machineOrder = false;
    Rect frame{};
    bool framed = false;
    {
        HandleLockGuard lock(picture);
        framed = PictureFrame(reinterpret_cast<const uint8_t*>(*picture), uint32_t(TbGetHandleSize(picture)),
            &machineOrder, &frame);
    }
    WindowPtr window = nullptr;
    const int32_t width = frame.right - frame.left;
    const int32_t height = frame.bottom - frame.top;
    if (framed) {
        // Centred across the usable screen, a third of the way down below
        // the menu bar's strip.
        Rect screen{};
        GetScreenBounds(&screen, /*wholeDesktop=*/false);
        Rect bounds{};
        bounds.left = int16_t((screen.left + screen.right - width) / 2);
        bounds.top = int16_t(screen.top + (screen.bottom - screen.top - height - 25) / 3 + 25);
        bounds.right = int16_t(bounds.left + width);
        bounds.bottom = int16_t(bounds.top + height);
        window = TbNewColorWindow(nullptr, bounds, reinterpret_cast<const unsigned char*>(""), true, kTbPlainBoxProc,
            TbInFront(), false, 0);
    }
    if (window == nullptr) {
        TbReleaseResource(picture);
        return false;
    }
    // The main process's window: its updates draw the picture.
    sShown = AboutShown{window, picture, machineOrder, width, height};
    RegisterWindow(0, window, CurrentProcessNumber(), /*layerDrawn=*/false);
    SetWindowUpdateHandler(window, &UpdateAboutWindow, 0, nullptr, nullptr);
    DrawPicture(window, picture, machineOrder, width, height);
    const Rect content = TbGetWindowContentRect(window);
    sDelegate->Shown("about window shown at " + std::to_string(content.left) + " " + std::to_string(content.top));
    TbEventRecord event{};
    bool quit = false;
    for (;;) {
        if (!ProcessWaitIdleEvent(kEveryProcessEventMask, &event, kAboutSleep)) {
            if (DialogProcessStopping())
                break;
            continue;
        }
        if (IsSessionQuitEvent(event)) {
            // The session's end is the loop's, once the window is gone.
            quit = true;
            break;
        }
        if (event.what == kTbMouseDownEvent)
            break;
        if (event.what == kTbKeyDownEvent || event.what == kTbAutoKeyEvent) {
            const auto character = uint8_t(event.message & 0xFF);
            if (character == 13 || character == 3)
                break;
            continue;
        }
        if (event.what == kTbUpdateEvent && TbWindowFromNumber(event.message) == window)
            // The main process's window: its updates draw the picture.
    sShown = AboutShown{window, picture, machineOrder, width, height};
    RegisterWindow(0, window, CurrentProcessNumber(), /*layerDrawn=*/false);
    SetWindowUpdateHandler(window, &UpdateAboutWindow, 0, nullptr, nullptr);
    DrawPicture(window, picture, machineOrder, width, height);
    }
    TbDisposeWindow(window);
    TbReleaseResource(picture);
    sDelegate->Shown("about window closed");
    if (quit)
        TbPostQuitRequest();
    return true;
}

void EnableAboutCommand()
{
    // The item keeps the text it has (the program's, or one a method gave).
    VKQMenuBar* bar = StandardMenuBar(kUserEnvironmentBar);
    if (MenuHandle menu = bar != nullptr ? bar->GetMenuHandle(kApplicationMenu) : nullptr) {
        TbEnableMenuItem(menu, kAboutItem);
        TbDrawMenuBar();
    }
}

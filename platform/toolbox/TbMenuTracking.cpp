// The menu engine's loops. One tracking state at a time; it is cleared when
// a loop ends, so the display draws the bar alone again.
//
// Rules of a loop:
// 1. The mouse, when it moved, highlights the item under it in the deepest
//    open menu that holds it (closing the menus below that one), opens the
//    submenu of an enabled submenu item, and over another bar title opens
//    that title's menu.
// 2. A release over a choosable item (enabled, not a separator, not a
//    submenu item) chooses it; a release over the open title keeps the menu
//    open; a release elsewhere after the mouse left the title closes it.
// 3. A press outside every open menu and the bar cancels; a press on the
//    open title closes it.
// 4. Keys: Up and Down move through the deepest menu's items (skipping
//    separators, wrapping), Right opens a submenu or the next title, Left
//    closes a submenu or opens the previous title, Return chooses or opens,
//    Escape closes one level, a letter or digit picks the first item that
//    starts with it.
// 5. A menu taller than the screen scrolls: the mouse on a scroll zone
//    makes it active (closing the menus below), and each kTbMenuScrollTicks
//    while it rests there the items move by one, or by three near the
//    zone's outer edge with more than four items beyond; a zone whose end is
//    reached goes away. A key that moves the highlight out of view scrolls
//    the highlighted item into view.
#include "platform/toolbox/TbMenuTracking.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindows.h"
#include "platform/toolbox/TbWindowsInternal.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Tracks menus until a choice or a cancel, and computes the rectangles the loop tests the mouse
// against. An entry point makes a Tracker, opens a first menu and hands it to Track, which turns
// input into changes of sState. Levels 0 to depth - 1 are the open menus, outermost first; title
// is the 1-based bar title, or 0 for a pop-up. Item and zone rectangles are not stored but worked
// out from a level's bounds and first visible item, so scrolling changes nothing but that item.
// Answers pack the menu ID and item; 0 means nothing was chosen.
TbMenuTrackState sState;
void (*sStepHook)(void*) = nullptr;
void* sStepContext = nullptr;
TbMenuTrackIdleHooks sIdleHooks;
// The lambda reads sIdleHooks when it is called, so it sees hooks that were set after this
// registration was built.
const HookTableRegistration kTbMenuTrackIdleHooksRegistration("TbMenuTrackIdleHooks",
    [] { return AnyHookSet(sIdleHooks.bracket, sIdleHooks.idle); });

constexpr uint32_t kTrackStepTicks = 1;
constexpr uint8_t kReturnChar = 13;
constexpr uint8_t kEnterChar = 3;
constexpr uint8_t kEscapeChar = 27;
constexpr uint8_t kLeftChar = 28;
constexpr uint8_t kRightChar = 29;
constexpr uint8_t kUpChar = 30;
constexpr uint8_t kDownChar = 31;
// The key codes of the framework's keyboard translation, for keys that come
// without a character.
constexpr uint8_t kLeftCode = 123;
constexpr uint8_t kRightCode = 124;
constexpr uint8_t kDownCode = 125;
constexpr uint8_t kUpCode = 126;
constexpr uint8_t kReturnCode = 36;
constexpr uint8_t kEscapeCode = 53;
constexpr int32_t kFixedCharWidth = kTbMenuCharWidth;

void ScreenChanged()
{
    const TbScreenHooks& hooks = TbGetScreenHooks();
    if (hooks.screenChanged != nullptr)
        hooks.screenChanged(hooks.context);
}

// Reads the mouse with no current port set, then puts the caller's port back, so that drawing
// after the call goes where it went before.
Point GlobalMouse()
{
    Point mouse{0, 0};
    GrafPtr port = TbGetPort();
    TbSetPort(nullptr);
    TbGetMouse(&mouse);
    TbSetPort(port);
    return mouse;
}

// The geometry functions below add up rows with this one height, so that menu bounds, item
// rectangles and hit tests agree.
int16_t ItemHeight(MenuHandle menu, int16_t item)
{
    return TbIsSeparatorItem(menu, item) ? kTbMenuSeparatorHeight : kTbMenuRowHeight;
}

bool OwnerDrawn(MenuHandle menu)
{
    return TbGetMenuDefinition(menu) != nullptr;
}

// An owner-drawn menu has cells instead of items: a cell from 1 up can be chosen as long as the
// menu as a whole (item 0) is enabled. Item 0 as an argument means no item and is refused, so
// callers may pass a level's highlight or a hit test's result directly.
bool Choosable(MenuHandle menu, int16_t item)
{
    if (OwnerDrawn(menu))
        return item >= 1 && TbIsMenuItemEnabled(menu, 0);
    return item >= 1 && !TbIsSeparatorItem(menu, item) && TbIsMenuItemEnabled(menu, item)
        && TbItemSubmenu(menu, item) == nullptr;
}

// Cannot hold together with Choosable: for an ordinary menu the two differ in whether
// TbItemSubmenu finds a menu, and an owner-drawn menu has no submenus.
bool Openable(MenuHandle menu, int16_t item)
{
    return item >= 1 && !OwnerDrawn(menu) && TbIsMenuItemEnabled(menu, item) && TbItemSubmenu(menu, item) != nullptr;
}

// The text starts with its length byte. Leading signs and spaces are skipped, so "(2) open" gives
// '2'; a text without letter or digit gives 0, which callers must not take for a match.
uint8_t FirstLetter(const unsigned char* text)
{
    for (int i = 1; i <= text[0]; ++i)
        if (std::isalnum(text[i]))
            return uint8_t(std::toupper(text[i]));
    return 0;
}

enum class Key { kNone, kLeft, kRight, kUp, kDown, kReturn, kEscape, kCharacter };

// The low byte of the message is the character, the next one the key code. The code counts only
// when the character is 0: a message of 0x7B00 has code 123 and is Left, while the same code with
// the character 'a' is a plain letter. The character is stored whatever the answer is.
Key Classify(const TbEventRecord& event, uint8_t* character)
{
    const uint8_t c = uint8_t(event.message & 0xFF);
    const uint8_t code = uint8_t((event.message >> 8) & 0xFF);
    *character = c;
    if (c == kLeftChar || (c == 0 && code == kLeftCode))
        return Key::kLeft;
    if (c == kRightChar || (c == 0 && code == kRightCode))
        return Key::kRight;
    if (c == kUpChar || (c == 0 && code == kUpCode))
        return Key::kUp;
    if (c == kDownChar || (c == 0 && code == kDownCode))
        return Key::kDown;
    if (c == kReturnChar || c == kEnterChar || (c == 0 && code == kReturnCode))
        return Key::kReturn;
    if (c == kEscapeChar || (c == 0 && code == kEscapeCode))
        return Key::kEscape;
    if (std::isalnum(c))
        return Key::kCharacter;
    return Key::kNone;
}

// Menu ID in the high half, item in the low half: menu 129, item 3 gives 0x00810003. The casts
// through uint16_t keep a negative number from spreading its sign bits into the other half.
int32_t Command(MenuHandle menu, int16_t item)
{
    return int32_t(uint32_t(uint16_t(TbGetMenuID(menu))) << 16 | uint16_t(item));
}

// --- the open menus ---

class Tracker {
public:
    // The state is reset and marked as tracking before the bracket hook runs, so the hook already
    // sees a loop in progress. Since construction and destruction both overwrite sState, two
    // trackers must not be alive at once.
    explicit Tracker(bool bar) : fBar(bar)
    {
        sState = TbMenuTrackState{};
        sState.tracking = true;
        if (sIdleHooks.bracket != nullptr)
            sIdleHooks.bracket(true, sIdleHooks.context);
    }
    // The entry points hold their Tracker as a local, so each way out of Track ends here: the
    // state is cleared first, then the hook and the display are told.
    ~Tracker()
    {
        // The loop's end is seen with no menu open any more.
        sState = TbMenuTrackState{};
        if (sIdleHooks.bracket != nullptr)
            sIdleHooks.bracket(false, sIdleHooks.context);
        ScreenChanged();
    }
    // A copy would clear the shared state and close the bracket a second time when it is
    // destroyed.
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    // Setting depth to 0 before Push drops the menus of the previous title. When the title has no
    // menu, the state stays as it was. With firstItem, Move starts from highlight 0 and lands on
    // the first item that is not a separator.
    void OpenTitle(int16_t title, bool firstItem)
    {
        MenuHandle menu = TbGetMenuBarMenu(title);
        if (menu == nullptr)
            return;
        const Rect titleRect = TbMenuTitleRect(title);
        sState.title = title;
        sState.depth = 0;
        // A Point is given as vertical, then horizontal: the menu hangs from the title's lower
        // left corner.
        Push(menu, Point{titleRect.bottom, titleRect.left});
        if (firstItem)
            Move(+1);
        ScreenChanged();
    }

    void OpenPopUp(MenuHandle menu, Point topLeft)
    {
        // No title has number 0, so TbMenuTitleRect gives an empty rectangle for it in Track.
        sState.title = 0;
        sState.depth = 0;
        Push(menu, topLeft);
        ScreenChanged();
    }

    // Opens the submenu of the deepest level's highlighted item.
    bool OpenSubmenu(bool firstItem)
    {
        TbMenuLevel& level = Deepest();
        // Push does not check for room itself, so the depth test here is what keeps it within the
        // levels.
        if (!Openable(level.menu, level.hilited) || sState.depth >= kTbMenuMaxDepth)
            return false;
        const Rect item = TbMenuItemRect(level, level.hilited);
        // Going up by the border puts the submenu's first row level with the parent item, and
        // going left by it makes the two borders overlap. TbMenuBounds may still shift the result
        // to fit the screen.
        Push(TbItemSubmenu(level.menu, level.hilited),
            Point{int16_t(item.top - kTbMenuBorder), int16_t(level.bounds.right - kTbMenuBorder)});
        if (firstItem)
            Move(+1);
        ScreenChanged();
        return true;
    }

    void CloseDeepest()
    {
        // The outermost menu is never closed here; leaving that one means ending the loop, which
        // Track does.
        if (sState.depth > 1) {
            --sState.depth;
            ScreenChanged();
        }
    }

    // An owner-drawn menu's hover moves by its definition.
    void MoveIn(TbMenuDirection direction)
    {
        TbMenuLevel& level = Deepest();
        const TbMenuDefinition* definition = TbGetMenuDefinition(level.menu);
        if (definition == nullptr || definition->move == nullptr)
            return;
        // The definition answers the cell to go to from the highlighted one; a negative answer is
        // stored as 0, no cell.
        const int16_t cell = definition->move(definition->owner, level.hilited, direction);
        if (cell != level.hilited) {
            level.hilited = std::max<int16_t>(cell, 0);
            ScreenChanged();
        }
    }

    bool DeepestOwnerDrawn() { return OwnerDrawn(Deepest().menu); }

    // Wraps at both ends: in a menu of five items, down from 5 goes to 1, and up from no highlight
    // (0) goes to 5. Disabled items are stopped at, since only separators are passed over. At most
    // count steps are tried, so a menu of nothing but separators ends the search with its
    // highlight unchanged.
    void Move(int16_t step)
    {
        if (DeepestOwnerDrawn()) {
            MoveIn(step > 0 ? TbMenuDirection::kDown : TbMenuDirection::kUp);
            return;
        }
        TbMenuLevel& level = Deepest();
        const int16_t count = TbCountMenuItems(level.menu);
        if (count == 0)
            return;
        int16_t item = level.hilited;
        for (int16_t i = 0; i < count; ++i) {
            item = int16_t(item + step);
            if (item < 1)
                item = count;
            if (item > count)
                item = 1;
            if (!TbIsSeparatorItem(level.menu, item)) {
                level.hilited = item;
                TbMenuScrollToItem(level, item);
                ScreenChanged();
                return;
            }
        }
    }

    // Rule 1; the mouse is at the point.
    void Follow(Point where)
    {
        // The bar is tested before the menus. The title that is already open is passed over, as
        // opening it again would reset its highlight and close its submenus.
        if (fBar) {
            const int16_t title = TbMenuTitleAt(where);
            if (title != 0 && title != sState.title) {
                OpenTitle(title, /*firstItem=*/false);
                return;
            }
        }
        // Goes from the deepest level outwards because a submenu overlaps its parent's border, and
        // the submenu lies on top.
        for (int16_t d = int16_t(sState.depth - 1); d >= 0; --d) {
            TbMenuLevel& level = sState.levels[d];
            if (!TbPtInRect(where, level.bounds))
                continue;
            const int8_t zone = TbMenuScrollZoneAt(level, where);
            if (zone != kTbMenuNoZone) {
                // On a scroll zone: no item is highlighted, the menus below close.
                sState.depth = int16_t(d + 1);
                if (level.zone != zone) {
                    level.zone = zone;
                    // Dated back by one full interval, so that the first ScrollStep on the zone
                    // scrolls at once instead of waiting.
                    level.scrolledAt = TbTickCount() - kTbMenuScrollTicks;
                }
                level.hilited = 0;
                ScreenChanged();
                return;
            }
            if (level.zone != kTbMenuNoZone) {
                level.zone = kTbMenuNoZone;
                ScreenChanged();
            }
            const int16_t item = TbMenuItemAt(level, where);
            // The mouse is on the item whose submenu is open. That submenu is then left alone;
            // otherwise each movement within the item's row would close and reopen it and lose its
            // highlight.
            const bool keepChild = d + 1 < sState.depth && item == level.hilited;
            if (!keepChild)
                sState.depth = int16_t(d + 1);
            if (level.hilited != item) {
                // A separator is stored as no highlight, so the later tests and the display need
                // not treat it apart.
                level.hilited = TbIsSeparatorItem(level.menu, item) ? int16_t(0) : item;
                ScreenChanged();
            }
            // The depth was cut to this level above, so Deepest, which OpenSubmenu works on, is
            // the level under the mouse.
            if (!keepChild && Openable(level.menu, level.hilited))
                OpenSubmenu(/*firstItem=*/false);
            return;
        }
        // Outside the open menus no zone stays active, so that the display does not go on showing
        // one.
        for (int16_t d = 0; d < sState.depth; ++d)
            if (sState.levels[d].zone != kTbMenuNoZone) {
                sState.levels[d].zone = kTbMenuNoZone;
                ScreenChanged();
            }
        TbMenuLevel& deepest = Deepest();
        // The highlight goes when the mouse leaves the menus, except on an item that can open a
        // submenu, which stays marked.
        if (deepest.hilited != 0 && Openable(deepest.menu, deepest.hilited) == false) {
            deepest.hilited = 0;
            ScreenChanged();
        }
    }

    // Rule 5: the mouse rests at the point; the active zone of the level
    // under it scrolls when its time has come.
    void ScrollStep(Point where)
    {
        const int16_t d = LevelAt(where);
        if (d < 0)
            return;
        TbMenuLevel& level = sState.levels[d];
        // The second test matters after Follow or a scroll: the mouse may rest where the zone was,
        // while the zone itself is gone.
        if (level.zone == kTbMenuNoZone || TbMenuScrollZoneAt(level, where) != level.zone)
            return;
        const uint32_t now = TbTickCount();
        if (now - level.scrolledAt < kTbMenuScrollTicks)
            return;
        level.scrolledAt = now;
        const Rect zone = TbMenuScrollZoneRect(level, level.zone);
        const int16_t count = TbCountMenuItems(level.menu);
        const int16_t last = TbMenuLastVisible(level);
        // A zone is one row high, so this splits it into an outer half, which can scroll by three,
        // and an inner half, which scrolls by one.
        const int16_t half = kTbMenuRowHeight / 2;
        if (level.zone == kTbMenuTopZone) {
            // With the first visible item at 5 and the mouse in the outer half, the list goes back
            // to 2; from 4 it goes back by one, to 3.
            const int16_t step = level.first >= 5 && where.v - zone.top < half ? 3 : 1;
            level.first = int16_t(std::max(1, level.first - step));
        } else {
            const int16_t step = count - last > 4 && zone.bottom - where.v <= half ? 3 : 1;
            // The end is tested again after each item, because heights differ and the bottom
            // zone's row is freed for items once the rest fits. A step of three can therefore stop
            // early, with the last item in view.
            for (int16_t i = 0; i < step && TbMenuLastVisible(level) < count; ++i)
                ++level.first;
        }
        // An unneeded zone has an empty rectangle, whose bottom is 0.
        if (TbMenuScrollZoneRect(level, level.zone).bottom == 0)
            level.zone = kTbMenuNoZone;   // the end is reached: the zone goes
        // The rows have moved, so an open submenu would no longer lie beside its item; the menus
        // below are closed.
        sState.depth = int16_t(d + 1);
        ScreenChanged();
    }

    // The level under the point, or -1.
    int16_t LevelAt(Point where) const
    {
        for (int16_t d = int16_t(sState.depth - 1); d >= 0; --d)
            if (TbPtInRect(where, sState.levels[d].bounds))
                return d;
        return -1;
    }

    // With no level open this answers slot 0 instead of index -1, so callers can use the reference
    // without asking for the depth first.
    TbMenuLevel& Deepest() { return sState.levels[std::max<int16_t>(sState.depth, 1) - 1]; }
    bool IsBar() const { return fBar; }

private:
    // Needs a free slot: the callers have either set depth to 0 or tested it against the maximum.
    // The slot is blanked because a menu closed earlier may have left its highlight, scroll
    // position and zone there.
    void Push(MenuHandle menu, Point topLeft)
    {
        TbMenuLevel& level = sState.levels[sState.depth++];
        level = TbMenuLevel{};
        level.menu = menu;
        level.bounds = TbMenuBounds(menu, topLeft);
        level.hilited = 0;
    }

    // True for the menu bar: the mouse and the Left and Right keys may then switch titles. A
    // pop-up ignores the bar.
    bool fBar;
};

// Runs the loop (rules 1 to 4) until a choice or a cancel.
int32_t Track(Tracker& tracker, bool mouseDown)
{
    Point last = GlobalMouse();
    bool leftTitle = false;
    // Where the mouse was when the loop began; a release at this very point is a click that opened
    // the menu and does not close it.
    const Point start = last;
    for (;;) {
        // With no source of input and no event waiting, nothing could end the loop any more, so it
        // gives up as a cancel.
        if (!TbHasInputSource() && TbCountPostedEvents() == 0)
            return 0;
        TbPumpInput(kTrackStepTicks);
        if (sStepHook != nullptr)
            sStepHook(sStepContext);
        if (sIdleHooks.idle != nullptr)
            sIdleHooks.idle(sIdleHooks.context);
        const Point mouse = GlobalMouse();
        if (mouse.h != last.h || mouse.v != last.v) {
            last = mouse;
            // Tested before Follow, against the title that was open until now, so sliding to a
            // neighbouring title also counts as having left.
            if (!TbPtInRect(mouse, TbMenuTitleRect(sState.title)))
                leftTitle = true;
            tracker.Follow(mouse);
        }
        // Runs on each pass, moved or not, because scrolling goes on while the mouse rests on a
        // zone.
        tracker.ScrollStep(mouse);
        TbEventRecord event{};
        const uint16_t mask = uint16_t(TbEventMaskOf(kTbMouseDownEvent) | TbEventMaskOf(kTbMouseUpEvent)
            | TbEventMaskOf(kTbKeyDownEvent) | TbEventMaskOf(kTbAutoKeyEvent));
        // Takes the waiting events one after another before the next pass. Each carries its own
        // position, which is used here instead of the mouse as read above.
        while (TbGetNextEvent(mask, &event)) {
            if (event.what == kTbMouseDownEvent) {
                // This test must come before Follow, which ignores the open title and would leave
                // the menu up.
                if (tracker.IsBar() && TbMenuTitleAt(event.where) == sState.title && sState.title != 0)
                    return 0;
                if (tracker.LevelAt(event.where) < 0 && (!tracker.IsBar() || TbMenuTitleAt(event.where) == 0))
                    return 0;
                // A press inside a menu or on another title starts a new drag; marking the title
                // as left lets its release outside cancel.
                mouseDown = true;
                leftTitle = true;
                tracker.Follow(event.where);
                continue;
            }
            if (event.what == kTbMouseUpEvent) {
                const int16_t d = tracker.LevelAt(event.where);
                if (d >= 0) {
                    TbMenuLevel& level = sState.levels[d];
                    const int16_t item = TbMenuItemAt(level, event.where);
                    // A release on a separator, a disabled item, a submenu item or a scroll zone
                    // chooses nothing, and the menu stays open.
                    if (Choosable(level.menu, item))
                        return Command(level.menu, item);
                } else if (!(tracker.IsBar() && TbMenuTitleAt(event.where) == sState.title)) {
                    // A release outside cancels when it ends a drag: button down, title left, and
                    // not at the starting point. A quick click therefore leaves the menu open, to
                    // be used with the button up.
                    if (mouseDown && leftTitle && (event.where.h != start.h || event.where.v != start.v))
                        return 0;
                }
                mouseDown = false;
                continue;
            }
            uint8_t character = 0;
            switch (Classify(event, &character)) {
            case Key::kUp:
                tracker.Move(-1);
                break;
            case Key::kDown:
                tracker.Move(+1);
                break;
            case Key::kRight:
                if (tracker.DeepestOwnerDrawn()) {
                    tracker.MoveIn(TbMenuDirection::kRight);
                    break;
                }
                // An enabled submenu item opens first; the next title is tried only when that
                // fails, and only for the bar.
                if (!tracker.OpenSubmenu(/*firstItem=*/true) && tracker.IsBar()) {
                    const int16_t count = TbCountMenuBarMenus();
                    // Titles count from 1, so the remainder wraps the last one: with four titles,
                    // 4 % 4 + 1 is 1, and 2 gives 3.
                    tracker.OpenTitle(int16_t(sState.title % count + 1), /*firstItem=*/true);
                }
                break;
            case Key::kLeft:
                if (tracker.DeepestOwnerDrawn()) {
                    tracker.MoveIn(TbMenuDirection::kLeft);
                    break;
                }
                if (sState.depth > 1) {
                    tracker.CloseDeepest();
                } else if (tracker.IsBar()) {
                    const int16_t count = TbCountMenuBarMenus();
                    tracker.OpenTitle(int16_t(sState.title <= 1 ? count : sState.title - 1), /*firstItem=*/true);
                }
                break;
            case Key::kReturn: {
                TbMenuLevel& level = tracker.Deepest();
                // On a disabled item neither this nor the line below does anything, as OpenSubmenu
                // needs an enabled item too.
                if (Choosable(level.menu, level.hilited))
                    return Command(level.menu, level.hilited);
                tracker.OpenSubmenu(/*firstItem=*/true);
                break;
            }
            case Key::kEscape:
                if (sState.depth <= 1)
                    return 0;
                tracker.CloseDeepest();
                break;
            case Key::kCharacter: {
                TbMenuLevel& level = tracker.Deepest();
                const uint8_t wanted = uint8_t(std::toupper(character));
                const int16_t count = TbCountMenuItems(level.menu);
                // The search starts at item 1 for each key and ends at the first match, even a
                // disabled one. That item is highlighted and scrolled into view, then chosen if it
                // can be, or its submenu is opened; a disabled match is just highlighted.
                for (int16_t item = 1; item <= count; ++item) {
                    unsigned char text[256];
                    TbGetMenuItemText(level.menu, item, text);
                    if (TbIsSeparatorItem(level.menu, item) || FirstLetter(text) != wanted)
                        continue;
                    level.hilited = item;
                    TbMenuScrollToItem(level, item);
                    ScreenChanged();
                    if (Choosable(level.menu, item))
                        return Command(level.menu, item);
                    tracker.OpenSubmenu(/*firstItem=*/true);
                    break;
                }
                break;
            }
            case Key::kNone:
                break;
            }
        }
    }
}

} // namespace

void TbSetMenuTrackStepHook(void (*step)(void* context), void* context)
{
    // The hook is called once on each pass of Track, after input is pumped and before the mouse is
    // read, so a mouse movement it causes counts in the same pass.
    sStepHook = step;
    sStepContext = context;
}

void TbSetMenuTrackIdleHooks(const TbMenuTrackIdleHooks& hooks)
{
    // The table is copied, but read anew at each call: one replaced during a loop gets the closing
    // bracket of that loop.
    sIdleHooks = hooks;
}

const TbMenuTrackState& TbGetMenuTrackState()
{
    // A reference to the live state, which changes with the loop and is blank once it ends; a
    // caller that needs it later must copy it.
    return sState;
}

// --- geometry ---

int32_t TbMeasureMenuText(const unsigned char* text)
{
    // Without a measuring hook each character counts as equally wide, so a text of five characters
    // measures five times kFixedCharWidth.
    const TbScreenHooks& hooks = TbGetScreenHooks();
    if (hooks.measureMenuText != nullptr)
        return hooks.measureMenuText(text, hooks.context);
    return int32_t(text[0]) * kFixedCharWidth;
}

int32_t TbMeasureMenuTextIn(MenuHandle menu, const unsigned char* text)
{
    const TbScreenHooks& hooks = TbGetScreenHooks();
    const TbMenuFont* font = TbGetMenuFont(menu);
    // A font of the menu's own counts only when the screen can measure in it; otherwise the text
    // is measured like a bar title.
    if (font != nullptr && hooks.measureMenuTextInFont != nullptr)
        return hooks.measureMenuTextInFont(*font, text, hooks.context);
    return TbMeasureMenuText(text);
}

// Adds up the padded widths of the titles before this one, as no positions are kept. A number out
// of range or a bar without height gives an empty rectangle. Sums are made in 32 bits and cut at
// 32767 to fit a Rect.
Rect TbMenuTitleRect(int16_t n)
{
    const int16_t height = TbGetMenuBarHeight();
    if (n < 1 || n > TbCountMenuBarMenus() || height <= 0)
        return Rect{};
    int32_t left = kTbMenuBarFirstTitle;
    for (int16_t i = 1; i <= n; ++i) {
        unsigned char title[256];
        TbGetMenuTitle(TbGetMenuBarMenu(i), title);
        const int32_t width = TbMeasureMenuText(title) + 2 * kTbMenuTitlePadding;
        if (i == n)
            return Rect{0, int16_t(std::min<int32_t>(left, 32767)), height,
                int16_t(std::min<int32_t>(left + width, 32767))};
        left += width;
    }
    return Rect{};
}

int16_t TbMenuTitleAt(Point where)
{
    // Checked first to spare the work below: each title's rectangle measures all titles up to it,
    // and this runs on mouse movements within the menus too.
    if (where.v < 0 || where.v >= TbGetMenuBarHeight())
        return 0;
    const int16_t count = TbCountMenuBarMenus();
    for (int16_t n = 1; n <= count; ++n)
        if (TbPtInRect(where, TbMenuTitleRect(n)))
            return n;
    return 0;
}

// The buffer needs at least 7 bytes: the key 'o' gives a length byte of 6 and "Ctrl+O". The text
// is empty for an item without a printable key and for the submenu mark, which is no key.
void TbMenuKeyText(MenuHandle menu, int16_t item, unsigned char* text)
{
    text[0] = 0;
    const uint8_t key = TbGetItemCmd(menu, item);
    if (key <= ' ' || key == kTbSubmenuKey || key >= 0x7F)
        return;
    // The literal is split because the C of "Ctrl+" is a hexadecimal digit and would be read as
    // part of the escape.
    std::memcpy(text, "\x06" "Ctrl+", 6);
    text[6] = uint8_t(std::toupper(key));
}

// An item marked with kTbSubmenuKey keeps the ID of its submenu in its mark. A menu naming itself
// is refused here; longer circles are stopped by the depth limits in OpenSubmenu and FindKey.
MenuHandle TbItemSubmenu(MenuHandle menu, int16_t item)
{
    if (TbGetItemCmd(menu, item) != kTbSubmenuKey)
        return nullptr;
    MenuHandle submenu = TbGetMenuHandle(int16_t(TbGetItemMark(menu, item)));
    return submenu != menu ? submenu : nullptr;
}

Rect TbMenuBounds(MenuHandle menu, Point topLeft)
{
    const int16_t count = TbCountMenuItems(menu);
    int32_t textWidth = 0;
    int32_t keyWidth = 0;
    int32_t height = 2 * kTbMenuBorder;
    int32_t width = 0;
    const TbMenuDefinition* definition = TbGetMenuDefinition(menu);
    if (definition != nullptr) {
        int16_t bodyWidth = 0;
        int16_t bodyHeight = 0;
        if (definition->measure != nullptr)
            definition->measure(definition->owner, &bodyWidth, &bodyHeight);
        // Holding at least the borders, the width is no longer 0, which is how the item loop and
        // the sum after it are skipped for a defined menu.
        width = 2 * kTbMenuBorder + std::max<int16_t>(bodyWidth, 0);
        height += std::max<int16_t>(bodyHeight, 0);
    }
    for (int16_t item = 1; item <= count && width == 0; ++item) {
        unsigned char text[256];
        TbGetMenuItemText(menu, item, text);
        height += ItemHeight(menu, item);
        if (TbIsSeparatorItem(menu, item))
            continue;
        // Texts and keys have their widest entries found apart, so that the keys form a column:
        // texts of 60 and 90 with one key column of 40 need 130, whichever item has the key.
        // Separators add height but no width.
        textWidth = std::max(textWidth, TbMeasureMenuTextIn(menu, text));
        TbMenuKeyText(menu, item, text);
        if (text[0] != 0)
            keyWidth = std::max(keyWidth, TbMeasureMenuTextIn(menu, text) + kTbMenuKeyGap);
    }
    if (width == 0)
        width = 2 * kTbMenuBorder + kTbMenuCheckColumn + textWidth + keyWidth + kTbMenuArrowColumn;
    int16_t screenWidth = 0;
    int16_t screenHeight = 0;
    TbGetScreenSize(&screenWidth, &screenHeight);
    int32_t left = topLeft.h;
    int32_t top = topLeft.v;
    // Slides the menu left until it fits: 200 wide at 500 on a screen of 640 opens at 440. One
    // wider than the screen starts at 0.
    if (left + width > screenWidth)
        left = std::max<int32_t>(0, screenWidth - width);
    if (height > screenHeight && screenHeight > 0 && definition == nullptr) {
        // Taller than the screen: it stays where it opens (a pull-down under
        // its title) while a few rows and both zones fit below, and scrolls.
        const int32_t least = 2 * kTbMenuBorder + 5 * kTbMenuRowHeight;
        // On a screen 400 high, a long menu opened at 20 stays there and gets 380. One opened near
        // the bottom moves up until the least height fits.
        top = std::clamp<int32_t>(top, 0, std::max<int32_t>(0, screenHeight - least));
        height = screenHeight - top;
    } else if (top + height > screenHeight) {
        // A menu that would fit moves up instead of scrolling: 300 high at 200 on a screen of 400
        // opens at 100. A defined menu taller than the screen starts at 0 and runs past the
        // bottom, since it has no scroll zones.
        top = std::max<int32_t>(0, screenHeight - height);
    }
    return Rect{int16_t(top), int16_t(left), int16_t(std::min<int32_t>(top + height, 32767)),
        int16_t(std::min<int32_t>(left + width, 32767))};
}

namespace {

int16_t FirstVisible(const TbMenuLevel& level, int16_t count)
{
    // The upper bound is kept at 1 or more because std::clamp needs its bounds in order, and an
    // empty menu has a count of 0.
    return std::clamp<int16_t>(level.first, 1, std::max<int16_t>(count, 1));
}

// The top of the first visible item's row.
int32_t RowsTop(const TbMenuLevel& level, int16_t first)
{
    // Once items are hidden above, the top zone takes one row. Scrolling from first item 1 to 2
    // thus puts the zone in place of item 1, while item 2 stays where it was.
    return level.bounds.top + kTbMenuBorder + (first > 1 ? kTbMenuRowHeight : 0);
}

} // namespace

// First tries whether the rest fits without a bottom zone; if not, it gives up one row for the
// zone and counts again. Take twelve plain rows and room for ten: from item 1 the last is 9; from
// item 3, with the top zone shown, it is 10; from item 4 the nine remaining rows just fit and it
// is 12.
int16_t TbMenuLastVisible(const TbMenuLevel& level)
{
    const int16_t count = TbCountMenuItems(level.menu);
    if (count == 0 || OwnerDrawn(level.menu))
        return count;
    const int16_t first = FirstVisible(level, count);
    int32_t room = level.bounds.bottom - kTbMenuBorder - RowsTop(level, first);
    int32_t rest = 0;
    for (int16_t i = first; i <= count && rest <= room; ++i)
        rest += ItemHeight(level.menu, i);
    if (rest <= room)
        return count;
    room -= kTbMenuRowHeight;   // the bottom zone
    int16_t last = first;       // at least one item shows
    int32_t used = ItemHeight(level.menu, first);
    for (int16_t i = int16_t(first + 1); i <= count; ++i) {
        used += ItemHeight(level.menu, i);
        if (used > room)
            break;
        last = i;
    }
    return last;
}

Rect TbMenuItemRect(const TbMenuLevel& level, int16_t item)
{
    const int16_t count = TbCountMenuItems(level.menu);
    if (item < 1 || item > count)
        return Rect{};
    const int16_t first = FirstVisible(level, count);
    // An item scrolled out of view has an empty rectangle, just like one that does not exist.
    if (item < first || item > TbMenuLastVisible(level))
        return Rect{};
    int32_t top = RowsTop(level, first);
    for (int16_t i = first; i < item; ++i)
        top += ItemHeight(level.menu, i);
    return Rect{int16_t(top), int16_t(level.bounds.left + kTbMenuBorder),
        int16_t(top + ItemHeight(level.menu, item)), int16_t(level.bounds.right - kTbMenuBorder)};
}

// The zones cover the rows that RowsTop and TbMenuLastVisible leave free, so the three must change
// together. An empty rectangle means that nothing is hidden on that side.
Rect TbMenuScrollZoneRect(const TbMenuLevel& level, int8_t zone)
{
    const int16_t count = TbCountMenuItems(level.menu);
    if (count == 0 || OwnerDrawn(level.menu))
        return Rect{};
    const int16_t left = int16_t(level.bounds.left + kTbMenuBorder);
    const int16_t right = int16_t(level.bounds.right - kTbMenuBorder);
    if (zone == kTbMenuTopZone && FirstVisible(level, count) > 1) {
        const int16_t top = int16_t(level.bounds.top + kTbMenuBorder);
        return Rect{top, left, int16_t(top + kTbMenuRowHeight), right};
    }
    if (zone == kTbMenuBottomZone && TbMenuLastVisible(level) < count) {
        const int16_t bottom = int16_t(level.bounds.bottom - kTbMenuBorder);
        return Rect{int16_t(bottom - kTbMenuRowHeight), left, bottom, right};
    }
    return Rect{};
}

int8_t TbMenuScrollZoneAt(const TbMenuLevel& level, Point where)
{
    for (int8_t zone : {kTbMenuTopZone, kTbMenuBottomZone})
        if (TbPtInRect(where, TbMenuScrollZoneRect(level, zone)))
            return zone;
    return kTbMenuNoZone;
}

// An item above the view becomes the first row. For one below, the view moves down item by item,
// since separators and zones change how many rows fit: with twelve plain rows and room for ten,
// bringing item 11 into view from the top ends with first at 4. An item already in view moves
// nothing.
void TbMenuScrollToItem(TbMenuLevel& level, int16_t item)
{
    const int16_t count = TbCountMenuItems(level.menu);
    if (item < 1 || item > count || OwnerDrawn(level.menu))
        return;
    if (item < FirstVisible(level, count)) {
        level.first = item;
        return;
    }
    while (level.first < item && TbMenuLastVisible(level) < item)
        ++level.first;
}

Rect TbMenuBodyRect(const TbMenuLevel& level)
{
    return Rect{int16_t(level.bounds.top + kTbMenuBorder), int16_t(level.bounds.left + kTbMenuBorder),
        int16_t(level.bounds.bottom - kTbMenuBorder), int16_t(level.bounds.right - kTbMenuBorder)};
}

// Answers 0 on the borders and scroll zones and outside the menu. Separators and disabled items
// are answered like others; the callers decide what may be highlighted or chosen.
int16_t TbMenuItemAt(const TbMenuLevel& level, Point where)
{
    if (!TbPtInRect(where, level.bounds))
        return 0;
    if (const TbMenuDefinition* definition = TbGetMenuDefinition(level.menu)) {
        const Rect body = TbMenuBodyRect(level);
        if (definition->cellAt == nullptr || !TbPtInRect(where, body))
            return 0;
        // The definition gets the point relative to the body's corner; a negative answer becomes
        // 0, no cell.
        return std::max<int16_t>(definition->cellAt(definition->owner, int16_t(where.h - body.left),
            int16_t(where.v - body.top)), 0);
    }
    const int16_t count = TbCountMenuItems(level.menu);
    const int16_t first = FirstVisible(level, count);
    const int16_t last = TbMenuLastVisible(level);
    if (count == 0 || where.h < level.bounds.left + kTbMenuBorder || where.h >= level.bounds.right - kTbMenuBorder)
        return 0;
    int32_t top = RowsTop(level, first);
    for (int16_t item = first; item <= last; ++item) {
        const int32_t bottom = top + ItemHeight(level.menu, item);
        if (where.v >= top && where.v < bottom)
            return item;
        top = bottom;
    }
    return 0;
}

// --- the loops ---

int32_t TbMenuSelect(Point start)
{
    const int16_t title = TbMenuTitleAt(start);
    // Tested before the Tracker is made, so a press beside the titles neither touches the state
    // nor calls the bracket hook.
    if (title == 0)
        return 0;
    Tracker tracker(/*bar=*/true);
    tracker.OpenTitle(title, /*firstItem=*/false);
    return Track(tracker, /*mouseDown=*/true);
}

int32_t TbMenuKeyboardSelect(int16_t title)
{
    if (title < 1 || title > TbCountMenuBarMenus())
        return 0;
    Tracker tracker(/*bar=*/true);
    tracker.OpenTitle(title, /*firstItem=*/true);
    // No button is down, so a stray release outside the menu does not close it.
    return Track(tracker, /*mouseDown=*/false);
}

int16_t TbMenuTitleForMnemonic(uint8_t character)
{
    const uint8_t wanted = uint8_t(std::toupper(character));
    const int16_t count = TbCountMenuBarMenus();
    for (int16_t n = 1; n <= count; ++n) {
        unsigned char title[256];
        TbGetMenuTitle(TbGetMenuBarMenu(n), title);
        // The test for 0 is needed because FirstLetter gives 0 for a title without letter or
        // digit. Of two titles with the same letter the first one wins.
        if (wanted != 0 && FirstLetter(title) == wanted)
            return n;
    }
    return 0;
}

namespace {

// Searches items in order, going into each submenu where it stands. A disabled menu is skipped
// with what lies below it, and the depth limit ends the search where submenus lead back to each
// other.
int32_t FindKey(MenuHandle menu, uint8_t wanted, int16_t depth)
{
    if (menu == nullptr || depth >= kTbMenuMaxDepth || !TbIsMenuItemEnabled(menu, 0))
        return 0;
    const int16_t count = TbCountMenuItems(menu);
    for (int16_t item = 1; item <= count; ++item) {
        if (MenuHandle submenu = TbItemSubmenu(menu, item)) {
            if (const int32_t found = FindKey(submenu, wanted, int16_t(depth + 1)))
                return found;
            continue;
        }
        const uint8_t key = TbGetItemCmd(menu, item);
        // Both sides are in upper case, so 'o' and 'O' are the same key. A match that cannot be
        // chosen does not end the search; a later item with the same key can still be found.
        if (key > ' ' && key < 0x7F && std::toupper(key) == wanted && Choosable(menu, item))
            return Command(menu, item);
    }
    return 0;
}

} // namespace

// Menus are searched in bar order and the first match is answered, without opening a menu or
// changing the tracking state. Control characters and the space are no keys.
int32_t TbMenuKey(uint8_t character)
{
    const uint8_t wanted = uint8_t(std::toupper(character));
    if (wanted <= ' ')
        return 0;
    const int16_t count = TbCountMenuBarMenus();
    for (int16_t n = 1; n <= count; ++n)
        if (const int32_t found = FindKey(TbGetMenuBarMenu(n), wanted, 0))
            return found;
    return 0;
}

int32_t TbPopUpMenuSelect(MenuHandle menu, int16_t top, int16_t left, int16_t popUpItem)
{
    if (menu == nullptr)
        return 0;
    TbMenuLevel probe;
    probe.menu = menu;
    // So tall that the items fit without scrolling; with its top at 0, an item's top is its
    // distance from the menu's top, border included.
    probe.bounds = Rect{0, 0, 32767, 32767};
    const Rect item = TbMenuItemRect(probe, popUpItem);
    const int16_t offset = popUpItem >= 1 ? int16_t(item.top) : int16_t(0);
    Tracker tracker(/*bar=*/false);
    // Raises the menu so that the item's row lies at the wanted top: with item 3 starting 40 down
    // and a top of 200, the menu opens at 160. For item 0, or one past the end, the menu itself
    // starts at the top given.
    tracker.OpenPopUp(menu, Point{int16_t(top - offset), left});
    if (popUpItem >= 1)
        TbMenuScrollToItem(tracker.Deepest(), popUpItem);   // the current item shows
    // If the button is still held, its release ends the drag; if it is already up, the menu waits
    // for a new press or a key.
    return Track(tracker, TbMouseStillDown());
}

// VMenuToolBar: a toolbar whose items are menu titles (VMenuButton, 'XMBU'),
// a menu bar inside a dock view. It is built from its 'XMBA' description,
// always as wide as the dock view when docked at the top or bottom, with a
// close button at its right end when the description asks for one. A left
// press on a title shows it pressed and pops its menu up below it (to its
// right when the bar floats or is docked at a side); when the menu closes
// the dock view hears of it (kBarMsgMenuClosed) and a choice it answers is
// delivered. A menu closed over its own title leaves the title remembered,
// and the next press on it only forgets it, so that a second click on an
// open title closes the menu rather than opening it again. The menus can
// also move into a native menu bar (MakeMenuBar) and back. One thread.
#pragma once

#include "framework/controls/VToolBar.h"

#include <memory>
#include <vector>

class VMenuBar;
class VMenuButton;
class VPushButton;

// A menu of the menu toolbar closed; the dock view's answer is a menu
// choice (menu id and item) to deliver, or 0.
constexpr int32_t kBarMsgMenuClosed = -984;
// The close button's description among the framework's resources.
constexpr int16_t kMenuToolBarCloseButton = 9054;
constexpr int32_t kMenuToolBarCloseSize = 20;

class VMenuToolBar : public VToolBar {
public:
    // Built from the 'XMBA' of the id (an empty bar when it is missing),
    // then docked in the dock view.
    VMenuToolBar(VDockView* dock, VPainter* painter, VResourceFile* file, int16_t id);
    // The floating copy of the source bar.
    VMenuToolBar(VView* parent, const VMenuToolBar& source, int32_t ownerProcess);
    ~VMenuToolBar() override;

    bool IsMenuToolBar() const override;
    // The close button shows only at the top or bottom; the titles learn
    // the side, sized against the width the side gives the bar.
    void SetDockSide(uint8_t side) override;
    void SaveState(VResourceFile* file) override;
    void Layout() override;
    // Left presses track the titles like a menu bar; right presses and
    // releases are the toolbar's.
    bool DispatchClick(VClic& click) override;

    // The shown titles, in order of position, become a native menu bar; the
    // titles and the close button hide (the whole bar when it holds
    // nothing else). RemoveMenuBar undoes it.
    void MakeMenuBar();
    void RemoveMenuBar();
    VMenuBar* GetMenuBar() const { return fMenuBar.get(); }

    VPushButton* GetCloseButton() const { return fCloseButton; }
    // The two further texts of the description (Pascal strings).
    const unsigned char* GetFurtherText(int32_t index) const { return fTexts[index == 0 ? 0 : 1]; }
    // The title whose menu closed over itself, or null.
    const VMenuButton* GetRememberedTitle() const { return fRemembered; }

private:
    void AddCloseButton(VResourceFile* file);
    // The shown, enabled item under the point (bar coordinates), or null.
    VFrame* ItemAtPoint(int32_t x, int32_t y) const;
    void TrackTitle(VMenuButton& title, VClic& click);

    unsigned char fTexts[2][32] = {};
    bool fCloseFlag = false;
    VPushButton* fCloseButton = nullptr;
    std::unique_ptr<VMenuBar> fMenuBar;
    // What MakeMenuBar hid; empty with fBarHidden when it hid the bar.
    std::vector<VFrame*> fHiddenItems;
    bool fBarHidden = false;
    const VMenuButton* fRemembered = nullptr;
};

// VDropDown: a closed field with an arrow button that opens a pop-up list
// in a window of its own (VDropWindow) below the field, or above it when
// the list does not fit below in the top window. While the list is open
// the drop-down runs its own event loop: keys go to the drop-down, a press
// in the list goes to the list, a press outside closes the list as
// cancelled; the loop ends when the open flag is cleared (a choice, Return,
// Escape, a press outside). No other language process runs meanwhile. The
// subclass makes the list, its choices and the edit frame of an editable
// field.
#pragma once

#include "framework/controls/VListControl.h"

#include <memory>

class VDropWindow;
class VRect;

// Messages of the open list to its drop-down.
constexpr int32_t kFrameMsgCloseList = -994;       // close the list
constexpr int32_t kFrameMsgListChoiceMoved = -1000;   // the current row changed

// A click far outside everything: the list is opened by a key.
constexpr int32_t kDropDownKeyClick = -32000;

class VDropDown : public VListControl {
public:
    VDropDown(VView* parent, int32_t commandNumber);
    ~VDropDown() override;

    void DrawContent(VPainter& painter) override;
    bool OnMouseDown(VClic& click) override;
    void OnActivate(bool active) override;
    bool OnMouseWheel(VClic& click) override;
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override;

    // --- the drop-down's own hooks ---
    virtual bool HasChoices() const;
    virtual bool IsEditable() const { return fEditable; }
    virtual int32_t GetListHeight(int32_t available) const;
    virtual int32_t GetListWidth(int32_t available) const;
    virtual void DrawValue(VPainter& painter, const VRect& rect);
    void GetArrowRect(VRect& out) const;
    void GetTextRect(VRect& out) const;
    // The open-list loop; returns once the list closed.
    virtual void RunList(VClic& click);
    virtual void CreateList(VDropWindow& window) = 0;
    virtual void DeleteList() = 0;
    virtual void DropAndChoose(VClic& click) = 0;
    virtual void CreateEditFrame() = 0;
    virtual void TakeListChoice() = 0;

    void SetEditable(bool editable) { fEditable = editable; }
    void SetFramed(bool framed) { fFramed = framed; }
    bool IsOpen() const { return fOpen; }
    bool IsCancelled() const { return fCancelled; }
    // Where the list window went in the last RunList, in global coordinates.
    const VRect& GetLastListPlace() const;

protected:
    // Clears the open flag: the loop ends after the event being handled.
    void CloseList(bool cancelled);
    void SetCommitted(bool committed) { fCommitted = committed; }
    bool IsCommitted() const { return fCommitted; }
    void SetCancelled(bool cancelled) { fCancelled = cancelled; }
    VPainter* GetListPainter() const { return fListPainter; }
    VDropWindow* GetDropWindow() const { return fDropWindow.get(); }
    // The list's frame while open (a child of the drop window), else null.
    virtual VFrame* GetListFrame() const = 0;

private:
    // Places the window below (or above) the control within the top window.
    void PlaceList(VDropWindow& window);
    bool HandleListEvent(const struct TbEventRecord& event);

    VPainter* fListPainter = nullptr;
    std::unique_ptr<VDropWindow> fDropWindow;
    std::unique_ptr<VRect> fLastPlace;
    bool fEditable = false;
    bool fOpen = false;
    bool fCancelled = false;
    bool fCommitted = false;
    bool fFramed = true;
    uint8_t fNesting = 0;
};

// VTextDropDown: a drop-down whose choices are the texts of its command's
// choice list and whose value is the chosen text; its field may be
// editable (a field, VNatifEditFrame, while it has the focus, with an
// optional input filter), and Return commits typed text as the edit box does. The
// list shows at most the maximum rows (5 unless the description says)
// of 17 pixels (10 points at 96 pixels per inch, plus 4). The choice list
// and the filter are the command's and the drop-down's own.
#pragma once

#include "framework/controls/VDropDown.h"

#include <memory>

class VFrameTextEdit;
class VInputFilter;
class VNatifEditFrame;
class VTextDropDownList;

// The row height of the lists: 10 points at 96 pixels per inch, plus 4.
constexpr int32_t kDropDownRowHeight = 4 + 96 * 10 / 72;

class VTextDropDown : public VDropDown {
public:
    explicit VTextDropDown(VView* parent, int32_t commandNumber = 0);
    // From an 'XDRP' description; a missing one gives (0, 0) and 60 x 20.
    VTextDropDown(VView* parent, VPainter* painter, VResourceFile* file, int16_t id, int32_t commandNumber);
    ~VTextDropDown() override;

    bool HasChoices() const override;
    int32_t GetListHeight(int32_t available) const override;
    void DrawValue(VPainter& painter, const VRect& rect) override;
    void CreateList(VDropWindow& window) override;
    void DeleteList() override;
    void DropAndChoose(VClic& click) override;
    void CreateEditFrame() override;
    void TakeListChoice() override;
    void EnsureValue() override;
    int16_t DoKey(const VKeySwitch& key) override;
    void GainFocus() override;
    void LoseFocus(VFrame* newFocus) override;
    bool CanLoseFocus() const override;
    void Close() override;
    bool OnMouseWheel(VClic& click) override;
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override;

    // Stores the typed text; false when the owner refused it.
    bool Commit();
    void SetFilter(std::unique_ptr<VInputFilter> filter);
    void SetMaximumRows(int16_t rows) { fMaximumRows = rows > 0 ? rows : 5; }
    VTextDropDownList* GetListView() const { return fList; }
    VFrameTextEdit* GetEditFrame() const { return fEdit; }

protected:
    VFrame* GetListFrame() const override;

private:
    void DeleteEditFrame();
    // The text of choice n (from 1) into out; false outside the list.
    bool ChoiceText(int32_t n, VString& out) const;

    // The field (with its text-edit frame) while the drop-down is edited.
    std::unique_ptr<VNatifEditFrame> fField;
    VFrameTextEdit* fEdit = nullptr;
    std::unique_ptr<VInputFilter> fFilter;
    VTextDropDownList* fList = nullptr;   // a child of the drop window while open
    int16_t fMaximumRows = 5;
    bool fCommitTyped = false;
};

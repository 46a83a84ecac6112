// VMenuChooser: the base of the small buttons that show their command's
// value as a swatch (a colour, a pattern, a line width) beside an optional
// icon and let the user pick another value from a pop-up menu. Choosers
// never take the focus. The icon is shared with clones.
#pragma once

#include "framework/controls/VControl.h"

#include <memory>

class VIcon;
class VShape;

class VMenuChooser : public VControl {
public:
    VMenuChooser(VView* parent, int32_t commandNumber);
    // From an 'XCCH' description; a missing one gives (0, 0) and 20 x 20.
    VMenuChooser(VView* parent, VPainter* painter, VResourceFile* file, int16_t id, int32_t commandNumber);

    bool IsActiveAndShown() const override;
    void DrawContent(VPainter& painter) override;
    void CopyFrom(VView* newParent, const VFrame& source, bool flag) override;

    // Draws the command's value in the rectangle.
    virtual void DrawSwatch(VPainter& painter, const VShape& rect) = 0;

    // The swatch's rectangle in the chooser.
    void GetSwatchRect(VShape& out) const;
    int16_t GetMenuId() const { return fMenuId; }
    VIcon* GetIcon() const { return fIcon.get(); }

protected:
    // The command has no value or a null one: the swatch shows the checker.
    bool HasNoValue() const;
    // A text centred in the rectangle in interface font 5, colour 10.
    static void DrawCentredText(VPainter& painter, const VString& text, const VShape& rect);
    bool CanChoose() const { return GetCommand() != nullptr && IsCommandEnabled(); }
    VResourceFile* GetFile() const { return fFile; }

private:
    std::shared_ptr<VIcon> fIcon;
    int16_t fMenuId = 0;
    VResourceFile* fFile = nullptr;
};

// The controls' default looks.
#include "forms/runtime/FormControlLooks.h"

#include "forms/runtime/VFormObject.h"

#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_FormObjectFacts.h"
#include "forms/appearance/VI_Manager.h"
#include "forms/appearance/VI_TabInfoBlock.h"

#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VLookHandler.h"
#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/VPainter.h"
#include "framework/core/VStr.h"

#include <algorithm>
#include <cstring>

namespace {

// The look kind the buttons are drawn in: the classic Windows look.
constexpr int16_t kControlLookKind = 2;

FormControlLooks sDefaultLooks;
// Points at the looks in use and owns nothing: a replacement set through SetFormControlLooks must
// outlive its use here.
FormControlLooks* sLooks = &sDefaultLooks;

} // namespace

void FormControlLooks::DrawControl(VPainter& painter, uint8_t displayKind, const Rect& rect, int32_t state,
    const std::string& label, bool isDefault, int16_t fontId, int16_t fontSize, int16_t fontStyle, bool focused)
{
    // A disabled state stands for the same state drawn disabled.
    const bool disabled = state >= kLookStateDisabled && state <= kLookStateDisabledMixed;
    // Back to the plain state, so that the tests below need to know only normal, on and mixed; the
    // disabled part travels on in its own flag. Both drawing paths rely on this.
    if (disabled)
        state -= kLookStateDisabled;
    if (LookManager() != nullptr) {
        // The look manager's handler of the application's look draws it.
        unsigned char title[256];
        // A length byte followed by the characters, with no terminator: a label of 300 characters
        // is cut to 255, which with the length byte fills the 256 bytes exactly.
        title[0] = uint8_t(std::min<size_t>(label.size(), 255));
        std::memcpy(title + 1, label.data(), title[0]);
        VI_FormObjectFacts facts;
        facts.type = kFormObjectActive;
        // Any display kind other than a check box or radio button is drawn as a push button.
        facts.subtype = displayKind == kDisplayCheckBox ? kKindCheckBox
            : displayKind == kDisplayRadioButton       ? kKindRadioButton
                                                       : kKindPushButton;
        // The facts hold pointers to the rectangle and to the local title, so they must not be
        // used after this block.
        facts.bounds = &rect;
        facts.title = title;
        facts.threeState = state == kLookStateMixed;
        facts.valueLong = state == kLookStateOn ? 1 : state == kLookStateMixed ? 2 : 0;
        facts.fontId = fontId;
        facts.fontSize = fontSize;
        facts.fontStyle = fontStyle;
        facts.focused = focused;
        facts.disabled = disabled;
        // The default button is told by its flag, set after set-up.
        VIObj control;
        control.SetFromFormObject(facts);
        if (isDefault)
            control.desc.flags |= kFlagDefault;
        // With a manager but no handler, control falls through to the classic drawing below.
        if (VI_Handler* handler = LookManager()->GetHandler(-1); handler != nullptr) {
            ::DrawControl(painter, control, handler);
            return;
        }
    }
    // The painter's look is switched only for this drawing; the last line puts the previous one
    // back, so a return added in between would have to restore it too.
    const int16_t previous = painter.SelectLook(kControlLookKind);
    VObject* look = painter.GetLookHandler();
    VStr<255> text;
    text.FromChars(label.data(), 0, int32_t(label.size()), 0);
    const int32_t width = int32_t(rect.right) - rect.left;
    const int32_t height = int32_t(rect.bottom) - rect.top;
    if (displayKind == kDisplayButton || displayKind == kDisplayDefaultButton) {
        // For a button the "on" face marks the default button, as isDefault says, whatever the
        // state passed in; of that state only the disabled part counts here.
        const int32_t face = isDefault ? kLookStateOn : kLookStateNormal;
        DrawLookElementWith(look, painter, kLookElementPushButton, disabled ? face + kLookStateDisabled : face,
            rect.left, rect.top, width, height, &text, nullptr);
        // The label goes over the face in the same rectangle, so it must be drawn second.
        DrawLookElementWith(look, painter, kLookElementButtonLabel, disabled ? kLookStateDisabled : kLookStateNormal,
            rect.left, rect.top, width, height, &text, nullptr);
    } else {
        // Check boxes and radio buttons: the classic on/off control.
        painter.UseStandardFont(0);
        // Mixed is -1 for this control, unlike the 2 the look manager's facts take.
        DrawOnOffPair(painter, rect, state == kLookStateOn ? 1 : state == kLookStateMixed ? -1 : 0, label.data(),
            int32_t(label.size()), /*round=*/displayKind == kDisplayRadioButton);
    }
    painter.SelectLook(previous);
}

bool FormControlLooks::DrawLookControl(VPainter& painter, const VI_FormObjectFacts& facts)
{
    // The description owns the tabs from set-up on.
    VIObj control;
    control.SetFromFormObject(facts);
    // When set-up did not take the tabs over, they are deleted here, before the handler is looked
    // up, so the caller must not release them even when the answer is false.
    if (facts.tabs != nullptr && control.ownsExtra == 0)
        delete facts.tabs;
    VI_Manager* manager = LookManager();
    VI_Handler* handler = manager != nullptr ? manager->GetHandler(-1) : nullptr;
    if (handler == nullptr)
        return false;
    control.UpdateGeometry();
    ::DrawControl(painter, control, handler);
    return true;
}

void FormControlLooks::DrawBorder(VPainter& painter, uint8_t displayKind, const Rect& rect, uint8_t style,
    bool focused)
{
    VI_Manager* manager = LookManager();
    VI_Handler* handler = manager != nullptr ? manager->GetHandler(-1) : nullptr;
    if (handler == nullptr) {
        if (style == 0)
            return;
        painter.SetLineRGB(0, 0, 0);
        // The frame lies one pixel outside the rectangle: left 10 and right 50 give a start of 9
        // and a width of 42.
        painter.FrameRectXYWH(rect.left - 1, rect.top - 1, int32_t(rect.right) - rect.left + 2,
            int32_t(rect.bottom) - rect.top + 2);
        return;
    }
    // The look's frame of the object's area: the style is its variant.
    VIObj control;
    // No form object facts describe a border, so the description is filled in by hand, flags
    // included.
    control.desc.partCode = kPartAreaFrame;
    control.desc.kind = displayKind;
    control.desc.bounds = rect;
    control.desc.variant = style;
    // The look's own colours, as for the controls.
    control.desc.foreColorCode = -1;
    control.desc.backColorCode = -2;
    control.desc.flags = kFlagActive | kFlagEnabled;
    if (focused)
        control.desc.flags |= kFlagFocused;
    control.UpdateGeometry();
    ::DrawControl(painter, control, handler);
}

FormControlLooks& CurrentFormControlLooks()
{
    return *sLooks;
}

void SetFormControlLooks(FormControlLooks* looks)
{
    // Null selects the built-in looks, which keeps the pointer valid for CurrentFormControlLooks
    // to dereference unchecked.
    sLooks = looks != nullptr ? looks : &sDefaultLooks;
}


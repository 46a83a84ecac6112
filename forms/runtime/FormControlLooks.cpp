// The controls' default looks.
#include "forms/runtime/FormControlLooks.h"

#include "forms/runtime/VFormObject.h"

#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VLookHandler.h"
#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/VPainter.h"
#include "framework/core/VStr.h"

namespace {

// The look kind the buttons are drawn in: the classic Windows look.
constexpr int16_t kControlLookKind = 2;

FormControlLooks sDefaultLooks;
FormControlLooks* sLooks = &sDefaultLooks;

} // namespace

void FormControlLooks::DrawControl(VPainter& painter, uint8_t displayKind, const Rect& rect, int32_t state,
    const std::string& label, bool isDefault)
{
    const int16_t previous = painter.SelectLook(kControlLookKind);
    VObject* look = painter.GetLookHandler();
    VStr<255> text;
    text.FromChars(label.data(), 0, int32_t(label.size()), 0);
    const int32_t width = int32_t(rect.right) - rect.left;
    const int32_t height = int32_t(rect.bottom) - rect.top;
    if (displayKind == kDisplayButton || displayKind == kDisplayDefaultButton) {
        DrawLookElementWith(look, painter, kLookElementPushButton, isDefault ? kLookStateOn : kLookStateNormal,
            rect.left, rect.top, width, height, &text, nullptr);
        DrawLookElementWith(look, painter, kLookElementButtonLabel, kLookStateNormal, rect.left, rect.top, width,
            height, &text, nullptr);
    } else {
        // Check boxes and radio buttons: the classic on/off control.
        painter.UseStandardFont(0);
        DrawOnOffPair(painter, rect, state == kLookStateOn ? 1 : state == kLookStateMixed ? -1 : 0, label.data(),
            int32_t(label.size()), /*round=*/displayKind == kDisplayRadioButton);
    }
    painter.SelectLook(previous);
}

FormControlLooks& CurrentFormControlLooks()
{
    return *sLooks;
}

void SetFormControlLooks(FormControlLooks* looks)
{
    sLooks = looks != nullptr ? looks : &sDefaultLooks;
}


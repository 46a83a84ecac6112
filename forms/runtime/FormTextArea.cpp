#include "forms/runtime/FormTextArea.h"

#include "forms/runtime/VFormContext.h"

#include "framework/controls/VFrameTextEdit.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VRect.h"
#include "framework/util/ValueCell.h"

#include "platform/native/NativeRichText.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbTextEdit.h"

#include "structure/FormObjects.h"

#include <string>

uint32_t TextAreaFrameStyle(const TextAreaFacts& facts)
{
    uint32_t style = kTextAreaStyleBase;
    if (facts.scrollable)
        style |= kTextAreaStyleScrollable;
    if (facts.transparent)
        style |= kTextAreaStyleTransparent;
    if (facts.font == kTbPasswordFont)
        style |= kTextAreaStylePassword;
    if (facts.verticalBar)
        style |= kTextAreaStyleVerticalBar;
    if (!facts.hidden)
        style |= kTextAreaStyleVisible;
    return style;
}

int16_t TextAreaAlignment(int16_t code)
{
    switch (code) {
    case 8: return 1;
    case 9: return 2;
    case 11: return 3;
    default: return 0;
    }
}

namespace {

// The frame's colours are 0x00BBGGRR; the description's 0x00RRGGBB.
uint32_t ColourRefOf(int32_t rgb)
{
    const uint32_t c = uint32_t(rgb);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

} // namespace

VFormTextEdit::VFormTextEdit(VFormContext* context, FormObject* description, int32_t page)
    : VFormFrame(context, description, page)
{
}

VFormTextEdit::~VFormTextEdit() = default;

void VFormTextEdit::CreateNativeParts()
{
    ValueCell cell;
    bool owned = false;
    const bool read = GetValue(&cell, &owned);
    const bool text = read && Description()->kind == FormObjectKind::kField && CellType(&cell) == kCellText;
    ReleaseValue(&cell, owned);
    if (!text) {
        fEditMode = kTextAreaNoFrame;
        fTextFrame.reset();
        return;
    }
    fEditMode = kTextAreaInFrame;
    std::string shown;
    GetEditString(&shown);
    BuildTextFrame(shown);
}

VFrameTextEdit* VFormTextEdit::BuildTextFrame(const std::string& text)
{
    const FormObject& o = *Description();
    TextAreaFacts facts;
    facts.scrollable = o.verticalBar || o.horizontalBar;
    facts.font = o.font;
    facts.verticalBar = o.verticalBar;
    facts.hidden = IsHidden();
    // A field's stored block (28 bytes from the description's offset 50)
    // holds no scrollable-text byte (93) and no transparent byte (122): the
    // text scrolls when the object shows a bar, and a text area is never
    // transparent. The frame takes no character set: objects keep no
    // dialect of their own here, the program's one script serves them all.
    const uint32_t style = TextAreaFrameStyle(facts);
    // The object's rectangle with its origin at the object's top left.
    const Rect r = GetLocalRect();
    const VRect bounds(0, 0, int32_t(r.right) - r.left, int32_t(r.bottom) - r.top);
    // The form's window has no view of the framework to host the frame:
    // the object holds it and draws it in its rectangle.
    fTextFrame = std::make_unique<VFrameTextEdit>(nullptr, style, &bounds, nullptr);
    VFrameTextEdit& frame = *fTextFrame;
    frame.SetEditorVisibleQuietly(!facts.hidden);
    // The frame's look is that of its characters: the text goes in first,
    // so that the look set next is the text's (an empty frame would keep
    // none of it).
    frame.SetMacText(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), kTextEditReplaceAll);
    unsigned char name[256] = {};
    TbGetFontName(o.font, name);
    if (name[0] != 0) {
        const std::string face(reinterpret_cast<const char*>(name + 1), name[0]);
        frame.SetFontName(face.c_str(), kTextEditScopeAll);
    }
    if (o.fontSize > 0)
        frame.SetFontSize(o.fontSize, kTextEditScopeAll);
    // The Mac style bits: bold 1, italic 2, underline 4; strike-out 8.
    frame.SetItalic((o.style & 0x02) != 0, kTextEditScopeAll);
    frame.SetBold((o.style & 0x01) != 0, kTextEditScopeAll);
    frame.SetStrikeout((o.style & 0x08) != 0, kTextEditScopeAll);
    frame.SetUnderline((o.style & 0x04) != 0, kTextEditScopeAll);
    frame.SetBackgroundColorRef(ColourRefOf(o.backColor));
    frame.SetColorRef(ColourRefOf(o.foreColor), kTextEditScopeAll);
    switch (TextAreaAlignment(GetAlignment())) {
    case 1: frame.SetAlignment(NativeRichAlign::kLeft, kTextEditScopeAll); break;
    case 2: frame.SetAlignment(NativeRichAlign::kRight, kTextEditScopeAll); break;
    case 3: frame.SetAlignment(NativeRichAlign::kCentre, kTextEditScopeAll); break;
    default: break;
    }
    // Giving the text its look is no change of the value.
    frame.SetModifiedMark(false);
    frame.SetChanged(false);
    frame.ClearUndo();
    return fTextFrame.get();
}

bool VFormTextEdit::HandleKeyDown(uint16_t character, uint8_t modifiers)
{
    if (fEditMode != kTextAreaInFrame || fTextFrame == nullptr)
        return false;
    fTextFrame->HandleKey(character, modifiers);
    MarkDirty(/*force=*/false);
    return true;
}

bool VFormTextEdit::HandleMouseDown(Point point, bool shift, bool command)
{
    if (fEditMode != kTextAreaInFrame || fTextFrame == nullptr)
        return false;
    const Rect r = GetLocalRect();
    fTextFrame->ClickAt(int32_t(point.h) - r.left, int32_t(point.v) - r.top, shift, command);
    MarkDirty(/*force=*/false);
    return true;
}

void VFormTextEdit::OnGettingFocus()
{
    if (fEditMode == kTextAreaInFrame && fTextFrame != nullptr)
        fTextFrame->GainFocus();
}

void VFormTextEdit::DrawObject(VPainter& painter, int32_t mode)
{
    if (fTextFrame == nullptr || IsHidden()) {
        VFormObject::DrawObject(painter, mode);
        return;
    }
    const Rect r = GetLocalRect();
    const int32_t width = int32_t(r.right) - r.left;
    const int32_t height = int32_t(r.bottom) - r.top;
    if (width <= 0 || height <= 0)
        return;
    PlaceView(*fTextFrame);
    VPainterClipSaver clip(painter);
    painter.ClipToRect(VShape(r.left, r.top, width, height), /*intersect=*/true);
    VPainterOriginGuard origin(painter, r.left, r.top);
    fTextFrame->DrawContent(painter);
}

VFormTextEdit* TextAreaOf(VFormObject* object)
{
    return dynamic_cast<VFormTextEdit*>(object);
}

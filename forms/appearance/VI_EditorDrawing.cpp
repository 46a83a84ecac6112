// The form editor's controls drawn through the looks.
#include "forms/appearance/VI_EditorDrawing.h"

#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_FormObjectFacts.h"
#include "forms/appearance/VI_Manager.h"
#include "forms/appearance/VI_TabInfoBlock.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A Pascal copy of the text, cut to 255 characters.
void ToPascal(const std::string& text, unsigned char out[256])
{
    out[0] = uint8_t(std::min<size_t>(text.size(), 255));
    std::memcpy(out + 1, text.data(), out[0]);
}

// The object as the looks describe it: enabled, not pressed, in its font
// and colours, drawn as the part.
bool DrawAsPart(VPainter& painter, const VI_EditorObject& object, VI_Handler* handler, int16_t part, uint8_t kind,
    const std::string& title, VI_TabInfoBlock* tabs)
{
    std::unique_ptr<VI_TabInfoBlock> owned(tabs);
    if (handler == nullptr)
        return false;
    unsigned char text[256];
    ToPascal(title, text);
    VI_FormObjectFacts facts;
    facts.type = kFormObjectActive;
    facts.subtype = kind;
    facts.bounds = &object.bounds;
    facts.title = text;
    facts.fontId = object.fontId;
    facts.fontSize = object.fontSize;
    facts.fontStyle = object.fontStyle;
    facts.foreColorCode = object.foreColorCode;
    facts.backColorCode = object.backColorCode;
    facts.tabs = owned.get();
    VIObj control;
    control.SetFromFormObject(facts);
    if (control.ownsExtra != 0)
        (void)owned.release();   // the description owns the tabs now
    control.desc.partCode = part;
    control.desc.flags = uint8_t(control.desc.flags | kFlagActive | kFlagEnabled);
    control.hiliteState = kHiliteNormal;
    control.UpdateGeometry();
    DrawControl(painter, control, handler);
    return true;
}

} // namespace

bool DrawEditorTabControl(VPainter& painter, const VI_EditorObject& object, VI_Handler* handler)
{
    // A tab a string of the object's list, else one tab with its text.
    std::vector<std::string> labels = object.labels;
    if (labels.empty())
        labels.push_back(object.text);
    auto tabs = std::make_unique<VI_TabInfoBlock>(int16_t(std::min<size_t>(labels.size(), 255)));
    for (size_t i = 0; i < labels.size() && i < 255; ++i) {
        unsigned char label[256];
        ToPascal(labels[i], label);
        tabs->SetTab(int32_t(i), label, false, true);
    }
    return DrawAsPart(painter, object, handler, kPartTabControl, kKindTabControl, object.text, tabs.release());
}

bool DrawEditorBevelButton(VPainter& painter, const VI_EditorObject& object, VI_Handler* handler)
{
    return DrawAsPart(painter, object, handler, kPartBevelButton, object.kind, object.text, nullptr);
}

bool DrawEditorPopup(VPainter& painter, const VI_EditorObject& object, VI_Handler* handler)
{
    return DrawAsPart(painter, object, handler, kPartComboBox, object.kind, object.text, nullptr);
}

bool DrawEditorButtonGrid(VPainter& painter, const VI_EditorObject& object, VI_Handler* handler)
{
    return DrawAsPart(painter, object, handler, kPartButtonGrid, kKindButtonGrid, object.format, nullptr);
}

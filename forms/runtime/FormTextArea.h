// A text area: a field object whose value is a text, shown and edited in a
// rich-text frame of its own that the object hosts, so that the text keeps
// its fonts, styles and colours as it is typed. The frame is built as the
// object's parts are made (CreateNativeParts) and only for a text value;
// any other value leaves the object without a frame, and it draws like
// any field. Keystrokes, mouse-downs and the focus go to the frame while
// it exists. One thread: the fiber of the process whose form shows it.
#pragma once

#include "forms/runtime/VFormFrame.h"

#include <cstdint>
#include <memory>
#include <string>

class VFrameTextEdit;

// The edit modes of a text area.
constexpr int32_t kTextAreaNoFrame = 0;
constexpr int32_t kTextAreaInFrame = 2;

// Creation style bits of a text area's frame.
constexpr uint32_t kTextAreaStyleBase = 0x30010;
constexpr uint32_t kTextAreaStyleScrollable = 0x1000;
constexpr uint32_t kTextAreaStyleTransparent = 0x40;
constexpr uint32_t kTextAreaStylePassword = 0x200;
constexpr uint32_t kTextAreaStyleVerticalBar = 0x87;
constexpr uint32_t kTextAreaStyleVisible = 0x40000;

// What the frame's style is made of.
struct TextAreaFacts {
    bool scrollable = false;   // the text scrolls
    bool transparent = false;  // the form shows through
    int16_t font = 0;          // the password font asks for bullets
    bool verticalBar = false;
    bool hidden = false;
};

// The frame's creation style of the facts.
uint32_t TextAreaFrameStyle(const TextAreaFacts& facts);
// The frame's alignment of a stored alignment code: 8 left (1), 9 right
// (2), 11 centre (3), any other 0 (the frame's own).
int16_t TextAreaAlignment(int16_t code);

class VFormTextEdit final : public VFormFrame {
public:
    VFormTextEdit(VFormContext* context, FormObject* description, int32_t page);
    ~VFormTextEdit() override;

    // Reads the value: a field's text makes the frame (edit mode 2), loaded
    // with the text; anything else leaves the object without one (mode 0).
    void CreateNativeParts();
    // The frame holding the text (Mac text) in the object's font, size,
    // style, colours and alignment, over the object's rectangle; visible
    // unless the object is hidden. Answers the frame.
    VFrameTextEdit* BuildTextFrame(const std::string& text);

    // A keystroke: the frame's while it exists; false (not taken) without.
    bool HandleKeyDown(uint16_t character, uint8_t modifiers);
    // A mouse-down at the point (form coordinates) goes to the frame.
    bool HandleMouseDown(Point point, bool shift, bool command);
    // The frame takes the focus.
    void OnGettingFocus();

    // Without a frame the object draws as any field; with one, the frame
    // draws inside the object's rectangle.
    void DrawObject(VPainter& painter, int32_t mode) override;

    int32_t EditMode() const { return fEditMode; }
    VFrameTextEdit* TextFrame() const { return fTextFrame.get(); }

private:
    int32_t fEditMode = kTextAreaNoFrame;
    std::unique_ptr<VFrameTextEdit> fTextFrame;
};

// The text area of the runtime object (null: not one).
VFormTextEdit* TextAreaOf(VFormObject* object);

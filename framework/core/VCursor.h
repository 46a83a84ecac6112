// The framework's cursor object: which cursor shape the program shows. The
// window layer draws it; until then the object only keeps the shape, so
// code that sets cursors runs without a screen. One exists from the
// framework start-up to its shutdown (gCursor).
#pragma once

#include "framework/core/VObject.h"

constexpr int16_t kCursorArrow = 0;

class VCursor : public VObject {
public:
    VCursor();
    ~VCursor() override;

    VCursor(const VCursor&) = delete;
    VCursor& operator=(const VCursor&) = delete;

    int16_t GetShape() const { return fShape; }
    void SetShape(int16_t shape) { fShape = shape; }

private:
    int16_t fShape = kCursorArrow;
};

extern VCursor* gCursor;

// A point in integer pixels, in the coordinate space of whoever uses it. A
// plain value: copies are independent; streaming is not supported (the
// root class's stream operations answer -2).
#pragma once

#include "framework/core/VObject.h"

class VPoint : public VObject {
public:
    VPoint() = default;
    VPoint(int32_t x, int32_t y);
    VPoint(const VPoint& other);
    VPoint& operator=(const VPoint& other);

    virtual void GetPosition(int32_t* x, int32_t* y) const;
    virtual void SetPosition(int32_t x, int32_t y);
    virtual void Offset(int32_t dx, int32_t dy);

    void Assign(const VPoint& other);
    // Through SetPosition, the other coordinate unchanged.
    void SetX(int32_t x);
    void SetY(int32_t y);
    bool Equals(const VPoint& other) const;
    bool Differs(const VPoint& other) const { return !Equals(other); }

    int32_t X() const { return fX; }
    int32_t Y() const { return fY; }

private:
    int32_t fX = 0;
    int32_t fY = 0;
};

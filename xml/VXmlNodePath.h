// A cursor over an element path: "/Root/Child/Item[2]" is taken one component
// at a time. A leading "/", the same path without it and the same path with a
// trailing "/" walk the same components. The cursor owns a copy of the path.
#pragma once

#include "framework/core/VText.h"

class VXmlNodePath : public VObject {
public:
    explicit VXmlNodePath(const VString& path);

    VXmlNodePath(const VXmlNodePath&) = delete;
    VXmlNodePath& operator=(const VXmlNodePath&) = delete;

    // The next component into component; false when none is left.
    bool NextComponent(VString& component);
    // The component last taken is the path's first.
    bool IsFirst() const { return fTaken < 2; }
    // Nothing follows the component last taken.
    bool IsLast() const { return fRemaining.GetLength() == 0; }
    // The path holds no "/" at all.
    bool IsSingleName() const { return fSingleName; }

private:
    VText fRemaining;
    bool fSingleName;
    int32_t fTaken = 0;
};

// Construction of an empty owning value by kind number. Each value class of
// the framework that can be made this way is listed here.
#include "framework/core/VValue.h"

VValue* NewValueOfKind(int32_t kind)
{
    switch (kind) {
    default:
        return new VEmpty();
    }
}

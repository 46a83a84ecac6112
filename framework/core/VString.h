// The abstract string value: one interface over three character sets (Mac
// Roman, ANSI, UTF-16) and three storage forms. Every string carries its
// international manager, through which conversions and comparisons go.
#pragma once

#include "framework/core/VValue.h"

class VString : public VValueSingle {
public:
    VString() = default;
};

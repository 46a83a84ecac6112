// VIconDropDownList: the open list of a drop-down whose rows are icons. It
// is a scrolled view with no behaviour of its own: what it shows is what
// its owner puts into it. One thread.
#pragma once

#include "framework/controls/VScrolledView.h"

class VIconDropDownList : public VScrolledView {
public:
    using VScrolledView::VScrolledView;
};

// The child of a scrolling pane that holds the scrolled content. It is a
// plain visual in every respect; only its type tells the pane which child to
// move.
#pragma once

#include "UI/Components/Visual/ComponentVisual.h"

namespace KestUI
{

class ComponentScrollableSpace : public ComponentVisual
{
public:
    ComponentScrollableSpace();
    ~ComponentScrollableSpace() override;
};

} // namespace KestUI

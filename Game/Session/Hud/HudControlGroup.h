// A HUD control that moves a set of child controls with it. The children
// are controls of the HUD list in their own right; the group only remembers
// them, each with its displacement from the group and the delegate that
// binds it (called when the child leaves the list). Release, from the
// subclass's destructor, closes every child still held. Each subclass
// supplies its own Update.
#pragma once

#include "Game/Session/Hud/HudControl.h"

#include <vector>

class HudControlGroup : public HudControl
{
public:
    ~HudControlGroup() override;

    void Update(float dt) override = 0;
    void Release() override;

    // The child follows the group at displacement from the position given
    // to SetChildrenPosition. The group takes over the child's onClosed:
    // when the child leaves the list, binding is called with it and the
    // group forgets it.
    void AddChild(HudControlBase* child, const float displacement[3],
                  const HudClosedDelegate& binding = HudClosedDelegate());
    // Each child's offset becomes position + its displacement.
    void SetChildrenPosition(const float position[3]);
    size_t GetChildCount() const { return children.size(); }

private:
    struct Child
    {
        HudControlBase* control;
        float displacement[3];
        HudClosedDelegate binding;
    };

    void OnChildClosed(HudControlBase* child);

    std::vector<Child> children;
};

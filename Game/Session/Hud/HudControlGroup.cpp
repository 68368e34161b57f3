/*
 * Moves a set of listed controls along with a shared position and learns of their departure
 * through the onClosed delegate it plants in them. A child that leaves the list is dropped from
 * the record first, then its stored binding runs. Tearing the group down cuts that link and asks
 * the children to close, leaving the list to take them out.
 */
#include "Game/Session/Hud/HudControlGroup.h"

HudControlGroup::~HudControlGroup()
{
    HudControlGroup::Release();
}

void HudControlGroup::Release()
{
    // The children stay in the list until its next update; they must not
    // call back into a group that is going away.
    std::vector<Child> closing;
    closing.swap(children);
    for (Child& child : closing)
    {
        child.control->onClosed = HudClosedDelegate(&IgnoreHudClosed);
        child.control->Close(0);
    }
}

void HudControlGroup::AddChild(HudControlBase* child, const float displacement[3], const HudClosedDelegate& binding)
{
    if (child == nullptr)
    {
        return;
    }
    children.push_back(Child{child, {displacement[0], displacement[1], displacement[2]}, binding});
    child->onClosed = HudClosedDelegate(this, &HudControlGroup::OnChildClosed);
}

void HudControlGroup::SetChildrenPosition(const float position[3])
{
    for (Child& child : children)
    {
        for (int i = 0; i < 3; ++i)
        {
            child.control->offset[i] = position[i] + child.displacement[i];
        }
    }
}

void HudControlGroup::OnChildClosed(HudControlBase* child)
{
    for (auto it = children.begin(); it != children.end(); ++it)
    {
        if (it->control == child)
        {
            // Copied because erase destroys the record; with the record gone before the call, the
            // binding may itself add or drop children.
            const HudClosedDelegate binding = it->binding;
            children.erase(it);
            binding.Call(child);
            return;
        }
    }
}

/*
 * Runs the HUD controls front to back through input, update and drawing, and takes out those that
 * leave, even when controls change the list from inside their own calls. A loop over the nodes
 * that calls into controls first raises walking. While it is above zero, Unlink just nulls nodes,
 * so the iterators of outer loops stay valid, and Dispose puts off deletions asked for in a nested
 * walk. EndWalk sweeps up once the outermost walk is over, so a raise of walking needs its
 * matching decrement and EndWalk call. Emptied nodes go to spare, where AddControl picks them up.
 */
#include "Game/Session/Hud/HudControlList.h"

#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Hud/HudPopups.h"

#include <algorithm>
#include <iterator>

HudControlList::~HudControlList()
{
    DestroyAll();
    nodes.clear();
}

void HudControlList::AddControl(HudControlBase* control, int position, const char* name)
{
    if (control == nullptr)
    {
        return;
    }
    control->name = Pelvane::AsciiString(name);
    const auto where = position == kFront ? nodes.begin() : nodes.end();
    if (spare.empty())
    {
        nodes.insert(where, control);
        return;
    }
    // A node an earlier control left: controls come and go all game long.
    spare.front() = control;
    // Splicing relinks the node without allocating.
    nodes.splice(where, spare, spare.begin());
}

void HudControlList::RemoveControl(HudControlBase* control)
{
    if (control == nullptr)
    {
        return;
    }
    // The control is still listed while its onClosed runs here; Update and DestroyAll unlink
    // first, so there Contains already answers false.
    control->onClosed.Call(control);
    Unlink(control);
}

void HudControlList::CloseControls(int reason)
{
    // The answers are gathered before anything is taken out, so every control is asked before the
    // first onClosed runs. A control listed twice is entered once.
    std::vector<HudControlBase*> agreed;
    ++walking;
    for (HudControlBase* control : nodes)
    {
        if (control != nullptr && control->Close(reason) == 1 &&
            std::find(agreed.begin(), agreed.end(), control) == agreed.end())
        {
            agreed.push_back(control);
        }
    }
    for (HudControlBase* control : agreed)
    {
        // An onClosed earlier in this loop may have taken this control out. Contains compares
        // addresses without reading the control, so the test holds even for one already deleted.
        if (!Contains(control))
        {
            continue;
        }
        RemoveControl(control);
        // The base Close cleared keep: unless the control kept it on
        // purpose, nobody else frees it.
        if (control->keep == 0)
        {
            Dispose(control);
        }
    }
    --walking;
    EndWalk();
}

void HudControlList::Update(float dt)
{
    HudPopups::BeginFrame();
    ++walking;
    bool blocked = false;
    // A control added at the back during this walk is still reached in it; one added at the front
    // waits for the next.
    for (auto it = nodes.begin(); it != nodes.end(); ++it)
    {
        HudControlBase* control = *it;
        if (control == nullptr)
        {
            continue;
        }
        if (control->active != 0 && control->closing == 0)
        {
            if (blocked)
            {
                control->ResetTouch();
            }
            else
            {
                blocked = (control->HandleInput() & 1) != 0;
            }
            // HandleInput may have taken the control out, which nulls this node. The pointer must
            // not be followed until the node is seen to hold it still.
            if (*it == control)
            {
                control->Update(dt);
            }
        }
        // The node is compared first, for the same reason: Update may have removed the control,
        // and closing can be read only if it is still here.
        if (*it == control && control->closing != 0)
        {
            Unlink(control);
            control->onClosed.Call(control);
            if (control->keep == 0)
            {
                Dispose(control);
            }
        }
    }
    --walking;
    EndWalk();
}

void HudControlList::Draw(uint32_t mask)
{
    static const float neutral[3] = {1.0f, 1.0f, 1.0f};
    ++walking;
    for (HudControlBase* control : nodes)
    {
        if (control == nullptr || control->active == 0 || (control->drawMask & mask) == 0)
        {
            continue;
        }
        const float* tint = control->useSharedTint != 0 ? sharedTint : neutral;
        control->DrawBack(tint, mask);
        control->DrawFront(tint, mask);
    }
    --walking;
    EndWalk();
}

void HudControlList::PreRender(float time)
{
    ++walking;
    for (HudControlBase* control : nodes)
    {
        if (control != nullptr && control->active != 0)
        {
            control->PreRender(time);
        }
    }
    --walking;
    EndWalk();
}

void HudControlList::ResetAll()
{
    ++walking;
    for (HudControlBase* control : nodes)
    {
        if (control != nullptr)
        {
            control->Reset();
        }
    }
    --walking;
    EndWalk();
}

void HudControlList::SaveAll()
{
    ++walking;
    for (HudControlBase* control : nodes)
    {
        if (control != nullptr)
        {
            control->OnSave();
        }
    }
    --walking;
    EndWalk();
}

void HudControlList::DestroyAll()
{
    game_work.hudBusy = 1;
    ++walking;
    for (HudControlBase*& node : nodes)
    {
        HudControlBase* control = node;
        // Emptying the node first also lets go of `keep` controls, which leave without an onClosed
        // call. Unlink then clears further nodes of a control listed more than once, so it is not
        // deleted twice.
        node = nullptr;
        if (control != nullptr && control->keep == 0)
        {
            Unlink(control);
            control->onClosed.Call(control);
            Dispose(control);
        }
    }
    --walking;
    EndWalk();
    game_work.hudBusy = 0;
}

bool HudControlList::Contains(const HudControlBase* control) const
{
    return control != nullptr && std::find(nodes.begin(), nodes.end(), control) != nodes.end();
}

size_t HudControlList::GetCount() const
{
    return static_cast<size_t>(std::count_if(nodes.begin(), nodes.end(), [](const HudControlBase* c) {
        return c != nullptr;
    }));
}

void HudControlList::Unlink(HudControlBase* control)
{
    if (walking > 0)
    {
        std::replace(nodes.begin(), nodes.end(), control, static_cast<HudControlBase*>(nullptr));
    }
    else
    {
        DropNodes(control);
    }
}

void HudControlList::DropNodes(const HudControlBase* control)
{
    for (auto it = nodes.begin(); it != nodes.end();)
    {
        // Taken before the splice, after which the iterator walks the spare list instead.
        const auto next = std::next(it);
        if (*it == control)
        {
            spare.splice(spare.end(), nodes, it);
        }
        it = next;
    }
}

void HudControlList::Dispose(HudControlBase* control)
{
    // Within the list's own walk the control is not running; deeper in (a
    // control's update closing others) it may be, so it waits.
    if (walking <= 1)
    {
        delete control;
    }
    else if (std::find(disposed.begin(), disposed.end(), control) == disposed.end())
    {
        disposed.push_back(control);
    }
}

void HudControlList::EndWalk()
{
    if (walking > 0)
    {
        return;
    }
    DropNodes(nullptr);
    while (!disposed.empty())
    {
        // Swapped out because a destructor may start a walk of its own, whose EndWalk would work
        // on disposed while this loop runs.
        std::vector<HudControlBase*> batch;
        batch.swap(disposed);
        for (HudControlBase* control : batch)
        {
            delete control;
        }
    }
}

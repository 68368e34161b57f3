// The binding of one action: the delegate the game gave it and the binding
// sources (bindings files) that bound it.
//
// Reference-counted; each device's action map holds it by SmartPtr and its
// per-code lists by raw pointer, so it lives as long as the action map keeps it.
#pragma once

#include "Core/Delegate.h"
#include "Core/Memory/ReferenceCounterData.h"
#include "Platform/Input/InputEvent.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

using InputDelegate = Delegate1<void, const InputEvent&>;

class InputListener : public virtual __ReferenceCounterData
{
public:
    InputListener(const InputDelegate& delegate, uint32_t actionId, uint32_t firstOwnerId);
    ~InputListener() override = default;

    // Calls the delegate; an empty one calls nothing.
    void Call(const InputEvent& event) const;
    void SetDelegate(const InputDelegate& delegate);

    void AddOwners(const std::vector<uint32_t>& more);
    // Removes every occurrence of ownerId; true when no owner is left.
    bool RemoveOwner(uint32_t ownerId);

    uint32_t GetActionId() const { return actionId; }
    const std::vector<uint32_t>& GetOwners() const { return owners; }
    bool HasDelegate() const { return !delegate.IsEmpty(); }

private:
    uint32_t actionId;
    std::vector<uint32_t> owners;
    InputDelegate delegate;
};

} // namespace Pelvane

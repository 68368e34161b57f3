/*
 * Implements the shared game object behaviour and the table behind weak handles. The constructor
 * claims a slot and stamps it with a fresh serial, a handle copies slot and serial, and Get
 * answers the object only while the two serials still match. Deleting the object empties the slot;
 * retiring it changes just the serial, so old handles fail while the object stays usable. The
 * collision and message methods are defaults that kinds may override.
 */
#include "Game/Session/Objects/GameObject.h"

#include "Game/Session/Objects/ObjectHeap.h"
#include "Render/Collision/CollisionShape.h"

#include <vector>

namespace
{

// One entry per living object: the object and the serial of its current
// life. A slot freed by a deleted object is reused by the next one made,
// under a new serial. The table grows with the most objects alive at once
// and never shrinks, so play does not allocate for it.
struct HandleTable
{
    struct Slot
    {
        GameObject* object = nullptr;
        uint32_t serial = 0;
    };

    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    uint32_t lastSerial = 0;

    uint32_t NewSerial()
    {
        // Skips 0 on wrap-around, because serial 0 marks an empty handle and an empty slot.
        if (++lastSerial == 0)
            lastSerial = 1;
        return lastSerial;
    }
};

HandleTable& Handles()
{
    static HandleTable table;
    return table;
}

} // namespace

GameObject::GameObject()
{
    HandleTable& table = Handles();
    if (table.freeSlots.empty())
    {
        handleSlot = static_cast<uint32_t>(table.slots.size());
        table.slots.emplace_back();
    }
    else
    {
        handleSlot = table.freeSlots.back();
        table.freeSlots.pop_back();
    }
    table.slots[handleSlot] = {this, table.NewSerial()};
}

GameObject::~GameObject()
{
    HandleTable& table = Handles();
    // Serial 0 matches no handle that holds an object, so outstanding handles answer null even
    // before the slot is reused.
    table.slots[handleSlot] = {};
    table.freeSlots.push_back(handleSlot);
}

void GameObject::RetireHandles()
{
    HandleTable& table = Handles();
    // The slot keeps its object pointer, so handles taken from here on find the object again.
    table.slots[handleSlot].serial = table.NewSerial();
}

GameObjectHandle::GameObjectHandle(const GameObject* object)
{
    if (object == nullptr)
        return;
    slot = object->handleSlot;
    serial = Handles().slots[slot].serial;
}

GameObject* GameObjectHandle::Get() const
{
    if (serial == 0)
        return nullptr;
    const HandleTable& table = Handles();
    if (slot >= table.slots.size() || table.slots[slot].serial != serial)
        return nullptr;
    return table.slots[slot].object;
}

void GameObject::operator delete(void* p)
{
    ObjectHeap::Free(p);
}

void GameObject::Init(uint32_t, int32_t, const Pelvane::Vector3*)
{
}

void GameObject::ReleaseCollider()
{
    delete collider;
    collider = nullptr;
}

void GameObject::Reserved7()
{
}

bool GameObject::Collides(Pelvane::CollisionShape* other)
{
    if (collider == nullptr)
    {
        return false;
    }
    collider->position = position;
    Pelvane::Vector3 separation{0.0f, 0.0f, 0.0f};
    return collider->Collide(other, &separation);
}

int GameObject::OnSlice(GameObject*, uint32_t, uint32_t, const Pelvane::Vector3*)
{
    return 0;
}

bool GameObject::CollidesWith(uint32_t, Pelvane::CollisionShape* other, uint32_t, Pelvane::Vector3* separation)
{
    if (collider == nullptr)
    {
        return false;
    }
    // Tests the shape wherever it was last placed; unlike Collides, position is not copied in
    // first.
    return collider->Collide(other, separation);
}

void GameObject::HandleMessage(uint32_t, const uint32_t* message)
{
    if (message == nullptr)
    {
        return;
    }
    // Reads the second word, so a non-null message must hold at least two.
    if (message[1] == 1)
    {
        flags |= kFlagInactive;
    }
    else if (message[1] == 0)
    {
        flags &= ~kFlagInactive;
    }
}

void GameObject::Reserved12()
{
}

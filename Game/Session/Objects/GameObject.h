// The base of everything on the playfield: fruit, bombs, blades, blasts,
// fruit chunks and fruit rays.
//
// Objects live in blocks of the object heap (ObjectHeap): the factory
// constructs each kind in place, and deleting an object hands its block
// back. The object manager owns them while they are listed and keeps
// released ones for reuse. Whatever holds on to an object beyond the frame
// it was handed out in keeps a GameObjectHandle, not a pointer.
#pragma once

#include "Core/Math/Vector3.h"

#include <cstddef>
#include <cstdint>

namespace Pelvane
{
class CollisionShape;
}

class GameObject
{
public:
    // Flag bits of `flags`.
    static constexpr uint32_t kFlagInactive = 0x01; // neither updated nor drawn
    static constexpr uint32_t kFlagUpdated = 0x04;  // set before every update
    static constexpr uint32_t kFlagUpdated2 = 0x08; // set before every update
    static constexpr uint32_t kFlagRemove = 0x10;   // pooled after this update pass
    static constexpr uint32_t kFlagKeep = 0x20;     // owned elsewhere: never deleted on clear

    GameObject();
    virtual ~GameObject();

    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // Deleting an object returns its storage to the object heap.
    static void operator delete(void* p);

    // Each kind gives the three arguments its meaning.
    virtual void Init(uint32_t a, int32_t b, const Pelvane::Vector3* v);
    // Deletes the collision shape and forgets it.
    virtual void ReleaseCollider();
    virtual void Update(float dt) = 0;
    virtual void Draw() = 0;
    // Called right after Update in the same pass.
    virtual void PostUpdate(float dt) = 0;
    virtual void Reserved7();
    // Moves the collider's centre to `position` and tests it against other;
    // false without a collider.
    virtual bool Collides(Pelvane::CollisionShape* other);
    // slicer is the cutting blade or null. The base answers 0.
    virtual int OnSlice(GameObject* slicer, uint32_t a, uint32_t b, const Pelvane::Vector3* step);
    // The shape test against other with its separation, without moving the
    // collider; false without a collider.
    virtual bool CollidesWith(uint32_t unused, Pelvane::CollisionShape* other, uint32_t unused2,
                              Pelvane::Vector3* separation);
    // Message word 1 set to 1 makes the object inactive, 0 active again;
    // other values (and a null message) change nothing.
    virtual void HandleMessage(uint32_t unused, const uint32_t* message);
    virtual void Reserved12();

    // The handles taken so far no longer find this object: the object
    // manager calls it when it takes the object back into its pool, where
    // it waits to be made again as another one.
    void RetireHandles();

    uint16_t networkHandle = 0; // handle in the network registry; 0 = none
    uint32_t flags = 0;
    Pelvane::Vector3 position{0.0f, 0.0f, 0.0f};
    Pelvane::Vector3 velocity{0.0f, 0.0f, 0.0f};
    Pelvane::Vector3 scale{0.0f, 0.0f, 0.0f};
    uint8_t spawnMark = 0; // set to 0 when the factory made the object
    uint8_t type = 0;      // object type id, set by the object manager
    uint16_t rotation = 0; // binary angle, for the kinds that turn
    Pelvane::CollisionShape* collider = nullptr; // owned

private:
    friend class GameObjectHandle;
    // The object's entry in the handle table, kept for its life.
    uint32_t handleSlot = 0;
};

// A weak reference to a game object: Get answers the object while it lives
// and has not been retired since the handle was taken (RetireHandles), and
// null afterwards, whether the object was deleted (the game task's exit
// deletes every object) or went back to the pool. Handles are plain values;
// the table behind them belongs to the main thread.
class GameObjectHandle
{
public:
    GameObjectHandle() = default;
    GameObjectHandle(std::nullptr_t) {}
    // Empty for null.
    GameObjectHandle(const GameObject* object);

    GameObject* Get() const;
    bool IsEmpty() const { return serial == 0; }
    void Clear() { serial = 0; }

private:
    uint32_t slot = 0;
    // 0: empty. Each object gets a new serial when it is made and when it
    // is retired, so a serial finds one object's one life only.
    uint32_t serial = 0;
};

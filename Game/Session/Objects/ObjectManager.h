// The object manager: every live game object of the session, one list per
// type, updated and drawn once a frame in type order.
//
// Objects come from a pool of released objects of their type or, when the
// pool has none, from the factory delegate. An object marked for removal
// (flag 0x10) goes back to the pool after the update pass that found it, so
// play reuses objects rather than making new ones. The game task sets the
// manager up once per session and clears it when the session ends.
//
// The pool and the removal queue hold 512 objects each. An object released
// into a full pool is deleted back to the object heap (with a warning), and
// when more objects than the queue holds are marked in one pass, the extra
// ones are moved at once: every removal is carried out.
//
// Iteration uses a caller-held Cursor. Unlinking the object under a cursor
// (removing or destroying it, or clearing) leaves the cursor just before the
// object's successor, so the next step carries on with the rest of the list.
// Main thread only.
#pragma once

#include "Core/Delegate.h"

#include <cstdint>

namespace Pelvane
{
class MemoryHeap;
class Scene;
}

class GameObject;

class ObjectManager
{
    struct Node
    {
        Node* next;
        Node* prev;
        GameObject* object;
    };

public:
    static constexpr uint32_t kPoolCapacity = 512;
    static constexpr uint32_t kRemoveQueueCapacity = 512;
    static constexpr uint32_t kDefaultArenaSize = 8192;

    // A position in one type's list. It must not outlive its manager.
    class Cursor
    {
    public:
        Cursor() = default;
        ~Cursor();
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;

    private:
        friend class ObjectManager;
        ObjectManager* owner = nullptr;
        Node* node = nullptr; // the last object handed out; null at the end
        Cursor* prevCursor = nullptr;
        Cursor* nextCursor = nullptr;
    };

    using Creator = Pelvane::Delegate1<GameObject*, uint32_t>;
    using Namer = Pelvane::Delegate2<int32_t, uint32_t, uint8_t&>;

    ObjectManager() = default;
    ~ObjectManager();
    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;

    // The game's one manager, made on first use.
    static ObjectManager& GetInstance();

    // Makes the node arena and typeCount empty lists; answers whether the
    // object heap exists. A manager already set up, or an arena too small
    // for the lists, stays as it is (false, logged).
    bool Setup(int32_t typeCount, uint32_t arenaSize);
    bool IsSetUp() const { return lists != nullptr; }

    void SetCreator(const Creator& delegate) { creator = delegate; }
    void SetNamer(const Namer& delegate) { namer = delegate; }
    const Namer& GetNamer() const { return namer; }

    // The most recently released object of the type, made active again, or
    // a new one from the creator; listed at the end of its type's list. Null
    // when neither gives one or the manager is not set up.
    GameObject* CreateObject(uint32_t type);
    // Updates every listed object that is neither inactive nor marked for
    // removal, then pools the objects marked during the pass.
    void UpdateAll(float dt);
    // Draws every listed object that is neither inactive nor marked; then,
    // while the collision debug switch is on, the collision shape of each of
    // them for debugging.
    void DrawAll();

    // The collision debug switch (off at start): each drawn object's shape
    // has its debug model shown in scene (null: the shape's own lines and
    // wire spheres) and is drawn for debugging after the objects. Switching
    // it off does not hide the models already shown. The scene must outlive
    // the objects.
    void SetCollisionDebug(bool on, Pelvane::Scene* scene);
    bool GetCollisionDebug() const { return collisionDebug; }
    // Unlinks the object and pools it; nothing when it is not listed.
    void RemoveObject(GameObject* obj);
    // Unlinks the object and deletes it unless it is kept (0x20); nothing
    // when it is not listed. One already marked for removal in the running
    // update pass is dropped from the pass's removals.
    void DestroyObject(GameObject* obj);

    uint32_t CountObjects(uint32_t type) const;
    // Objects of the types from min(a, b) up to, not including, max(a, b).
    uint32_t CountObjectsInRange(int32_t a, int32_t b) const;
    // The n-th object (from 0) of the type's list, or null.
    GameObject* GetNthObject(uint32_t type, uint32_t n) const;
    // Iteration over one type's list; null at its end. The cursor holds the
    // position, so the next step follows the list GetFirstObject started.
    GameObject* GetFirstObject(uint32_t type, Cursor& cursor);
    GameObject* GetNextObject(uint32_t type, Cursor& cursor);

    // Deletes every listed object that is not kept (kept ones are only
    // unlinked) and every pooled one.
    void ClearAll();
    // ClearAll, then drops the node arena: the manager is no longer set up.
    void Reset();

    uint32_t GetPoolCount() const { return poolCount; }
    int32_t GetTypeCount() const { return typeCount; }

private:
    Node* Head(uint32_t type) const;
    Node* FindNode(GameObject* obj) const;
    Node* Link(uint32_t type, GameObject* obj);
    void Unlink(Node* node);
    void AddToPool(GameObject* obj);
    static void DeleteObject(GameObject* obj);
    void Attach(Cursor& cursor);
    void Detach(Cursor& cursor);

    Pelvane::MemoryHeap* nodeArena = nullptr;
    uint32_t nodeArenaSize = 0;
    GameObject* pool[kPoolCapacity] = {};
    uint32_t poolCount = 0;
    GameObject* removeQueue[kRemoveQueueCapacity] = {};
    uint32_t removeCount = 0;
    Node* lists = nullptr; // typeCount list heads in the node arena
    int32_t typeCount = 0;
    Creator creator;
    Namer namer;

    bool collisionDebug = false;
    Pelvane::Scene* collisionDebugScene = nullptr;

    Node* spareNodes = nullptr;  // unlinked nodes kept for the next link
    Cursor* cursors = nullptr;   // cursors in use, moved off nodes being unlinked
};

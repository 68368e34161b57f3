/*
 * Keeps each type's objects in a circular list whose head holds no object, and moves them between
 * these lists and a pool of released ones. CreateObject links an object in, UpdateAll runs the
 * lists and queues what is marked for removal, and RemoveObject unlinks and pools it. Cursors
 * register themselves with the manager so that Unlink can move them off a node that is leaving.
 * Setup has to run before objects can be created; Reset undoes it.
 */
#include "Game/Session/Objects/ObjectManager.h"

#include "Core/Log.h"
#include "Core/Memory/MemoryHeap.h"
#include "Game/Session/Objects/GameObject.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Render/Collision/CollisionShape.h"

#include <algorithm>
#include <new>

// A cursor on the stack takes itself off the manager's chain here; otherwise Unlink would later
// walk through a dead cursor.
ObjectManager::Cursor::~Cursor()
{
    if (owner != nullptr)
    {
        owner->Detach(*this);
    }
}

ObjectManager::~ObjectManager()
{
    // Objects live in the object heap; once it is gone they cannot be
    // touched, so only the manager's own memory is let go.
    if (ObjectHeap::Exists())
    {
        Reset();
    }
    else
    {
        for (int32_t t = 0; lists != nullptr && t < typeCount; ++t)
        {
            Node* head = Head(static_cast<uint32_t>(t));
            while (head->next != head)
            {
                // The node joins the spare nodes without its object being read; the loop below
                // frees it.
                Unlink(head->next);
            }
        }
        delete nodeArena;
        nodeArena = nullptr;
        lists = nullptr;
    }
    while (spareNodes != nullptr)
    {
        Node* next = spareNodes->next;
        delete spareNodes;
        spareNodes = next;
    }
    // Detaching clears each cursor's owner, so its destructor does not call back into this
    // manager.
    while (cursors != nullptr)
    {
        Detach(*cursors);
    }
}

ObjectManager& ObjectManager::GetInstance()
{
    // Made with new and not deleted here, so the destructor does not run for this instance at
    // program exit.
    static ObjectManager* instance = new ObjectManager();
    return *instance;
}

bool ObjectManager::Setup(int32_t count, uint32_t arenaSize)
{
    if (IsSetUp())
    {
        PELVANE_LOG_WARNING("ObjectManager: set up twice; the first set-up stays");
        return false;
    }
    if (count <= 0)
    {
        PELVANE_LOG_ERROR("ObjectManager: %d object types", count);
        return false;
    }
    // The arena holds only the list heads; the nodes that carry objects come from new in Link.
    nodeArena = new Pelvane::MemoryHeap(arenaSize);
    void* block = nodeArena->Alloc(sizeof(Node) * static_cast<size_t>(count), "Lists");
    if (block == nullptr)
    {
        PELVANE_LOG_ERROR("ObjectManager: %u bytes hold no lists for %d types", arenaSize, count);
        // Dropping the arena leaves lists null, so Setup can be tried again with a larger size.
        delete nodeArena;
        nodeArena = nullptr;
        return false;
    }
    nodeArenaSize = arenaSize;
    typeCount = count;
    lists = static_cast<Node*>(block);
    for (int32_t t = 0; t < count; ++t)
    {
        // An empty list is a head that points at itself both ways. Its null object is what tells
        // GetNextObject that it has come round to the end.
        Node* head = &lists[t];
        head->next = head;
        head->prev = head;
        head->object = nullptr;
    }
    // False here does not undo anything: the lists are made and the manager counts as set up, but
    // there is no object heap yet.
    return ObjectHeap::Exists();
}

ObjectManager::Node* ObjectManager::Head(uint32_t type) const
{
    if (lists == nullptr || type >= static_cast<uint32_t>(typeCount))
    {
        return nullptr;
    }
    return &lists[type];
}

// Searches only the list of the object's own type, so obj must still be alive and its type must be
// the one it was linked under. The cost grows with the length of that list.
ObjectManager::Node* ObjectManager::FindNode(GameObject* obj) const
{
    Node* head = obj != nullptr ? Head(obj->type) : nullptr;
    if (head == nullptr)
    {
        return nullptr;
    }
    for (Node* node = head->next; node != head; node = node->next)
    {
        if (node->object == obj)
        {
            return node;
        }
    }
    return nullptr;
}

// Appends obj at the end of its type's list, on a spare node if there is one. The caller must have
// checked the type, because the head is used without a null test.
ObjectManager::Node* ObjectManager::Link(uint32_t type, GameObject* obj)
{
    Node* head = Head(type);
    Node* node = spareNodes;
    if (node != nullptr)
    {
        spareNodes = node->next;
    }
    else
    {
        node = new (std::nothrow) Node;
        if (node == nullptr)
        {
            PELVANE_LOG_ERROR("ObjectManager: no memory for a list node");
            return nullptr;
        }
    }
    node->object = obj;
    // The old tail is read from head->prev twice, so head->prev may change only after both uses.
    node->prev = head->prev;
    node->next = head;
    head->prev->next = node;
    head->prev = node;
    return node;
}

// Takes the node out of its list and keeps it for the next Link. The object itself is neither
// deleted nor pooled; that is left to the caller, who must fetch the object pointer first because
// the node forgets it here.
void ObjectManager::Unlink(Node* node)
{
    // A cursor on this node steps back, so its next step lands on the
    // node's successor.
    for (Cursor* cursor = cursors; cursor != nullptr; cursor = cursor->nextCursor)
    {
        if (cursor->node == node)
        {
            cursor->node = node->prev;
        }
    }
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->object = nullptr;
    // A spare node uses only its next link, as a simple stack.
    node->next = spareNodes;
    node->prev = nullptr;
    spareNodes = node;
}

void ObjectManager::DeleteObject(GameObject* obj)
{
    obj->ReleaseCollider();
    delete obj;
}

// Expects an object that is already unlinked. A kept object may be pooled too; if the pool is full
// it is simply left to its owner, and any other object is deleted.
void ObjectManager::AddToPool(GameObject* obj)
{
    // Whatever held on to it lets go: it comes back as another object.
    obj->RetireHandles();
    if (poolCount < kPoolCapacity)
    {
        pool[poolCount++] = obj;
        return;
    }
    PELVANE_LOG_WARNING("ObjectManager: the pool is full; a released object of type %u is deleted",
                        static_cast<unsigned>(obj->type));
    if ((obj->flags & GameObject::kFlagKeep) == 0)
    {
        DeleteObject(obj);
    }
}

GameObject* ObjectManager::CreateObject(uint32_t type)
{
    if (Head(type) == nullptr)
    {
        return nullptr;
    }
    // Walks from the newest entry down, so the most recently released object of the type is reused
    // first.
    for (uint32_t i = poolCount; i-- > 0;)
    {
        GameObject* obj = pool[i];
        if (obj->type != type)
        {
            continue;
        }
        // Linking comes before the pool is changed, so on failure the object is still pooled and
        // not lost.
        if (Link(type, obj) == nullptr)
        {
            return nullptr;
        }
        // Closes the gap and keeps the order of release. With 5 pooled and i = 2, entries 3 and 4
        // move to 2 and 3, then slot 4 is cleared and the count is 4.
        std::copy(pool + i + 1, pool + poolCount, pool + i);
        pool[--poolCount] = nullptr;
        obj->flags &= ~GameObject::kFlagInactive;
        return obj;
    }
    GameObject* obj = creator.IsEmpty() ? nullptr : creator.Call(type);
    if (obj == nullptr)
    {
        return nullptr;
    }
    if (Link(type, obj) == nullptr)
    {
        // No list or pool refers to the new object yet, so it would leak if it were not deleted
        // here.
        DeleteObject(obj);
        return nullptr;
    }
    obj->spawnMark = 0;
    // FindNode picks the list by this field, so it must name the list the object was just linked
    // into.
    obj->type = static_cast<uint8_t>(type);
    return obj;
}

// Updates in type order and defers removals to the end of the pass. An object created during the
// pass is still visited if its type is the current one or a later one, because it joins the end of
// that list; one of an earlier type waits for the next pass.
void ObjectManager::UpdateAll(float dt)
{
    constexpr uint32_t skip = GameObject::kFlagInactive | GameObject::kFlagRemove;
    if (IsSetUp())
    {
        for (int32_t t = 0; t < typeCount; ++t)
        {
            Cursor cursor;
            const uint32_t type = static_cast<uint32_t>(t);
            for (GameObject* obj = GetFirstObject(type, cursor); obj != nullptr; obj = GetNextObject(type, cursor))
            {
                if ((obj->flags & skip) == 0)
                {
                    obj->flags |= GameObject::kFlagUpdated | GameObject::kFlagUpdated2;
                    obj->Update(dt);
                    obj->PostUpdate(dt);
                }
                // Tested outside the block above, so an object that was skipped because it is
                // inactive or was marked before this pass is removed as well.
                if ((obj->flags & GameObject::kFlagRemove) == 0)
                {
                    continue;
                }
                if (removeCount < kRemoveQueueCapacity)
                {
                    removeQueue[removeCount++] = obj;
                }
                else
                {
                    // The queue is full: move this one now; the cursor
                    // carries on with its successor.
                    RemoveObject(obj);
                }
            }
        }
    }
    for (uint32_t i = 0; i < removeCount; ++i)
    {
        // DestroyObject blanks the entry of an object that it deletes during the pass.
        if (removeQueue[i] != nullptr)
        {
            RemoveObject(removeQueue[i]);
        }
        removeQueue[i] = nullptr;
    }
    removeCount = 0;
}

void ObjectManager::DrawAll()
{
    constexpr uint32_t skip = GameObject::kFlagInactive | GameObject::kFlagRemove;
    // Reset leaves typeCount as it was, so IsSetUp is what ends the loop when there are no lists.
    for (int32_t t = 0; t < typeCount && IsSetUp(); ++t)
    {
        Cursor cursor;
        const uint32_t type = static_cast<uint32_t>(t);
        for (GameObject* obj = GetFirstObject(type, cursor); obj != nullptr; obj = GetNextObject(type, cursor))
        {
            if ((obj->flags & skip) == 0)
            {
                obj->Draw();
            }
        }
    }
    if (!collisionDebug)
    {
        return;
    }
    // A second walk over the lists, so that no object is drawn after a collision shape.
    for (int32_t t = 0; t < typeCount && IsSetUp(); ++t)
    {
        Cursor cursor;
        const uint32_t type = static_cast<uint32_t>(t);
        for (GameObject* obj = GetFirstObject(type, cursor); obj != nullptr; obj = GetNextObject(type, cursor))
        {
            if ((obj->flags & skip) == 0 && obj->collider != nullptr)
            {
                obj->collider->ShowDebugModel(collisionDebugScene);
                obj->collider->DebugDraw();
            }
        }
    }
}

void ObjectManager::SetCollisionDebug(bool on, Pelvane::Scene* scene)
{
    collisionDebug = on;
    collisionDebugScene = on ? scene : nullptr;
}

void ObjectManager::RemoveObject(GameObject* obj)
{
    // An object that is no longer listed finds no node and is left alone, so a second removal does
    // not pool it twice.
    Node* node = FindNode(obj);
    if (node == nullptr)
    {
        return;
    }
    Unlink(node);
    AddToPool(obj);
}

// Unlike RemoveObject this bypasses the pool. The object's memory may be gone on return, so the
// caller must not use the pointer again unless the object is kept.
void ObjectManager::DestroyObject(GameObject* obj)
{
    Node* node = FindNode(obj);
    if (node == nullptr)
    {
        return;
    }
    Unlink(node);
    // An object marked earlier in this pass must not be pooled once gone.
    std::replace(removeQueue, removeQueue + removeCount, obj, static_cast<GameObject*>(nullptr));
    if ((obj->flags & GameObject::kFlagKeep) == 0)
    {
        DeleteObject(obj);
    }
}

uint32_t ObjectManager::CountObjects(uint32_t type) const
{
    Node* head = Head(type);
    uint32_t count = 0;
    // For an unknown type head and node are both null, so the loop ends at once with 0.
    for (Node* node = head != nullptr ? head->next : nullptr; node != head; node = node->next)
    {
        ++count;
    }
    return count;
}

uint32_t ObjectManager::CountObjectsInRange(int32_t a, int32_t b) const
{
    uint32_t count = 0;
    // The bounds may come in either order: (5, 2) counts types 2, 3 and 4. A negative lower bound
    // becomes 0, types past the last one add nothing, and equal bounds give 0.
    for (int32_t t = std::max(std::min(a, b), 0); t < std::max(a, b); ++t)
    {
        count += CountObjects(static_cast<uint32_t>(t));
    }
    return count;
}

GameObject* ObjectManager::GetNthObject(uint32_t type, uint32_t n) const
{
    Node* head = Head(type);
    if (head == nullptr)
    {
        return nullptr;
    }
    Node* node = head->next;
    for (uint32_t i = 0; i < n && node != head; ++i)
    {
        node = node->next;
    }
    // An n past the end stops at the head, which is answered as null.
    return node != head ? node->object : nullptr;
}

void ObjectManager::Attach(Cursor& cursor)
{
    // Linking an attached cursor a second time could make the chain point at itself and never end.
    if (cursor.owner == this)
    {
        return;
    }
    if (cursor.owner != nullptr)
    {
        cursor.owner->Detach(cursor);
    }
    cursor.owner = this;
    cursor.prevCursor = nullptr;
    cursor.nextCursor = cursors;
    if (cursors != nullptr)
    {
        cursors->prevCursor = &cursor;
    }
    cursors = &cursor;
}

void ObjectManager::Detach(Cursor& cursor)
{
    if (cursor.prevCursor != nullptr)
    {
        cursor.prevCursor->nextCursor = cursor.nextCursor;
    }
    else
    {
        // No predecessor means the cursor is first in the chain, so the chain itself has to move
        // on.
        cursors = cursor.nextCursor;
    }
    if (cursor.nextCursor != nullptr)
    {
        cursor.nextCursor->prevCursor = cursor.prevCursor;
    }
    cursor.owner = nullptr;
    cursor.node = nullptr;
    cursor.prevCursor = nullptr;
    cursor.nextCursor = nullptr;
}

GameObject* ObjectManager::GetFirstObject(uint32_t type, Cursor& cursor)
{
    Node* head = Head(type);
    if (head == nullptr)
    {
        cursor.node = nullptr;
        return nullptr;
    }
    Attach(cursor);
    // Starting on the head makes the first step the same as any other. It is also where Unlink
    // puts a cursor whose node was first in the list.
    cursor.node = head;
    return GetNextObject(type, cursor);
}

// Steps from the cursor's node, not from the given type, so the list stays the one GetFirstObject
// chose. Once the end is reached the node is null, and further calls keep answering null.
GameObject* ObjectManager::GetNextObject(uint32_t, Cursor& cursor)
{
    if (cursor.owner != this || cursor.node == nullptr)
    {
        return nullptr;
    }
    // Only list heads hold no object, so reaching one ends the list.
    Node* next = cursor.node->next;
    cursor.node = next->object != nullptr ? next : nullptr;
    return cursor.node != nullptr ? next->object : nullptr;
}

void ObjectManager::ClearAll()
{
    // The queue points at objects that are deleted below. With the count at 0, a clear made during
    // an update leaves UpdateAll nothing to remove afterwards.
    removeCount = 0;
    for (int32_t t = 0; IsSetUp() && t < typeCount; ++t)
    {
        Node* head = Head(static_cast<uint32_t>(t));
        while (head->next != head)
        {
            // Read before Unlink, which clears the node's object.
            GameObject* obj = head->next->object;
            Unlink(head->next);
            if ((obj->flags & GameObject::kFlagKeep) == 0)
            {
                DeleteObject(obj);
            }
        }
    }
    for (uint32_t i = 0; i < poolCount; ++i)
    {
        // A kept object is owned elsewhere even when it was released here.
        if ((pool[i]->flags & GameObject::kFlagKeep) == 0)
        {
            DeleteObject(pool[i]);
        }
        pool[i] = nullptr;
    }
    poolCount = 0;
}

void ObjectManager::Reset()
{
    ClearAll();
    // After the clear a cursor may rest on a list head, and the heads go with the arena. A null
    // node makes its next step answer null.
    for (Cursor* cursor = cursors; cursor != nullptr; cursor = cursor->nextCursor)
    {
        cursor->node = nullptr;
    }
    // The spare nodes are not in this arena, so they stay for the next Setup.
    delete nodeArena;
    nodeArena = nullptr;
    nodeArenaSize = 0;
    lists = nullptr;
    poolCount = 0;
    removeCount = 0;
}

/*
 * Drives the object manager, its heap, the factory and the network handle table with small objects
 * that count themselves and note when they are updated or drawn. The factory builds an object in
 * the heap, the manager lists it under its type, updates and draws it from that list, and on
 * removal pools it for reuse or deletes it. Heap, registered kinds and handle table are global, so
 * a test that fills them also empties them. The heap has to exist before the manager's setup and
 * before the first object is made, and it has to outlive the objects.
 */
#include "Game/Session/Objects/ObjectManager.h"

#include "Core/Strings/StringHash.h"
#include "Game/Session/Objects/GameObject.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/NetworkObjectRegistry.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Render/Collision/CollisionSphere.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <vector>

using Pelvane::Vector3;

namespace
{

// Constructed minus destroyed objects. A pooled object is not destroyed and still counts, which is
// how the tests tell pooling from deleting.
int liveObjects = 0;
// Stays the same when the manager answers a request from its pool.
int factoryCalls = 0;
std::vector<int> updated; // ids in update order
std::vector<int> drawn;

// Reports to the counters and lists above. A test sets onUpdate to change flags or call the
// manager in the middle of an update pass.
class TestObject : public GameObject
{
public:
    TestObject() { ++liveObjects; }
    ~TestObject() override { --liveObjects; }

    void Update(float) override
    {
        // Noted before the hook runs, so an object that marks or removes others, or itself, still
        // appears as updated.
        updated.push_back(id);
        if (onUpdate)
            onUpdate(*this);
    }
    void Draw() override { drawn.push_back(id); }
    void PostUpdate(float) override { ++postUpdates; }

    // Given by Make after creation. The pool leaves it alone, so an object that comes back without
    // Make still shows its old id.
    int id = 0;
    int postUpdates = 0;
    std::function<void(TestObject&)> onUpdate;
};

// A kind whose constructor leaves one field as the block held it.
class ChunkObject : public TestObject
{
public:
    // Written out with an empty body on purpose of the test: a constructor supplied by the class
    // keeps new ChunkObject() from zeroing the members first. A zero in leftover must then come
    // from the block itself.
    ChunkObject() {}
    uint32_t leftover;
};

// Set as the manager's creator in SetUp, so factoryCalls grows only when the manager really asks
// for a new object.
GameObject* CountingFactory(uint32_t type)
{
    ++factoryCalls;
    return GameObjectFactory(type);
}

class ObjectManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        liveObjects = 0;
        factoryCalls = 0;
        updated.clear();
        drawn.clear();
        ASSERT_TRUE(ObjectHeap::Create(ObjectHeap::kDefaultSize));
        // Type 2, the coin, is left out, so the tests have a valid type number that no kind
        // belongs to.
        for (uint32_t type : {0u, 1u, 3u, 4u, 5u, 6u})
            ASSERT_TRUE(RegisterGameObjectKind<TestObject>(type));
        ASSERT_TRUE(manager.Setup(kObjectTypeCount, ObjectManager::kDefaultArenaSize));
        manager.SetCreator(&CountingFactory);
    }

    // ClearAll deletes both listed and pooled objects, except those flagged as kept. A test that
    // keeps one has to delete it itself, or the count here is not 0. The heap goes last, as the
    // objects lie in it.
    void TearDown() override
    {
        manager.ClearAll();
        manager.Reset();
        EXPECT_EQ(liveObjects, 0);
        ObjectHeap::Destroy();
        UnregisterGameObjectKind(-1);
    }

    TestObject* Make(uint32_t type, int id)
    {
        // The cast holds because the fixture registers TestObject for every type it uses.
        auto* obj = static_cast<TestObject*>(manager.CreateObject(type));
        if (obj != nullptr)
            obj->id = id;
        return obj;
    }

    // Walks one type's list with a cursor. The ids come out in list order, which is the order of
    // creation, as new objects are added at the end.
    std::vector<int> Ids(uint32_t type)
    {
        std::vector<int> ids;
        ObjectManager::Cursor cursor;
        for (GameObject* obj = manager.GetFirstObject(type, cursor); obj; obj = manager.GetNextObject(type, cursor))
            ids.push_back(static_cast<TestObject*>(obj)->id);
        return ids;
    }

    // A manager of the test's own, not the shared instance, so its lists and pool start empty.
    ObjectManager manager;
};

TEST_F(ObjectManagerTest, ReleasedObjectsComeBackWithoutTheFactoryNewestFirst)
{
    TestObject* a = Make(0, 1);
    TestObject* bomb = Make(1, 2);
    TestObject* b = Make(0, 3);
    ASSERT_TRUE(a && bomb && b);
    EXPECT_EQ(factoryCalls, 3);
    EXPECT_EQ(a->type, 0);
    EXPECT_EQ(bomb->type, 1);

    manager.RemoveObject(a);
    manager.RemoveObject(bomb);
    // Set before pooling to show that a reused object comes back with the flag cleared.
    b->flags |= GameObject::kFlagInactive;
    manager.RemoveObject(b);
    // If the second call pooled it again, two later requests would get the same object.
    manager.RemoveObject(b); // no longer listed: nothing
    EXPECT_EQ(manager.GetPoolCount(), 3u);
    EXPECT_EQ(manager.CountObjects(0), 0u);

    // The pool now holds a, bomb, b in order of removal. A request for type 0 takes the newest of
    // that type, b, and the next one passes over bomb to reach a.
    EXPECT_EQ(manager.CreateObject(0), b);
    EXPECT_EQ(b->flags & GameObject::kFlagInactive, 0u);
    EXPECT_EQ(manager.CreateObject(0), a); // the last pooled fruit
    EXPECT_EQ(factoryCalls, 3);
    EXPECT_EQ(manager.GetPoolCount(), 1u);
    // Listed in the order of reuse, not of first creation: b with id 3, then a with id 1.
    EXPECT_EQ(Ids(0), (std::vector<int>{3, 1}));

    EXPECT_NE(manager.CreateObject(0), nullptr); // pool has no fruit left
    EXPECT_EQ(factoryCalls, 4);
    // The request for a fruit went to the factory and left the pooled bomb for its own type.
    EXPECT_EQ(manager.CreateObject(1), bomb);
}

TEST_F(ObjectManagerTest, HandlesFindAnObjectOnlyInTheLifeTheyWereTakenIn)
{
    TestObject* pooled = Make(0, 1);
    TestObject* destroyed = Make(0, 2);
    TestObject* cleared = Make(1, 3);
    ASSERT_TRUE(pooled && destroyed && cleared);
    const GameObjectHandle toPooled(pooled);
    const GameObjectHandle toDestroyed(destroyed);
    const GameObjectHandle toCleared(cleared);
    EXPECT_EQ(toPooled.Get(), pooled);
    EXPECT_EQ(GameObjectHandle(nullptr).Get(), nullptr);

    // Pooled, then made again as a new fruit: the old handle finds nothing,
    // a new one finds the new life.
    manager.RemoveObject(pooled);
    // The object still exists in the pool, so a plain pointer would look valid here. The handle
    // belongs to one life and does not revive when the same address is used again below.
    EXPECT_EQ(toPooled.Get(), nullptr);
    ASSERT_EQ(manager.CreateObject(0), pooled);
    EXPECT_EQ(toPooled.Get(), nullptr);
    EXPECT_EQ(GameObjectHandle(pooled).Get(), pooled);

    // Deleted, and its storage and table slot taken by the next object made.
    manager.DestroyObject(destroyed);
    EXPECT_EQ(toDestroyed.Get(), nullptr);
    TestObject* next = Make(0, 4);
    ASSERT_NE(next, nullptr);
    // Even with a new object in the old one's place, the handle must not lead to the newcomer.
    EXPECT_EQ(toDestroyed.Get(), nullptr);
    EXPECT_EQ(GameObjectHandle(next).Get(), next);

    // Every object deleted at the session's end.
    EXPECT_EQ(toCleared.Get(), cleared);
    manager.ClearAll();
    EXPECT_EQ(toCleared.Get(), nullptr);
}

TEST_F(ObjectManagerTest, CreateFailsWithoutAKind)
{
    EXPECT_EQ(manager.CreateObject(kObjectCoin), nullptr);
    EXPECT_EQ(manager.CreateObject(7), nullptr);
    // Taking away a single type stops its creation at once, while type 0 stays registered for the
    // next check.
    UnregisterGameObjectKind(1);
    EXPECT_EQ(manager.CreateObject(1), nullptr);
    // An empty creator gives null even though type 0 still has a kind.
    manager.SetCreator(ObjectManager::Creator());
    EXPECT_EQ(manager.CreateObject(0), nullptr);
    // The failed requests have left nothing in the lists.
    EXPECT_EQ(manager.CountObjectsInRange(0, 7), 0u);
}

TEST_F(ObjectManagerTest, FlaggedInactiveAndRemovedIsPooledUnupdated)
{
    TestObject* obj = Make(0, 1);
    TestObject* other = Make(0, 2);
    obj->flags = 0x11;
    manager.UpdateAll(0.02f);
    // The flagged object gets neither Update nor PostUpdate, yet its removal is carried out in
    // this same pass.
    EXPECT_EQ(updated, (std::vector<int>{2}));
    EXPECT_EQ(obj->postUpdates, 0);
    // The two 0x0C bits end up set on the object that went through the pass, and not on the one it
    // skipped.
    EXPECT_EQ(other->flags & 0x0C, 0x0Cu);
    EXPECT_EQ(obj->flags & 0x0C, 0u);
    EXPECT_EQ(manager.CountObjects(0), 1u);
    EXPECT_EQ(manager.GetPoolCount(), 1u);
}

TEST_F(ObjectManagerTest, MarksBehindThePassWaitForTheNextPass)
{
    TestObject* a = Make(0, 1);
    TestObject* b = Make(0, 2);
    TestObject* c = Make(0, 3);
    // The list is a, b, c, and b marks one neighbour on each side. The pass has already gone by a,
    // so that mark stays for the next pass; c is still ahead and is removed without being updated.
    b->onUpdate = [a, c](TestObject&) {
        a->flags |= GameObject::kFlagRemove;
        c->flags |= GameObject::kFlagRemove;
    };
    manager.UpdateAll(0.02f);
    EXPECT_EQ(updated, (std::vector<int>{1, 2}));
    EXPECT_EQ(Ids(0), (std::vector<int>{1, 2}));
    // With the hook gone, only the mark left on a from the first pass can act in the second.
    b->onUpdate = nullptr;
    manager.UpdateAll(0.02f);
    EXPECT_EQ(Ids(0), (std::vector<int>{2}));
    EXPECT_EQ(manager.GetPoolCount(), 2u);
}

TEST_F(ObjectManagerTest, AnObjectDestroyedAfterItsMarkIsNotPooled)
{
    TestObject* a = Make(0, 1);
    TestObject* b = Make(0, 2);
    a->onUpdate = [](TestObject& self) { self.flags |= GameObject::kFlagRemove; };
    // b can still destroy a after a has marked itself, so marks are carried out later than the
    // updates that set them. The pass then has to forget a: pooling it would put a deleted object
    // in the pool.
    b->onUpdate = [this, a](TestObject&) { manager.DestroyObject(a); };
    manager.UpdateAll(0.02f);
    EXPECT_EQ(liveObjects, 1);
    EXPECT_EQ(manager.GetPoolCount(), 0u);
    EXPECT_EQ(Ids(0), (std::vector<int>{2}));
}

TEST_F(ObjectManagerTest, UpdateAndDrawRunInTypeAndListOrder)
{
    // Made out of type order, so the result below shows that the passes go by type number first
    // and by list order within a type. The inactive 11 is neither updated nor drawn.
    Make(4, 40);
    Make(0, 1);
    Make(1, 10);
    Make(0, 2);
    Make(1, 11)->flags |= GameObject::kFlagInactive;
    manager.UpdateAll(0.02f);
    manager.DrawAll();
    EXPECT_EQ(updated, (std::vector<int>{1, 2, 10, 40}));
    EXPECT_EQ(drawn, (std::vector<int>{1, 2, 10, 40}));
}

TEST_F(ObjectManagerTest, CountsAndIndexing)
{
    // Types 2 and 5 hold nothing; 0 one, 1 two, 3 four, 4 eight objects.
    const int perType[] = {1, 2, 0, 4, 8};
    // The counts are different powers of two, so a wrong sum shows which type was counted or left
    // out.
    for (uint32_t type = 0; type < 5; ++type)
        for (int i = 0; i < perType[type]; ++i)
            ASSERT_NE(Make(type, i), nullptr);

    // The upper end is excluded: {1, 3} covers types 1 and 2, 2 + 0 = 2, where including type 3
    // would give 6. Reversed ends are swapped, equal ends give nothing, and ends outside the types
    // are cut off, so {-3, 1} counts type 0 only.
    struct Case
    {
        int32_t a, b;
        uint32_t count;
    } cases[] = {{3, 1, 2}, {1, 3, 2}, {2, 2, 0}, {0, 7, 15}, {-3, 1, 1}, {4, 20, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(manager.CountObjectsInRange(c.a, c.b), c.count) << c.a << ", " << c.b;

    EXPECT_EQ(static_cast<TestObject*>(manager.GetNthObject(3, 0))->id, 0);
    EXPECT_EQ(static_cast<TestObject*>(manager.GetNthObject(3, 3))->id, 3);
    // Type 3 has four objects, so index 4 is the first one past the end.
    EXPECT_EQ(manager.GetNthObject(3, 4), nullptr);
    EXPECT_EQ(manager.GetNthObject(2, 0), nullptr);
    EXPECT_EQ(manager.GetNthObject(9, 0), nullptr);
}

TEST_F(ObjectManagerTest, ClearAllKeepsObjectsOwnedElsewhere)
{
    TestObject* kept = Make(3, 1);
    kept->flags |= GameObject::kFlagKeep;
    Make(0, 2);
    // Puts one object in the pool, so ClearAll has a listed, a pooled and a kept object to deal
    // with.
    manager.RemoveObject(Make(0, 3));
    kept->collider = new Pelvane::CollisionSphere();
    manager.ClearAll();
    EXPECT_EQ(liveObjects, 1);
    // A kept object is only unlinked, and its collider stays with it.
    EXPECT_NE(kept->collider, nullptr);
    EXPECT_EQ(manager.CountObjects(3), 0u);
    EXPECT_EQ(manager.GetPoolCount(), 0u);
    // The test owns the object now: it releases the collider and deletes the object while the heap
    // still exists.
    kept->ReleaseCollider();
    delete kept;
}

TEST_F(ObjectManagerTest, DestroyDeletesUnlessKept)
{
    TestObject* a = Make(0, 1);
    TestObject* kept = Make(0, 2);
    kept->flags |= GameObject::kFlagKeep;
    manager.DestroyObject(a);
    manager.DestroyObject(kept);
    EXPECT_EQ(liveObjects, 1);
    EXPECT_EQ(manager.CountObjects(0), 0u);
    // The object was unlinked by the first call but is still alive, so its address may be passed
    // again; a was deleted and may not.
    manager.DestroyObject(kept); // not listed: nothing
    EXPECT_EQ(liveObjects, 1);
    delete kept;
}

// Unlinking objects while a caller walks the list: the walk goes on with
// whatever still follows.
TEST_F(ObjectManagerTest, IterationSurvivesUnlinkingUnderTheCursor)
{
    struct Case
    {
        const char* name;
        std::function<void(ObjectManager&, TestObject* objs[])> act; // at object 1
        std::vector<int> visited;
    };
    // The walk is at object 1 when the action runs. Whatever is unlinked there, the next step must
    // give the first object after it that is still listed: with 1 and 2 gone that is 3, in
    // whichever order they went. For "destroy current" the object's own link cannot be used any
    // more, as its storage has been given back.
    const std::vector<Case> cases = {
        {"remove current", [](ObjectManager& m, TestObject* o[]) { m.RemoveObject(o[1]); }, {0, 1, 2, 3, 4}},
        {"destroy current", [](ObjectManager& m, TestObject* o[]) { m.DestroyObject(o[1]); }, {0, 1, 2, 3, 4}},
        {"remove current and next",
         [](ObjectManager& m, TestObject* o[]) {
             m.RemoveObject(o[1]);
             m.RemoveObject(o[2]);
         },
         {0, 1, 3, 4}},
        {"remove next then current",
         [](ObjectManager& m, TestObject* o[]) {
             // Here the follower goes first, while the current object is still listed, so the
             // place to go on from changes before the current one is unlinked.
             m.RemoveObject(o[2]);
             m.RemoveObject(o[1]);
         },
         {0, 1, 3, 4}},
        {"remove previous", [](ObjectManager& m, TestObject* o[]) { m.RemoveObject(o[0]); }, {0, 1, 2, 3, 4}},
        {"remove first three",
         [](ObjectManager& m, TestObject* o[]) {
             for (int i = 0; i < 3; ++i)
                 m.RemoveObject(o[i]);
         },
         {0, 1, 3, 4}},
        {"remove and create again",
         [](ObjectManager& m, TestObject* o[]) {
             m.RemoveObject(o[1]);
             // The pool hands object 1 back and the walk meets it a second time, after 4.
             m.CreateObject(0); // the same object, listed at the end
         },
         {0, 1, 2, 3, 4, 1}},
        {"clear", [](ObjectManager& m, TestObject*[]) { m.ClearAll(); }, {0, 1}},
    };
    for (const Case& c : cases)
    {
        TestObject* objs[5];
        for (int i = 0; i < 5; ++i)
            objs[i] = Make(0, i);
        std::vector<int> visited;
        ObjectManager::Cursor cursor;
        for (GameObject* obj = manager.GetFirstObject(0, cursor); obj; obj = manager.GetNextObject(0, cursor))
        {
            visited.push_back(static_cast<TestObject*>(obj)->id);
            // The size check lets the action run once only. In "remove and create again" object 1
            // is met again at the end; acting there too would append it anew each time and the
            // walk would not end.
            if (obj == objs[1] && visited.size() == 2)
                c.act(manager, objs);
        }
        EXPECT_EQ(visited, c.visited) << c.name;
        // Empties list and pool, so the next case starts with just its own five objects.
        manager.ClearAll();
    }
}

TEST_F(ObjectManagerTest, UpdatePassSurvivesAnObjectRemovingItsSuccessor)
{
    TestObject* a = Make(0, 1);
    TestObject* b = Make(0, 2);
    Make(0, 3);
    // b is next in line when it is unlinked, so the running pass has to go on with 3, as a walk
    // with a cursor does.
    a->onUpdate = [this, b](TestObject&) { manager.RemoveObject(b); };
    manager.UpdateAll(0.02f);
    EXPECT_EQ(updated, (std::vector<int>{1, 3}));
}

TEST_F(ObjectManagerTest, AFullPoolDeletesTheOverflow)
{
    PelvaneTest::LogCapture log;
    std::vector<TestObject*> objs;
    // 520 removals against a pool of 512: the last 8 objects find no room and are deleted, with
    // one warning each.
    for (int i = 0; i < 520; ++i)
    {
        objs.push_back(Make(0, i));
        ASSERT_NE(objs.back(), nullptr) << i;
    }
    for (TestObject* obj : objs)
        manager.RemoveObject(obj);
    EXPECT_EQ(manager.GetPoolCount(), ObjectManager::kPoolCapacity);
    EXPECT_EQ(manager.CountObjects(0), 0u);
    EXPECT_EQ(liveObjects, 512);
    EXPECT_EQ(log.Count(Pelvane::LogLevel::Warning), 8);
    EXPECT_TRUE(log.Contains("pool is full"));
}

TEST_F(ObjectManagerTest, EveryRemovalOfAPassIsCarriedOut)
{
    PelvaneTest::LogCapture log;
    // More marks in one pass than the pool has places, so the number of removals must not be bound
    // to the pool's size.
    const int count = 600;
    for (int i = 0; i < count; ++i)
    {
        TestObject* obj = Make(1, i);
        ASSERT_NE(obj, nullptr) << i;
        obj->onUpdate = [](TestObject& self) { self.flags |= GameObject::kFlagRemove; };
    }
    manager.UpdateAll(0.02f);
    EXPECT_EQ(updated.size(), static_cast<size_t>(count));
    // The same number of different ids as of updates means that no object was updated twice or
    // left out.
    EXPECT_EQ(std::set<int>(updated.begin(), updated.end()).size(), static_cast<size_t>(count));
    EXPECT_EQ(manager.CountObjects(1), 0u);
    EXPECT_EQ(manager.GetPoolCount(), ObjectManager::kPoolCapacity);
    // 512 go to the pool and the other 600 - 512 = 88 are deleted.
    EXPECT_EQ(liveObjects, 512);
}

TEST(ObjectManagerSetupTest, AnswersWhetherTheHeapExistsAndIdlesUntilSetUp)
{
    PelvaneTest::LogCapture log;
    {
        ObjectManager manager;
        // Before Setup there are no lists, and each call has to come back empty-handed instead of
        // reaching for them.
        EXPECT_EQ(manager.CreateObject(0), nullptr);
        EXPECT_EQ(manager.CountObjects(0), 0u);
        ObjectManager::Cursor cursor;
        EXPECT_EQ(manager.GetFirstObject(0, cursor), nullptr);
        EXPECT_EQ(manager.GetNextObject(0, cursor), nullptr);
        manager.UpdateAll(0.02f);
        manager.DrawAll();

        EXPECT_FALSE(manager.Setup(7, 32)); // no room for the lists
        EXPECT_FALSE(manager.IsSetUp());
        // The return value tells whether the heap exists, not whether the lists were made: this
        // call returns false and still leaves the manager set up.
        EXPECT_FALSE(manager.Setup(7, 8192)); // set up, but there is no heap
        EXPECT_TRUE(manager.IsSetUp());
        manager.Reset();
        EXPECT_FALSE(manager.IsSetUp());
    }
    ASSERT_TRUE(ObjectHeap::Create(4096));
    {
        ObjectManager manager;
        // The same arguments as above, now with a heap, give true.
        EXPECT_TRUE(manager.Setup(7, 8192));
    }
    ObjectHeap::Destroy();
}

TEST(ObjectHeapTest, Lifecycle)
{
    PelvaneTest::LogCapture log;
    // Holds only if the tests that ran before in this process have destroyed their heap.
    EXPECT_FALSE(ObjectHeap::Exists());
    EXPECT_EQ(ObjectHeap::Alloc(16), nullptr);
    ASSERT_TRUE(ObjectHeap::Create(4096));
    EXPECT_FALSE(ObjectHeap::Create(8192)); // the first one stays
    EXPECT_EQ(ObjectHeap::GetSize(), 4096u);
    void* block = ObjectHeap::Alloc(64);
    EXPECT_NE(block, nullptr);
    // More than the whole heap: the request gives null and the heap stays usable.
    EXPECT_EQ(ObjectHeap::Alloc(8192), nullptr);
    ObjectHeap::Free(block);
    ObjectHeap::Free(nullptr);
    ObjectHeap::Destroy();
    EXPECT_FALSE(ObjectHeap::Exists());
    EXPECT_EQ(ObjectHeap::GetSize(), 0u);
}

TEST(GameObjectFactoryTest, MakesRegisteredKindsInTheHeap)
{
    PelvaneTest::LogCapture log;
    ASSERT_TRUE(ObjectHeap::Create(4096));
    EXPECT_FALSE(RegisterGameObjectKind<TestObject>(kObjectCoin));
    EXPECT_FALSE(RegisterGameObjectKind<TestObject>(7));
    // Type 0 is valid and is registered further down, so it is the size of 4 bytes that is refused
    // here. An object built in such a block would write past its end.
    EXPECT_FALSE(RegisterGameObjectKind(0, GameObjectKind{4, [](void* b) -> GameObject* { return new (b) TestObject(); }}));
    // The refused registration has left nothing behind for type 0.
    EXPECT_EQ(GameObjectFactory(0), nullptr); // no kind yet
    ASSERT_TRUE(RegisterGameObjectKind<ChunkObject>(kObjectJiblet));
    ASSERT_TRUE(RegisterGameObjectKind<ChunkObject>(kObjectFruit));

    // A block that held garbage: a chunk starts from zero.
    void* dirty = ObjectHeap::Alloc(sizeof(ChunkObject));
    // Filled over the full size of the object, so each byte the factory did not clear would show
    // as 0xAB.
    std::memset(dirty, 0xAB, sizeof(ChunkObject));
    ObjectHeap::Free(dirty);
    auto* chunk = static_cast<ChunkObject*>(GameObjectFactory(kObjectJiblet));
    // The check only means something if the factory got this very block, so the test stops here if
    // it did not.
    ASSERT_EQ(static_cast<void*>(chunk), dirty);
    // The constructor does not touch this field, so the zero shows that the block was cleared
    // before the object was built in it.
    EXPECT_EQ(chunk->leftover, 0u);
    EXPECT_EQ(chunk->flags, 0u);
    EXPECT_EQ(chunk->collider, nullptr);
    EXPECT_EQ(chunk->scale.x, 0.0f);
    delete chunk;

    // Until the heap is full.
    std::vector<GameObject*> made;
    // The loop ends when the 4096 byte heap has no room and the factory returns null.
    while (GameObject* obj = GameObjectFactory(kObjectFruit))
        made.push_back(obj);
    EXPECT_GT(made.size(), 2u);
    // The objects lie in the heap, so they are deleted before it is destroyed.
    for (GameObject* obj : made)
        delete obj;
    UnregisterGameObjectKind(-1);
    ObjectHeap::Destroy();
}

TEST(GameObjectFactoryTest, TypesByName)
{
    struct Case
    {
        const char* name;
        int32_t type;
    } cases[] = {{"fruit", 0}, {"bomb", 1},   {"coin", 2},   {"slash", 3}, {"Blast", 4},
                 {"jiblet", 5}, {"FRUITRAY", 6}, {"banana", -1}, {"", -1}};
    for (const Case& c : cases)
    {
        // Starts at 7, neither of the two valid answers, so the function has to write the result
        // for known and unknown names alike.
        uint8_t found = 7;
        EXPECT_EQ(GetObjectTypeByName(Pelvane::HashString(c.name, static_cast<unsigned>(std::strlen(c.name))), found),
                  c.type)
            << c.name;
        EXPECT_EQ(found, c.type >= 0 ? 1 : 0) << c.name;
    }
}

TEST(GameObjectTest, CollisionAndMessages)
{
    ASSERT_TRUE(ObjectHeap::Create(4096));
    ASSERT_TRUE(RegisterGameObjectKind<TestObject>(kObjectFruit));
    GameObject* obj = GameObjectFactory(kObjectFruit);
    ASSERT_NE(obj, nullptr);
    Pelvane::CollisionSphere other;
    other.position = Vector3{10.0f, 0.0f, 0.0f};
    obj->position = Vector3{9.5f, 0.0f, 0.0f};
    Vector3 separation{0.0f, 0.0f, 0.0f};
    // Without a collider both tests answer no, although the two positions are only 0.5 apart.
    EXPECT_FALSE(obj->Collides(&other));
    EXPECT_FALSE(obj->CollidesWith(0, &other, 0, &separation));
    EXPECT_EQ(obj->position.x, 9.5f);

    auto* sphere = new Pelvane::CollisionSphere();
    obj->collider = sphere;
    EXPECT_FALSE(obj->CollidesWith(0, &other, 0, &separation)); // the collider is still at 0
    // Collides first moves the collider to the object's position and then tests. CollidesWith
    // takes the collider where it stands, which is why the same call fails above with the sphere
    // at 0 and succeeds below with it at 9.5.
    EXPECT_TRUE(obj->Collides(&other));
    EXPECT_EQ(sphere->position.x, 9.5f);
    EXPECT_TRUE(obj->CollidesWith(0, &other, 0, &separation));
    EXPECT_EQ(obj->OnSlice(nullptr, 0, 0, nullptr), 0);

    // The second word of the message sets bit 0x1 when it is 1 and clears it when it is 0; 2
    // changes nothing. The 0x20 bit has to come through each case untouched.
    struct Case
    {
        uint32_t before, word, after;
    } cases[] = {{0x20, 1, 0x21}, {0x21, 0, 0x20}, {0x21, 2, 0x21}, {0x20, 2, 0x20}};
    for (const Case& c : cases)
    {
        obj->flags = c.before;
        const uint32_t message[2] = {0, c.word};
        obj->HandleMessage(0, message);
        EXPECT_EQ(obj->flags, c.after) << c.word;
    }
    obj->ReleaseCollider();
    EXPECT_EQ(obj->collider, nullptr);
    delete obj;
    UnregisterGameObjectKind(-1);
    ObjectHeap::Destroy();
}

TEST(NetworkObjectRegistryTest, HandlesAreDrawnFreshAndRestartAfterClear)
{
    ASSERT_TRUE(ObjectHeap::Create(4096));
    ASSERT_TRUE(RegisterGameObjectKind<TestObject>(kObjectFruit));
    GameObject* a = GameObjectFactory(kObjectFruit);
    GameObject* b = GameObjectFactory(kObjectFruit);
    ASSERT_TRUE(a && b);

    // The table is global, so it is emptied first; this also restarts the numbering, on which the
    // exact values below depend.
    NetworkObjectRegistry::Clear(-1);
    // The last argument 0 asks for a fresh handle. After a clear the first one given is 2.
    const uint16_t first = NetworkObjectRegistry::Register(a, 0, 0);
    const uint16_t second = NetworkObjectRegistry::Register(b, 0, 0);
    EXPECT_EQ(first, 2);
    EXPECT_NE(second, first);
    EXPECT_EQ(a->networkHandle, first);
    EXPECT_EQ(NetworkObjectRegistry::Find(0, second), b);
    // A handle is valid only within its category: the same number in category 1 finds nothing.
    EXPECT_EQ(NetworkObjectRegistry::Find(1, second), nullptr);
    NetworkObjectRegistry::Unregister(0, second);
    EXPECT_EQ(NetworkObjectRegistry::Find(0, second), nullptr);

    NetworkObjectRegistry::Clear(-1);
    EXPECT_EQ(NetworkObjectRegistry::Find(0, first), nullptr);
    EXPECT_EQ(NetworkObjectRegistry::Register(a, 0, 0), 2);

    // Handles the category holds are stepped over, however many in a row.
    NetworkObjectRegistry::Clear(-1);
    // A last argument other than 0 is taken as the handle itself. With 3 and 4 held this way, the
    // fresh ones are 2 and then 5.
    EXPECT_EQ(NetworkObjectRegistry::Register(b, 0, 3), 3);
    EXPECT_EQ(NetworkObjectRegistry::Register(b, 0, 4), 4);
    EXPECT_EQ(NetworkObjectRegistry::Register(a, 0, 0), 2);
    EXPECT_EQ(NetworkObjectRegistry::Register(a, 0, 0), 5);

    // The low half never wraps to 0.
    NetworkObjectRegistry::Clear(-1);
    uint16_t last = 0;
    // From 2 upwards, 65534 draws reach 65535. The next one would wrap to 0 in 16 bits, which is
    // passed over, so draw 65535 gives 1.
    for (int i = 0; i < 65535; ++i)
    {
        last = NetworkObjectRegistry::Register(a, 0, 0);
        ASSERT_NE(last, 0) << i;
        // Freed at once, so no handle is held and the numbering alone decides the next one.
        NetworkObjectRegistry::Unregister(0, last);
    }
    EXPECT_EQ(last, 1);
    // Empties the table before the objects are deleted, so it is not left pointing at them.
    NetworkObjectRegistry::Clear(-1);
    delete a;
    delete b;
    UnregisterGameObjectKind(-1);
    ObjectHeap::Destroy();
}

} // namespace

/*
 * Maps object type ids to registered sizes and constructors, and builds objects from them in
 * object heap blocks. Registration must come before the factory is asked for a type, since an
 * entry without a constructor yields null. The name lookup is separate and works whether or not a
 * kind is registered.
 */
#include "Game/Session/Objects/GameObjectFactory.h"

#include "Core/Strings/StringHash.h"
#include "Game/Session/Objects/ObjectHeap.h"

#include <cstring>

namespace
{
GameObjectKind kinds[kObjectTypeCount];

struct TypeEntry
{
    uint8_t found;
    uint32_t nameHash;
    int32_t type;
};

const TypeEntry* TypeTable()
{
    static const TypeEntry* table = []() {
        // Static, so the returned pointer stays valid after the lambda ends; the hashes are
        // computed once, on the first lookup.
        static TypeEntry entries[kObjectTypeCount];
        const struct
        {
            const char* name;
            int32_t type;
        } names[kObjectTypeCount] = {{"fruit", 0}, {"bomb", 1},   {"slash", 3},   {"blast", 4},
                                     {"coin", 2},  {"jiblet", 5}, {"fruitray", 6}};
        for (int i = 0; i < kObjectTypeCount; ++i)
        {
            entries[i] = {1, Pelvane::HashString(names[i].name, static_cast<unsigned>(std::strlen(names[i].name))),
                          names[i].type};
        }
        return entries;
    }();
    return table;
}
} // namespace

bool RegisterGameObjectKind(uint32_t type, const GameObjectKind& kind)
{
    // Refusing coin here keeps its entry without a constructor, which is why the factory needs no
    // coin test of its own.
    if (type >= static_cast<uint32_t>(kObjectTypeCount) || type == static_cast<uint32_t>(kObjectCoin) || kind.construct == nullptr ||
        kind.size < sizeof(GameObject))
    {
        return false;
    }
    kinds[type] = kind;
    return true;
}

void UnregisterGameObjectKind(int32_t type)
{
    for (int32_t t = 0; t < kObjectTypeCount; ++t)
    {
        // Any negative type matches every entry; one above the range matches none.
        if (type < 0 || type == t)
        {
            kinds[t] = GameObjectKind{};
        }
    }
}

bool IsGameObjectKindRegistered(uint32_t type)
{
    return type < static_cast<uint32_t>(kObjectTypeCount) && kinds[type].construct != nullptr;
}

GameObject* GameObjectFactory(uint32_t type)
{
    if (type >= static_cast<uint32_t>(kObjectTypeCount) || kinds[type].construct == nullptr)
    {
        return nullptr;
    }
    void* block = ObjectHeap::Alloc(kinds[type].size);
    if (block == nullptr)
    {
        return nullptr;
    }
    if (type == static_cast<uint32_t>(kObjectJiblet) || type == static_cast<uint32_t>(kObjectFruitRay))
    {
        // Must happen before construction: clearing afterwards would wipe the virtual table
        // pointer and the handle slot the constructor has just set.
        std::memset(block, 0, kinds[type].size);
    }
    return kinds[type].construct(block);
}

int32_t GetObjectTypeByName(uint32_t nameHash, uint8_t& found)
{
    const TypeEntry* table = TypeTable();
    for (int i = 0; i < kObjectTypeCount; ++i)
    {
        if (table[i].nameHash == nameHash)
        {
            found = table[i].found;
            return table[i].type;
        }
    }
    found = 0;
    return -1;
}

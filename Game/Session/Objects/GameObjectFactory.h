// The object factory and the object type table.
//
// Types: 0 fruit, 1 bomb, 2 coin (nothing is made for it), 3 slash, 4 blast,
// 5 jiblet, 6 fruit ray. Each kind registers its size and constructor here
// when its code is linked in; the factory allocates the size from the object
// heap and constructs the kind in the block. Main thread only.
#pragma once

#include "Game/Session/Objects/GameObject.h"

#include <cstdint>
#include <new>

enum GameObjectType : int32_t
{
    kObjectFruit = 0,
    kObjectBomb = 1,
    kObjectCoin = 2,
    kObjectSlash = 3,
    kObjectBlast = 4,
    kObjectJiblet = 5,
    kObjectFruitRay = 6,
    kObjectTypeCount = 7,
};

// Constructs the kind in a block of at least the kind's size.
using GameObjectConstructor = GameObject* (*)(void* block);

struct GameObjectKind
{
    uint32_t size = 0;
    GameObjectConstructor construct = nullptr;
};

// Sets the kind made for a type; false (and nothing set) for type 2, a type
// above 6, a null constructor or a size smaller than the base. A null kind
// slot makes nothing.
bool RegisterGameObjectKind(uint32_t type, const GameObjectKind& kind);
// Forgets the kind of a type (all types with -1).
void UnregisterGameObjectKind(int32_t type);
// Whether a kind is registered for the type.
bool IsGameObjectKindRegistered(uint32_t type);

// A kind whose default constructor builds it.
template <typename Kind>
bool RegisterGameObjectKind(uint32_t type)
{
    return RegisterGameObjectKind(
        type, GameObjectKind{static_cast<uint32_t>(sizeof(Kind)),
                             [](void* block) -> GameObject* { return new (block) Kind(); }});
}

// Makes an object of the type in the object heap. Jiblets and fruit rays
// start from a zeroed block. Null for type 2, types above 6, a type without
// a kind and a heap that cannot supply the block.
GameObject* GameObjectFactory(uint32_t type);

// The type id named by the hash of "fruit", "bomb", "slash", "blast",
// "coin", "jiblet" or "fruitray" with found = 1; -1 and found = 0 otherwise.
int32_t GetObjectTypeByName(uint32_t nameHash, uint8_t& found);

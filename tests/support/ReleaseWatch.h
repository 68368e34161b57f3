// A playfield of one fruit and one bomb, neither let go yet, for the tests
// of the commands and screens that release every object of the playfield
// (ReleaseAllObjects): it shows whether each was released. It sets up the
// object heap and manager with the fruit and bomb kinds, and takes them
// down again.
#pragma once

#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Game/Session/Objects/ObjectManager.h"

#include <gtest/gtest.h>

class ReleaseWatch
{
public:
    ReleaseWatch()
    {
        EXPECT_TRUE(ObjectHeap::Create(ObjectHeap::kDefaultSize));
        EXPECT_TRUE(objects.Setup(kObjectTypeCount, ObjectManager::kDefaultArenaSize));
        objects.SetCreator(&GameObjectFactory);
        InstallFruit();
        InstallBomb();
        fruit = static_cast<Fruit*>(objects.CreateObject(kObjectFruit));
        bomb = static_cast<Bomb*>(objects.CreateObject(kObjectBomb));
        EXPECT_NE(fruit, nullptr);
        EXPECT_NE(bomb, nullptr);
    }

    ~ReleaseWatch()
    {
        objects.ClearAll();
        objects.Reset();
        ObjectHeap::Destroy();
        UnregisterGameObjectKind(-1);
    }

    ReleaseWatch(const ReleaseWatch&) = delete;
    ReleaseWatch& operator=(const ReleaseWatch&) = delete;

    bool FruitReleased() const { return fruit != nullptr && fruit->released != 0; }
    bool BombReleased() const { return bomb != nullptr && bomb->released != 0; }

private:
    ObjectManager& objects = ObjectManager::GetInstance();
    Fruit* fruit = nullptr;
    Bomb* bomb = nullptr;
};

// The juice splat tests' common ground: a small fruit list written to a
// temporary folder, the pool of 256 splats, a seeded game generator and a
// trace of the sounds and landings. Every test starts from program start.
#pragma once

#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Effects/Splat.h"
#include "Game/Session/Objects/Fruit.h"

#include "Core/Math/RandomGenerator.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SplatTesting
{

inline std::vector<std::string>& Traces()
{
    static std::vector<std::string> traces;
    return traces;
}

inline void RecordTrace(const char* what, int32_t)
{
    Traces().emplace_back(what);
}

class SplatFixture : public TempFolderTest
{
protected:
    // Juice colours "r,g,b,a"; the critical juice is yellow.
    static constexpr const char* kFruitList =
        "<?xml version=\"1.0\"?>\n<fruitInfoFile>\n"
        "<critical colour=\"255,210,60,255\" splats=\"10\"/>\n"
        "<FruitInfo name=\"apple\" score=\"1\"><colours colour=\"200,30,40,180\"/></FruitInfo>\n"
        "<FruitInfo name=\"coconut\" score=\"1\"><colours colour=\"240,240,230\"/></FruitInfo>\n"
        "<FruitInfo name=\"kiwi\" score=\"1\" hasSplatSeeds=\"1\"><colours colour=\"60,200,40\"/></FruitInfo>\n"
        "<FruitInfo name=\"sprinkle\" score=\"1\" onlySprinkle=\"true\"><colours colour=\"90,40,200\"/></FruitInfo>\n"
        "<FruitInfo name=\"ghost\" score=\"1\"><colours colour=\"10,10,10,0\"/></FruitInfo>\n"
        "</fruitInfoFile>\n";

    void SetUp() override
    {
        TempFolderTest::SetUp();
        auto* fs = new Pelvane::NativeFileSystem;
        fs->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        mounted = fs;
        WriteText("Config/fruitlist.xml", kFruitList);
        ASSERT_TRUE(Fruit::LoadInfo());
        game_work.Reset();
        ResetGameHooks();
        Traces().clear();
        GetGameHooks().trace = RecordTrace;
        Pelvane::RandomGenerator::Global().Seed(2024);
        Splat::Shutdown();
        Splat::CreatePool(Splat::kPoolSize);
    }

    void TearDown() override
    {
        Splat::Shutdown();
        SetFruitEffects(nullptr);
        ResetGameHooks();
        game_work.Reset();
        Fruit::UnloadInfo();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(mounted);
        TempFolderTest::TearDown();
    }

    static int32_t TypeOf(const char* name) { return Fruit::FindInfoIndex(name, 0); }
    static int32_t Critical(const char* name) { return TypeOf(name) + Fruit::GetInfoCount(); }

    // A splat thrown until it is not dropped at once (the same record is
    // handed out again while it stays free).
    static Splat* ThrowKept(int32_t juiceType, const Pelvane::Vector3& at = {}, const Pelvane::Vector3& v = {},
                            bool streaky = false, bool silent = false)
    {
        for (int tries = 0; tries < 100; ++tries)
        {
            Splat* splat = Splat::Acquire();
            if (splat == nullptr)
                return nullptr;
            splat->Spawn(at, v, streaky, silent, juiceType);
            if (splat->active != 0)
                return splat;
        }
        ADD_FAILURE() << "no splat of juice type " << juiceType << " was kept";
        return nullptr;
    }

    // One game update: the objects' frame time and the plain update time.
    static void Step(float frameTime, float dt)
    {
        game_work.frameTime = frameTime;
        Splat::UpdateAll(dt);
    }

    // Updates until no active splat flies (at most a second of frames).
    static void LandAll()
    {
        for (int frame = 0; frame < 60; ++frame)
        {
            bool flying = false;
            for (int32_t i = 0; i < Splat::GetPoolCount(); ++i)
                flying = flying || (Splat::GetRecord(i)->active != 0 && Splat::GetRecord(i)->shape < 0);
            if (!flying)
                return;
            Step(1.0f / 60.0f, 1.0f / 60.0f);
        }
        ADD_FAILURE() << "splats still fly after a second";
    }

    static int Count(const std::string& prefix)
    {
        int n = 0;
        for (const std::string& trace : Traces())
            n += trace.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    Pelvane::IFileSystem* mounted = nullptr;
};

} // namespace SplatTesting

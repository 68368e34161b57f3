// save-run-game [--play] [--mark] --dump FILE SHELL-OPTIONS...: the game
// application under the whole shell, as the program runs it, with three
// additions for the save runs:
// - it writes to FILE what the save document gave the record once the
//   start-up read it ("loaded ..." lines, with the arcade powers, the
//   consumables and a super fruit's sequence it restored), and what was
//   live just before the
//   game task's exit saved ("live ..." lines: the fruit and bombs still in
//   play, neither cut nor on their way out);
// - with --play, a scripted stand-in for the menus starts a classic game at
//   frame 60 and a scripted player cuts each fruit as it starts to fall
//   (never a bomb), so the game goes on into the waves with bombs; the
//   first time a bomb is in flight with fruit while the game runs, it
//   prints "in flight FRAME" on its standard output;
// - with --mark, the record takes a high score per mode and an unlocked
//   achievement of the shipped list at start-up, standing in for the games
//   that earn them (the end-of-game record is not built yet).
// Everything else on the command line goes to the shell.
#include "Core/Strings/StringHash.h"
#include "Game/App/GameApplication.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Hud/SuperFruit.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/AchievementManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Waves/Consumables.h"
#include "Game/Waves/PowerUpManager.h"
#include "Render/Device/RenderDeviceFrameRenderer.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr int kGameStartFrame = 60;
// What --mark puts in the record.
constexpr int32_t kMarkedHighScores[kGameModeCount] = {4321, 1234, 987, 0, 55, 0, 0, 0};
// Two achievements of the shipped list: --mark unlocks the first; the dump
// tells whether the list loaded each.
constexpr const char* kMarkedAchievement = "1001";
constexpr const char* kListedAchievements[] = {"1001", "1002"};

struct Options
{
    bool play = false;
    bool mark = false;
    std::string dump;
};

Options& GetOptions()
{
    static Options options;
    return options;
}

uint32_t Hash(const char* text)
{
    return Pelvane::HashString(text, static_cast<unsigned>(std::strlen(text)));
}

void WriteRecord(std::FILE* out, const char* prefix, const SaveData& data)
{
    std::fprintf(out, "%s highscore %d\n", prefix, data.highScore);
    for (int32_t m = 0; m < kGameModeCount; ++m)
        std::fprintf(out, "%s modehighscore %d %d\n", prefix, m, data.modeHighScores[m]);
    // Each name once, with the value the game reads for it.
    std::map<std::string, int32_t> counters;
    for (const auto* map : {&data.gameCounters, &data.lifetimeCounters})
        for (const auto& [hash, counter] : *map)
            counters.emplace(counter.name.CStr(), data.GetValueByHash(hash));
    for (const auto& [name, value] : counters)
        std::fprintf(out, "%s counter %s %d\n", prefix, name.c_str(), value);
    for (const auto& [hash, achievement] : data.unlockedAchievements)
        std::fprintf(out, "%s unlocked %s\n", prefix, achievement.id);
}

class ScriptedMenus : public GameUI
{
public:
    void Update(float) override
    {
        if (++frame == kGameStartFrame && GetOptions().play)
        {
            game_work.gameMode = 0;
            GameTask::StartGameTransition();
        }
    }

    int frame = 0;
};

ScriptedMenus menus;

class SaveRunApplication : public GameApplication
{
public:
    static Pelvane::PelvaneGame* Create() { return new SaveRunApplication(); }

    void GameInit(int32_t a, int32_t b) override
    {
        SetGameUI(&menus);
        GameApplication::GameInit(a, b);
        dump = std::fopen(GetOptions().dump.c_str(), "w");
        SaveData* data = game_work.saveData;
        if (dump == nullptr || data == nullptr)
            return;
        WriteRecord(dump, "loaded", *data);
        std::fprintf(dump, "loaded fruittypes %d\n", Fruit::GetInfoCount());
        std::fprintf(dump, "loaded snapshot %d %d\n", game_work.saveLoaded, data->savedMode);
        for (const char* id : kListedAchievements)
            std::fprintf(dump, "loaded definition %s %d\n", id,
                         AchievementManager::GetInstance().FindAchievement(Hash(id)) != nullptr ? 1 : 0);
        for (const SavedEntity& e : data->savedEntities)
        {
            std::fprintf(dump, "loaded entity %d %.6f %.6f %.6f\n", e.type, e.position[0], e.position[1],
                         e.position[2]);
            if (const auto* state = dynamic_cast<const SuperFruitState*>(e.superFruitState.get()))
                std::fprintf(dump, "loaded superfruit %f %f %d %f\n", state->time, state->sliceTime, state->hits,
                             state->rot);
        }
        // As the saved state writes them: a power's time and total, a
        // consumable's save letter and chance.
        for (const auto& power : PowerUpManager::GetInstance().GetRunningPowers())
            std::fprintf(dump, "loaded power %s %f %f\n", power->name.c_str(), power->remaining, power->total);
        if (const ConsumableManager* consumables = game_work.consumables)
            for (int32_t i = 0; i < Consumable::kCount; ++i)
                if (consumables->Get(i).active)
                    std::fprintf(dump, "loaded consumable %c %f\n", consumables->Get(i).GetSaveLetter(),
                                 consumables->Get(i).GetChance());
        if (GetOptions().mark)
        {
            for (int32_t m = 0; m < kGameModeCount; ++m)
                data->modeHighScores[m] = kMarkedHighScores[m];
            data->highScore = kMarkedHighScores[0];
            data->MarkAchievementUnlocked(kMarkedAchievement, Hash(kMarkedAchievement));
        }
        std::fflush(dump);
    }

    void Update(float dt) override
    {
        GameApplication::Update(dt);
        if (!GetOptions().play || game_work.gameOver != 0 || game_work.startTransition != 0)
            return;
        CutFallingFruit();
        if (announced)
            return;
        int fruit = 0;
        int bombs = 0;
        CountInFlight(fruit, bombs);
        if (fruit > 0 && bombs > 0)
        {
            announced = true;
            std::printf("in flight %d\n", menus.frame);
            std::fflush(stdout);
        }
    }

    void Shutdown() override
    {
        // The game task's exit, inside the shutdown, saves what is live now.
        if (dump != nullptr && game_work.saveData != nullptr)
        {
            WriteRecord(dump, "live", *game_work.saveData);
            WriteLiveObjects();
        }
        if (dump != nullptr)
            std::fclose(dump);
        dump = nullptr;
        GameApplication::Shutdown();
        SetGameUI(nullptr);
    }

private:
    static void CutFallingFruit()
    {
        ObjectManager& objects = ObjectManager::GetInstance();
        ObjectManager::Cursor cursor;
        for (GameObject* o = objects.GetFirstObject(kObjectFruit, cursor); o != nullptr;
             o = objects.GetNextObject(kObjectFruit, cursor))
        {
            Fruit* fruit = static_cast<Fruit*>(o);
            if (fruit->launched != 0 && fruit->sliced == 0 && fruit->velocity.y < 0.0f)
            {
                const Pelvane::Vector3 stroke{10.0f, 0.0f, 0.0f};
                fruit->OnSlice(nullptr, 0, 0, &stroke);
            }
        }
    }

    static void CountInFlight(int& fruit, int& bombs)
    {
        ObjectManager& objects = ObjectManager::GetInstance();
        ObjectManager::Cursor cursor;
        for (GameObject* o = objects.GetFirstObject(kObjectFruit, cursor); o != nullptr;
             o = objects.GetNextObject(kObjectFruit, cursor))
        {
            const Fruit* f = static_cast<const Fruit*>(o);
            fruit += f->launched != 0 && f->sliced == 0 ? 1 : 0;
        }
        ObjectManager::Cursor bombCursor;
        for (GameObject* o = objects.GetFirstObject(kObjectBomb, bombCursor); o != nullptr;
             o = objects.GetNextObject(kObjectBomb, bombCursor))
            bombs += static_cast<const Bomb*>(o)->IsWaiting() ? 0 : 1;
    }

    void WriteLiveObjects()
    {
        ObjectManager& objects = ObjectManager::GetInstance();
        ObjectManager::Cursor cursor;
        for (GameObject* o = objects.GetFirstObject(kObjectFruit, cursor); o != nullptr;
             o = objects.GetNextObject(kObjectFruit, cursor))
        {
            const Fruit* f = static_cast<const Fruit*>(o);
            if (f->sliced == 0 && f->isExtra == 0 && (f->flags & GameObject::kFlagRemove) == 0)
                std::fprintf(dump, "live fruit %d %.6f %.6f %.6f\n", f->typeIndex, f->position.x, f->position.y,
                             f->position.z);
        }
        ObjectManager::Cursor bombCursor;
        for (GameObject* o = objects.GetFirstObject(kObjectBomb, bombCursor); o != nullptr;
             o = objects.GetNextObject(kObjectBomb, bombCursor))
        {
            const Bomb* b = static_cast<const Bomb*>(o);
            if (b->isMenuBomb == 0 && (b->flags & GameObject::kFlagRemove) == 0)
                std::fprintf(dump, "live bomb %.6f %.6f %.6f\n", b->position.x, b->position.y, b->position.z);
        }
    }

    std::FILE* dump = nullptr;
    bool announced = false;
};

} // namespace

int main(int argc, char** argv)
{
    GameApplication::NameTheProgram();
    std::vector<const char*> shellArgs{argv[0]};
    Options& options = GetOptions();
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--play") == 0)
            options.play = true;
        else if (std::strcmp(argv[i], "--mark") == 0)
            options.mark = true;
        else if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc)
            options.dump = argv[++i];
        else
            shellArgs.push_back(argv[i]);
    }
    if (options.dump.empty())
    {
        std::fprintf(stderr, "usage: save-run-game [--play] [--mark] --dump FILE SHELL-OPTIONS...\n");
        return 2;
    }
    return Pelvane::RunApplicationShellWithRenderDevice(static_cast<int>(shellArgs.size()), shellArgs.data(),
                                                        &SaveRunApplication::Create);
}

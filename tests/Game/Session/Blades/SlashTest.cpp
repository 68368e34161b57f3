// The blade: scripted strokes across fruit standing still on a small fruit
// list, with the real object manager, trail and fruit cut. What a stroke
// cuts, the combos it closes and scores, the badge, the statistics, the
// swipe sounds and the splats; the combo clock's rate; the six-update block
// after a bomb cut on every blade; the toy versus halves, the blade's particle
// effect and glow, and the swipe loop's loudness.
#include "Game/Session/Blades/Slash.h"

#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Blades/BladeStyle.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Effects/ParticleEffect.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Hud/HudPopups.h"
#include "Game/Session/Hud/MissControl.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitThrower.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"
#include "Platform/Input/InputEvent.h"
#include "Render/Collision/CollisionSegment.h"
#include "Render/Collision/CollisionSphere.h"
#include "support/LogCapture.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using Pelvane::Vector3;

namespace
{

constexpr float kStep = 1.0f / 60.0f;

std::vector<std::string> g_traces;
std::vector<int32_t> g_closed;
std::vector<std::vector<int32_t>> g_checked; // count, then the 11 types
std::vector<int32_t> g_bonuses;
std::vector<int32_t> g_versusCombos;

void RecordTrace(const char* what, int32_t value)
{
    g_traces.emplace_back(what);
    if (std::string(what) == "combo-closed")
        g_closed.push_back(value);
}

void RecordCheck(int32_t count, const int32_t* types)
{
    std::vector<int32_t> entry{count};
    entry.insert(entry.end(), types, types + Slash::kComboSlots);
    g_checked.push_back(entry);
}

void RecordBonus(int32_t count)
{
    g_bonuses.push_back(count);
}

struct ScoreEntry
{
    int32_t points;
    int32_t player;
    int32_t a;
    int32_t b;
    bool operator==(const ScoreEntry&) const = default;
};

class ScoreBoard : public GameAppServices
{
public:
    void AddScore(int32_t points, int32_t player, int32_t a, int32_t b, bool) override
    {
        added.push_back(ScoreEntry{points, player, a, b});
    }
    // The combos' scores: a fruit of the test list scores 1 alone (or a
    // penalty for cutting the opponent's fruit online).
    std::vector<ScoreEntry> Combos() const
    {
        std::vector<ScoreEntry> out;
        for (const ScoreEntry& e : added)
            if (e.points >= 2)
                out.push_back(e);
        return out;
    }
    std::vector<ScoreEntry> added;
};

class Waves : public FruitThrower
{
public:
    float GetPowerTimeMultiplier() override { return powerTime; }
    // Arcade badges show the blitz heat rather than the count.
    float GetDisplayedBlitzHeat(int32_t) override { return 5.0f; }
    void AddComboBlitz(float heat, int32_t) override { blitz.push_back(heat); }
    bool CriticalChanceExceedsHalf() override { return critical; }
    void SendVersusCombo(int32_t, int32_t size, int32_t, int32_t) override { g_versusCombos.push_back(size); }
    float powerTime = 1.0f;
    bool critical = false;
    std::vector<float> blitz;
};

class SplatCounter : public FruitEffects
{
public:
    void ThrowSplat(const FruitSplatThrow& splat) override { splats.push_back(splat); }
    std::vector<FruitSplatThrow> splats;
};

// The bomb stand-in: a sphere whose slice is recorded.
class RecordingBomb : public Bomb
{
public:
    void Init(uint32_t, int32_t, const Vector3*) override
    {
        auto* sphere = new Pelvane::CollisionSphere();
        sphere->radius = 14.0f;
        collider = sphere;
        collidable = 1;
    }
    int OnSlice(GameObject* slicer, uint32_t, uint32_t, const Vector3*) override
    {
        slicers.push_back(slicer);
        if (explodes)
            game_work.explosionTimer = GameTaskState::kBombHitExplosionTime;
        return 0;
    }
    static inline std::vector<GameObject*> slicers;
    // The bomb's explosion freezes the game.
    static inline bool explodes = false;
};

struct Piece
{
    const char* type;
    Vector3 at;
    int32_t owner = 0;
    float delay = 0.0f;
};

class SlashTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        log.emplace();
        auto* fs = new Pelvane::NativeFileSystem;
        fs->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        mounted = fs;
        WriteText("Config/fruitlist.xml", "<?xml version=\"1.0\"?>\n<fruitInfoFile>\n"
                                          "<FruitInfo name=\"apple\" score=\"1\" chance=\"10\"/>\n"
                                          "<FruitInfo name=\"banana\" score=\"1\" chance=\"10\"/>\n"
                                          "<FruitInfo name=\"strawberry\" score=\"1\" chance=\"10\"/>\n"
                                          "<FruitInfo name=\"grape\" score=\"1\" chance=\"10\" noSplats=\"true\"/>\n"
                                          "</fruitInfoFile>\n");
        ASSERT_TRUE(Fruit::LoadInfo());

        game_work.Reset();
        ResetGameTaskState();
        ResetGameHooks();
        Fruit::ResetSharedState();
        Slash::ResetShared();
        ResetSlashHooks();
        g_traces.clear();
        g_closed.clear();
        g_checked.clear();
        g_bonuses.clear();
        g_versusCombos.clear();
        RecordingBomb::slicers.clear();
        RecordingBomb::explodes = false;
        board.added.clear();
        save = SaveData();
        waves.powerTime = 1.0f;
        waves.critical = false;
        waves.blitz.clear();
        BladeStyle::ResetToDefaults();
        splats.splats.clear();
        GetGameHooks().trace = RecordTrace;
        GetSlashHooks().checkCombo = RecordCheck;
        GetSlashHooks().awardComboBonus = RecordBonus;
        game_work.saveData = &save;
        game_work.criticalOdds = 20;
        game_work.frameTime = kStep;
        game_work.updateTime = kStep;
        SetGameAppServices(&board);
        SetWaveService(&waves);
        SetFruitEffects(&splats);
        Pelvane::RandomGenerator::Global().Seed(99);

        ASSERT_TRUE(ObjectHeap::Create(ObjectHeap::kDefaultSize));
        ASSERT_TRUE(objects.Setup(kObjectTypeCount, ObjectManager::kDefaultArenaSize));
        objects.SetCreator(&GameObjectFactory);
        InstallFruit();
        InstallSlash();
        RegisterGameObjectKind<RecordingBomb>(kObjectBomb);
        hud = new HudControlList();
        HudPopups::Create(HudPopups::kGameCount, hud);
        // Samples count once a blade has had its first late update.
        Slash::GetShared().samplingEnabled = 1;
    }

    void TearDown() override
    {
        delete hud;
        HudPopups::Destroy();
        objects.ClearAll();
        objects.Reset();
        ObjectHeap::Destroy();
        UnregisterGameObjectKind(-1);
        SetFruitEffects(nullptr);
        ResetSessionServices();
        ResetGameHooks();
        ResetSlashHooks();
        Slash::ResetShared();
        Fruit::ResetSharedState();
        BladeStyle::ResetToDefaults();
        ParticleManager::GetInstance().Release();
        game_work.Reset();
        Fruit::UnloadInfo();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(mounted);
        log.reset();
        TempFolderTest::TearDown();
    }

    Slash* MakeBlade()
    {
        auto* blade = static_cast<Slash*>(objects.CreateObject(kObjectSlash));
        EXPECT_NE(blade, nullptr);
        const Vector3 unit{1.0f, 1.0f, 1.0f};
        blade->Init(0, 0, &unit);
        return blade;
    }

    Fruit* Place(const Piece& piece)
    {
        FruitThrower::Throw entry;
        entry.type = Fruit::FindInfoIndex(piece.type, 0);
        entry.position = piece.at;
        entry.launchDelay = piece.delay;
        entry.owner = piece.owner;
        Fruit* fruit = FruitThrower::ThrowNow(entry);
        EXPECT_NE(fruit, nullptr);
        // The fruit stand still: their own update, which moves the collider
        // along, does not run here.
        fruit->collider->position = fruit->position;
        return fruit;
    }

    // One blade update as the object manager gives it, with the finger down
    // at touch when given, then the blade's trail drawing.
    static void UpdateBlade(Slash& blade, const Vector3* touch)
    {
        static const Pelvane::InputEvent down{};
        if (touch != nullptr)
        {
            blade.position = *touch;
            blade.OnTouchButton(down);
        }
        blade.Update(kStep);
        blade.PostUpdate(kStep);
        blade.DrawTrail();
    }

    static void Frame(Slash& blade, const Vector3* touch)
    {
        Slash::UpdateShared(kStep);
        UpdateBlade(blade, touch);
    }

    // A straight stroke, one sample a frame, then frames without a finger.
    static void Stroke(Slash& blade, Vector3 from, Vector3 to, float step, int idleFrames = 20)
    {
        const float dx = to.x - from.x;
        const float dy = to.y - from.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        const int samples = static_cast<int>(length / step) + 1;
        for (int i = 0; i < samples; ++i)
        {
            const float t = static_cast<float>(i) * step / length;
            const Vector3 at{from.x + t * dx, from.y + t * dy, 0.0f};
            Frame(blade, &at);
        }
        for (int i = 0; i < idleFrames; ++i)
            Frame(blade, nullptr);
    }

    static int Count(const std::string& prefix)
    {
        int n = 0;
        for (const std::string& trace : g_traces)
            n += trace.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    // The critical stars and a style effect "sparks", each emitting until it
    // is killed.
    bool LoadBladeEffects()
    {
        WriteText("particles/blades.xml",
                  "<particle_file><body><particleTemplate name=\"dot\"><life>100</life></particleTemplate>"
                  "<emitter name=\"crit_hit_stars\"><particleSet name=\"dot\"><particleNumber perSec=\"2\"/>"
                  "</particleSet></emitter><emitter name=\"sparks\"><particleSet name=\"dot\">"
                  "<particleNumber perSec=\"2\"/></particleSet></emitter></body></particle_file>");
        return ParticleManager::GetInstance().Load("particles", "particles/blades.xml");
    }

    std::optional<PelvaneTest::LogCapture> log;
    Pelvane::IFileSystem* mounted = nullptr;
    ObjectManager& objects = ObjectManager::GetInstance();
    HudControlList* hud = nullptr;
    SaveData save;
    ScoreBoard board;
    Waves waves;
    SplatCounter splats;
};

std::vector<Piece> Row(const char* type, int count, float x0, float dx)
{
    std::vector<Piece> row;
    for (int i = 0; i < count; ++i)
        row.push_back(Piece{type, Vector3{x0 + dx * static_cast<float>(i), 0.0f, 0.0f}});
    return row;
}

TEST_F(SlashTest, ScriptedStrokesCutScoreAndCloseCombos)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        std::vector<Piece> fruit;
        float step; // units a frame, left to right at y = 4
        int32_t oddsBefore;
        // What the stroke must leave.
        int cut;
        std::vector<int32_t> closed;      // every combo closed, its count
        std::vector<ScoreEntry> combos;   // the combos' scores
        int32_t combosStat;               // "<mode>_combos"
        int32_t oddsAfter;
        int32_t badge;                    // the badge's count; 0 without one
        int swipes;
        std::vector<int32_t> packets = {}; // versus combo messages, their sizes
    };
    std::vector<Piece> elevenStacked = Row("apple", 10, 0.0f, 0.0f);
    elevenStacked.push_back(Piece{"banana", Vector3{}});
    std::vector<Piece> twelveStacked = elevenStacked;
    twelveStacked.push_back(Piece{"strawberry", Vector3{}});
    const std::vector<Case> cases = {
        {"three in one stroke", 0, Row("apple", 3, -40.0f, 40.0f), 24.0f, 20,
         3, {3}, {{3, 0, 1, 0}}, 1, 17, 3, 1},
        {"ten close the combo, the eleventh takes the last slot", 0, elevenStacked, 24.0f, 20,
         11, {10}, {{10, 0, 1, 0}}, 1, 10, 10, 1},
        {"a twelfth in the same update writes no further", 0, twelveStacked, 24.0f, 20,
         12, {10}, {{10, 0, 1, 0}}, 1, 10, 10, 1},
        {"another player's fruit closes the combo", 5,
         {{"apple", {-40.0f, 0.0f, 0.0f}, 1}, {"apple", {0.0f, 0.0f, 0.0f}, 1}, {"apple", {40.0f, 0.0f, 0.0f}, 2}},
         24.0f, 20, 3, {2}, {}, 0, 18, 0, 1},
        {"a combo of two lowers the odds by two", 0, Row("apple", 2, -20.0f, 40.0f), 24.0f, 20,
         2, {2}, {}, 0, 18, 0, 1},
        {"the odds stay at two at least", 0, Row("apple", 2, -20.0f, 40.0f), 24.0f, 3,
         2, {2}, {}, 0, 2, 0, 1},
        {"arcade combos add to the blitz", 2, Row("apple", 3, -40.0f, 40.0f), 24.0f, 20,
         3, {3}, {{3, 0, 1, 1}}, 1, 17, 5, 1},
        {"waiting fruit are never cut", 0,
         {{"apple", {-40.0f, 0.0f, 0.0f}, 0, 1.0f}, {"apple", {0.0f, 0.0f, 0.0f}, 0, 1.0f}}, 24.0f, 20,
         0, {}, {}, 0, 20, 0, 1},
        {"a slow stroke plays no swipe", 0, {}, 8.0f, 20, 0, {}, {}, 0, 20, 0, 0},
        {"online, this player's combo goes to the opponent", 6, Row("apple", 3, -40.0f, 40.0f), 24.0f, 20,
         3, {3}, {{3, 0, 1, 0}}, 1, 17, 3, 1, {3}},
        {"online, the opponent's combo is neither scored nor shown here", 6,
         {{"apple", {-40.0f, 0.0f, 0.0f}, 2}, {"apple", {0.0f, 0.0f, 0.0f}, 2}, {"apple", {40.0f, 0.0f, 0.0f}, 2}},
         24.0f, 20, 3, {3}, {}, 1, 17, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        game_work.gameMode = c.mode;
        game_work.criticalOdds = c.oddsBefore;
        std::vector<Fruit*> fruit;
        for (const Piece& piece : c.fruit)
            fruit.push_back(Place(piece));
        Slash* blade = MakeBlade();
        int32_t badge = 0;
        Slash::GetShared().comboEnded.Register(Slash::ComboEvent::DelegateType(
            +[](Slash* b) { EXPECT_EQ(b->comboClock, Slash::kNoComboTime); }));

        const float length = 300.0f;
        const int samples = static_cast<int>(length / c.step) + 1;
        for (int i = 0; i < samples; ++i)
        {
            const Vector3 at{-150.0f + static_cast<float>(i) * c.step, 4.0f, 0.0f};
            Frame(*blade, &at);
        }
        for (int i = 0; i < 20; ++i)
            Frame(*blade, nullptr);

        // The badge shown: a popup still up with its count (the HUD does not
        // run here, so it stays).
        for (int i = 0; i < HudPopups::GetCount(); ++i)
        {
            const MissControl* popup = HudPopups::GetEntry(i);
            if (popup->active != 0 && popup->comboCount != 0)
                badge = popup->comboCount;
        }
        int cut = 0;
        for (Fruit* f : fruit)
            cut += f->sliced != 0 || f->splitTimer > -1.0f ? 1 : 0;
        EXPECT_EQ(cut, c.cut);
        EXPECT_EQ(g_closed, c.closed);
        EXPECT_EQ(board.Combos(), c.combos);
        const char* modeNames[] = {"CLASSIC", "CASINO", "ARCADE", "ZEN", "VS_CLASSIC", "VS_ZEN", "VS_P2P"};
        const std::string stat = std::string(modeNames[c.mode]) + "_combos";
        EXPECT_EQ(save.GetValue(stat.c_str()), c.combosStat);
        EXPECT_EQ(game_work.criticalOdds, c.oddsAfter);
        EXPECT_EQ(badge, c.badge);
        EXPECT_EQ(Count("Sword-swipe-"), c.swipes);
        EXPECT_EQ(g_versusCombos, c.packets);
        EXPECT_EQ(blade->comboCount, 0);
    }
}

TEST_F(SlashTest, AFullComboKeepsItsElevenTypesAndTheBest)
{
    // Every fruit of a pile is cut in the same update: the tenth fills the
    // combo, the eleventh the last type slot, a twelfth only that slot again.
    struct Case
    {
        int count;
        const char* lastSlot;
        int32_t strawberryCombos;
    };
    for (const Case& c : {Case{11, "banana", 0}, Case{12, "strawberry", 1}})
    {
        SCOPED_TRACE(c.count);
        TearDown();
        SetUp();
        std::vector<Piece> pile = Row("apple", 10, 0.0f, 0.0f);
        pile.push_back(Piece{"banana", Vector3{}});
        if (c.count == 12)
            pile.push_back(Piece{"strawberry", Vector3{}});
        for (const Piece& piece : pile)
            Place(piece);
        Slash* blade = MakeBlade();
        Stroke(*blade, Vector3{-150.0f, 4.0f, 0.0f}, Vector3{150.0f, 4.0f, 0.0f}, 24.0f);

        const int32_t apple = Fruit::FindInfoIndex("apple", 0);
        const int32_t last = Fruit::FindInfoIndex(c.lastSlot, 0);
        ASSERT_EQ(g_checked.size(), 1u);
        std::vector<int32_t> expected(1 + Slash::kComboSlots, apple);
        expected[0] = 10;
        expected[Slash::kComboSlots] = last;
        EXPECT_EQ(g_checked[0], expected);
        EXPECT_EQ(save.bestComboCount, 10);
        EXPECT_EQ(save.bestComboTypes[0], apple);
        EXPECT_EQ(save.bestComboTypes[10], last);
        EXPECT_EQ(save.GetValue("strawberry_combo_total"), c.strawberryCombos);
        EXPECT_TRUE(g_bonuses.empty()); // arcade only
    }
}

TEST_F(SlashTest, TheComboClockRunsSlowerInArcade)
{
    struct Case
    {
        int32_t mode;
        float powerTime;
        float frameTime;
        int updatesToClose;
    };
    // 0.095 s at the combo clock's rate, counted in updates.
    const Case cases[] = {
        {0, 1.0f, 0.016f, 6},   // 0.095 / 0.016
        {2, 1.0f, 0.016f, 9},   // 0.095 / (0.666 x 0.016)
        {2, 0.5f, 0.016f, 18},  // and the power-up's time multiplier
        {2, 0.95f, 0.016f, 9},  // a multiplier of 0.9 or more does not count
        {3, 0.5f, 0.016f, 6},   // other modes ignore it
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        TearDown();
        SetUp();
        game_work.gameMode = c.mode;
        game_work.frameTime = c.frameTime;
        waves.powerTime = c.powerTime;
        Slash* blade = MakeBlade();
        Fruit* fruit = Place(Piece{"apple", Vector3{}});
        const Vector3 step{10.0f, 0.0f, 0.0f};
        ASSERT_TRUE(blade->CutObject(fruit, kStep, &step, true));
        int updates = 0;
        while (g_closed.empty() && updates < 100)
        {
            blade->Update(kStep);
            ++updates;
        }
        EXPECT_EQ(updates, c.updatesToClose);
        EXPECT_EQ(g_closed, std::vector<int32_t>{1});
    }
}

TEST_F(SlashTest, ABombCutStopsEveryBladeForSixUpdates)
{
    auto* bomb = static_cast<RecordingBomb*>(objects.CreateObject(kObjectBomb));
    ASSERT_NE(bomb, nullptr);
    bomb->Init(0, 0, nullptr);
    bomb->position = bomb->collider->position = Vector3{0.0f, 100.0f, 0.0f};
    Slash* cutter = MakeBlade();
    Slash* other = MakeBlade();

    // The other blade swings back and forth across y = -100 while the
    // cutter's stroke reaches the bomb.
    int frame = 0;
    int bombFrame = -1;
    int firstCut = -1;
    std::vector<Fruit*> pile;
    for (; frame < 40 && firstCut < 0; ++frame)
    {
        Slash::UpdateShared(kStep);
        const Vector3 cutterAt{-150.0f + 24.0f * static_cast<float>(frame), 104.0f, 0.0f};
        UpdateBlade(*cutter, bombFrame < 0 ? &cutterAt : nullptr);
        if (bombFrame < 0 && !RecordingBomb::slicers.empty())
        {
            bombFrame = frame;
            // Fruit under the other blade from now on.
            for (const Piece& piece : Row("apple", 8, 0.0f, 0.0f))
                pile.push_back(Place(Piece{piece.type, Vector3{0.0f, -100.0f, 0.0f}}));
        }
        const Vector3 otherAt{(frame % 2 == 0 ? -12.0f : 12.0f), -100.0f, 0.0f};
        UpdateBlade(*other, &otherAt);
        for (Fruit* f : pile)
            if (firstCut < 0 && f->splitTimer > -1.0f)
                firstCut = frame;
    }
    ASSERT_EQ(RecordingBomb::slicers, std::vector<GameObject*>{cutter});
    ASSERT_GE(bombFrame, 0);
    // The bomb's own update ends with the block set; five whole updates
    // follow without a test, the sixth cuts again.
    EXPECT_EQ(firstCut - bombFrame, 6);
}

TEST_F(SlashTest, ABladeThatSetOffAFreezingBombStaysMarked)
{
    struct Case
    {
        bool explodes;
        uint8_t deflected;
        uint8_t struck;
    };
    for (const Case& c : {Case{true, 0, 1}, Case{true, 1, 0}, Case{false, 0, 0}})
    {
        SCOPED_TRACE(c.explodes * 2 + c.deflected);
        TearDown();
        SetUp();
        RecordingBomb::explodes = c.explodes;
        auto* bomb = static_cast<RecordingBomb*>(objects.CreateObject(kObjectBomb));
        bomb->Init(0, 0, nullptr);
        bomb->deflected = c.deflected;
        Slash* blade = MakeBlade();
        Stroke(*blade, Vector3{-150.0f, 4.0f, 0.0f}, Vector3{150.0f, 4.0f, 0.0f}, 24.0f, 4);
        ASSERT_EQ(RecordingBomb::slicers.size(), 1u);
        EXPECT_EQ(blade->trail.bombStruck, c.struck);
        // A new touch does not take the mark away.
        const Vector3 at{50.0f, 50.0f, 0.0f};
        game_work.explosionTimer = 0.0f;
        Frame(*blade, &at);
        EXPECT_EQ(blade->trail.bombStruck, c.struck);
    }
}

// A bomb the blades are not to test (the super fruit's, a menu's) is passed
// over however the stroke crosses it.
TEST_F(SlashTest, ABombNotOpenToBladesIsNotCut)
{
    auto* bomb = static_cast<RecordingBomb*>(objects.CreateObject(kObjectBomb));
    bomb->Init(0, 0, nullptr);
    bomb->collidable = 0;
    Slash* blade = MakeBlade();
    Stroke(*blade, Vector3{-150.0f, 4.0f, 0.0f}, Vector3{150.0f, 4.0f, 0.0f}, 24.0f, 4);
    EXPECT_TRUE(RecordingBomb::slicers.empty());
}

TEST_F(SlashTest, CutFruitLeaveStreakySplatsAlongTheStroke)
{
    Fruit* apple = Place(Piece{"apple", Vector3{0.0f, 0.0f, 0.0f}});
    Fruit* grape = Place(Piece{"grape", Vector3{60.0f, 0.0f, 0.0f}});
    Slash* blade = MakeBlade();
    splats.splats.clear();
    Stroke(*blade, Vector3{-150.0f, 4.0f, 0.0f}, Vector3{150.0f, 4.0f, 0.0f}, 24.0f);
    ASSERT_NE(apple->splitTimer, -1.0f);
    ASSERT_NE(grape->splitTimer, -1.0f);

    std::vector<FruitSplatThrow> fromBlade;
    for (const FruitSplatThrow& s : splats.splats)
        if (s.streaky)
            fromBlade.push_back(s);
    // Two a fruit, none for a type without splats.
    ASSERT_EQ(fromBlade.size(), 2u);
    for (const FruitSplatThrow& s : fromBlade)
    {
        EXPECT_EQ(s.juiceType, Fruit::FindInfoIndex("apple", 0));
        EXPECT_FALSE(s.silent);
        // Thrown along the stroke (left to right), never backwards.
        EXPECT_GT(s.velocity.x, 0.0f);
        EXPECT_EQ(s.velocity.z, 0.0f);
    }
    EXPECT_EQ(blade->pendingSplats, -1);
}

TEST_F(SlashTest, TheHitTestCutsWhatTheSegmentPassesThrough)
{
    // The segment from S = (30, 40) along u = (12, 5) / 13 to E, 13 further;
    // n is the line's normal. A sphere is hit when the segment passes
    // through it, wherever along the segment; the line beyond either end
    // does not count.
    const Vector3 s{30.0f, 40.0f, 0.0f};
    const Vector3 u{12.0f / 13.0f, 5.0f / 13.0f, 0.0f};
    const Vector3 n{-5.0f / 13.0f, 12.0f / 13.0f, 0.0f};
    auto at = [&](float along, float across) {
        return Vector3{s.x + along * u.x + across * n.x, s.y + along * u.y + across * n.y, 0.0f};
    };
    struct Case
    {
        const char* name;
        Vector3 centre;
        float radius;
        bool hit;
    };
    const Case cases[] = {
        {"the start inside the sphere, behind the segment", at(-10.0f, 0.0f), 14.0f, true},
        {"beside the segment, within reach", at(10.0f, 3.0f), 5.0f, true},
        {"the centre on the segment", at(6.5f, 0.0f), 0.5f, true},
        {"the centre on the segment's start", at(0.0f, 0.0f), 0.5f, true},
        {"a small sphere beside the middle", at(6.5f, 0.9f), 1.0f, true},
        {"the segment inside a large sphere", at(6.5f, 2.0f), 40.0f, true},
        {"the end inside the sphere, the centre ahead", at(16.0f, 0.0f), 4.0f, true},
        {"beside the line past the segment's end", at(20.0f, 3.0f), 5.0f, false},
        {"beside the line before the segment's start", at(-6.0f, 1.0f), 5.0f, false},
        {"just beside: the nearest point a little outside", at(6.5f, 5.05f), 5.0f, false},
        {"on the line far ahead", at(60.0f, 0.0f), 14.0f, false},
        {"off the line", at(6.0f, 20.0f), 14.0f, false},
        {"far away", Vector3{-200.0f, -100.0f, 0.0f}, 14.0f, false},
    };
    Slash* blade = MakeBlade();
    auto* segment = static_cast<Pelvane::CollisionSegment*>(blade->collider);
    segment->position = s;
    segment->second = at(13.0f, 0.0f);
    blade->trail.hitLengthSq = 169.0f;
    auto* target = static_cast<RecordingBomb*>(objects.CreateObject(kObjectBomb));
    ASSERT_NE(target, nullptr);
    target->Init(0, 0, nullptr);
    auto* sphere = static_cast<Pelvane::CollisionSphere*>(target->collider);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        sphere->position = c.centre;
        sphere->radius = c.radius;
        EXPECT_EQ(blade->HitTest(target), c.hit);
    }
    // Without a segment nothing is hit.
    sphere->position = at(-10.0f, 0.0f);
    sphere->radius = 14.0f;
    blade->trail.hitLengthSq = -1.0f;
    EXPECT_FALSE(blade->HitTest(target));
}

TEST_F(SlashTest, InToyVersusEachBladeKeepsToItsHalf)
{
    constexpr int32_t kToyVersus = 7;
    struct Case
    {
        const char* name;
        int32_t mode;
        int32_t half;
        uint8_t gameOver;
        float x;
        bool sampled;
    };
    const Case cases[] = {
        {"the right half's blade ignores the left", kToyVersus, 2, 0, -50.0f, false},
        {"the right half's blade takes the right", kToyVersus, 2, 0, 50.0f, true},
        {"the left half's blade ignores the right", kToyVersus, 1, 0, 50.0f, false},
        {"the left half's blade takes the left", kToyVersus, 1, 0, -50.0f, true},
        {"the middle line belongs to both", kToyVersus, 2, 0, 0.0f, true},
        {"once the game is over the whole screen", kToyVersus, 2, 1, -50.0f, true},
        {"other modes have no halves", 4, 2, 0, -50.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        game_work.gameMode = c.mode;
        game_work.toyVersusState = c.half;
        game_work.gameOver = c.gameOver;
        Slash* blade = MakeBlade();
        blade->position = Vector3{c.x, 20.0f, 0.0f};
        // The touch is consumed either way.
        EXPECT_TRUE(blade->OnTouchButton(Pelvane::InputEvent{}));
        EXPECT_EQ(blade->trail.touchState != 0, c.sampled);
    }
}

TEST_F(SlashTest, TheBladeEffectFollowsTheStyleAndTheCriticalChance)
{
    ASSERT_TRUE(LoadBladeEffects());
    ParticleManager& particles = ParticleManager::GetInstance();
    const auto hash = [](const char* name) {
        return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
    };
    struct Case
    {
        const char* name;
        uint8_t styleParticles;
        bool critical;
        const char* effect; // while stroking; null for none
    };
    const Case cases[] = {
        {"no style particles, no effect", BladeStyle::kParticlesOff, false, nullptr},
        {"the style's effect", BladeStyle::kParticlesOn, false, "sparks"},
        {"critical chance above half: the stars", BladeStyle::kParticlesOff, true, "crit_hit_stars"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BladeStyle::Get().particleMode = c.styleParticles;
        BladeStyle::Get().particleEffect = hash("sparks");
        waves.critical = c.critical;
        Slash* blade = MakeBlade();
        for (int i = 0; i < 4; ++i)
        {
            const Vector3 at{-100.0f + 20.0f * static_cast<float>(i), 60.0f, 0.0f};
            Frame(*blade, &at);
        }
        if (c.effect == nullptr)
        {
            EXPECT_EQ(blade->effect, nullptr);
        }
        else
        {
            ASSERT_NE(blade->effect, nullptr);
            EXPECT_EQ(blade->effect->def->nameHash, hash(c.effect));
            EXPECT_EQ(blade->effect->runsWhilePaused, 1);
            // It follows the last sample (no camera: the point as it is).
            EXPECT_EQ(blade->effect->noPush, 1);
            EXPECT_FLOAT_EQ(blade->effect->position[0], -40.0f);
            EXPECT_FLOAT_EQ(blade->effect->position[1], 60.0f);
        }
        // Once the finger is up the effect goes.
        for (int i = 0; i < 3; ++i)
            Frame(*blade, nullptr);
        EXPECT_EQ(blade->effect, nullptr);
        EXPECT_EQ(particles.GetLiveInstanceCount(), 0);
        objects.ClearAll();
    }
}

TEST_F(SlashTest, TheTrailGlowsTowardTheCriticalColourAndBack)
{
    ASSERT_TRUE(LoadBladeEffects());
    game_work.frameTime = 0.05f;
    Slash* blade = MakeBlade();
    const Pelvane::Colour critical = Fruit::GetColour(Fruit::GetInfoCount());
    const Pelvane::Colour white = Pelvane::Colour::White;
    auto stroke = [&](int frames) {
        for (int i = 0; i < frames; ++i)
        {
            const Vector3 at{-100.0f + 20.0f * static_cast<float>(i % 10), 60.0f, 0.0f};
            Frame(*blade, &at);
        }
    };

    // Without the critical chance a stroke stays in the style's colour.
    stroke(4);
    EXPECT_EQ(blade->trail.glow, 0.0f);
    EXPECT_EQ(blade->trail.trailColour.GetPacked(), white.GetPacked());

    // With it the glow rises by twice the frame time an update, to 1.
    waves.critical = true;
    stroke(1);
    EXPECT_FLOAT_EQ(blade->trail.glow, 0.1f);
    stroke(5);
    EXPECT_FLOAT_EQ(blade->trail.glow, 0.6f);
    // Each channel from the critical colour toward white by 1 - glow.
    EXPECT_EQ(blade->trail.trailColour.r,
              static_cast<uint8_t>(critical.r + (255.0f - critical.r) * (1.0f - blade->trail.glow)));
    EXPECT_EQ(blade->trail.trailColour.a, 255);
    stroke(10);
    EXPECT_EQ(blade->trail.glow, 1.0f);
    EXPECT_EQ(blade->trail.trailColour.GetPacked(), (Pelvane::Colour{critical.b, critical.g, critical.r, 255}).GetPacked());

    // Finger up: the effect goes and the glow falls back to 0.
    for (int i = 0; i < 12; ++i)
        Frame(*blade, nullptr);
    EXPECT_EQ(blade->effect, nullptr);
    EXPECT_EQ(blade->trail.glow, 0.0f);
}

// What the swipe loop's volume was set to, one entry a shared update.
class SwipeLoop : public MenuServices
{
public:
    void SetSwipeLoopVolume(float volume) override { volumes.push_back(volume); }
    std::vector<float> volumes;
};

TEST_F(SlashTest, TheSwipeLoopTakesTheLoudestBladeOfTheUpdate)
{
    SwipeLoop loop;
    SetMenuServices(&loop);
    Slash* slow = MakeBlade();
    Slash* fast = MakeBlade();
    // One update: the shared step, then each blade with its finger (or none),
    // the louder first.
    auto update = [&](const Vector3* slowAt, const Vector3* fastAt) {
        Slash::UpdateShared(kStep);
        UpdateBlade(*fast, fastAt);
        UpdateBlade(*slow, slowAt);
    };
    // The slow blade moves 6 units a sample (0.5 + 0.5 x 6/15 = 0.7), the
    // fast one 30 (above 15: full loudness); a finger down without a step
    // yet is at half loudness.
    for (int i = 0; i < 11; ++i)
    {
        const Vector3 slowAt{-100.0f + 6.0f * static_cast<float>(i), -60.0f, 0.0f};
        const Vector3 fastAt{-100.0f + 30.0f * static_cast<float>(i - 5), 60.0f, 0.0f};
        update(&slowAt, i >= 5 ? &fastAt : nullptr);
    }
    for (int i = 0; i < 4; ++i)
        update(nullptr, nullptr);
    // Each shared update hands on the loudness of the update before it.
    ASSERT_EQ(loop.volumes.size(), 15u);
    EXPECT_EQ(loop.volumes[0], 0.0f);
    EXPECT_EQ(loop.volumes[1], 0.5f);
    EXPECT_NEAR(loop.volumes[5], 0.7f, 1e-5f);
    EXPECT_EQ(loop.volumes[10], 1.0f);
    EXPECT_EQ(loop.volumes[11], 1.0f);
    // Two updates after the last samples both blades are idle and silent.
    EXPECT_EQ(loop.volumes[13], 0.0f);
    EXPECT_EQ(loop.volumes[14], 0.0f);
}

} // namespace

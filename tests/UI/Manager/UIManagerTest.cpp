/*
 * Checks the UI manager through its public calls: start-up and shutdown, values derived from the
 * viewport, default textures, SKU records, string tables, focus, commands and deferred
 * destruction. The manager is a single shared object, so a test starts it with its own
 * configuration, and a test that loops over cases shuts it down at the end of each pass. The
 * string table tests also install a game object, which supplies the device language. Components
 * made with new are handed to the component tree, and scripts and commands to the manager, so a
 * leak or a second delete there is a failure too.
 */
#include "UIManagerFixture.h"

#include "Core/Shell/PelvaneGame.h"
#include "IO/Documents/StringTable.h"
#include "IO/Documents/StringTableWriter.h"
#include "Image/Texture2D.h"
#include "Picture/Pixels/ImageData.h"
#include "Picture/Pixels/TextureSource.h"
#include "Render/Drawing/Simple2D.h"
#include "Text/FontManager.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Scripts/CommandScript.h"
#include "UI/Scripts/IUICommand.h"

#include <bit>
#include <cstring>

using namespace KestUI;
using Pelvane::AsciiString;

namespace
{

using UIManagerTest = UIManagerFixture;

// ---- Start-up and shutdown ----------------------------------------------------

TEST_F(UIManagerTest, StartUpAfterShutdownBringsTheUIBackAndASecondShutdownDoesNothing)
{
    UIManager& manager = UIManager::GetInstance();
    UIProjectConfig config = Config();
    // Config() leaves the 2-D batcher out. It is asked for here because the layer count is
    // compared on both sides of Shutdown: 3 while the UI is live, 0 afterwards.
    config.createsSimple2D = true;
    manager.Init(config, "~default");
    ASSERT_TRUE(manager.IsInitialised());
    ASSERT_NE(manager.GetRoot(), nullptr);
    EXPECT_STREQ(manager.GetRoot()->GetName().CStr(), "$ROOT$");
    EXPECT_EQ(Pelvane::Simple2D::GetInstance().GetLayerCount(), 3);
    Component* child = new Component();
    manager.GetRoot()->AddChild(child);
    // The focus is locked on a component that is also queued for destruction below, so Shutdown
    // meets a locked holder and must still leave no focused component.
    manager.SetFocus(child, true);
    // Scripts to run once and delete, with and without an owner: none runs,
    // none is lost (the sanitizer sees a leak or a second delete).
    auto* owned = new CommandScript(child);
    auto* ownerless = new CommandScript();
    manager.QueueScriptOnce(owned);
    manager.QueueScriptOnce(ownerless);
    // The same script goes in a second time. A queue that deleted once per entry would delete it
    // twice.
    manager.QueueScriptOnce(ownerless);
    // From here the child can be reached both through the root's children and through the destroy
    // queue, yet it must be deleted exactly once.
    manager.QueueDestroy(child);

    // The child and both scripts belong to the manager, so none of those pointers is used after
    // this call.
    manager.Shutdown();
    EXPECT_FALSE(manager.IsInitialised());
    EXPECT_EQ(manager.GetRoot(), nullptr);
    EXPECT_EQ(manager.GetFocusedComponent(), nullptr);
    EXPECT_EQ(manager.GetRootSku(), nullptr);
    EXPECT_EQ(manager.GetCurrentSku(), nullptr);
    EXPECT_EQ(manager.FindPrototype("Component"), nullptr);
    EXPECT_EQ(manager.FindComponentDefinition("Component"), nullptr);
    EXPECT_EQ(Pelvane::Simple2D::GetInstance().GetLayerCount(), 0);
    Pelvane::SmartPtr<Pelvane::Texture> texture;
    // Asking a manager that is shut down is allowed: the smart pointer simply stays empty.
    manager.GetDefaultTexture(texture, UIDefaultTextureBlank);
    EXPECT_FALSE(texture);

    manager.Shutdown();
    EXPECT_FALSE(manager.IsInitialised());

    // The game's own path: the project's defaults, then a live UI again.
    EXPECT_EQ(manager.StartUp("UserInterface/Kivastorel_SkuLayout.xml", "~DEFAULT"), 0);
    ASSERT_TRUE(manager.IsInitialised());
    ASSERT_NE(manager.GetRoot(), nullptr);
    // The name was given as "~DEFAULT", while the root record is called "~default". The root's
    // name matches in any case, so the current record and the root record are the same object.
    EXPECT_EQ(manager.GetCurrentSku(), manager.GetRootSku());
    Component* again = new Component();
    again->SetName(AsciiString("again"));
    manager.GetRoot()->AddChild(again);
    // Paths start below the root, so a direct child is found by its bare name, without "$ROOT$" in
    // front.
    EXPECT_EQ(manager.FindComponent("again"), again);
}

TEST_F(UIManagerTest, ProjectionAndFontScaleFollowTheViewport)
{
    const struct
    {
        int32_t width, height;
        // The scale is the smaller of width / 480 and height / 320, held between 1 and 4. For 320
        // x 240 the ratios are 0.67 and 0.75, which gives 1; for 4096 x 2048 they are 8.53 and
        // 6.4, which gives 4.
        float fontScale;
    } cases[] = {
        {1024, 768, 1024.0f / 480.0f}, // the smaller ratio: 1024/480 = 2.13, not 768/320 = 2.4
        {320, 240, 1.0f},              // below the workspace
        {480, 320, 1.0f},              // exactly the workspace
        {4096, 2048, 4.0f},            // capped
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        SetViewport(c.width, c.height);
        UIManager& manager = Init();

        Pelvane::Matrix4 view{}, projection{};
        manager.GetMatrices(view, projection);
        const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
        // Scale sits in elements 0 and 5, translation in 12 and 13, and y is negated because
        // screen y grows downwards. The zeros at 10 and 14 are only placeholders, as the loop
        // checks those two elements against their own value.
        const float expected[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 0, 0, -1, 1, 0, 1};
        for (int i = 0; i < 16; ++i)
        {
            // Elements are compared as bits, not as floats, so even a negative zero in place of a
            // plain zero fails the test.
            if (i == 10 || i == 14)
                EXPECT_EQ(std::bit_cast<uint32_t>(projection.m[i]), 0x3A82F0E9u) << "element " << i;
            else
                EXPECT_EQ(std::bit_cast<uint32_t>(projection.m[i]), std::bit_cast<uint32_t>(expected[i]))
                    << "element " << i;
        }
        // The corners: top left to (-1, 1), bottom right to (1, -1).
        const float x = w * projection.m[0] + projection.m[12];
        // Only the bottom right corner needs computing: for 1024 x 768, x = 1024 * 2/1024 - 1 = 1
        // and y = 768 * -2/768 + 1 = -1. The top left corner is the point (0, 0), which leaves
        // just the translation (-1, 1) already checked above.
        const float y = h * projection.m[5] + projection.m[13];
        EXPECT_FLOAT_EQ(x, 1.0f);
        EXPECT_FLOAT_EQ(y, -1.0f);

        EXPECT_FLOAT_EQ(Pelvane::FontManager::GetInstance().GetTextScale(), c.fontScale);
        UIRect rect{};
        manager.GetViewportRect(rect);
        EXPECT_EQ(rect, (UIRect{0, 0, w, h}));
        float iw = 0, ih = 0;
        manager.GetInputViewportSize(iw, ih);
        EXPECT_EQ(iw, w);
        EXPECT_EQ(ih, h);
        // Ends this case's UI so that the Init of the next pass starts from nothing at the new
        // size.
        manager.Shutdown();
    }
}

TEST_F(UIManagerTest, DefaultTexturesComeFromTheDataFolderAndTheBlankOneIsMade)
{
    UIManager& manager = Init();
    // One more slot than there are default textures. Index 3 names none of them, and asking for it
    // must leave the pointer empty.
    Pelvane::SmartPtr<Pelvane::Texture> textures[4];
    for (int32_t i = 0; i < 4; ++i)
        manager.GetDefaultTexture(textures[i], i);
    EXPECT_TRUE(textures[UIDefaultTextureDefault]) << "textures/kestui/kudefault.tex";
    EXPECT_TRUE(textures[UIDefaultTextureBox]) << "textures/kestui/kudefaultbox.tex";
    // This one is asserted, not just expected, because the lines below dereference it.
    ASSERT_TRUE(textures[UIDefaultTextureBlank]);
    EXPECT_FALSE(textures[3]);
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(textures[UIDefaultTextureBlank]->GetPixelSize(w, h));
    EXPECT_EQ(w, 1u);
    EXPECT_EQ(h, 1u);

    // A blank texture holds its colour in R, G, B, A byte order.
    Pelvane::SmartPtr<Pelvane::Texture> blank;
    // The colour's fields are given in blue, green, red, alpha order: 0x30 is blue and 0x10 is
    // red. The stored bytes therefore start with 0x10, the reverse of the first three values
    // written here.
    UIManager::CreateBlankTexture(blank, 2, 1, Pelvane::Colour{0x30, 0x20, 0x10, 0x40});
    ASSERT_TRUE(blank);
    // The cast is unchecked and relies on CreateBlankTexture making a Texture2D.
    auto* texture2D = static_cast<Pelvane::Texture2D*>(blank.Get());
    Pelvane::ImageData* image = texture2D->GetSource()->GetImage();
    ASSERT_NE(image, nullptr);
    uint32_t size = 0;
    const uint8_t* pixels = image->GetLevel(0, 0, size);
    // 2 x 1 pixels of 4 bytes each.
    ASSERT_EQ(size, 8u);
    const uint8_t rgba[8] = {0x10, 0x20, 0x30, 0x40, 0x10, 0x20, 0x30, 0x40};
    EXPECT_EQ(std::memcmp(pixels, rgba, 8), 0);
}

// ---- SKUs -----------------------------------------------------------------------

TEST_F(UIManagerTest, SkuRecordsResolveByNameAndFallBackInTableOrder)
{
    UIProjectConfig config = Config();
    SkuRecord phone;
    phone.name = "~iPhone";
    phone.fallbackName = "~iPad";
    SkuRecord pad;
    pad.name = "~iPad";
    SkuRecord orphan;
    orphan.name = "~old";
    // This fallback names a record that is not in the table. It must resolve to null and not slide
    // on to the root, unlike "~iPad", which names no fallback at all and gets the root.
    orphan.fallbackName = "~gone";
    config.skuTable[phone.name] = phone;
    config.skuTable[pad.name] = pad;
    config.skuTable[orphan.name] = orphan;
    config.primarySkuName = "~iPad";
    UIManager& manager = Init(config, "~iPhone");

    SkuRecord* root = manager.GetRootSku();
    ASSERT_NE(root, nullptr);
    // The root record is not among the three put into the table; the manager supplies it.
    EXPECT_STREQ(root->name.CStr(), "~default");
    EXPECT_STREQ(root->fallbackName.CStr(), "!NULL!");
    EXPECT_EQ(root->viewportWidth, -1);
    EXPECT_EQ(manager.GetSkuRecord("~DEFAULT"), root);
    EXPECT_EQ(manager.GetSkuRecord("~Default"), root);
    EXPECT_EQ(manager.GetSkuRecord("~base"), nullptr);
    EXPECT_EQ(manager.GetSkuRecord("~ipad"), nullptr) << "SKU names other than the root's keep their case";
    EXPECT_FALSE(manager.HasSku("~base"));

    SkuRecord* current = manager.GetCurrentSku();
    ASSERT_NE(current, nullptr);
    EXPECT_STREQ(manager.GetCurrentSkuName(), "~iPhone");
    EXPECT_EQ(manager.GetPrimarySku(), manager.GetSkuRecord("~iPad"));
    // The whole chain is "~iPhone", then "~iPad", then the root.
    EXPECT_EQ(GetSkuFallback(current), manager.GetSkuRecord("~iPad"));
    EXPECT_EQ(GetSkuFallback(manager.GetSkuRecord("~iPad")), root);
    EXPECT_EQ(GetSkuFallback(manager.GetSkuRecord("~old")), nullptr);
    EXPECT_EQ(GetSkuFallback(nullptr), nullptr);

    // Every record of the table is numbered from 0, each number once.
    std::vector<int32_t> order;
    for (const char* name : {"~iPhone", "~iPad", "~old"})
        order.push_back(manager.GetSkuRecord(name)->orderIndex);
    // Sorted first because the test does not fix which record gets which number, only that 0, 1
    // and 2 are each used once. The root stands outside the table and keeps -1.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(root->orderIndex, -1);

    manager.Shutdown();
    // Without a current record the name is an empty string, not null, so callers can compare it
    // directly.
    EXPECT_STREQ(manager.GetCurrentSkuName(), "");
    // An unknown SKU name leaves the current record null; the root does not step in for it.
    Init(Config(), "~nothing");
    EXPECT_EQ(manager.GetCurrentSku(), nullptr);
}

// ---- String tables ------------------------------------------------------------

class TestGame : public Pelvane::PelvaneGame
{
public:
    void SystemInit(int32_t, int32_t) override {}
    void GameInit(int32_t, int32_t) override {}
    // Counts the calls so that a test can see that each Init tells the game exactly once.
    void OnUIInit() override { ++uiInitCalls; }
    int uiInitCalls = 0;
};

// Adds a live game to the UI fixture, whose language the manager reads when it chooses which text
// files to load.
class UIStringTableTest : public UIManagerFixture
{
protected:
    void SetUp() override
    {
        UIManagerFixture::SetUp();
        // The factory has to be in place before GetInstance, which creates the game through it;
        // the cast on the next line depends on getting a TestGame.
        Pelvane::PelvaneGame::SetFactory([]() -> Pelvane::PelvaneGame* { return new TestGame(); });
        game = static_cast<TestGame*>(Pelvane::PelvaneGame::GetInstance());
        ASSERT_NE(game, nullptr);
    }

    void TearDown() override
    {
        // The manager is shut down while the game still exists. Clearing the factory last keeps
        // later tests from being given a TestGame.
        UIManagerFixture::TearDown();
        Pelvane::PelvaneGame::DestroyInstance();
        Pelvane::PelvaneGame::SetFactory(nullptr);
    }

    // Table T in English, French and German under "strings", with the
    // given languages' text files written.
    void WriteTable(const char* table, const std::vector<size_t>& languages)
    {
        // The numbers in languages index this list: 0 is English, 1 French, 2 German. With table
        // "T" and {0, 1} the files are T_header.str, T_English.str and T_French.str. The key file
        // is written whatever the languages, so a key can be found even when its text is missing.
        Pelvane::StringTableWriter writer;
        writer.SetLanguages({"English", "French", "German"});
        ASSERT_TRUE(writer.AddKey("HELLO", {"Hello", "Bonjour", "Hallo"}));
        ASSERT_TRUE(writer.AddKey("BYE", {"Bye", "Salut", "Tschuess"}));
        const std::string base = std::string("strings/") + table;
        WriteFile(base + "_header.str", writer.BuildKeyFile());
        for (size_t language : languages)
            WriteFile(base + "_" + writer.GetLanguages()[language] + ".str", writer.BuildTextFile(language));
    }

    static UIProjectConfig TableConfig()
    {
        UIProjectConfig config = Config();
        config.stringTableRootPath = "strings";
        config.stringTables = {"T", "Other"};
        config.defaultStringTable = "t";
        // English has no entry on purpose of the third case below: neither "xx" nor "en" maps to
        // anything there, so the suffix ends up empty.
        config.languageTable[AsciiString("fr")] = "French";
        config.languageTable[AsciiString("de")] = "German";
        return config;
    }

    static const char* Text(Pelvane::StringTable* table, const char* key)
    {
        // Each missing step answers with its own marker, so a failed comparison shows where the
        // lookup stopped and no null reaches it.
        if (table == nullptr)
            return "(no table)";
        const Pelvane::StringTableKey* entry = table->FindKey(key);
        if (entry == nullptr)
            return "(no key)";
        const char* text = table->GetText(entry->textIndex);
        return text != nullptr ? text : "(no text)";
    }

    TestGame* game = nullptr;
};

TEST_F(UIStringTableTest, TablesLoadTheDeviceLanguageAndFallBackToTheDefaultSuffix)
{
    const struct
    {
        const char* code;       // the device's language
        std::vector<size_t> written;
        const char* suffix;     // the suffix chosen
        const char* hello;      // what the table says
        int32_t result;
    } cases[] = {
        {"fr", {0, 1, 2}, "French", "Bonjour", 0},
        {"de", {0, 1}, "German", "Hello", 0},     // no German file: English
        {"xx", {0, 1, 2}, "", "Hello", 0},        // unmapped, "en" unmapped too: the default suffix
        {"fr", {2}, "French", "(no text)", 1},    // neither French nor English
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        // WriteTable only adds files. Without this the second case would still find the German
        // file of the first and never fall back to English.
        std::filesystem::remove_all(folder / "strings");
        WriteTable("T", c.written);
        // Table "U" is not in the configuration, so Init does not load it and the test can make
        // the first load itself and see its result.
        WriteTable("U", c.written);
        game->SetLanguage(c.code);
        UIManager& manager = Init(TableConfig());
        EXPECT_EQ(game->uiInitCalls, 1);
        // The game outlives the manager's restarts, so the count is set back for the next pass.
        game->uiInitCalls = 0;
        // The suffix tells which language was chosen, not which file was loaded: in the second
        // case it stays "German" while the text is English.
        EXPECT_STREQ(manager.GetLanguageSuffix().CStr(), c.suffix);

        Pelvane::StringTable* table = manager.GetStringTable("T");
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(manager.GetDefaultStringTable(), table) << "named \"t\": matched without regard to case";
        EXPECT_STREQ(Text(table, "HELLO"), c.hello);
        // Asking again answers the registered table, loaded or not.
        Pelvane::StringTable* again = nullptr;
        // The answer is 0 even in the last case, where the first load of the same files gives 1,
        // because a registered table is not loaded again.
        EXPECT_EQ(manager.LoadStringTable("T", &again), 0);
        EXPECT_EQ(again, table);
        // The result of a first load.
        Pelvane::StringTable* fresh = nullptr;
        EXPECT_EQ(manager.LoadStringTable("U", &fresh), c.result);
        // A failed load still hands back and registers a table, so the pointer is set even when
        // the result is 1.
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(manager.GetStringTable("U"), fresh);
        // A table without files is registered anyway, empty.
        Pelvane::StringTable* other = manager.GetStringTable("Other");
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->GetKeyCount(), 0u);
        EXPECT_EQ(manager.LoadStringTable("Other"), 0) << "already registered";
        manager.Shutdown();
    }
}

TEST_F(UIStringTableTest, TablesAreAddedReplacedAndRemovedByName)
{
    UIManager& manager = Init();
    auto* owned = new Pelvane::StringTable();
    Pelvane::StringTable borrowed;
    // The flag says whether the manager owns the table. The ones on the stack are passed with
    // false, since the manager must not delete them.
    manager.AddStringTable("A", StringTableHolder{owned, true});
    manager.SetDefaultStringTable(owned);
    // Replacing releases the owned table (the sanitizer sees a leak otherwise)
    // and the default no longer points at it.
    manager.AddStringTable("A", StringTableHolder{&borrowed, false});
    EXPECT_EQ(manager.GetStringTable("A"), &borrowed);
    EXPECT_EQ(manager.GetDefaultStringTable(), nullptr);
    EXPECT_EQ(manager.GetStringTable("a"), nullptr) << "table names keep their case";
    // The case-blind lookup prefers the exact name, then any case of it.
    Pelvane::StringTable lower;
    EXPECT_EQ(manager.FindStringTableIgnoringCase("a"), &borrowed);
    manager.AddStringTable("a", StringTableHolder{&lower, false});
    EXPECT_EQ(manager.FindStringTableIgnoringCase("a"), &lower);
    EXPECT_EQ(manager.FindStringTableIgnoringCase("A"), &borrowed);
    EXPECT_EQ(manager.FindStringTableIgnoringCase("b"), nullptr);
    EXPECT_EQ(manager.FindStringTableIgnoringCase(nullptr), nullptr);
    // Both borrowed tables are taken out before the test returns, because they are gone by the
    // time TearDown shuts the manager down.
    EXPECT_EQ(manager.RemoveStringTable("a"), &lower);
    EXPECT_EQ(manager.RemoveStringTable("A"), &borrowed);
    EXPECT_EQ(manager.GetStringTable("A"), nullptr);
    EXPECT_EQ(manager.RemoveStringTable("A"), nullptr);
}

// ---- Focus ------------------------------------------------------------------------

// Counts the focus events a component raises.
struct FocusLog
{
    explicit FocusLog(Component& component)
    {
        // The delegates are bound to this object's address, so a copy of the log would not count
        // anything.
        component.onFocusGainedEvent.Register(ComponentResultEvent::DelegateType(this, &FocusLog::OnGained));
        component.onFocusLostEvent.Register(ComponentResultEvent::DelegateType(this, &FocusLog::OnLost));
    }
    void OnGained(Component*, bool&) { ++gained; }
    void OnLost(Component*, bool&) { ++lost; }
    int gained = 0;
    int lost = 0;
};

TEST_F(UIManagerTest, LockedFocusRefusesAnotherComponentUntilItIsCleared)
{
    UIManager& manager = Init();
    Component* a = new Component();
    Component* b = new Component();
    manager.GetRoot()->AddChild(a);
    manager.GetRoot()->AddChild(b);
    FocusLog logA(*a), logB(*b);

    manager.SetFocus(a, true);
    EXPECT_EQ(manager.GetFocusedComponent(), a);
    EXPECT_TRUE(manager.IsFocusLocked());
    EXPECT_EQ(logA.gained, 1);

    // The refusal is silent: the holder loses nothing and b is told nothing.
    manager.SetFocus(b, false);
    EXPECT_EQ(manager.GetFocusedComponent(), a);
    EXPECT_EQ(logA.lost, 0);
    EXPECT_EQ(logB.gained, 0);
    manager.SetFocus(a, true);
    EXPECT_EQ(logA.gained, 1) << "giving the focus to its holder raises nothing";

    manager.ClearFocus(b);
    EXPECT_EQ(manager.GetFocusedComponent(), a) << "only the holder clears its focus";
    // Clearing also releases the lock, which is what lets b take the focus below without asking
    // for a lock.
    manager.ClearFocus(a);
    EXPECT_EQ(manager.GetFocusedComponent(), nullptr);
    EXPECT_FALSE(manager.IsFocusLocked());
    EXPECT_EQ(logA.lost, 1);

    manager.SetFocus(b, false);
    manager.SetFocus(a, false);
    EXPECT_EQ(manager.GetFocusedComponent(), a);
    EXPECT_EQ(logB.lost, 1);
    // The first gain came with the locked focus at the start, the second with the move from b just
    // now.
    EXPECT_EQ(logA.gained, 2);

    // A destroyed holder, even locked, gives way.
    manager.SetFocus(nullptr, false);
    manager.SetFocus(b, true);
    manager.QueueDestroy(b);
    manager.SetFocus(a, false);
    EXPECT_EQ(manager.GetFocusedComponent(), a);
    // The one loss counted is from the earlier move to a. Being marked as destroyed is enough to
    // give up the lock; b need not be deleted yet.
    EXPECT_EQ(logB.lost, 1) << "a destroyed component is not told";
}

// ---- Commands -----------------------------------------------------------------------

class CountingCommand : public IUICommand
{
public:
    CountingCommand(const char* commandName, uint32_t minimum, uint32_t maximum)
        : name(commandName), counts(minimum | (maximum << 16))
    {
    }
    AsciiString GetName() const override { return name; }
    uint32_t GetParameterCount() const override { return counts; }
    UICommandResult Execute(Component* owner, const std::vector<AsciiString>& arguments) override
    {
        ++calls;
        lastOwner = owner;
        lastCount = arguments.size();
        // The manager answers Stop when it does not call a command, so Skip proves that this one
        // ran.
        return UICommandResultSkip;
    }

    AsciiString name;
    uint32_t counts;
    int calls = 0;
    Component* lastOwner = nullptr;
    size_t lastCount = 0;
};

TEST_F(UIManagerTest, CommandsCheckTheirArgumentCountsWith65535AsNoLimit)
{
    UIManager& manager = Init();
    auto* one = new CountingCommand("One", 1, 2);
    // As a minimum, 65535 also means no limit; read as a plain number it would refuse the call
    // without arguments.
    auto* any = new CountingCommand("Any", 65535, 65535);
    auto* atLeastTwo = new CountingCommand("AtLeastTwo", 2, 65535);
    // Takes no arguments, so if it replaced the first "One", the call with none would answer Skip
    // and not Stop.
    auto* duplicate = new CountingCommand("One", 0, 0);
    manager.RegisterCommand(one);
    manager.RegisterCommand(any);
    manager.RegisterCommand(atLeastTwo);
    manager.RegisterCommand(duplicate); // the first "One" stays; the refused one is deleted
    manager.RegisterCommand(one);       // the same command again: kept, not deleted

    const std::vector<AsciiString> none, two{"a", "b"}, five{"a", "b", "c", "d", "e"};
    Component owner;
    const struct
    {
        const char* name;
        const std::vector<AsciiString>* arguments;
        UICommandResult result;
    } cases[] = {
        {"One", &none, UICommandResultStop},       // below the minimum: not called
        {"One", &two, UICommandResultSkip},        // the command's own answer
        {"One", &five, UICommandResultStop},       // above the maximum
        {"Any", &none, UICommandResultSkip},
        {"Any", &five, UICommandResultSkip},
        {"AtLeastTwo", &none, UICommandResultStop},
        {"AtLeastTwo", &five, UICommandResultSkip},
        {"one", &two, UICommandResultStop},        // names keep their case
        {"Missing", &none, UICommandResultStop},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manager.ExecuteCommand(&owner, c.name, *c.arguments), c.result) << c.name << " " << c.arguments->size();
    // Of the three rows for "One" only the one with two arguments lies within 1 to 2 and reaches
    // the command.
    EXPECT_EQ(one->calls, 1);
    EXPECT_EQ(one->lastOwner, &owner);
    EXPECT_EQ(one->lastCount, 2u);
    EXPECT_EQ(any->calls, 2);
    EXPECT_EQ(atLeastTwo->calls, 1);

    manager.UnregisterCommand(any);
    EXPECT_EQ(manager.ExecuteCommand(&owner, "Any", none), UICommandResultStop);
    delete any; // unregistering hands it back
    // Shutdown deletes the registered ones (the sanitizer checks).
}

// ---- Deferred destruction and the queues ------------------------------------------

TEST_F(UIManagerTest, QueueingForDestructionRenamesOnceAndCountsTheQueue)
{
    UIManager& manager = Init();
    Component* screen = new Component();
    screen->SetName(AsciiString("screen"));
    manager.GetRoot()->AddChild(screen);
    Component* items[3];
    for (int i = 0; i < 3; ++i)
    {
        items[i] = new Component();
        items[i]->SetName(AsciiString(("item" + std::to_string(i)).c_str()));
        screen->AddChild(items[i]);
    }
    Component* keep = new Component();
    keep->SetName(AsciiString("keep"));
    keep->SetDeletable(false);
    screen->AddChild(keep);

    // Five requests give three entries. The repeat and the component that is not deletable take no
    // number, so item1, item0 and item2 become 0, 1 and 2 in the order asked.
    manager.QueueDestroy(items[1]);
    manager.QueueDestroy(items[1]);
    manager.QueueDestroy(keep);
    manager.QueueDestroy(items[0]);
    manager.QueueDestroy(items[2]);

    EXPECT_STREQ(items[1]->GetName().CStr(), "item1_(to be deleted no:0)");
    EXPECT_STREQ(items[0]->GetName().CStr(), "item0_(to be deleted no:1)");
    EXPECT_STREQ(items[2]->GetName().CStr(), "item2_(to be deleted no:2)");
    EXPECT_STREQ(keep->GetName().CStr(), "keep");
    EXPECT_FALSE(keep->IsDestroyed());
    EXPECT_TRUE(items[1]->IsDestroyed());
    EXPECT_FALSE(items[1]->IsRenamable());
    EXPECT_EQ(manager.GetDestroyQueue(), (std::vector<Component*>{items[1], items[0], items[2]}));
    // The rename takes effect at once: the old path fails although the component is still in the
    // tree.
    EXPECT_EQ(manager.FindComponent("screen.item1"), nullptr);
    EXPECT_EQ(manager.FindComponent("screen.keep"), keep);

    // Destroying one now leaves a hole in the queue, not a dangling entry.
    Component* doomed = items[0];
    // The pointer is taken by reference and set to null, hence the separate variable; items[0]
    // itself is stale from here on.
    manager.DestroyComponent(doomed);
    EXPECT_EQ(doomed, nullptr);
    // Four children less item0. The two still queued, item1 and item2, count as children until
    // they are really deleted.
    EXPECT_EQ(screen->GetChildCount(), 3u);
    EXPECT_EQ(manager.GetDestroyQueue(), (std::vector<Component*>{items[1], nullptr, items[2]}));

    // Asked during a walk, destruction waits in the queue: the tree keeps
    // its shape until the walk is over.
    Component* late = new Component();
    screen->AddChild(late);
    Component* during = late;
    manager.SetWalking(true);
    manager.DestroyComponent(during);
    manager.SetWalking(false);
    // The caller's pointer is cleared even though the object still lives, so late keeps the
    // address for the checks that follow.
    EXPECT_EQ(during, nullptr);
    EXPECT_EQ(screen->GetChildCount(), 4u);
    EXPECT_TRUE(late->IsDestroyed());
    EXPECT_EQ(manager.GetDestroyQueue().back(), late);

    // One the queue refuses (not deletable) is not destroyed: the caller's
    // pointer still holds it, and it outlives the end of the pass.
    Component* held = keep;
    manager.SetWalking(true);
    EXPECT_FALSE(manager.DestroyComponent(held));
    manager.SetWalking(false);
    EXPECT_EQ(held, keep);
    EXPECT_FALSE(keep->IsDestroyed());
    EXPECT_EQ(manager.GetDestroyQueue().back(), late);
    // Neither late nor the entries of items are used after this call; only keep is expected to
    // remain.
    manager.Update(0.0f);
    EXPECT_EQ(manager.FindComponent("screen.keep"), keep);
}

TEST_F(UIManagerTest, AForgottenComponentLeavesEveryQueueAndItsScripts)
{
    UIManager& manager = Init();
    Component* a = new Component();
    Component* b = new Component();
    manager.GetRoot()->AddChild(a);
    manager.GetRoot()->AddChild(b);
    manager.SetFocus(a, true);
    a->BringToFront();
    b->BringToFront();
    a->BringToFront();
    // Requests are not merged: a, b, a makes three entries, so forgetting a has to remove two of
    // them and leave just b.
    ASSERT_EQ(manager.GetBringToFrontQueue().size(), 3u);
    manager.GetRadioButtonGroup(7).push_back(a);

    // One script run once and deleted (owned by a), one only run (a's, kept
    // by its owner), one of b's.
    auto* once = new CommandScript(a);
    // These two are locals, so they go through QueueScript, which never takes them over;
    // QueueScriptOnce would delete them.
    CommandScript kept(a);
    CommandScript other(b);
    manager.QueueScriptOnce(once);
    manager.QueueScript(&kept);
    manager.QueueScript(&other);

    // Deletes the component directly, without QueueDestroy or DestroyComponent, so its destruction
    // alone has to clear the focus, the lock, the queues and the radio group.
    delete a; // the sanitizer sees any use of a, or a leak of its script
    EXPECT_EQ(manager.GetFocusedComponent(), nullptr);
    EXPECT_FALSE(manager.IsFocusLocked());
    EXPECT_EQ(manager.GetBringToFrontQueue(), (std::vector<Component*>{b}));
    EXPECT_TRUE(manager.GetRadioButtonGroup(7).empty());
    manager.SetFocus(b, false);
    EXPECT_EQ(manager.GetFocusedComponent(), b) << "the lock went with its holder";
}

} // namespace

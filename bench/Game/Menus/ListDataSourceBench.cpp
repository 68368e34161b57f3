// The list data sources of the menus, as the task list runs them:
//
// - 20 item lists of 50 items each, idle: filled once, each frame only asks
//   whether anything changed (the cost every open list adds to a frame);
// - the same 20 lists asked to refill every frame (1,000 pages a frame), the
//   upper bound a list reaches when its data changes all the time;
// - the shop's opening: the source made, its 50 pages filled, the page to
//   show chosen and, with the description text present, the 50 lock texts
//   laid out once on it; apart, the same without the text, which is what the
//   laying out costs.
//
// The items come from a list of this file's own in a folder mounted above
// the other benchmarks' files, with products of their own ids; the folder
// is unmounted again at the end, and the catalogue keeps the other
// benchmarks' products.
#include "Core/Vars/NamedValueStore.h"
#include "Game/Menus/Lists/ListDataSource.h"
#include "Game/Menus/Lists/ListDataSourceHost.h"
#include "Game/Menus/Shop/ItemListDataSource.h"
#include "Game/Menus/Shop/ItemManager.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Progress/SaveData.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Render/Device/RenderDevice.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "Text/FontManager.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Components/Scrolling/ComponentSwipie.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using Pelvane::AsciiString;

namespace
{

constexpr int kItems = 50;
constexpr int kSources = 20;
constexpr float kDt = 1.0f / 60.0f;
constexpr const char* kFont = "DejaVuSans-Bold.ttf";

constexpr const char* kPageXml = "<component type=\"ComponentVisual\" Id=\"itemTemplate\">"
                                 "<property name=\"width\" value=\"200\"/><property name=\"height\" value=\"220\"/>"
                                 "<component type=\"ComponentText\" Id=\"itemName\"/>"
                                 "<component type=\"ComponentText\" Id=\"itemCategory\"/>"
                                 "<component type=\"ComponentTexture\" Id=\"itemIcon\"/>"
                                 "<component type=\"ComponentTexture\" Id=\"saleSticker\">"
                                 "<component type=\"ComponentText\" Id=\"stickerText\"/>"
                                 "</component></component>";

// The texts as the game's tables hold them: a name, a description and a
// counted lock text per item.
class Texts : public ListDataSourceHost
{
public:
    Texts()
    {
        for (int i = 0; i < kItems; ++i)
        {
            const std::string key = "BENCH_ITEM_" + std::to_string(i);
            texts[key + "_NAME"] = "Item number " + std::to_string(i);
            texts[key + "_DESC"] = "A fine thing to slice with, bought long ago in the market of the old town.";
            texts[key + "_LOCKED"] = "Slice %d more fruit in classic games to earn this one, or buy it now.";
        }
    }
    const char* FindText(const char* key) override
    {
        const auto found = texts.find(key);
        return found != texts.end() ? found->second.c_str() : nullptr;
    }
    const char* GetTextByNumber(int32_t) override { return "Buy"; }

    std::map<std::string, std::string> texts;
};

void StartFonts()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    auto* fonts = new Pelvane::NativeFileSystem;
    fonts->SetRoot("/usr/share/fonts/truetype/dejavu", true);
    Pelvane::FileSystemRegistry::GetInstance().Mount(fonts, 0, 9);
    Pelvane::FontManager::GetInstance().Init(1.0f, 1.0f, 1);
}

// The items, the UI with one screen and the texts; torn down at the end.
class ShopWorld
{
public:
    ShopWorld()
    {
        StartFonts();
        folder = std::filesystem::temp_directory_path() / ("list-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "Config");
        std::ofstream list(folder / "Config/itemList.xml");
        list << "<itemManagerFile>\n";
        Pelvane::ProductCatalogue& catalogue = Pelvane::ProductCatalogue::GetInstance();
        for (int i = 0; i < kItems; ++i)
        {
            const bool blade = i % 2 == 0;
            const std::string id = std::to_string((blade ? 10501 : 20501) + i);
            list << "<item name=\"bench_" << i << "\" iap_id=\"" << id << "\" type=\""
                 << (blade ? "SLASH_MODIFIER" : "BACKGROUND") << "\" texture=\"bench_" << i << "\">"
                 << (i % 3 == 0 ? "" : "<requirements total=\"fruitSliced\" countDownFrom=\"100\"/>") << "</item>\n";
            if (catalogue.FindProduct(AsciiString(id.c_str())) != nullptr)
                continue;
            Pelvane::StoreProduct record;
            record.SetCatalogueId(id.c_str());
            record.categoryId = blade ? "10000" : "20000";
            record.qtyInPack = 1;
            record.cost = 100 + i;
            record.translationKey = AsciiString(("BENCH_ITEM_" + std::to_string(i)).c_str());
            record.customJSON = i % 5 == 0 ? R"({"saleAnimationIn":"saleItemIn"})" : "";
            catalogue.AddProduct(&record);
        }
        list << "</itemManagerFile>\n";
        list.close();
        mount = new Pelvane::NativeFileSystem;
        mount->SetRoot(folder.c_str(), true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(mount, 0, 100);
        game_work.saveData = &save;
        save.SetValue("fruitSliced", 37, false, false);
        ItemManager::GetInstance().Load();
        SetListDataSourceHost(&texts);

        Pelvane::RenderDevice::GetInstance().SetSize(1024, 768);
        KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
        ui.Shutdown();
        KestUI::UIManager::AddComponentRegistrar(&KestUI::RegisterComponentCreators);
        KestUI::UIProjectConfig config;
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        config.defaultFont = kFont;
        ui.Init(config, "~iPad");
        ui.SetLayoutTextOnLoad(false);
        screen = ui.CreateByType("ComponentScreen");
        screen->SetName(AsciiString("senseiScreen"));
        ui.GetRoot()->AddChild(screen);
    }

    ~ShopWorld()
    {
        DestroyAllDataSources();
        TaskList::GetInstance().DeleteAll();
        KestUI::UIManager::GetInstance().Shutdown();
        SetListDataSourceHost(nullptr);
        ItemManager::GetInstance().DeleteItems();
        game_work.saveData = nullptr;
        Pelvane::FileSystemRegistry::GetInstance().Unmount(mount);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // A swipe list of that name on the screen, pages as the shop's.
    void AddList(const char* name)
    {
        const std::string xml = std::string("<component type=\"ComponentSwipie\" Id=\"") + name +
                                "\"><property name=\"width\" value=\"200\"/><property name=\"height\" value=\"220\"/>"
                                "<component type=\"ComponentSwipiePage\" Id=\"SwipiePageTemplate\">"
                                "<property name=\"width\" value=\"200\"/><property name=\"height\" value=\"220\"/>" +
                                std::string(kPageXml) + "</component></component>";
        TiXmlDocument document;
        document.Parse(xml.c_str());
        auto description = std::make_unique<KestUI::ComponentDescription>();
        description->ReadXml(document.FirstChildElement(), 0);
        KestUI::UIManager::GetInstance().CreateFromDescription(screen, description.get())->FinishLoading();
    }

    // The shop's description text, in the font the game uses.
    void AddDescription()
    {
        KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
        KestUI::Component* parent = screen;
        for (const char* name : {"rightSide", "rightBack", "description"})
        {
            KestUI::Component* child = ui.CreateByType("ComponentVisual");
            child->SetName(AsciiString(name));
            parent->AddChild(child);
            parent = child;
        }
        auto* title = static_cast<KestUI::ComponentText*>(ui.CreateByType("ComponentText"));
        title->SetName(AsciiString("titleText"));
        title->SetSize(186, 110);
        title->FindProperty(AsciiString("fontSize"))->FromString("13");
        title->FindProperty(AsciiString("alignment"))->FromString("textbox");
        parent->AddChild(title);
        screen->FinishLoading();
        ui.Update(kDt);
        this->title = title;
    }

    std::filesystem::path folder;
    Pelvane::NativeFileSystem* mount = nullptr;
    SaveData save;
    Texts texts;
    KestUI::Component* screen = nullptr;
    KestUI::ComponentText* title = nullptr;
};

void SetUpSources(ShopWorld& world)
{
    for (int i = 0; i < kSources; ++i)
    {
        const std::string list = "list" + std::to_string(i);
        world.AddList(list.c_str());
        CreateDataSource(AsciiString(("source" + std::to_string(i)).c_str()),
                         AsciiString(("senseiScreen." + list).c_str()), AsciiString("ItemManager"), AsciiString());
    }
}

bool AllFilled()
{
    for (int i = 0; i < kSources; ++i)
    {
        ListDataSource* source = FindDataSource(AsciiString(("source" + std::to_string(i)).c_str()));
        if (source == nullptr || !source->IsFilled() || source->FindList()->GetNumPages() != kItems)
            return false;
    }
    return true;
}

void BM_IdleItemLists(benchmark::State& state)
{
    ShopWorld world;
    SetUpSources(world);
    TaskList& tasks = TaskList::GetInstance();
    // The first frame plays what the fills queued on the pages in view.
    tasks.Update(kDt);
    for (auto _ : state)
        tasks.Update(kDt);
    if (!AllFilled())
        state.SkipWithError("a list was not filled");
    state.counters["sources"] = kSources;
    state.counters["pages"] = kSources * kItems;
}
BENCHMARK(BM_IdleItemLists)->Unit(benchmark::kMicrosecond);

void BM_ItemListsRefilledEveryFrame(benchmark::State& state)
{
    ShopWorld world;
    SetUpSources(world);
    TaskList& tasks = TaskList::GetInstance();
    tasks.Update(kDt);
    std::vector<ListDataSource*> sources;
    for (int i = 0; i < kSources; ++i)
        sources.push_back(FindDataSource(AsciiString(("source" + std::to_string(i)).c_str())));
    for (auto _ : state)
    {
        for (ListDataSource* source : sources)
            source->RequestRefresh();
        tasks.Update(kDt);
    }
    if (!AllFilled())
        state.SkipWithError("a list was not filled");
    state.counters["pages/frame"] = kSources * kItems;
}
BENCHMARK(BM_ItemListsRefilledEveryFrame)->Unit(benchmark::kMicrosecond);

// One opening of the shop and its closing (untimed).
void OpenShop(benchmark::State& state, bool withDescription)
{
    ShopWorld world;
    world.AddList("itemList");
    if (withDescription)
        world.AddDescription();
    for (auto _ : state)
    {
        ListDataSource* source = CreateDataSource(AsciiString("SwagLink"), AsciiString("senseiScreen.itemList"),
                                                  AsciiString("ItemManager"), AsciiString());
        benchmark::DoNotOptimize(source);
        state.PauseTiming();
        if (source == nullptr || !source->IsFilled())
            state.SkipWithError("the shop's list was not filled");
        DestroyDataSource(AsciiString("SwagLink"));
        state.ResumeTiming();
    }
    if (withDescription && world.title->GetRebuildCount() + world.title->GetTextRefreshCount() == 0)
        state.SkipWithError("no lock text was laid out");
    state.counters["lockTexts"] = withDescription ? kItems : 0;
}

void BM_ShopOpening(benchmark::State& state)
{
    OpenShop(state, true);
}
BENCHMARK(BM_ShopOpening)->Unit(benchmark::kMicrosecond);

void BM_ShopOpeningWithoutLockTextLayout(benchmark::State& state)
{
    OpenShop(state, false);
}
BENCHMARK(BM_ShopOpeningWithoutLockTextLayout)->Unit(benchmark::kMicrosecond);

} // namespace

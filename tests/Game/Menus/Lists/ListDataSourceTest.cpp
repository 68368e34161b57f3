// The list data sources' frame: filling a swipe list page by page, when it
// fills again, waiting for a list that is not there yet, and the registry
// that the screens reach by name.
#include "Game/Menus/Lists/ListDataSource.h"
#include "ListTestSupport.h"
#include "UI/Components/Scrolling/ComponentSwipiePage.h"

#include <string>
#include <vector>

namespace
{

using MenusTest::ListFixture;
using Pelvane::AsciiString;

// A source of count entries that writes down what it is asked to do.
class RecordingSource : public ListDataSource
{
public:
    RecordingSource(const char* name, const char* listPath, int32_t count, std::vector<std::string>* log)
        : ListDataSource(AsciiString(name), AsciiString(listPath)), count(count), log(log)
    {
    }

    int32_t GetCount() override { return count; }
    int32_t IsReady() override { return ready; }
    bool HasChanged() override { return changed; }
    void FillPage(KestUI::Component* page, int32_t index) override
    {
        // The page handed over is the list's page of that index.
        EXPECT_EQ(static_cast<KestUI::ComponentSwipiePage*>(page)->GetPageIndex(), index);
        fills.push_back(index);
    }
    void PutPageToVars(int32_t index, const AsciiString& argument) override
    {
        log->push_back(std::string(GetName().CStr()) + " put " + std::to_string(index) + " " + argument.CStr());
    }
    void Reload() override { log->push_back(std::string(GetName().CStr()) + " reload"); }

    int32_t count;
    int32_t ready = 1;
    bool changed = false;
    std::vector<int32_t> fills;
    std::vector<std::string>* log;
};

class ListDataSourceTest : public ListFixture
{
protected:
    RecordingSource* Make(const char* name, const char* listPath, int32_t count)
    {
        auto* source = new RecordingSource(name, listPath, count, &log);
        EXPECT_EQ(AddDataSource(source), source);
        return source;
    }

    std::vector<std::string> log;
};

TEST_F(ListDataSourceTest, TheFirstFillMakesAPageAnEntryAndLaterFramesFillOnlyWhenAskedOrChanged)
{
    KestUI::ComponentSwipie* list = AddList("shop", "list");
    ASSERT_NE(list, nullptr);
    list->SetNumPages(7);
    RecordingSource* source = Make("s", "shop.list", 4);
    // Started by the task list: the list now has the source's pages.
    EXPECT_TRUE(TaskList::GetInstance().Contains(source));
    EXPECT_EQ(list->GetNumPages(), 4);
    EXPECT_EQ(source->fills, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(source->IsFilled());

    source->fills.clear();
    list->SetCurrentPage(2, true);
    Frame();
    Frame();
    EXPECT_TRUE(source->fills.empty());

    // A request refills every page, not only the one in view, once.
    source->RequestRefresh();
    Frame();
    EXPECT_EQ(source->fills, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_FALSE(source->IsRefreshRequested());
    source->fills.clear();
    Frame();
    EXPECT_TRUE(source->fills.empty());

    // A source that reports a change refills every frame it does.
    source->changed = true;
    source->count = 2;
    Frame();
    EXPECT_EQ(source->fills, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(list->GetNumPages(), 2);
    // The source stays listed however often it runs.
    EXPECT_TRUE(TaskList::GetInstance().Contains(source));
}

TEST_F(ListDataSourceTest, NoEntriesLeaveTheListWithoutPagesAndCountAsFilled)
{
    KestUI::ComponentSwipie* list = AddList("shop", "list");
    list->SetNumPages(3);
    RecordingSource* source = Make("s", "shop.list", 0);
    EXPECT_EQ(list->GetNumPages(), 0);
    EXPECT_EQ(list->GetPage(0), nullptr);
    EXPECT_TRUE(source->IsFilled());
    EXPECT_EQ(source->Refresh(), 0);
}

TEST_F(ListDataSourceTest, AMissingListOrDataThatIsNotReadyIsTriedAgainEachFrame)
{
    RecordingSource* source = Make("s", "shop.list", 3);
    EXPECT_FALSE(source->IsFilled());
    Frame();
    EXPECT_FALSE(source->IsFilled());
    // A component of another class at the path is no list either.
    Add("shop.list");
    Frame();
    EXPECT_FALSE(source->IsFilled());
    ui.FindComponent("shop.list")->SetName(AsciiString("notTheList"));

    KestUI::ComponentSwipie* list = AddList("shop", "list");
    source->ready = 0;
    EXPECT_EQ(source->Refresh(), 0);
    source->ready = 2;
    EXPECT_EQ(source->Refresh(), 2);
    EXPECT_TRUE(source->fills.empty());

    source->ready = 1;
    Frame();
    EXPECT_TRUE(source->IsFilled());
    EXPECT_EQ(list->GetNumPages(), 3);
    EXPECT_EQ(source->fills, (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(ListDataSourceTest, TheCurrentPageGoesToTheVariablesAndIsFilledAgainOnRequest)
{
    KestUI::ComponentSwipie* list = AddList("shop", "list");
    RecordingSource* source = Make("s", "shop.list", 5);
    list->SetCurrentPage(3, true);
    source->fills.clear();

    PutDataSourcePageToVars(AsciiString("s"), AsciiString("LockInfo"));
    RefreshDataSourceSelectedPage(AsciiString("s"));
    EXPECT_EQ(log, (std::vector<std::string>{"s put 3 LockInfo"}));
    EXPECT_EQ(source->fills, (std::vector<int32_t>{3}));

    // Without its list a source has no current page.
    list->SetName(AsciiString("gone"));
    PutDataSourcePageToVars(AsciiString("s"), AsciiString());
    RefreshDataSourceSelectedPage(AsciiString("s"));
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(source->fills.size(), 1u);
}

TEST_F(ListDataSourceTest, OperationsByNameReachTheFirstSourceOfThatName)
{
    AddList("shop", "list");
    RecordingSource* first = Make("twin", "shop.list", 2);
    RecordingSource* second = Make("twin", "shop.list", 2);
    Make("other", "shop.list", 2);
    EXPECT_EQ(FindDataSource(AsciiString("twin")), first);
    EXPECT_EQ(FindDataSource(AsciiString("TWIN")), nullptr);

    PutDataSourcePageToVars(AsciiString("twin"), AsciiString("a"));
    ReloadAllDataSources();
    EXPECT_EQ(log, (std::vector<std::string>{"twin put 0 a", "twin reload", "twin reload", "other reload"}));

    // Destroying takes the first out; the name then reaches the second.
    DestroyDataSource(AsciiString("twin"));
    EXPECT_EQ(FindDataSource(AsciiString("twin")), second);
    EXPECT_EQ(GetDataSourceCount(), 2u);
    EXPECT_EQ(TaskList::GetInstance().GetCount(), 2u);

    // Unknown names change nothing.
    log.clear();
    DestroyDataSource(AsciiString("nobody"));
    PutDataSourcePageToVars(AsciiString("nobody"), AsciiString());
    RefreshDataSourceSelectedPage(AsciiString("nobody"));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(GetDataSourceCount(), 2u);

    DestroyAllDataSources();
    EXPECT_EQ(GetDataSourceCount(), 0u);
    EXPECT_EQ(TaskList::GetInstance().GetCount(), 0u);
}

TEST_F(ListDataSourceTest, ASourceTheTaskListDeletesLeavesTheRegistry)
{
    Make("a", "shop.list", 1);
    Make("b", "shop.list", 1);
    TaskList::GetInstance().DeleteAll();
    EXPECT_EQ(GetDataSourceCount(), 0u);
    EXPECT_EQ(FindDataSource(AsciiString("a")), nullptr);
    // Nothing is left to delete twice.
    DestroyAllDataSources();
    ReloadAllDataSources();
}

TEST_F(ListDataSourceTest, OnlyKnownTypeNamesMakeASource)
{
    for (const char* type : {"", "itemmanager", "ItemManager ", "lorrikCart", "parvelle", "GCLeaderboard",
                             "starfruit", "toyStoreBasket", "ToyStoreOffers "})
    {
        EXPECT_EQ(CreateDataSource(AsciiString("s"), AsciiString("shop.list"), AsciiString(type), AsciiString()),
                  nullptr)
            << type;
    }
    EXPECT_EQ(GetDataSourceCount(), 0u);
    EXPECT_EQ(TaskList::GetInstance().GetCount(), 0u);

    ListDataSource* made =
        CreateDataSource(AsciiString("s"), AsciiString("shop.list"), AsciiString("ItemManager"), AsciiString());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(FindDataSource(AsciiString("s")), made);
    EXPECT_TRUE(TaskList::GetInstance().Contains(made));
    // The toy store's list, deal board and basket, and the results
    // screen's leaderboard.
    for (const char* type : {"Parvelle", "ToyStoreOffers", "ToyStoreBasket", "GCLeaderBoard"})
        EXPECT_NE(CreateDataSource(AsciiString(type), AsciiString("shop.list"), AsciiString(type), AsciiString()),
                  nullptr)
            << type;
    EXPECT_EQ(GetDataSourceCount(), 5u);
}

} // namespace

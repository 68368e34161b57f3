// The toy store's list and basket against the real store and the loopback
// merchandise peer: the catalogue fills the list (posters left out, the
// crate first for the live deal), an order of two products is one form POST
// whose e-mail arrives as one value and plays "mailSuccess"; an order whose
// answer comes after the basket's sixteen seconds of frames plays
// "mailFailed" and the late success changes nothing.
#include "Core/Strings/StringHash.h"
#include "Core/Vars/RegisteredVarHandle.h"
#include "Game/Menus/Lists/ListTestSupport.h"
#include "Game/Menus/Merch/MerchBasket.h"
#include "Game/Menus/Merch/ParvelleDataSource.h"
#include "Game/Session/Core/GameWork.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Providers/Merch/MerchService_Parvelle.h"
#include "Services/Framework/ServiceManager.h"
#include "support/Fakes/MerchStoreFake.h"
#include "support/Peers/MerchPeer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace
{

using Pelvane::AsciiString;

std::string ReadFixture(const char* name)
{
    std::ifstream in(std::string(PELVANE_SOURCE_DIR) + "/tests/fixtures/merch/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t Traced(const char* line)
{
    const std::vector<std::string>& lines = MerchTest::TraceLines::Lines();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

class MerchOrderPeerTest : public MenusTest::ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        root = std::filesystem::temp_directory_path() / ("merch-order-" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        auto* save = new Pelvane::NativeFileSystem;
        save->SetRoot(root.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        Pelvane::FileSystemRegistry::GetInstance().Mount(save, Pelvane::HashString("save", 4), 1);
        peer.SetRevision("r1");
        peer.SetCatalogue("r1", ReadFixture("r1.json"));
        settings.Parse(("merch_catalogue_url = " + peer.BaseUrl() + "\nmerch_order_url = " + peer.BaseUrl() + "\n").c_str());
        Pelvane::Settings::SetInstance(&settings);
        ParvelleDataSource::ForgetStoreStarted();
        // The player's account names each order.
        account.Init(Pelvane::AsciiString("TollamerId"), Pelvane::AsciiString("player-1"));
        basket = TaskList::GetInstance().Add(new MerchBasket());
        game_work.toyStoreBasket = basket;
    }

    void TearDown() override
    {
        game_work.toyStoreBasket = nullptr;
        account.Destroy();
        ListFixture::TearDown();
        Pelvane::Settings::SetInstance(nullptr);
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        std::filesystem::remove_all(root);
    }

    // Game frames with the store's replies handed out, until done answers
    // true (a generous wall-clock deadline, never a fixed sleep).
    bool RunUntil(Pelvane::MerchService_Parvelle& service, const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline)
        {
            service.Update();
            Frame();
            if (done())
                return true;
            std::this_thread::yield();
        }
        return false;
    }

    std::filesystem::path root;
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> account;
    PelvaneTest::MerchPeer peer;
    Pelvane::Settings settings;
    MerchTest::TraceLines trace;
    MerchBasket* basket = nullptr;
};

TEST_F(MerchOrderPeerTest, TheCatalogueFillsTheListAndOrdersGoAsOnePostOrTimeOut)
{
    KestUI::ComponentSwipie* list = AddList("parvelleScreen", "shopScroll");
    ASSERT_NE(list, nullptr);
    Pelvane::MerchService_Parvelle service(&Pelvane::ServiceManager::GetInstance());
    ASSERT_TRUE(service.Initialise());
    Pelvane::ServiceManagerBackend backend(&Pelvane::ServiceManager::GetInstance());
    backend.AddService(&service);

    auto* source = static_cast<ParvelleDataSource*>(
        CreateDataSource("toyShopLink", "parvelleScreen.shopScroll", "Parvelle", ""));
    ASSERT_TRUE(RunUntil(service, [&] { return service.GetState() == 3 && list->GetPageCount() == 3; }));
    std::vector<std::string> ids;
    for (const auto& item : source->GetItems())
        ids.push_back(item->IsOffersItem() ? "<offers>" : item->GetId());
    EXPECT_EQ(ids, (std::vector<std::string>{"<offers>", "P100", "P200"}));

    // Two products, one POST; the address's '&' and '=' stay inside it.
    const std::string email = "x&items[0][quantity]=99@a.b";
    basket->AddProductById("P100", 1);
    basket->AddProductById("P200", 2);
    basket->SendOrder(MerchBasket::OrderByEmail, email, "en");
    ASSERT_TRUE(RunUntil(service, [] { return Traced("merch mailSuccess") == 1; }));
    ASSERT_EQ(peer.GetOrders().size(), 1u);
    const std::multimap<std::string, std::string> order = peer.GetOrders()[0];
    EXPECT_EQ(order.count("customer[email]"), 1u);
    EXPECT_EQ(order.find("customer[email]")->second, email);
    ASSERT_EQ(order.count("customer[deviceID]"), 1u);
    EXPECT_EQ(order.find("customer[deviceID]")->second, "player-1");
    EXPECT_EQ(order.count("items[0][quantity]"), 1u);
    EXPECT_EQ(order.find("items[0][quantity]")->second, "1");
    EXPECT_EQ(order.find("items[1][productID]")->second, "P200");
    EXPECT_EQ(order.find("items[1][quantity]")->second, "2");
    EXPECT_EQ(basket->GetLineCount(), 0);

    // The store's answer held back past the basket's sixteen seconds.
    basket->AddProductById("P200", 1);
    basket->SendOrder(MerchBasket::OrderByEmail, "a@b.c", "en");
    for (int frame = 0; frame < 16 * 60 + 2; ++frame)
        Frame();
    EXPECT_EQ(Traced("merch mailFailed"), 1u);
    ASSERT_TRUE(RunUntil(service, [&] { return peer.GetOrders().size() == 2 && !service.GetStore().HasPending(); }));
    EXPECT_EQ(Traced("merch mailSuccess"), 1u);
    EXPECT_EQ(basket->GetLineCount(), 1);

    DestroyAllDataSources();
    backend.RemoveService(&service);
}

} // namespace

// The merchandise store against the loopback merchandise peer: the states
// and callbacks, revisions, the cache under "Parvelle/", pending deletions,
// images, orders, and every hostile reply of the peer.
#include "Core/Strings/StringHash.h"
#include "Crypto/UrlEncoding.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Providers/Merch/MerchService_Parvelle.h"
#include "Providers/Merch/ParvelleStore.h"
#include "Providers/Merch/Provider_Parvelle.h"
#include "Services/Framework/ProviderRegistrations.h"
#include "Services/Framework/ServiceManager.h"
#include "support/LogCapture.h"
#include "support/Peers/MerchPeer.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace Pelvane;
using PelvaneTest::MerchPeer;

namespace
{

// Runs ParvelleStore against a loopback peer, with a temporary folder mounted as its save folder.
// A test sets what the peer serves, makes a store with NewStore, starts it and pumps Update
// through Settle until no request is pending. It then compares the states recorded at each
// callback, the files on disk and the peer's request counts. Calling NewStore again in one test
// plays the next run of the program, since folder and peer stay the same. The last test reaches
// the store through the provider, the settings and the service manager instead.
const uint32_t kSave = HashString("save", 4);

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the store sees the whole text
    // afterwards.
    std::ofstream(path, std::ios::binary) << text;
}

// Gives each test its own save folder and peer, while the file system registry is shared by the
// whole process and so has to be emptied around each test.
class ParvelleStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id separates test programs running at once, and the counter separates tests
        // within one process.
        static int counter = 0;
        root = std::filesystem::temp_directory_path() /
               ("parvelle-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(root);
        auto* save = new NativeFileSystem;
        save->SetRoot(root.c_str(), false);
        FileSystemRegistry::GetInstance().UnmountAll();
        // Mounted under the same key that NewStore passes to the store, which is what makes the
        // store's files land in root.
        FileSystemRegistry::GetInstance().Mount(save, kSave, 1);
        // Three catalogues are on offer, but the revision the peer names decides which one the
        // store asks for. Tests switch it with SetRevision.
        peer.SetRevision("r1");
        peer.SetCatalogue("r1", Fixture("r1.json"));
        peer.SetCatalogue("r2", Fixture("r2.json"));
        peer.SetCatalogue("empty", Fixture("empty.json"));
    }

    void TearDown() override
    {
        // The store goes first, while the file system it works on is still mounted and the folder
        // still exists.
        store.reset();
        FileSystemRegistry::GetInstance().UnmountAll();
        std::filesystem::remove_all(root);
    }

    static std::string Fixture(const std::string& name)
    {
        // Any {{BASE}} is left in the text, unlike in the records test, because here the image
        // addresses have to lead to the peer.
        return ReadText(std::string(PELVANE_SOURCE_DIR) + "/tests/fixtures/merch/" + name);
    }

    // A store as the program makes it at start, with a short time-out.
    ParvelleStore& NewStore(const std::string& base = "")
    {
        // Replaces the store of the previous run, if there is one. OnCatalogue reads this member,
        // so it has to be set before Start can report anything.
        store = std::make_unique<ParvelleStore>(kSave);
        store->SetBaseUrl(base.empty() ? peer.BaseUrl() : base);
        store->SetRequestTimeout(1);
        store->SetCatalogueCallback(Delegate0<void>(this, &ParvelleStoreTest::OnCatalogue));
        // Each run's states are compared on their own, so those of the run before are dropped.
        states.clear();
        return *store;
    }

    // Records one state for each callback, repeats included: a sequence of 2, 2, 3 means three
    // callbacks, not two changes.
    void OnCatalogue() { states.push_back(store->GetState()); }

    // Starts the store and runs its updates until no request is left.
    void StartAndSettle(const std::string& language = "en", const std::string& currency = "USD")
    {
        store->Start(language, currency);
        // A fatal failure here leaves only this helper; the calling test carries on with its own
        // checks.
        ASSERT_TRUE(Settle());
    }

    // Updates at least once before asking whether anything is pending, and returns false after 60
    // seconds rather than hanging on a request that never ends.
    bool Settle()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline)
        {
            store->Update();
            if (!store->HasPending())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // Every file of the save folder, relative, sorted.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (entry.is_regular_file())
                files.push_back(entry.path().lexically_relative(root).string());
        // Directory iteration has no fixed order, so the list is sorted to be compared with
        // literal ones. Uppercase sorts before lowercase, which puts "Parvelle/" ahead of
        // "outside.txt".
        std::sort(files.begin(), files.end());
        return files;
    }

    std::vector<std::string> ProductIds()
    {
        std::vector<std::string> ids;
        for (int i = 0; i < store->GetProductCount(); ++i)
            ids.push_back(store->GetProduct(i)->GetProductId());
        return ids;
    }

    // A first run that caches revision r1 with its images.
    void CacheFirstRevision()
    {
        NewStore();
        StartAndSettle();
        ASSERT_EQ(store->GetState(), 3);
    }

    std::filesystem::path root;
    MerchPeer peer;
    std::unique_ptr<ParvelleStore> store;
    std::vector<int> states;
};

// Sorted as Files returns them. DeleteFileList.txt is not among them, so comparing with this list
// also shows that no deletion is pending.
const std::vector<std::string> kFirstRevisionFiles = {
    "Parvelle/getProductsRevision.txt", "Parvelle/images/peach1.png", "Parvelle/images/peach2.png",
    "Parvelle/images/promo1.png",       "Parvelle/images/shared.png", "Parvelle/r1.json",
};

} // namespace

TEST_F(ParvelleStoreTest, WithoutServerOrCacheTheStoreEndsEmpty)
{
    // Nothing is expected to listen on this port, so the connection fails and the store has
    // neither server nor cache.
    NewStore("http://127.0.0.1:1/merch/");
    StartAndSettle();
    EXPECT_EQ(states, (std::vector<int>{1, 0}));
    EXPECT_EQ(store->GetProductCount(), 0);
    EXPECT_TRUE(Files().empty());
}

TEST_F(ParvelleStoreTest, DownloadsTheCatalogueOnceAndThenUsesTheCache)
{
    NewStore();
    StartAndSettle("fr", "EUR");
    // A run without a cache begins at 1; a run that finds one begins at 2.
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Files(), kFirstRevisionFiles);
    EXPECT_EQ(ReadText(root / "Parvelle/getProductsRevision.txt"), "r1");
    // An image listed by two products and a promotion is fetched once.
    EXPECT_EQ(peer.GetRequestCount("/merch/images/shared.png"), 1);
    EXPECT_EQ(ReadText(root / "Parvelle/images/peach1.png"), MerchPeer::ImageBytes("peach1.png"));

    ASSERT_EQ(ProductIds(), (std::vector<std::string>{"P100", "P200", "P900"}));
    ParvelleProduct* peach = store->GetProduct(0);
    EXPECT_EQ(peach->GetName(), "Pêche en peluche");
    EXPECT_EQ(peach->GetPrice(), "24.5");
    // Product images point at the cached file inside the save folder, not at the server.
    EXPECT_STREQ(peach->GetImage(0), "Parvelle/images/peach1.png");
    EXPECT_EQ(store->GetProduct(3), nullptr);
    // GetGlobalText follows the language given to Start, here "fr", while GetGlobalTextIn names
    // its own.
    EXPECT_EQ(store->GetGlobalText("offers_crate_title"), "Promos");
    EXPECT_EQ(store->GetGlobalTextIn("cart_checkout_note", "en"), "Ships in a week.");
    // Promotion images keep their URLs.
    ASSERT_EQ(store->GetPromotionCount(), 3);
    EXPECT_EQ(std::string(store->GetPromotion(0)->GetImage(0)), peer.BaseUrl() + "images/promo1.png");
    EXPECT_EQ(store->GetPromotionIndicesForProduct("P200"), (std::vector<int>{1, 2}));

    // The next run finds the same revision: no download, the cache at once.
    NewStore();
    StartAndSettle();
    EXPECT_EQ(states, (std::vector<int>{2, 3}));
    // The peer counts requests across runs, so 1 means the second run did not download the
    // catalogue again.
    EXPECT_EQ(peer.GetRequestCount("/merch/r1.json"), 1);
    EXPECT_EQ(ProductIds(), (std::vector<std::string>{"P100", "P200", "P900"}));

    // A cached image that went missing is fetched again before the store is
    // ready.
    std::filesystem::remove(root / "Parvelle/images/peach2.png");
    NewStore();
    StartAndSettle();
    // The extra 2 is what sets this run apart from one with a complete cache, which gives 2, 3. Of
    // the two requests for peach2.png, one belongs to the first run.
    EXPECT_EQ(states, (std::vector<int>{2, 2, 3}));
    EXPECT_EQ(peer.GetRequestCount("/merch/images/peach2.png"), 2);
    EXPECT_EQ(peer.GetRequestCount("/merch/r1.json"), 1);
    EXPECT_EQ(Files(), kFirstRevisionFiles);
}

TEST_F(ParvelleStoreTest, ANewRevisionReplacesTheOldFilesAtTheNextStart)
{
    CacheFirstRevision();
    peer.SetRevision("r2");
    NewStore();
    StartAndSettle();
    EXPECT_EQ(states, (std::vector<int>{2, 2, 3}));
    EXPECT_EQ(ProductIds(), (std::vector<std::string>{"P100", "P300"}));
    EXPECT_EQ(store->GetPromotionCount(), 0);
    EXPECT_EQ(ReadText(root / "Parvelle/getProductsRevision.txt"), "r2");
    // Old files are only listed during this run, each path closed by a ';', the last one too.
    // peach1.png and promo1.png are not listed and outlive the change.
    EXPECT_EQ(ReadText(root / "Parvelle/DeleteFileList.txt"),
              "Parvelle/images/peach2.png;Parvelle/images/shared.png;Parvelle/r1.json;");

    NewStore();
    StartAndSettle();
    EXPECT_EQ(states, (std::vector<int>{2, 3}));
    // The next start has carried out the list and removed the list file itself.
    EXPECT_EQ(Files(), (std::vector<std::string>{"Parvelle/getProductsRevision.txt", "Parvelle/images/melon.png",
                                                 "Parvelle/images/peach1.png", "Parvelle/images/promo1.png",
                                                 "Parvelle/r2.json"}));
}

TEST_F(ParvelleStoreTest, AnEmptyNewCatalogueKeepsTheCachedOne)
{
    CacheFirstRevision();
    peer.SetRevision("empty");
    NewStore();
    // Started without settling, because the list below has to appear after Start and before the
    // reply is handled in Settle. A list already there at the start would be carried out.
    store->Start("en", "USD");
    // Queued while the reply is on its way.
    WriteText(root / "Parvelle/DeleteFileList.txt", "Parvelle/keep.txt;");
    WriteText(root / "Parvelle/keep.txt", "kept");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(states, (std::vector<int>{2, 3}));
    EXPECT_EQ(ProductIds(), (std::vector<std::string>{"P100", "P200", "P900"}));
    EXPECT_EQ(ReadText(root / "Parvelle/getProductsRevision.txt"), "r1");
    // The list is gone but the file it named is still there: an empty catalogue discards the
    // queued deletions instead of carrying them out. The recorded revision stays r1 as well.
    EXPECT_FALSE(std::filesystem::exists(root / "Parvelle/DeleteFileList.txt"));
    EXPECT_TRUE(std::filesystem::exists(root / "Parvelle/keep.txt"));
}

TEST_F(ParvelleStoreTest, PendingDeletionsStayInsideTheCatalogueFolder)
{
    for (const char* file : {"Parvelle/a.txt", "Parvelle/b.txt", "Parvelle/c.txt", "outside.txt", "save.xml"})
        WriteText(root / file, "x");
    // Only the first entry may take effect. The others are empty, climb out with "..", lie outside
    // the folder, name the folder itself, are absolute or use backslashes. c.txt is never listed
    // and shows that unnamed files stay.
    WriteText(root / "Parvelle/DeleteFileList.txt",
              "Parvelle/a.txt;;../outside.txt;Parvelle/../outside.txt;save.xml;Parvelle/;/etc/hosts;Parvelle\\..\\save.xml;"
              "Parvelle/b.txt");
    // With no server to answer, the deletions at start are the only thing that can change the
    // files.
    NewStore("http://127.0.0.1:1/merch/");
    StartAndSettle();
    // "a" is deleted; "b", not followed by ';', is not; nothing outside.
    EXPECT_EQ(Files(), (std::vector<std::string>{"Parvelle/b.txt", "Parvelle/c.txt", "outside.txt", "save.xml"}));
}

TEST_F(ParvelleStoreTest, HostileRepliesKeepTheCachedSetOrEndEmpty)
{
    const MerchPeer::Mode modes[] = {MerchPeer::Mode::Slow,        MerchPeer::Mode::Truncated,
                                     MerchPeer::Mode::Oversized,   MerchPeer::Mode::Malformed,
                                     MerchPeer::Mode::ServerError, MerchPeer::Mode::Silent,
                                     MerchPeer::Mode::RevisionEscape};
    // Without a cache: state 0 and nothing written.
    for (const MerchPeer::Mode mode : modes)
    {
        // No run may leave a file behind, otherwise the next mode would start with a cache and
        // begin at 2.
        peer.SetMode(mode);
        NewStore();
        StartAndSettle();
        EXPECT_EQ(states, (std::vector<int>{1, 0})) << static_cast<int>(mode);
        EXPECT_TRUE(Files().empty()) << static_cast<int>(mode);
    }
    // The peer has to serve properly again before a cache can be filled.
    peer.SetMode(MerchPeer::Mode::Serve);
    CacheFirstRevision();
    // With one: the cached set, whatever the server sends for a new revision.
    peer.SetRevision("r2");
    for (const MerchPeer::Mode mode : modes)
    {
        peer.SetMode(mode);
        NewStore();
        StartAndSettle();
        // The sequence of an up-to-date cache, without the second 2 that taking over r2 would
        // bring. As the files stay the same too, every mode starts from the same cache.
        EXPECT_EQ(states, (std::vector<int>{2, 3})) << static_cast<int>(mode);
        EXPECT_EQ(ProductIds(), (std::vector<std::string>{"P100", "P200", "P900"})) << static_cast<int>(mode);
        EXPECT_EQ(Files(), kFirstRevisionFiles) << static_cast<int>(mode);
    }
    // Covers all the runs above, with and without a cache: no revision text may lead the store to
    // request x.json.
    EXPECT_EQ(peer.GetRequestCount("/merch/x.json"), 0);
}

TEST_F(ParvelleStoreTest, ImagesWithHostileAddressesAreNeitherFetchedNorWritten)
{
    peer.SetMode(MerchPeer::Mode::HostileImages);
    NewStore();
    StartAndSettle();
    // State 2 is skipped here, unlike in the first run that fetched images. The products are all
    // kept; only their unusable images are left out.
    EXPECT_EQ(states, (std::vector<int>{1, 3}));
    ASSERT_EQ(store->GetProductCount(), 3);
    EXPECT_EQ(store->GetProduct(0)->GetImageCount(), 0);
    EXPECT_EQ(store->GetPromotion(0)->GetImageCount(), 0);
    EXPECT_EQ(peer.GetRequestCount("/merch/images/.."), 0);
    EXPECT_EQ(Files(), (std::vector<std::string>{"Parvelle/getProductsRevision.txt", "Parvelle/r1.json"}));
}

// --- Orders

TEST_F(ParvelleStoreTest, AServerOrderIsOneFormPostWithEveryValueEncoded)
{
    CacheFirstRevision();
    std::vector<bool> results;
    // The delegate holds a plain pointer to the recorder, so the recorder has to live as long as
    // an order can still report.
    struct Recorder
    {
        std::vector<bool>* results;
        void OnOrder(bool ok) { results->push_back(ok); }
    } recorder{&results};
    store->SetOrderCallback(Delegate1<void, bool>(&recorder, &Recorder::OnOrder));
    const std::vector<const ParvelleProduct*> products = {store->GetProduct(0), store->GetProduct(1)};
    // Sent unencoded, the '&' would end the e-mail field and the rest would arrive as a quantity
    // of 99 for the first product.
    const std::string hostileEmail = "x&items[0][quantity]=99@a.b";
    // Kind 0 posts the order to the server. Two products come with a single quantity, and the
    // missing one counts as 1, as items[1][quantity] shows.
    store->PlaceOrder(0, products, {2}, "device 1", peer.BaseUrl().c_str(), hostileEmail.c_str(), "Ann", "Lee", "en");
    ASSERT_TRUE(Settle());
    ASSERT_EQ(results, (std::vector<bool>{true}));
    ASSERT_EQ(peer.GetOrders().size(), 1u);
    // A multimap keeps repeated fields, so a field sent twice would make the comparison fail
    // instead of being merged.
    const std::multimap<std::string, std::string> expected = {
        {"customer[firstName]", "Ann"},      {"customer[lastName]", "Lee"},     {"customer[lang]", "en"},
        {"customer[email]", hostileEmail},   {"customer[deviceID]", "device 1"}, {"items[0][productID]", "P100"},
        {"items[0][quantity]", "2"},         {"items[1][productID]", "P200"},   {"items[1][quantity]", "1"},
    };
    EXPECT_EQ(peer.GetOrders()[0], expected);
    EXPECT_EQ(peer.GetOrderBodies()[0].find("customer[email]=x&"), std::string::npos);

    // A refused order, and orders that are never sent.
    peer.SetOrderStatus(500);
    store->PlaceOrder(0, products, {1, 1}, "d", peer.BaseUrl().c_str(), "a@b.c", nullptr, nullptr, nullptr);
    ASSERT_TRUE(Settle());
    // An empty base, a wrong scheme, plain http to a host other than loopback, and a loopback
    // address that is only the user name before '@', where the real host is shop.example.
    for (const char* base : {"", "ftp://127.0.0.1/", "http://shop.example/", "http://127.0.0.1@shop.example/"})
        store->PlaceOrder(0, products, {1}, "d", base, "a@b.c", nullptr, nullptr, nullptr);
    store->PlaceOrder(0, products, {1}, "d", nullptr, "a@b.c", nullptr, nullptr, nullptr);
    // One success, the order refused with status 500, and five that were never sent. Those five
    // report at once, with no Settle in between. The peer still recorded the refused one, which
    // makes two orders.
    EXPECT_EQ(results, (std::vector<bool>{true, false, false, false, false, false, false}));
    EXPECT_EQ(peer.GetOrders().size(), 2u);
    // Without both names and a language, neither is sent.
    EXPECT_EQ(peer.GetOrders()[1].count("customer[firstName]"), 0u);
    EXPECT_EQ(peer.GetOrders()[1].count("customer[lang]"), 0u);
}

TEST_F(ParvelleStoreTest, AWebCartOrderOpensTheCartPageWithAJsonBasket)
{
    CacheFirstRevision();
    std::vector<std::string> opened;
    // Stands in for opening a browser: it keeps the address and reports success.
    store->SetUrlOpener([&](const char* url) {
        opened.push_back(url);
        return true;
    });
    const std::vector<const ParvelleProduct*> products = {store->GetProduct(0), store->GetProduct(1)};
    store->PlaceOrder(1, products, {3}, "d", nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(opened.empty()); // the web cart is off
    store->SetCartUrl("https://shop.example");
    store->PlaceOrder(1, products, {3}, "d", nullptr, nullptr, nullptr, nullptr, nullptr);
    // Kind 5 is neither a server order nor a web cart order and opens nothing, so one address is
    // expected in all.
    store->PlaceOrder(5, products, {3}, "d", nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(opened.size(), 1u);
    const std::string prefix = "https://shop.example/cart/import/";
    ASSERT_EQ(opened[0].rfind(prefix, 0), 0u);
    std::string decoded;
    // The basket is the URL-encoded last part of the address. Decoded, it maps product ids to
    // quantities, here P100 to 3 and P200 to the default of 1.
    UrlDecode(opened[0].substr(prefix.size()).c_str(), decoded);
    Json::Value cart;
    std::istringstream in(decoded);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &cart, nullptr)) << decoded;
    Json::Value expected(Json::objectValue);
    expected["P100"] = 3;
    expected["P200"] = 1;
    // Compared as parsed values, so spacing and key order do not matter.
    EXPECT_EQ(cart, expected);
}

// --- The provider and its settings

TEST_F(ParvelleStoreTest, TheProviderTakesItsServersFromTheSettings)
{
    Settings settings;
    // The global instance is a pointer to this local object, so it must not stay set beyond the
    // test.
    Settings::SetInstance(&settings);
    ServiceProviders::InstallMerchProviders();
    ASSERT_NE(ServiceProviders::FindProviderRegistration("Provider_Parvelle"), nullptr);

    // Plain http is accepted for the loopback peer but not for shop.example. The usable case
    // stands last because it fills the save folder that the other cases expect to be empty.
    const struct
    {
        std::string catalogue;
        bool usable;
    } cases[] = {{"", false}, {"http://shop.example/merch/", false}, {"file:///tmp/", false}, {peer.BaseUrl(), true}};
    for (const auto& c : cases)
    {
        // The setting has to be in place before the provider is initialised, so every case builds
        // a new manager after parsing it.
        settings.Parse(("merch_catalogue_url = " + c.catalogue + "\n").c_str());
        PelvaneTest::LogCapture log;
        ServiceManager manager;
        ServiceProviders::FindProviderRegistration("Provider_Parvelle")(manager);
        manager.InitialiseProviders();
        auto* aggregate = manager.GetServiceAggregate<IMerchService>();
        ASSERT_NE(aggregate, nullptr);
        ASSERT_EQ(aggregate->GetServiceCount(), 1);
        auto* service = static_cast<IMerchService*>(aggregate->GetService(0));
        EXPECT_STREQ(service->GetProviderName().CStr(), "Provider_Parvelle");
        EXPECT_FALSE(service->IsEnabled());
        // A message naming the setting is expected exactly when the address is unusable, an empty
        // one included.
        EXPECT_TRUE(log.Contains("merch_catalogue_url") != c.usable) << c.catalogue;
        // The service comes up disabled, so it is enabled before Start.
        service->SetEnabled(true);
        service->Start("en", "USD");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Only state 1 is waited out: an unusable address ends at 0, and a usable one is done at 2
        // without waiting for 3. Updates go through the aggregate, as for any service it holds.
        while (service->GetState() == 1 && std::chrono::steady_clock::now() < deadline)
        {
            aggregate->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(service->GetState() >= 2, c.usable) << c.catalogue;
        if (!c.usable)
        {
            EXPECT_TRUE(Files().empty()) << c.catalogue;
        }
        else
        {
            // The promotion search of the screens, through the index.
            EXPECT_EQ(service->FindPromotionForProductId("P200", [](const ParvellePromotion& p) { return p.IsActive(); }),
                      service->GetPromotion(2));
            EXPECT_EQ(service->FindPromotionForProductId("P900"), nullptr);
            EXPECT_EQ(service->FindPromotionForProductId(""), nullptr);
        }
    }
    Settings::SetInstance(nullptr);
}

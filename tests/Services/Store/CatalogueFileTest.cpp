/*
 * Checks how CatalogueFile::Load fills a catalogue and a wallet from XML. One test loads the
 * game's own catalogue from kPath; the others write small files into the scratch save folder and
 * load them by name. Products go to the catalogue, while currency descriptions and minimum counts
 * go to the wallet's side, so both are examined after a load. A load that fails must leave the
 * catalogue empty.
 */
#include "Services/Store/CatalogueFile.h"
#include "Services/Store/StoreFakes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Pelvane;
using namespace StoreFakes;

namespace
{

class CatalogueFileTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        SocialFakes::MountSocialFixtures();
    }

    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // closed before a following Load opens it.
    void Write(const char* name, const char* text) const { std::ofstream(folder / name) << text; }
};

TEST_F(CatalogueFileTest, TheGamesCatalogueNamesTheCurrencyAndTheProductsTheGameUses)
{
    // The empty description replaces the fixture's "Starfruit", so the text found later can only
    // come from the file.
    values.SetRecord({"1", "", 40});
    ASSERT_TRUE(CatalogueFile::Load(CatalogueFile::kPath, catalogue, wallet));
    EXPECT_EQ(values.GetRecords().at(0).text, "Starfruit");
    EXPECT_EQ(wallet.GetCurrencyAmount("1"), 40) << "the amount stays the wallet's";
    for (const char* id : {"40001", "40002", "40003", "10001", "10002", "20001", "20002", "60004", "60011"})
    {
        EXPECT_NE(catalogue.FindProduct(AsciiString(id)), nullptr) << id;
    }
    for (const char* id : {"40001", "40002", "40003"})
    {
        const StoreProduct* pack = catalogue.FindProduct(AsciiString(id));
        EXPECT_EQ(pack->isBoughtWithCurrencyId, "1");
        EXPECT_GT(pack->GetCost(), 0);
        EXPECT_GT(pack->qtyInPack, 0);
        EXPECT_TRUE(pack->IsConsumable());
        EXPECT_FALSE(pack->IsRealMoney());
    }
    EXPECT_TRUE(catalogue.FindProduct(AsciiString("20002"))->IsRealMoney());
    EXPECT_EQ(wallet.GetItemCount("10001"), 1) << "the first blade is owned from the start";
    EXPECT_EQ(wallet.GetItemCount("20001"), 1);
    EXPECT_EQ(wallet.GetItemCount("10002"), 0);
    EXPECT_FALSE(catalogue.FindProduct(AsciiString("60011"))->customJSON.empty());
}

TEST_F(CatalogueFileTest, AProductTheGameAddedKeepsItsCallbacksAndTakesTheFilesFields)
{
    // The pack size starts at 0, so the 1 seen later proves that the file's field reached this
    // same object.
    StoreProduct& blade = AddProduct("10002", 0);
    Write("small.xml", R"(<catalogue>
        <currency id="1" description="Starfruit"/>
        <product catalogueId="10002" name="Ember" cost="250" isBoughtWithCurrencyId="1" qtyInCoinPack="0"
                 qtyInPack="1" minimumCount="2"/>
        <product name="no id"/>
        <product catalogueId="30001" cost="1.99" customParameters="pack" paymentMethod="realMoneyOnly"
                 isBoughtWithCurrencyId="1" qtyInPack="x"/>
    </catalogue>)");
    PelvaneTest::LogCapture log;
    ASSERT_TRUE(CatalogueFile::Load("small.xml", catalogue, wallet));
    // Two of the three product elements count: 10002 was there already, 30001 is new, and the one
    // without an id is skipped with a warning.
    EXPECT_EQ(catalogue.GetProductCount(), 2);
    EXPECT_EQ(blade.GetName(), "Ember");
    EXPECT_EQ(blade.GetCost(), 250);
    EXPECT_EQ(blade.qtyInPack, 1);
    // The wallet held none, and minimumCount="2" raises the count to 2.
    EXPECT_EQ(wallet.GetItemCount("10002"), 2);
    blade.CompletePurchase();
    EXPECT_EQ(events.succeeded, 1);
    const StoreProduct* pack = catalogue.FindProduct(AsciiString("30001"));
    ASSERT_NE(pack, nullptr);
    EXPECT_TRUE(pack->fromCatalogue);
    EXPECT_EQ(pack->storeProductId, "pack");
    EXPECT_EQ(pack->GetPriceText(), "1.99");
    EXPECT_EQ(pack->GetCost(), 0) << "a real-money price is no currency cost";
    EXPECT_TRUE(log.Contains("without an id", LogLevel::Warning));
    EXPECT_TRUE(log.Contains("not a number", LogLevel::Warning));
}

TEST_F(CatalogueFileTest, AFileThatCannotBeReadChangesNothing)
{
    Write("broken.xml", "<catalogue><product catalogueId=\"1\"");
    Write("other.xml", "<products/>");
    PelvaneTest::LogCapture log;
    for (const char* path : {"broken.xml", "other.xml", "missing.xml"})
    {
        EXPECT_FALSE(CatalogueFile::Load(path, catalogue, wallet)) << path;
    }
    EXPECT_EQ(catalogue.GetProductCount(), 0);
    // A lower bound, since one failed load may log more than one error.
    EXPECT_GE(log.Count(LogLevel::Error), 3);
}

} // namespace

/*
 * Fills the fixed pack frames of the shop screens from the product catalogue. LoadPacks walks the
 * catalogue, lets Takes pick the products of the source's table row, turns each into an entry and
 * ends in Refresh, which writes the entries into the frames. The shown flag lets Refresh fill them
 * once per load, so Reload clears it first. The power-up sources also publish their costs through
 * one shared set of registered variables, created by the first call of RegisterPackVariables.
 */
#include "Game/Menus/Shop/PackDataSource.h"

#include "Game/Menus/Lists/ListDataSourceHost.h"
#include "Game/Menus/Lists/MenuComponents.h"
#include "Game/Menus/Shop/ItemManager.h"
#include "Game/Session/Core/TextHelpers.h"
#include "Services/Framework/Event.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Manager/UIManager.h"
#include "UI/Scripts/UIScriptCommands.h"
#include "UI/Values/UIValue.h"

#include <json/reader.h>

#include <charconv>
#include <cstring>
#include <string>

using Pelvane::AsciiString;
using Pelvane::StoreProduct;
using MenuComponents::SetStringProperty;

// The order of the rows matters: the source classes pick theirs by index, and TableRow and
// RegisterPackVariables count on row 0 being the starfruit row, which has no cost variables.
const PackTable kPackTables[4] = {
    {StarfruitPackDataSource::kTypeName, "30000", {}, {}, 5,
     "iapScreen.IAPScreen.backing.packFrames.packFrame", ""},
    {BombPackDataSource::kTypeName, nullptr, {"50101", "50102", "50103"},
     {"bombPack1Cost", "bombPack2Cost", "bombPack3Cost"}, 3,
     "bombScreen.IAPScreen.backing.packFrames.packFrame", "x"},
    {PeachPackDataSource::kTypeName, nullptr, {"50201", "50202", "50203"},
     {"peachPack1Cost", "peachPack2Cost", "peachPack3Cost"}, 3,
     "peachScreen.IAPScreen.backing.packFrames.packFrame", "x"},
    {StrawberryPackDataSource::kTypeName, nullptr, {"50301", "50302", "50303"},
     {"strawberryPack1Cost", "strawberryPack2Cost", "strawberryPack3Cost"}, 3,
     "strawberryScreen.IAPScreen.backing.packFrames.packFrame", "x"},
};

namespace
{

// The ids the starfruit screen sells.
constexpr int kFirstStarfruitPack = 30001;
constexpr int kLastStarfruitPack = 30005;

// The leading whole number of text (0 when there is none), as the UI's
// number parser reads a cost.
int LeadingNumber(const std::string& text)
{
    // from_chars leaves value alone when the text does not start with a number or the number does
    // not fit an int, so both give 0: "250 gems" gives 250, "$4.99" gives 0.
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The row of the table in kPackTables, 1-3 for the power-up sources.
int TableRow(const PackTable& table)
{
    // The distance from the start of the array is the row, so table must be an element of
    // kPackTables itself, not a copy.
    return static_cast<int>(&table - kPackTables);
}

} // namespace

PackDataSource::PackDataSource(const AsciiString& name, const AsciiString& listPath, const PackTable& table)
    : ListDataSource(name, listPath), table(table)
{
    RegisterPackVariables();
}

void PackDataSource::OnStart()
{
    LoadPacks();
}

void PackDataSource::Reload()
{
    // Without this, the Refresh at the end of LoadPacks would return at once and the frames would
    // keep the old packs.
    shown = false;
    LoadPacks();
}

bool PackDataSource::AcceptsProduct(const StoreProduct& product) const
{
    const std::string& id = product.GetCatalogueId();
    int value = 0;
    // The whole id must be a number: "30003" passes, while "30003b" stops short of the end and is
    // turned away.
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
    return error == std::errc() && end == id.data() + id.size() && value >= kFirstStarfruitPack &&
           value <= kLastStarfruitPack;
}

bool PackDataSource::Takes(const StoreProduct& product, int32_t& idIndex) const
{
    // Stays -1 for a category source, which tells LoadPacks that there is no cost variable to
    // write.
    idIndex = -1;
    if (table.categoryId != nullptr)
        return product.categoryId == table.categoryId && AcceptsProduct(product);
    for (int32_t i = 0; i < 3; ++i)
    {
        if (table.ids[i] != nullptr && product.GetCatalogueId() == table.ids[i])
        {
            idIndex = i;
            return true;
        }
    }
    return false;
}

void PackDataSource::LoadPacks()
{
    entries.clear();
    Pelvane::ProductCatalogue& catalogue = Pelvane::ProductCatalogue::GetInstance();
    PackVariables& variables = RegisterPackVariables();
    const int row = TableRow(table);
    for (int index = 0; index < catalogue.GetProductCount(); ++index)
    {
        if (static_cast<int32_t>(entries.size()) >= table.mostPacks)
            break;
        StoreProduct* product = catalogue.GetProductAt(index);
        int32_t idIndex = -1;
        if (product == nullptr || !Takes(*product, idIndex))
            continue;
        PackEntry entry;
        entry.quantity = product->qtyInPack;
        entry.costText = AsciiString(product->GetPriceText().c_str());
        entry.product = product;
        if (idIndex >= 0 && row >= 1 && row <= 3)
        {
            // Table rows 1-3 map to cost rows 0-2: product "50202" of the peach source has row 2
            // and idIndex 1, so it sets costs[1][1], "peachPack2Cost".
            variables.costs[row - 1][idIndex].Set(LeadingNumber(product->GetPriceText()));
            if (idIndex == 0)
            {
                Pelvane::Event event("consumablePopUp");
                event.SetParameter("ITEM_TYPE", ItemManager::GetConsumableAnalyticsName(product));
                event.Send();
            }
        }
        ReadCustomJson(*product, entry);
        entries.push_back(std::move(entry));
    }
    Refresh();
}

void PackDataSource::ReadCustomJson(const StoreProduct& product, PackEntry& entry) const
{
    Json::Value custom;
    // The lookups by name below need an object; without one the entry keeps its default animation
    // and empty offer text.
    if (!product.ReadCustomJson(custom) || !custom.isObject())
        return;
    const Json::Value& animation = custom["animation"];
    if (animation.isString())
        entry.animation = AsciiString(animation.asCString());
    const Json::Value& key = custom["string"];
    if (key.isString())
    {
        const Json::Value& value = custom["stringValue"];
        entry.offerText = AsciiString(
            GetListDataSourceHost().FormatText(key.asCString(), value.isString() ? value.asCString() : "").c_str());
    }
}

int32_t PackDataSource::Refresh()
{
    if (shown)
        return 0;
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    ListDataSourceHost& host = GetListDataSourceHost();
    const char* titleText = host.GetTextByNumber(kPackTitleText);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const PackEntry& entry = entries[i];
        // Frames are numbered from 1 by position in entries, so catalogue order decides which
        // frame a pack gets.
        const std::string number = std::to_string(i + 1);
        const std::string path = table.framePrefix + number;
        KestUI::Component* frame = ui.FindComponent(path.c_str());
        if (frame == nullptr)
            continue;
        frame->PlayAnimation(entry.animation, false);
        SetStringProperty(frame->FindChild(AsciiString("percentOff")), "text", entry.offerText);
        SetStringProperty(frame->FindChild(AsciiString("packTitle")), "text",
                          ReplaceMarker(titleText != nullptr ? titleText : "", "{0}", number, false));
        SetStringProperty(frame->FindChild(AsciiString("packQuantity")), "text",
                          table.quantityPrefix + std::to_string(entry.quantity));
        SetStringProperty(frame->FindChild(AsciiString("packCost")), "text", entry.costText);
    }
    // Set even when some frames were not found; those are not tried again until the next Reload.
    shown = true;
    return 1;
}

// ---- Variables -----------------------------------------------------------------

PackVariables& RegisterPackVariables()
{
    static PackVariables* variables = [] {
        auto* made = new PackVariables();
        for (int row = 0; row < 3; ++row)
        {
            // row + 1 steps over the starfruit row, whose variable names are null.
            for (int pack = 0; pack < 3; ++pack)
                made->costs[row][pack].Init(AsciiString(kPackTables[row + 1].costVariables[pack]), 0);
        }
        made->failReason.Init(AsciiString("iapPurchaseFailReason"), AsciiString());
        return made;
    }();
    return *variables;
}

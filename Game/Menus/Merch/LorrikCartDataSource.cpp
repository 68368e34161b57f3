/*
 * Fills the shop keeper's list with one page of catalogue products and publishes the entry in view
 * through registered variables. The constructor settles the page, OnStart collects and sorts its
 * entries, FillPage draws one of them and PutPageToVars copies one out. Links run the other way:
 * SelectLorrikItemByLink leaves a page and an item in the shared CartState, which the next cart's
 * constructor takes, or a live cart's Update takes the item, and the target becomes an index in
 * pushItem. CreateLorrikCartVariables has to run first, since the constructor already sets one of
 * the variables.
 */
#include "Game/Menus/Merch/LorrikCartDataSource.h"

#include "Core/Vars/RegisteredVarHandle.h"
#include "Game/Menus/Lists/ListDataSourceHost.h"
#include "Game/Menus/Lists/MenuComponents.h"
#include "Game/Session/Core/TextHelpers.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Scripts/UIScriptCommands.h"
#include "UI/Values/UIValue.h"

#include <json/reader.h>

#include <algorithm>
#include <charconv>
#include <cstring>

using KestUI::Component;
using Pelvane::AsciiString;
using MenuComponents::Child;
using MenuComponents::SetStringProperty;

namespace
{

// What outlives the carts.
struct CartState
{
    Pelvane::RegisteredVarHandle<AsciiString> selectedDesc;
    Pelvane::RegisteredVarHandle<int> selectedCost;
    Pelvane::RegisteredVarHandle<AsciiString> selectedTitle;
    Pelvane::RegisteredVarHandle<AsciiString> selectedDialog;
    Pelvane::RegisteredVarHandle<AsciiString> selectedId;
    Pelvane::RegisteredVarHandle<int> currentCategory;
    Pelvane::RegisteredVarHandle<int> currentItemType;
    Pelvane::RegisteredVarHandle<int> pushItem;

    // A page number as text, written by PutPageToVars and read by a cart made with "selected";
    // empty until an entry has been copied.
    std::string selectedPage;
    // Written together with pendingItem by a link. Empty means that no page is waiting, which is
    // what lets a cart with an empty extra open the top page.
    std::string pendingPage;
    std::string pendingItem;
};

CartState& State()
{
    static CartState state;
    return state;
}

// The whole number the text holds; false for anything else (signs, spaces
// and trailing text included).
bool ParseWhole(const std::string& text, int32_t& value)
{
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    // std::from_chars takes no leading space or plus but does take a minus, so "-5" gives -5 and a
    // caller that needs 0 or more must test for it. "12a" stops at the "a" and fails the end test,
    // and a number too large for 32 bits fails with an error.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

// The page number of a page text (0 when it holds no number, as a UI value
// reads it).
int32_t PageNumber(const std::string& text)
{
    int32_t value = 0;
    // The result has to be tested, because a failed parse such as "12a" may already have written
    // 12 into value.
    return ParseWhole(text, value) ? value : 0;
}

int32_t PageDigit(int32_t number)
{
    // Drops the leading digits and the slot: 50312 gives 312, then 3.
    return (number % 10000) / 100;
}

std::string PageText(int32_t digit)
{
    // The reverse of PageDigit for digits 0 to 99: 3 gives "50300".
    return std::to_string(LorrikCartDataSource::kTopPage + digit * 100);
}

// Catalogue ids in number order: a shorter id of digits is the smaller.
bool IdBefore(const AsciiString& a, const AsciiString& b)
{
    // Comparing lengths first puts "99" before "100", which strcmp alone would turn round. It
    // holds for ids without leading zeros.
    const size_t la = std::strlen(a.CStr());
    const size_t lb = std::strlen(b.CStr());
    if (la != lb)
        return la < lb;
    return std::strcmp(a.CStr(), b.CStr()) < 0;
}

std::string FindText(const std::string& key)
{
    const char* text = GetListDataSourceHost().FindText(key.c_str());
    return text != nullptr ? text : "";
}

} // namespace

// ---- Entries -------------------------------------------------------------------

LorrikCartEntry LorrikCartEntry::Make(const Pelvane::StoreProduct& product)
{
    LorrikCartEntry entry;
    entry.catalogueId = product.catalogueId;
    entry.position = product.position;
    // Position 50312 lands in slot 12 of page 3.
    entry.slot = product.position % 100;
    entry.pageDigit = PageDigit(product.position);
    entry.kind = kLocked;
    // The index of a word is its Kind value, so the two orders must stay in step. The order also
    // decides between several matches: parameters that hold both "item" and "category" make a
    // category, wherever the words stand in the text.
    const char* words[] = {"category", "item", "popup", "locked"};
    for (int32_t kind = kCategory; kind <= kLocked; ++kind)
    {
        if (product.customParameters.find(words[kind]) != std::string::npos)
        {
            entry.kind = kind;
            break;
        }
    }
    return entry;
}

Pelvane::StoreProduct* LorrikCartEntry::GetProduct() const
{
    // Looked up afresh on each call, so the result can turn null once the catalogue changes. Use
    // it at once and test it.
    return Pelvane::ProductCatalogue::GetInstance().FindProduct(catalogueId);
}

// ---- Construction --------------------------------------------------------------

LorrikCartDataSource::LorrikCartDataSource(const AsciiString& name, const AsciiString& listPath,
                                           const AsciiString& extra)
    : ListDataSource(name, listPath)
{
    CartState& state = State();
    std::string page;
    // "targetItem" is matched with its exact case, while "selected" below is not. An empty extra
    // takes the link when a page is waiting.
    const bool takesLink = extra == "targetItem" || (extra.IsEmpty() && !state.pendingPage.empty());
    if (AsciiString::CompareNoCase(extra, AsciiString("selected")) == 0)
    {
        page = state.selectedPage;
    }
    else if (takesLink)
    {
        page = state.pendingPage;
        target = state.pendingItem;
        // The link is used up here; left in place, it would steer the next cart with an empty
        // extra as well.
        state.pendingPage.clear();
        state.pendingItem.clear();
    }
    else
    {
        page = extra.CStr();
    }
    // A text that is no number gives 0, whose page digit is 0 like that of 50000, so such a cart
    // still lists the top page's entries.
    pageNumber = page.empty() ? kTopPage : PageNumber(page);
    state.currentCategory.Set(pageNumber);
}

// ---- Task ----------------------------------------------------------------------

void LorrikCartDataSource::OnStart()
{
    // Starting again rebuilds the page instead of adding to the old entries.
    entries.clear();
    Pelvane::ProductCatalogue& catalogue = Pelvane::ProductCatalogue::GetInstance();
    const int32_t digit = PageDigit(pageNumber);
    for (int i = 0; i < catalogue.GetProductCount(); ++i)
    {
        const Pelvane::StoreProduct* product = catalogue.GetProductAt(i);
        if (product == nullptr || product->categoryId != kCategoryId)
            continue;
        LorrikCartEntry entry = LorrikCartEntry::Make(*product);
        if (entry.pageDigit == digit)
            entries.push_back(std::move(entry));
    }
    // Two entries of one slot keep one order from one opening to the next.
    std::sort(entries.begin(), entries.end(), [](const LorrikCartEntry& a, const LorrikCartEntry& b) {
        if (a.slot != b.slot)
            return a.slot < b.slot;
        // std::sort is not stable, so equal slots need this second key to come out the same way
        // each time.
        return IdBefore(a.catalogueId, b.catalogueId);
    });
    Refresh();
}

bool LorrikCartDataSource::Update(float)
{
    CartState& state = State();
    // An open cart picks up a link's item here without being made anew. An unfinished target is
    // not overwritten; the new item waits until it is cleared.
    if (!state.pendingItem.empty() && target.empty())
    {
        target = state.pendingItem;
        state.pendingItem.clear();
    }
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    // The target is kept until the list component exists, as an index sent earlier would have no
    // list to scroll.
    if (!target.empty() && ui.FindComponent(kListPath) != nullptr)
    {
        int32_t position = 0;
        // A target that is no number or has no entry on this page gives -1; it stays set and is
        // looked up again on the next update.
        const int32_t index = ParseWhole(target, position) ? FindPosition(position) : -1;
        if (index >= 0)
        {
            state.pushItem.Set(index);
            target.clear();
            // Modulo 10000, values from 100 up lie on an inner page: 50312 leaves 312 and plays
            // the animation, 50012 leaves 12 and does not.
            if (position % 10000 >= 100)
            {
                if (Component* screen = ui.FindComponent(kScreenName))
                    screen->PlayAnimation(AsciiString("priceIn"), false);
            }
        }
    }
    Refresh();
    return true;
}

void LorrikCartDataSource::Reload()
{
    RequestRefresh();
    // The variables are written before the cost text is refreshed, so the refresh comes after the
    // new cost is in place.
    PutCurrentPageToVars(AsciiString());
    Component* cost = KestUI::UIManager::GetInstance().FindComponent(kCostPath);
    // The type test is what permits the static_cast; a component of another type at that path is
    // left alone.
    if (cost != nullptr && cost->IsOfType(&KestUI::ComponentTypes::ComponentText))
        static_cast<KestUI::ComponentText*>(cost)->RefreshText();
}

int32_t LorrikCartDataSource::FindPosition(int32_t position) const
{
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // When two entries share a position, the first in sort order is found.
        if (entries[i].position == position)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// ---- Texts ---------------------------------------------------------------------

std::string LorrikCartDataSource::GetDescriptionText(const LorrikCartEntry& entry,
                                                     const Pelvane::StoreProduct& product)
{
    // A locked entry has a text of its own: the key "GIFT_PACK_01" asks for "GIFT_PACK_01_LOCKED",
    // any other kind for "GIFT_PACK_01_DESC".
    const std::string key =
        std::string(product.translationKey.CStr()) + (entry.kind == LorrikCartEntry::kLocked ? "_LOCKED" : "_DESC");
    const char* text = GetListDataSourceHost().FindText(key.c_str());
    if (text == nullptr)
        return std::string();
    // The text may hold "{0}" where the number of pieces in the pack belongs.
    return ReplaceMarker(text, "{0}", std::to_string(product.qtyInPack), false);
}

std::string LorrikCartDataSource::GetIconText(const Pelvane::StoreProduct& product)
{
    return FindText(product.description + "_ICON");
}

std::string LorrikCartDataSource::GetTitleText(const Pelvane::StoreProduct& product)
{
    const std::string key = product.translationKey.CStr();
    // A key of three characters or more may name its menu title without its
    // last three ("GIFT_PACK_01" -> "GIFT_PACK__MENU_TITLE").
    if (key.size() >= 3)
    {
        const char* menuTitle =
            GetListDataSourceHost().FindText((key.substr(0, key.size() - 3) + "_MENU_TITLE").c_str());
        if (menuTitle != nullptr)
            return menuTitle;
    }
    // The fall-back uses the whole key again: "GIFT_PACK_01_TITLE".
    return FindText(key + "_TITLE");
}

// ---- Pages ---------------------------------------------------------------------

void LorrikCartDataSource::FillPage(Component* page, int32_t index)
{
    if (index < 0 || index >= GetCount())
        return;
    const LorrikCartEntry& entry = entries[static_cast<size_t>(index)];
    const Pelvane::StoreProduct* product = entry.GetProduct();
    Component* item = Child(page, "purchaseItem");
    // The product may have left the catalogue since OnStart; the page then keeps what it showed.
    if (product == nullptr || item == nullptr)
        return;

    const bool isItem = entry.kind == LorrikCartEntry::kItem;
    // An item with 3 in the pack shows "x3". The other kinds write empty texts, which clears
    // anything the page showed before. Missing children are harmless, as the setter ignores null.
    SetStringProperty(Child(item, "numberText"), "text",
                      AsciiString(isItem ? ("x" + std::to_string(product->qtyInPack)).c_str() : ""));
    SetStringProperty(Child(item, "typeText"), "text", AsciiString(isItem ? GetIconText(*product).c_str() : ""));

    // The product's description serves as a file name stem: "rose" gives "textures/rose.tex", or
    // "textures/rose_LOCKED.tex" for a locked entry.
    const std::string inside = "textures/" + product->description +
                               (entry.kind == LorrikCartEntry::kLocked ? "_LOCKED" : "") + ".tex";
    SetStringProperty(Child(item, "insideTexture"), "texture", AsciiString(inside.c_str()));
    const bool panel = entry.kind == LorrikCartEntry::kCategory || entry.kind == LorrikCartEntry::kLocked;
    SetStringProperty(item, "texture",
                      AsciiString(panel ? "textures/category_panel_lorrik.tex" : "textures/icon_panel_lorrik.tex"));

    Json::Value promotion;
    // Members may be looked up by name in a JSON object but not in an array or a number, hence the
    // isObject test beside the parse.
    const bool parsed = product->ReadCustomJson(promotion) && promotion.isObject();
    if (parsed && promotion["animation"].isString())
        item->PlayAnimation(AsciiString(promotion["animation"].asCString()), false);
    else if (!parsed || !promotion.isMember("animation"))
        item->PlayAnimation(AsciiString("stopPromotion"), false);
    if (parsed && promotion["string"].isString())
    {
        const Json::Value& value = promotion["stringValue"];
        // asCString is valid for JSON strings alone, so a value of another type is passed on as an
        // empty text.
        const std::string text = GetListDataSourceHost().FormatText(promotion["string"].asCString(),
                                                                    value.isString() ? value.asCString() : "");
        SetStringProperty(item->FindComponent(AsciiString("itemMessage.itemText")), "text",
                          AsciiString(text.c_str()));
    }
}

void LorrikCartDataSource::PutPageToVars(int32_t index, const AsciiString&)
{
    if (index < 0 || index >= GetCount())
        return;
    const LorrikCartEntry& entry = entries[static_cast<size_t>(index)];
    const Pelvane::StoreProduct* product = entry.GetProduct();
    // Without a product nothing is written, and the variables go on describing the previous entry.
    if (product == nullptr)
        return;
    CartState& state = State();
    state.selectedDesc.Set(AsciiString(GetDescriptionText(entry, *product).c_str()));
    state.selectedDialog.Set(AsciiString(GetIconText(*product).c_str()));
    state.currentItemType.Set(entry.kind);
    // The top page is the starting value, and a category replaces it below with the page it opens:
    // slot 3 gives "50300". After any other kind, a cart made with "selected" opens the top page.
    state.selectedPage = PageText(0);
    state.selectedTitle.Set(AsciiString(GetTitleText(*product).c_str()));
    if (entry.kind == LorrikCartEntry::kCategory)
        state.selectedPage = PageText(entry.slot);
    else if (entry.kind == LorrikCartEntry::kItem)
        state.selectedCost.Set(product->GetCost());
    state.selectedId.Set(product->catalogueId);
}

// ---- Process-wide state --------------------------------------------------------

void CreateLorrikCartVariables()
{
    CartState& state = State();
    // The variables are made together, so the first one stands for them all.
    if (state.selectedDesc.IsRegistered())
        return;
    state.selectedDesc.Init(AsciiString("lorrikSelectedDesc"), AsciiString());
    state.selectedCost.Init(AsciiString("lorrikSelectedCost"), 0);
    state.selectedTitle.Init(AsciiString("lorrikSelectedTitle"), AsciiString());
    state.selectedDialog.Init(AsciiString("lorrikSelectedDialog"), AsciiString());
    state.selectedId.Init(AsciiString("lorrikSelectedId"), AsciiString());
    state.currentCategory.Init(AsciiString("lorrikCurrentCategory"), 0);
    state.currentItemType.Init(AsciiString("lorrikCurrentItemType"), 0);
    // -1 stands for no entry to bring into view, as 0 is a real index.
    state.pushItem.Init(AsciiString("lorrikCartPushItem"), -1);
}

void ReleaseLorrikCartVariables()
{
    CartState& state = State();
    state.pushItem.Destroy();
    state.currentItemType.Destroy();
    state.currentCategory.Destroy();
    state.selectedId.Destroy();
    state.selectedDialog.Destroy();
    state.selectedTitle.Destroy();
    state.selectedCost.Destroy();
    state.selectedDesc.Destroy();
}

bool SelectLorrikItemByLink(const char* position)
{
    int32_t value = 0;
    if (position == nullptr || !ParseWhole(position, value) || value < 0)
        return false;
    CartState& state = State();
    // Stored before the cart is looked for, so that when the answer is false the cart opened next
    // still finds the link.
    state.pendingPage = PageText(PageDigit(value));
    state.pendingItem = position;
    // The cast gives null both when no source has that name and when it is of another type.
    auto* cart = dynamic_cast<LorrikCartDataSource*>(FindDataSource(AsciiString(LorrikCartDataSource::kLinkName)));
    if (cart == nullptr)
        return false;
    int32_t targetPosition = 0;
    // This reads the target the cart already holds, not the position just stored, which Update
    // takes later. Without a target, or with one that is not on the page, pushItem becomes -1.
    const int32_t index = !cart->GetTarget().empty() && ParseWhole(cart->GetTarget(), targetPosition)
                              ? cart->FindPosition(targetPosition)
                              : -1;
    state.pushItem.Set(index);
    Component* screen = KestUI::UIManager::GetInstance().FindComponent(LorrikCartDataSource::kScreenName);
    if (screen == nullptr)
        return false;
    // 50312 leaves 312 and plays the item animation, 50012 leaves 12 and plays the category one.
    screen->PlayAnimation(AsciiString(value % 10000 >= 100 ? "refreshSelected_Item" : "refreshSelected_Category"),
                          false);
    return true;
}

const std::string& GetLorrikSelectedPage()
{
    return State().selectedPage;
}

const std::string& GetLorrikPendingPage()
{
    return State().pendingPage;
}

const std::string& GetLorrikPendingItem()
{
    return State().pendingItem;
}

void ClearLorrikCartTexts()
{
    // The registered variables keep their values; just the three plain texts are emptied.
    CartState& state = State();
    state.selectedPage.clear();
    state.pendingPage.clear();
    state.pendingItem.clear();
}

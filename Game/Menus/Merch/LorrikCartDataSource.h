// The gift cart of the shop keeper's screen ("lorrikScreen"): the catalogue
// products of category "50000", laid out in pages of categories and items by
// their position numbers, with the entry in view copied into the cart's
// registered variables for the screen's texts and buttons.
//
// A product's position ppcc (modulo 10000) puts it on page pp (the top page
// is 00) in slot cc; the top page's number is 50000 and a category entry in
// slot cc opens the page 50000 + cc x 100. Its custom parameters say what it
// is: the first of "category", "item", "popup" and "locked" they hold
// (locked when none).
//
// The cart's variables ("lorrikSelectedDesc", "lorrikSelectedCost",
// "lorrikSelectedTitle", "lorrikSelectedDialog", "lorrikSelectedId",
// "lorrikCurrentCategory", "lorrikCurrentItemType", "lorrikCartPushItem")
// live for the program, made by CreateLorrikCartVariables before any cart.
// Three texts outlive the carts too: the page of the entry last copied into
// the variables (so a cart made with "selected" reopens there) and the page
// and item a link asked for while no cart could show them.
//
// Entries keep catalogue ids, not product pointers: a catalogue replaced
// while the cart is open leaves nothing dangling. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Game/Menus/Lists/ListDataSource.h"

#include <string>
#include <vector>

namespace Pelvane
{
class StoreProduct;
}

struct LorrikCartEntry
{
    enum Kind : int32_t
    {
        kCategory = 0,
        kItem = 1,
        kPopup = 2,
        kLocked = 3,
    };

    Pelvane::AsciiString catalogueId;
    int32_t position = 0;
    // position modulo 100.
    int32_t slot = 0;
    // (position modulo 10000) / 100.
    int32_t pageDigit = 0;
    int32_t kind = kLocked;

    // The entry of a product of the cart's category.
    static LorrikCartEntry Make(const Pelvane::StoreProduct& product);
    // The product in the catalogue now, or null.
    Pelvane::StoreProduct* GetProduct() const;
};

class LorrikCartDataSource : public ListDataSource
{
public:
    static constexpr const char* kTypeName = "LorrikCart";
    static constexpr const char* kCategoryId = "50000";
    static constexpr int32_t kTopPage = 50000;
    static constexpr const char* kScreenName = "lorrikScreen";
    static constexpr const char* kListPath = "lorrikScreen.storeList.swipeList";
    static constexpr const char* kCostPath = "lorrikScreen.topSection.cost";
    // The live cart a link talks to.
    static constexpr const char* kLinkName = "lorrikLink";

    // extra chooses the page: "selected" (case ignored) the page last
    // viewed, "targetItem" the page and item a link left (taken), another
    // text that page; empty the link's page and item when one is waiting,
    // else the top page.
    LorrikCartDataSource(const Pelvane::AsciiString& name, const Pelvane::AsciiString& listPath,
                         const Pelvane::AsciiString& extra);

    // The entries of this page, by slot (equal slots by catalogue id), then
    // the first fill.
    void OnStart() override;
    // Brings the target entry into view once it exists, then Refresh.
    bool Update(float dt) override;
    void Reload() override;
    int32_t GetCount() override { return static_cast<int32_t>(entries.size()); }
    int32_t IsReady() override { return 1; }
    void FillPage(KestUI::Component* page, int32_t index) override;
    void PutPageToVars(int32_t index, const Pelvane::AsciiString& argument) override;

    int32_t GetPageNumber() const { return pageNumber; }
    const std::vector<LorrikCartEntry>& GetEntries() const { return entries; }
    const std::string& GetTarget() const { return target; }
    // The index of the entry at that position, or -1.
    int32_t FindPosition(int32_t position) const;

    // The texts of an entry as the screen shows them; empty when the text
    // tables hold no text for the key.
    static std::string GetDescriptionText(const LorrikCartEntry& entry, const Pelvane::StoreProduct& product);
    static std::string GetIconText(const Pelvane::StoreProduct& product);
    static std::string GetTitleText(const Pelvane::StoreProduct& product);

private:
    int32_t pageNumber = kTopPage;
    std::vector<LorrikCartEntry> entries;
    std::string target;
};

// The cart's registered variables, made once at program start (again does
// nothing), and withdrawn at shutdown.
void CreateLorrikCartVariables();
void ReleaseLorrikCartVariables();

// Remembers the page and the entry of the position (a catalogue position,
// ppcc modulo 10000) for the next cart, tells the live "lorrikLink" cart's
// target to the screen ("lorrikCartPushItem") and plays
// "refreshSelected_Item" (an entry on an inner page) or
// "refreshSelected_Category" on "lorrikScreen". False when the position is
// not a whole number of 0 or more, or there is no such cart or screen (the
// caller then opens the screens itself).
bool SelectLorrikItemByLink(const char* position);

// The texts that outlive the carts (tests, and the deep links' reading of
// them): the page of the entry last copied into the variables, and the page
// and item a link left.
const std::string& GetLorrikSelectedPage();
const std::string& GetLorrikPendingPage();
const std::string& GetLorrikPendingItem();
// Empties all three.
void ClearLorrikCartTexts();

// The merchandise store's list ("parvelleScreen", list source "toyShopLink",
// type "Parvelle"): one page per product the game shows, the offers crate
// first when a shown promotion exists, each page's picture once the store
// has downloaded it, and the item in view in twelve registered variables
// for the detail pop-up.
//
// The store is started once per run (again only after it fell to state 0);
// while it has no catalogue the screen shows its loading picture, and after
// kConnectionWait seconds without one "connectionFailed" plays once, at once
// when the store is off (still at state 0 once started; the
// game trace gets "merch connectionFailed"; when the list shows its pages,
// "merch listed COUNT"). The list is built once, the first time the store is
// ready, and not rebuilt on later catalogue changes. A target item (from a
// link or the deal board) is scrolled to after a short delay. Main thread
// only.
#pragma once

#include "Core/Vars/RegisteredVarHandle.h"
#include "Game/Menus/Lists/ListDataSource.h"
#include "Game/Menus/Merch/ParvelleListItem.h"

#include <memory>
#include <string>
#include <vector>

namespace Pelvane
{
class IMerchService;
}

class ParvelleDataSource : public ListDataSource
{
public:
    static constexpr const char* kTypeName = "Parvelle";
    static constexpr const char* kSourceName = "toyShopLink";
    static constexpr const char* kScreenName = "parvelleScreen";
    static constexpr const char* kLoadingPath = "parvelleScreen.loadingTexture";
    static constexpr const char* kSelectPath = "parvelleScreen.fruitButtons.normalButtons.select";
    static constexpr const char* kScrollPath = "parvelleScreen.shopScroll";
    static constexpr const char* kPopUpPath = "parvelleScreen.descriptionPopUp";
    static constexpr float kConnectionWait = 15.0f;
    static constexpr float kTargetDelay = 0.5f;
    static constexpr float kPictureDelay = 0.05f;

    ParvelleDataSource(const Pelvane::AsciiString& name, const Pelvane::AsciiString& listPath);
    ~ParvelleDataSource() override;

    void OnStart() override;
    bool Update(float dt) override;
    int32_t GetCount() override;
    int32_t IsReady() override;
    void FillPage(KestUI::Component* page, int32_t index) override;
    void PutPageToVars(int32_t index, const Pelvane::AsciiString& argument) override;
    bool HasChanged() override { return true; }

    // Scrolls to the item of that id after kTargetDelay seconds.
    void SetTarget(const std::string& itemId);
    const std::string& GetTarget() const { return targetId; }

    const std::vector<std::unique_ptr<ParvelleListItem>>& GetItems() const { return items; }
    ParvelleListItem* GetItem(int32_t index) const;

    // The store's start this run: forgotten so that the next opening starts
    // the store again (tests, and a new run).
    static void ForgetStoreStarted();

private:
    void RebuildItems();
    void ShowLoading();
    void HideLoading();

    Pelvane::IMerchService* service = nullptr;
    std::vector<std::unique_ptr<ParvelleListItem>> items;
    bool loadingShown = false;
    float connectionTimer = 0.0f;
    std::string targetId;
    float targetDelay = 0.0f;
    // The frame time of the running Update, for the pages' delays.
    float frameTime = 0.0f;

    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> currentPrice;
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> currentTitle;
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> currentDesc;
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> currentDescLong;
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> currentId;
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> currentIcon;
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> checkoutNote;
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> presalePrice;
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> saleText;
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> percentText;
    Pelvane::RegisteredVarHandle<bool> hasPromo;
    Pelvane::RegisteredVarHandle<bool> isOffersItem;
};

// Makes the live "toyShopLink" source scroll to the item of that id after
// half a second; false when that source is not open.
bool SetToyShopTarget(const std::string& itemId);

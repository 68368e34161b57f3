/*
 * Feeds the store screen's list from the merchandise service and publishes the item in view
 * through registered variables. OnStart fetches and, if needed, starts the service, then either
 * lists the items at once or shows the loading picture. From then on Update drives everything: it
 * times the wait for a catalogue, builds the items when the service is ready, refreshes the list
 * and scrolls to a pending target. FillPage moves each item through its page states over several
 * calls, using the frame time that Update stored. The service must be set by OnStart before items
 * can be built, and the items are owned here.
 */
#include "Game/Menus/Merch/ParvelleDataSource.h"

#include "Game/Menus/Lists/ListDataSourceHost.h"
#include "Game/Menus/Lists/MenuComponents.h"
#include "Game/Menus/Merch/MerchMoney.h"
#include "Game/Menus/Merch/ParvelleShop.h"
#include "Game/Menus/Results/MenusTrace.h"
#include "IO/Files/File.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/PushService.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Components/Scrolling/ComponentSwipie.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Values/UIValue.h"

using Pelvane::AsciiString;
using KestUI::Component;
using MenuComponents::Child;
using MenuComponents::SetOrAddText;

namespace
{

// The store was started this run.
bool storeStarted = false;

Component* Find(const char* path)
{
    return KestUI::UIManager::GetInstance().FindComponent(path);
}

void Play(Component* component, const char* animation)
{
    if (component != nullptr)
        component->PlayAnimation(AsciiString(animation), false);
}

// "\n" written out in a catalogue text becomes a line break.
std::string WithLineBreaks(std::string text)
{
    // Two characters shrink to one, so the search resumes at the character right after the new
    // break. In a four-character text of "a", backslash, "n", "b" the match is at 1 and the next
    // search starts at 2, on the "b".
    for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
        text.replace(at, 2, "\n");
    return text;
}

// The type is checked before the static_cast because the path only names a component; one of
// another type counts as not found.
KestUI::ComponentSwipie* FindScroll()
{
    Component* found = Find(ParvelleDataSource::kScrollPath);
    if (found == nullptr || !found->IsOfType(&KestUI::ComponentTypes::ComponentSwipie))
        return nullptr;
    return static_cast<KestUI::ComponentSwipie*>(found);
}

} // namespace

// Only registers the variables, with empty texts and false flags. The service stays null until
// OnStart, so nothing can be listed before that.
ParvelleDataSource::ParvelleDataSource(const AsciiString& name, const AsciiString& listPath)
    : ListDataSource(name, listPath)
{
    currentPrice.Init(AsciiString("toyStoreCurrentPrice"), AsciiString());
    currentTitle.Init(AsciiString("toyStoreCurrentTitle"), AsciiString());
    currentDesc.Init(AsciiString("toyStoreCurrentDesc"), AsciiString());
    currentDescLong.Init(AsciiString("toyStoreCurrentDescLong"), AsciiString());
    currentId.Init(AsciiString("toyStoreCurrentId"), AsciiString());
    currentIcon.Init(AsciiString("toyStoreCurrentIcon"), AsciiString());
    checkoutNote.Init(AsciiString("toyStoreCheckoutNote"), AsciiString());
    presalePrice.Init(AsciiString("toyStoreCurrentPresalePrice"), AsciiString());
    saleText.Init(AsciiString("toyStoreCurrentSaleText"), AsciiString());
    percentText.Init(AsciiString("toyStoreCurrentPercentText"), AsciiString());
    hasPromo.Init(AsciiString("toyStoreCurrentHasPromo"), false);
    isOffersItem.Init(AsciiString("toyStoreCurrentIsOffersItem"), false);
}

ParvelleDataSource::~ParvelleDataSource() = default;

void ParvelleDataSource::ForgetStoreStarted()
{
    storeStarted = false;
}

// The range check lets callers pass an index such as -1 and test for null. The item stays owned by
// the list.
ParvelleListItem* ParvelleDataSource::GetItem(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(items.size()))
        return nullptr;
    return items[static_cast<size_t>(index)].get();
}

// ---- Start and update ----------------------------------------------------------

void ParvelleDataSource::OnStart()
{
    service = GetMerchService();
    if (service != nullptr)
    {
        service->SetEnabled(true);
        // A store that lost its catalogue is asked again on this opening.
        if (storeStarted && service->GetState() == 0)
            storeStarted = false;
        // The flag is shared by all instances, so a newly created source does not start a running
        // store a second time.
        if (!storeStarted)
        {
            service->Start(GetStoreLanguage(), GetMerchCurrency());
            storeStarted = true;
        }
    }

    // Does nothing while the store is not ready. In that case the loading picture goes up below,
    // and Update later builds the items and takes it down.
    RebuildItems();
    if (!items.empty())
    {
        WriteMenusTrace("merch listed " + std::to_string(GetCount()));
        PutCurrentPageToVars(AsciiString());
    }
    else
        ShowLoading();

    if (auto* push = Pelvane::ServiceManager::GetInstance().GetServiceAggregate<Pelvane::IPushService>())
        push->RegisterEvent(AsciiString("ParvelleStore"), AsciiString("UserEntered"));

    // The link's target is used once: the parameter set here keeps later openings from jumping to
    // the same item again.
    ListDataSourceHost& host = GetListDataSourceHost();
    if (host.GetLaunchParam("targetScreen") == kScreenName && !(host.GetLaunchParam("hasOpenedToyStore") == "true"))
    {
        SetTarget(host.GetLaunchParam("targetItem").CStr());
        host.SetLaunchParam("hasOpenedToyStore", "true");
    }

    Refresh();
    // A store that is off (no catalogue server) has nothing to wait for: it
    // says at once that it cannot be reached.
    const bool off = service == nullptr || service->GetState() == 0;
    // Starting at the full wait makes the very next Update reach the limit, whatever its dt;
    // otherwise the whole wait runs from zero.
    connectionTimer = off && items.empty() ? kConnectionWait : 0.0f;
}

void ParvelleDataSource::ShowLoading()
{
    if (Component* loading = Find(kLoadingPath))
    {
        loading->SetEnabled(true);
        Play(loading, "loadingIn");
    }
    if (Component* select = Find(kSelectPath))
        select->SetEnabled(false);
    if (Component* scroll = Find(kScrollPath))
        scroll->SetInputEnabled(false);
    // Tells Update that HideLoading is owed once the first items arrive.
    loadingShown = true;
}

// Undoes ShowLoading, except that the loading picture stays enabled and only plays its way out.
void ParvelleDataSource::HideLoading()
{
    Play(Find(kLoadingPath), "loadingOut");
    if (Component* select = Find(kSelectPath))
    {
        select->SetEnabled(true);
        Play(select, "animateIn");
    }
    if (Component* scroll = Find(kScrollPath))
        scroll->SetInputEnabled(true);
    loadingShown = false;
    WriteMenusTrace("merch listed " + std::to_string(GetCount()));
    // A list that was empty holds no current page until it is told one.
    KestUI::ComponentSwipie* list = FindList();
    if (list != nullptr && list->GetCurrentPage() < 0 && GetCount() > 0)
        list->SetCurrentPage(0, true);
    // Comes after the page is chosen above, because it works from the list's current page.
    PutCurrentPageToVars(AsciiString());
}

bool ParvelleDataSource::Update(float dt)
{
    // Stored before Refresh, as FillPage takes this value off the page delays.
    frameTime = dt;
    // Runs ahead of the early return below, so that a missing service or one at state 0 still
    // leads to "connectionFailed". After it has played, the timer's large negative value keeps it
    // from repeating for more than a day of frame time, and OnStart sets the timer anew.
    if (items.empty())
    {
        connectionTimer += dt;
        if (connectionTimer >= kConnectionWait)
        {
            // Once per opening.
            connectionTimer = -99999.0f;
            WriteMenusTrace("merch connectionFailed");
            Play(Find(kScreenName), "connectionFailed");
        }
    }
    if (service == nullptr || service->GetState() == 0)
        return true;

    // Remembered before the rebuild to recognise the one frame in which the list fills.
    // HideLoading follows Refresh, so the first page is chosen on a list that has already been
    // refreshed.
    const bool wasEmpty = items.empty();
    RebuildItems();
    Refresh();
    if (wasEmpty && !items.empty() && loadingShown)
        HideLoading();

    if (!targetId.empty())
    {
        int32_t index = -1;
        for (size_t i = 0; i < items.size(); ++i)
        {
            if (items[i]->GetId() == targetId)
            {
                index = static_cast<int32_t>(i);
                break;
            }
        }
        // The delay does not run while the item is unlisted, so a target set before the catalogue
        // arrives waits for it and then still gets its full delay.
        if (index < 0)
            return true;
        targetDelay -= dt;
        // Strictly below zero: with 0.5 seconds and frames of 0.125 the fourth frame leaves
        // exactly 0, and the fifth scrolls.
        if (targetDelay < 0.0f)
        {
            if (KestUI::ComponentSwipie* scroll = FindScroll())
                scroll->SetCurrentPage(index, false);
            WriteMenusTrace("merch target " + targetId);
            targetId.clear();
        }
    }
    return true;
}

// Replaces any pending target and restarts the delay. An empty id cancels, since Update skips
// empty targets.
void ParvelleDataSource::SetTarget(const std::string& itemId)
{
    targetId = itemId;
    targetDelay = kTargetDelay;
}

void ParvelleDataSource::RebuildItems()
{
    // IsReady also covers a null service, which the code below uses unchecked. If the store is
    // ready but nothing in it is shown, the list stays empty, so each Update tries again and the
    // connection timer keeps running.
    if (!items.empty() || IsReady() != 1)
        return;
    checkoutNote.Set(AsciiString(service->GetGlobalText("cart_checkout_note").c_str()));
    for (int i = 0; i < service->GetPromotionCount(); ++i)
    {
        const Pelvane::ParvellePromotion* promotion = service->GetPromotion(i);
        if (promotion != nullptr && IsPromotionShown(*promotion))
        {
            // One offers item stands for all shown promotions, hence the break. It is added before
            // the products so that it takes index 0.
            items.push_back(std::make_unique<ParvelleOffersItem>(service));
            break;
        }
    }
    for (int i = 0; i < service->GetProductCount(); ++i)
    {
        const Pelvane::ParvelleProduct* product = service->GetProduct(i);
        if (product != nullptr && IsProductShown(*product))
            items.push_back(std::make_unique<ParvelleProductItem>(service, product));
    }
}

// ---- The list ------------------------------------------------------------------

int32_t ParvelleDataSource::IsReady()
{
    // States 0 and 1 both count as not ready; the catalogue is read only from state 2 up.
    return service != nullptr && service->GetState() > 1 ? 1 : 0;
}

int32_t ParvelleDataSource::GetCount()
{
    // Items are kept when the store falls back to a lower state, but the list then reports no
    // pages until it is ready again.
    if (IsReady() != 1)
        return 0;
    return static_cast<int32_t>(items.size());
}

// Called repeatedly for a page, doing one step per call. PageNew sets up the texts and starts the
// loading animation, PageLoading waits for the picture, and PageDone does nothing more. The state
// lives in the item, not in the page component.
void ParvelleDataSource::FillPage(Component* page, int32_t index)
{
    ParvelleListItem* item = GetItem(index);
    if (page == nullptr || item == nullptr || !page->IsEnabled())
        return;
    if (item->pageState == ParvelleListItem::PageNew)
    {
        Component* itemComponent = Child(page, "Item");
        item->SetupPage(itemComponent);
        Play(itemComponent, "itemIn");
        // Such an item goes straight to PageDone, skipping the picture, emblem and merchItemId
        // steps below.
        if (!item->IsImageReady())
        {
            item->pageState = ParvelleListItem::PageDone;
            return;
        }
        item->pageState = ParvelleListItem::PageLoading;
        item->pageDelay = kPictureDelay;
        Play(page, "loadingIn");
        return;
    }
    if (item->pageState != ParvelleListItem::PageLoading)
        return;

    // The test below uses the delay from before this frame's subtraction. With 0.05 seconds and
    // frames of 0.02 it sees 0.05, 0.03, 0.01 and -0.01, so the picture can appear on the fourth
    // call at the earliest.
    const float delay = item->pageDelay;
    item->pageDelay -= frameTime;
    if (item->GetImageCount() < 1)
        return;
    const std::string picture = GetParvelleImagePath(item->GetImage(0));
    // Leaves the state at PageLoading, so the file is looked for again on the next call until the
    // download is there.
    if (picture.empty() || !Pelvane::File::Exists(picture.c_str()) || delay > 0.0f)
        return;
    Play(page, "loadingOut");
    if (Component* texture = Child(Child(page, "Item"), "itemTexture"))
    {
        texture->SetEnabled(true);
        SetOrAddText(texture, "texture", picture);
        Play(texture, "fadeIn");
    }
    item->pageState = ParvelleListItem::PageDone;
    const Pelvane::ParvellePromotion* promotion = item->GetPromotion();
    if (promotion != nullptr && !promotion->GetText("item_emblem_title").empty())
    {
        Play(page, "bounceText");
        SetOrAddText(Child(Child(page, "itemMessage"), "itemText"), "text", promotion->GetText("item_emblem_title"));
    }
    SetOrAddText(page, "merchItemId", item->GetId());
}

void ParvelleDataSource::PutPageToVars(int32_t index, const AsciiString&)
{
    ParvelleListItem* item = GetItem(index);
    // An index without an item leaves the variables as they were.
    if (item == nullptr)
        return;
    currentTitle.Set(AsciiString(item->GetTitle().c_str()));
    currentDesc.Set(AsciiString(WithLineBreaks(item->GetDescription()).c_str()));
    currentDescLong.Set(AsciiString(WithLineBreaks(item->GetLongDescription()).c_str()));
    currentId.Set(AsciiString(item->GetId().c_str()));
    isOffersItem.Set(item->IsOffersItem());

    const Pelvane::ParvellePromotion* promotion = FindPromotionForProduct(service, item->GetProduct());
    hasPromo.Set(promotion != nullptr);
    std::string price;
    if (promotion != nullptr)
    {
        percentText.Set(AsciiString(promotion->GetText("details_title_2").c_str()));
        saleText.Set(AsciiString(promotion->GetText("details_title_1").c_str()));
        // With a promotion, false asks for the price shown as current and true for the one shown
        // as presale. Without one, the true price becomes the current price.
        item->GetPriceText(price, false);
        currentPrice.Set(AsciiString(price.c_str()));
        item->GetPriceText(price, true);
        presalePrice.Set(AsciiString(price.c_str()));
    }
    else
    {
        // Cleared so that the sale texts of a promoted item viewed earlier do not stay on an item
        // without a promotion.
        percentText.Set(AsciiString());
        saleText.Set(AsciiString());
        presalePrice.Set(AsciiString());
        item->GetPriceText(price, true);
        currentPrice.Set(AsciiString(price.c_str()));
    }
    Play(Find(kPopUpPath), promotion != nullptr ? "saleItem" : "normalItem");

    if (item->GetImageCount() > 0)
    {
        std::string icon = GetParvelleImagePath(item->GetImage(1));
        // The second picture is preferred as the icon; the first one stands in while the second
        // has no path or its file is not on disk.
        if (icon.empty() || !Pelvane::File::Exists(icon.c_str()))
            icon = GetParvelleImagePath(item->GetImage(0));
        currentIcon.Set(AsciiString(icon.c_str()));
    }
}

bool SetToyShopTarget(const std::string& itemId)
{
    // The cast gives null both when no source is found and when it is of another type, so one
    // check covers both.
    auto* source = dynamic_cast<ParvelleDataSource*>(FindDataSource(AsciiString(ParvelleDataSource::kSourceName)));
    if (source == nullptr)
        return false;
    source->SetTarget(itemId);
    return true;
}

/*
 * Carries one purchase from the product search to its outcome. OnStart finds the product, sets its
 * two callbacks and asks for the purchase; OnPurchased or OnPurchaseFailed receives the answer,
 * and Update withdraws the request when the answer takes too long. Both outcomes set done, which
 * makes Update return false, and let go of the product through ReleaseProduct. The product pointer
 * is set only from the match in OnStart until that release, and SendPurchaseEvent sends nothing
 * without it.
 */
#include "Game/Menus/Shop/IAPScreenTask.h"

#include "Core/Log.h"
#include "Game/Menus/Lists/ListDataSourceHost.h"
#include "Game/Menus/Results/ConsumableCounterTask.h"
#include "Game/Menus/Results/MenuTaskServices.h"
#include "Game/Menus/Shop/PackDataSource.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "IO/Documents/Settings.h"
#include "Services/Framework/Event.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "Services/Store/Wallet.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Manager/UIManager.h"

#include <algorithm>
#include <string>

using Pelvane::AsciiString;
using Pelvane::StoreProduct;

namespace
{

constexpr const char* kScreen = "iapScreen";
constexpr const char* kPanel = "iapScreen.IAPScreen";

// The failure reasons 0-6 and the text entries that explain them; any
// other reason reads as a plain failure.
constexpr int32_t kFailReasonTexts[] = {1191, 1189, 1190, 1192, 1195, 1188, 1193};
constexpr int32_t kPlainFailureText = 1191;
constexpr const char* kTimeoutSetting = "store_answer_timeout";

void PlayOn(const char* path, const char* animation)
{
    if (KestUI::Component* component = KestUI::UIManager::GetInstance().FindComponent(path))
        component->PlayAnimation(AsciiString(animation), false);
}

} // namespace

IAPScreenTask::IAPScreenTask(const AsciiString& catalogueId, const AsciiString& categoryId)
    : catalogueId(catalogueId), categoryId(categoryId)
{
    RegisterPackVariables();
}

IAPScreenTask::~IAPScreenTask()
{
    // The callbacks hold a plain pointer to this task, so they must be gone before it is, even
    // when it is deleted without an outcome.
    ReleaseProduct();
}

int32_t IAPScreenTask::GetFailReasonText(int32_t reason)
{
    // Taken from the table's size, so a reason added there is covered. Reason 4 gives 1195, while
    // -1 and 7 both give the plain text 1191.
    constexpr int32_t kKnown = static_cast<int32_t>(sizeof(kFailReasonTexts) / sizeof(kFailReasonTexts[0]));
    return reason >= 0 && reason < kKnown ? kFailReasonTexts[reason] : kPlainFailureText;
}

void IAPScreenTask::OnStart()
{
    Pelvane::ProductCatalogue& catalogue = Pelvane::ProductCatalogue::GetInstance();
    for (int index = 0; index < catalogue.GetProductCount(); ++index)
    {
        StoreProduct* candidate = catalogue.GetProductAt(index);
        if (candidate != nullptr && candidate->categoryId == categoryId.CStr() &&
            candidate->GetCatalogueId() == catalogueId.CStr())
        {
            product = candidate;
            break;
        }
    }
    // Comes after the search because the event takes its parameters from the product; when none
    // was found, nothing is sent.
    SendPurchaseEvent("iapTriggered");
    PlayOn(kScreen, "animateInProcessing");
    if (product == nullptr)
    {
        PELVANE_LOG_WARNING("Purchase: no product %s of category %s", catalogueId.CStr(), categoryId.CStr());
        // With no product the failure event and the release do nothing, but the task is still
        // marked done and the screen shows the failure.
        OnPurchaseFailed(StoreProduct::kFailedInStore);
        return;
    }
    // Callbacks and time limit are set before the request, since the answer may arrive inside
    // Purchase. By the time that call returns, product may already be null.
    product->onPurchased = Pelvane::Delegate0<void>(this, &IAPScreenTask::OnPurchased);
    product->onPurchaseFailed = Pelvane::Delegate1<void, int>(this, &IAPScreenTask::OnPurchaseFailed);
    waited = 0.0f;
    // Kept between one second and one hour, so a setting of 0 still leaves the store a second to
    // answer.
    giveUpAfter = static_cast<float>(std::clamp<int64_t>(
        Pelvane::Settings::GetInstance().GetInt(kTimeoutSetting, static_cast<int64_t>(kGiveUpSeconds)), 1, 3600));
    // The outcome may come before this returns.
    product->Purchase();
}

bool IAPScreenTask::Update(float dt)
{
    if (!done && product != nullptr)
    {
        waited += dt;
        if (waited >= giveUpAfter)
        {
            PELVANE_LOG_WARNING("Purchase of %s: no answer from the store after %.0f s; given up",
                                catalogueId.CStr(), static_cast<double>(giveUpAfter));
            // The question goes with the purchase: a failed purchase can no
            // longer be paid. The failure comes back through the product.
            product->WithdrawPurchase();
            // Normally the withdrawal has already come back through OnPurchaseFailed. If the
            // product's callback is no longer this task's, done is still false and the task has to
            // end itself here. The check also keeps the failure from being reported twice.
            if (!done)
                OnPurchaseFailed(StoreProduct::kFailedInStore);
        }
    }
    return !done;
}

void IAPScreenTask::OnPurchased()
{
    // Must be sent before ReleaseProduct, which clears the product that the event reads.
    SendPurchaseEvent("iapSuccessful");
    if (catalogueId == kRemoveAdsId)
    {
        game_work.adsRemoved = 1;
        game_work.isRemoveAdsPurchased.Set(true);
        Pelvane::ProductCatalogue& catalogue = Pelvane::ProductCatalogue::GetInstance();
        // The count is set to 1 rather than raised, so buying it again changes nothing. It is left
        // alone when the catalogue does not have the product.
        if (catalogue.FindProduct(AsciiString(kRemoveAdsId)) != nullptr)
            catalogue.GetWallet().SetItemCount(kRemoveAdsId, 1);
        PlayOn(kPanel, "packsChinaAdsRemoved");
    }
    GetMenuTaskServices().RegisterPushEvent("InAppPurchase", "Starfruit");
    GetGameAppServices().RestoreLoginBackup();
    PlayOn(kScreen, "setPurchaseSucess");
    done = true;
    ReleaseProduct();
    if (ConsumableCounterTask* counters = GetConsumableCounterTask())
    {
        counters->Refresh(ConsumableCounterTask::kStarfruitCounter);
        counters->SetTicking(true);
    }
}

void IAPScreenTask::OnPurchaseFailed(int reason)
{
    SendPurchaseEvent("iapFailure");
    done = true;
    ReleaseProduct();
    const char* text = GetListDataSourceHost().GetTextByNumber(GetFailReasonText(reason));
    // Set before the animation starts, so the failure screen opens with this purchase's reason and
    // not an earlier one.
    RegisterPackVariables().failReason.Set(AsciiString(text != nullptr ? text : ""));
    PlayOn(kScreen, "setPurchaseFailed");
}

void IAPScreenTask::ReleaseProduct()
{
    if (product == nullptr)
        return;
    // Another purchase of the product may have put its own callbacks in
    // since: those stay.
    if (product->onPurchased == Pelvane::Delegate0<void>(this, &IAPScreenTask::OnPurchased))
        product->onPurchased.Delete();
    // Compared separately from the first callback, so if only one of them was replaced, the other
    // is still cleared.
    if (product->onPurchaseFailed == Pelvane::Delegate1<void, int>(this, &IAPScreenTask::OnPurchaseFailed))
        product->onPurchaseFailed.Delete();
    product = nullptr;
}

void IAPScreenTask::SendPurchaseEvent(const char* name) const
{
    if (product == nullptr)
        return;
    Pelvane::Event event(name);
    event.SetParameter("IAP_CODE", product->GetCatalogueId().c_str());
    std::string price;
    // Drops the dollar sign and the point, so "$1.99" is sent as "199". Other characters, such as
    // a comma, stay.
    for (const char c : product->GetPriceText())
    {
        if (c != '$' && c != '.')
            price += c;
    }
    event.SetParameter("IAP_PRICE", price.c_str());
    // A negative quantity leaves the parameter out of the event.
    if (product->qtyInPack >= 0)
        event.SetParameter("SF_CHANGE", product->qtyInPack);
    event.SetParameter("SF_BALANCE", GetWalletStarfruit());
    event.Send();
}

IAPScreenTask* StartIAPPurchase(const AsciiString& catalogueId, const AsciiString& categoryId)
{
    // The list owns the task and deletes it once it has finished, so the returned pointer must not
    // be used after that.
    return TaskList::GetInstance().Add(new IAPScreenTask(catalogueId, categoryId));
}

// One purchase from the starfruit screen: finds the product of a catalogue
// and category id, buys it, animates "iapScreen" while the store works
// ("animateInProcessing") and reports the outcome ("setPurchaseSucess" or
// "setPurchaseFailed", with the reason's text in "iapPurchaseFailReason").
//
// The task leaves the task list the frame after its outcome. It never waits
// forever: without an answer the setting "store_answer_timeout" seconds
// after the request (kGiveUpSeconds without it; by the game's clock) it
// withdraws the purchase, so that the store's question leaves the screen
// and can no longer be paid, and fails with reason 0. A task that found no
// product fails the same way at its start. Either way it lets go of the
// product's callbacks, so a credit the store delivers later still reaches
// the wallet (the catalogue does that) but no longer this task or its
// screen.
//
// Purchases send "iapTriggered", "iapSuccessful" and "iapFailure". Buying
// the removal of adverts ("60003") removes them at once. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Game/Session/Core/Task.h"

#include <cstdint>

namespace Pelvane
{
class StoreProduct;
}

class IAPScreenTask : public Task
{
public:
    static constexpr double kGiveUpSeconds = 120.0;
    static constexpr const char* kRemoveAdsId = "60003";

    IAPScreenTask(const Pelvane::AsciiString& catalogueId, const Pelvane::AsciiString& categoryId);
    // Lets go of the product's callbacks when they are still this task's.
    ~IAPScreenTask() override;

    void OnStart() override;
    // True until the outcome; gives up once the time is out.
    bool Update(float dt) override;

    // The text entry (of the first text table) that explains a failure
    // reason of StoreProduct::OnPurchaseFailed.
    static int32_t GetFailReasonText(int32_t reason);

    bool IsDone() const { return done; }
    const Pelvane::StoreProduct* GetProduct() const { return product; }

private:
    void OnPurchased();
    void OnPurchaseFailed(int reason);
    void ReleaseProduct();
    void SendPurchaseEvent(const char* name) const;

    Pelvane::StoreProduct* product = nullptr;
    bool done = false;
    Pelvane::AsciiString catalogueId;
    Pelvane::AsciiString categoryId;
    // The game's seconds since the purchase request, and the seconds the
    // answer may take.
    float waited = 0.0f;
    float giveUpAfter = static_cast<float>(kGiveUpSeconds);
};

// "PurchaseIAP": a task of the two argument texts, added to the task list
// (which starts it).
IAPScreenTask* StartIAPPurchase(const Pelvane::AsciiString& catalogueId, const Pelvane::AsciiString& categoryId);

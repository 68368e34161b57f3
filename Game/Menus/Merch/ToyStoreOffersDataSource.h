// The merchandise store's deal board (type "ToyStoreOffers"): one page per
// shown promotion that has a deal-board text, with its title, text,
// picture and a button that leaves the board and scrolls the store's list
// to the promotion's target item. The entries are built once, the first
// time the store is ready. Main thread only.
#pragma once

#include "Game/Menus/Lists/ListDataSource.h"
#include "UI/Components/Buttons/ComponentButton.h"

#include <vector>

namespace Pelvane
{
class IMerchService;
class ParvellePromotion;
} // namespace Pelvane

class ToyStoreOffersDataSource : public ListDataSource
{
public:
    static constexpr const char* kTypeName = "ToyStoreOffers";
    static constexpr const char* kBackButtonPath = "parvelleScreen.dealBoard.buttons.backButton";

    ToyStoreOffersDataSource(const Pelvane::AsciiString& name, const Pelvane::AsciiString& listPath);

    void OnStart() override;
    bool Update(float dt) override;
    int32_t GetCount() override;
    int32_t IsReady() override;
    void FillPage(KestUI::Component* page, int32_t index) override;
    void PutPageToVars(int32_t, const Pelvane::AsciiString&) override {}
    bool HasChanged() override { return true; }

    const std::vector<const Pelvane::ParvellePromotion*>& GetEntries() const { return entries; }

    // An entry's button: leaves the board and sends the store's list to the
    // button's "buttonTarget".
    static void OnButtonPressed(KestUI::ComponentButton* button, bool& handled);

private:
    void Build();

    Pelvane::IMerchService* service = nullptr;
    std::vector<const Pelvane::ParvellePromotion*> entries;
    bool built = false;
};

// The basket's list on the merchandise screen (type "ToyStoreBasket"): one
// page per basket line, lines at quantity 0 included, each with the unit
// price ("itemCost"), the quantity ("itemNumber") and the product's name
// ("itemName"). The basket asks for a refill whenever it changes. Main
// thread only.
#pragma once

#include "Game/Menus/Lists/ListDataSource.h"

class ToyStoreBasketDataSource : public ListDataSource
{
public:
    static constexpr const char* kTypeName = "ToyStoreBasket";

    using ListDataSource::ListDataSource;
    ~ToyStoreBasketDataSource() override;

    // Hooks the basket's change callback, then the first fill.
    void OnStart() override;
    int32_t GetCount() override;
    int32_t IsReady() override { return 1; }
    void FillPage(KestUI::Component* page, int32_t index) override;
    void PutPageToVars(int32_t, const Pelvane::AsciiString&) override {}
};

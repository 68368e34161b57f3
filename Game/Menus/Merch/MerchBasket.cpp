/*
 * Holds the shop products picked by the player, publishes their number and price through two
 * registered variables, and turns them into an order. AddProduct changes a line and RefreshTotals
 * then updates the variables and tells the listener. An order by email waits in orderWaiting until
 * OnOrderResult ends it, called by the store, by Update on time-out or by SendOrder when it cannot
 * be sent; success empties the basket. An order in the browser waits for no answer and leaves the
 * lines alone.
 */
#include "Game/Menus/Merch/MerchBasket.h"

#include "Core/Log.h"
#include "Core/Shell/Device.h"
#include "Core/Vars/RegisteredVarRef.h"
#include "Game/Menus/Merch/MerchMoney.h"
#include "Game/Menus/Merch/ParvelleShop.h"
#include "Game/Menus/Results/MenusTrace.h"
#include "Game/Session/Core/GameWork.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Manager/UIManager.h"

#include <json/json.h>

#include <algorithm>
#include <map>

using Pelvane::AsciiString;
using Pelvane::IMerchService;
using Pelvane::ParvelleProduct;

MerchBasket::MerchBasket()
{
    totalItems.Init("toyStoreBasketTotalItems", 0);
    totalPrice.Init("toyStoreBasketTotalPrice", AsciiString("0.0"));
}

MerchBasket::~MerchBasket()
{
    // A store still holding our order callback must not call into a dead
    // basket.
    if (orderWaiting)
    {
        if (IMerchService* service = GetMerchService())
            service->SetOrderCallback(Pelvane::Delegate1<void, bool>());
    }
    totalItems.Destroy();
    totalPrice.Destroy();
}

MerchBasket* MerchBasket::Get()
{
    // Null when the game has no basket or holds an object of another type there.
    return dynamic_cast<MerchBasket*>(game_work.toyStoreBasket);
}

// ---- Lines ---------------------------------------------------------------------

void MerchBasket::AddProductById(const std::string& productId, int32_t change)
{
    IMerchService* service = GetMerchService();
    if (service == nullptr || productId.empty())
        return;
    for (int i = 0; i < service->GetProductCount(); ++i)
    {
        const ParvelleProduct* product = service->GetProduct(i);
        // The first product with the id is taken; an unknown id changes nothing.
        if (product != nullptr && product->GetProductId() == productId)
        {
            AddProduct(product, change);
            return;
        }
    }
}

void MerchBasket::AddProduct(const ParvelleProduct* product, int32_t change)
{
    if (product == nullptr)
        return;
    // Lines are matched by pointer and keep that pointer without owning it, so the store's
    // products must stay alive while they are in the basket.
    const auto found =
        std::find_if(lines.begin(), lines.end(), [product](const Line& line) { return line.product == product; });
    // Quantities stop at 0: 2 with a change of -5 gives 0, and the line stays in the list with its
    // index. The promotion is looked up once, when the line is made.
    if (found != lines.end())
        found->quantity = std::max(found->quantity + change, 0);
    else
        lines.push_back(Line{product, FindPromotionForProduct(GetMerchService(), product), std::max(change, 0)});
    RefreshTotals();
}

const MerchBasket::Line* MerchBasket::GetLine(int32_t index) const
{
    if (index < 0 || index >= GetLineCount())
        return nullptr;
    // The pointer leads into lines and dies when a successful order clears them, so don't keep it.
    return &lines[static_cast<size_t>(index)];
}

// ---- Totals --------------------------------------------------------------------

void MerchBasket::RefreshTotals()
{
    int32_t items = 0;
    for (const Line& line : lines)
        items += line.quantity;
    totalItems.Set(items);
    std::string text;
    TotalPriceText(text);
    totalPrice.Set(AsciiString(text.c_str()));
    // Called last, so that a listener reading the two variables sees the new totals.
    changeCallback.Call();
}

int64_t MerchBasket::GetTotalCents() const
{
    MerchMoney money;
    for (const Line& line : lines)
    {
        int64_t unit = 0;
        // A line whose price cannot be read adds nothing. The product is formed in 64 bits: 1250
        // cents times 3 adds 3750.
        if (line.product != nullptr && GetMerchPriceCents(*line.product, line.promotion, unit))
            money.AddCents(unit * line.quantity);
    }
    return money.GetCents();
}

void MerchBasket::TotalPriceText(std::string& out) const
{
    std::string symbol = "$";
    for (const Line& line : lines)
    {
        // The last line with a product decides the symbol; "$" is what an empty basket shows.
        if (line.product != nullptr)
            symbol = line.product->GetCurrencySymbol();
    }
    out = MerchMoney::FormatCents(GetTotalCents(), symbol);
}

// ---- Orders --------------------------------------------------------------------

void MerchBasket::SendOrder(int32_t mode, const std::string& email, const std::string& language)
{
    if (mode != OrderByEmail && mode != OrderInBrowser)
        return;
    std::vector<const ParvelleProduct*> products;
    std::vector<int> quantities;
    for (const Line& line : lines)
    {
        // Lines taken down to 0 stay in the basket but are not ordered. The two lists are filled
        // in step, so one index names a product and its quantity.
        if (line.product == nullptr || line.quantity < 1)
            continue;
        products.push_back(line.product);
        quantities.push_back(line.quantity);
    }
    IMerchService* service = GetMerchService();
    const std::string base = mode == OrderByEmail ? GetMerchServerBaseUrl() : GetMerchCartUrl();
    // An empty basket is no order.
    if (products.empty())
    {
        // Reached as well when all the lines stand at 0.
        PELVANE_LOG_INFO("Merchandise: the basket is empty, no order is sent");
        if (mode == OrderByEmail)
            PlayScreenAnimation("mailFailed");
        return;
    }

    if (mode == OrderInBrowser)
    {
        // This path returns before orderWaiting is set, so no time-out starts and no result is
        // expected.
        if (service != nullptr && !base.empty())
            service->PlaceOrder(mode, products, quantities, nullptr, base.c_str(), nullptr, nullptr, nullptr,
                                language.c_str());
        return;
    }

    // A second order replaces the first's callback and time-out.
    orderWaiting = true;
    orderTimeOut = 0.0f;
    // orderWaiting has to be true by now, or OnOrderResult would return at once and the failure
    // would not be shown.
    if (service == nullptr || base.empty())
    {
        if (service == nullptr)
            PELVANE_LOG_INFO("Merchandise: no store to take the order");
        OnOrderResult(false);
        return;
    }
    // The order names the player's account, else this device; an order that
    // can name neither is not sent.
    std::string deviceId = Pelvane::RegisteredVarRef(AsciiString("TollamerId")).GetString().CStr();
    // The device is asked for its id just when there is no account id. Clearing after a failure
    // makes sure the test below sees an empty text.
    if (deviceId.empty() && !Pelvane::GetSharedDeviceId(deviceId))
        deviceId.clear();
    if (deviceId.empty())
    {
        PELVANE_LOG_WARNING("Merchandise: neither an account nor a device id to name the order by");
        OnOrderResult(false);
        return;
    }
    // The callback and the time-out are set before the order is placed, so an answer that comes
    // during the call is handled and the time-out it resets is not started again afterwards.
    service->SetOrderCallback(Pelvane::Delegate1<void, bool>(this, &MerchBasket::OnOrderResult));
    orderTimeOut = kOrderTimeOut;
    service->PlaceOrder(mode, products, quantities, deviceId.c_str(), base.c_str(), email.c_str(), nullptr, nullptr,
                        language.c_str());
}

void MerchBasket::OnOrderResult(bool success)
{
    // The first result counts; an answer that arrives after the time-out is ignored.
    if (!orderWaiting)
        return;
    // The waiting state is reset before the animation and the change callback run, so an order
    // started from there keeps its own state.
    orderWaiting = false;
    orderTimeOut = 0.0f;
    if (IMerchService* service = GetMerchService())
        service->SetOrderCallback(Pelvane::Delegate1<void, bool>());
    if (success)
    {
        PlayScreenAnimation("mailSuccess");
        // Only success empties the basket; after a failure the lines remain for another try.
        lines.clear();
        RefreshTotals();
    }
    else
    {
        PlayScreenAnimation("mailFailed");
    }
}

bool MerchBasket::Update(float dt)
{
    // 0 means that no order is being timed.
    if (orderTimeOut > 0.0f)
    {
        orderTimeOut -= dt;
        if (orderTimeOut <= 0.0f)
            OnOrderResult(false);
    }
    return true;
}

void MerchBasket::PlayScreenAnimation(const char* name)
{
    // The trace is written even when the screen is not there to play the animation.
    WriteMenusTrace(std::string("merch ") + name);
    if (KestUI::Component* screen = KestUI::UIManager::GetInstance().FindComponent(kScreenName))
        screen->PlayAnimation(AsciiString(name), false);
}

// ---- Deep links ----------------------------------------------------------------

void MerchBasket::ToJson(std::string& out) const
{
    std::map<std::string, int32_t> byId;
    for (const Line& line : lines)
    {
        // Lines at 0 are written too, and if two products share an id the later line's quantity
        // wins.
        if (line.product != nullptr)
            byId[line.product->GetProductId()] = line.quantity;
    }
    Json::Value root(Json::objectValue);
    for (const auto& [id, quantity] : byId)
        root[id] = quantity;
    Json::StreamWriterBuilder writer;
    // An empty indentation puts the JSON on a single line, such as {"a1":2}; the line break is
    // added by hand below.
    writer["indentation"] = "";
    out = Json::writeString(writer, root);
    out.push_back('\n');
}

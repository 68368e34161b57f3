/*
 * Supplies the texts, picture entries, prices and page setup that the store's list shows for a
 * product or for the offers crate. A product's texts are looked up in the store language and then
 * in English, while its price and promotion come from the shop helpers. The crate reads the
 * service's global texts and swaps the page's item for a sibling component. Nothing read here is
 * kept in the entry, so a later call asks the catalogue again.
 */
#include "Game/Menus/Merch/ParvelleListItem.h"

#include "Game/Menus/Lists/MenuComponents.h"
#include "Game/Menus/Merch/ParvelleShop.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Scripts/UIScriptCommands.h"
#include "UI/Values/UIValue.h"

using Pelvane::AsciiString;
using MenuComponents::SetStringProperty;

namespace
{

// Both arguments are evaluated before the call, so the English text is looked up even when it is
// not needed. The result refers to one of the arguments and lives no longer than that argument
// does.
const std::string& OrEnglish(const std::string& text, const std::string& english)
{
    return text.empty() ? english : text;
}

} // namespace

std::string GetParvelleImagePath(const char* image)
{
    if (image == nullptr)
        return std::string();
    const std::string text(image);
    const size_t slash = text.find_last_of("/\\");
    // For example "shop/img/cap.png" becomes "Parvelle/images/cap.png", a plain "cap.png" is used
    // whole, and "shop/img/" leaves an empty name and so gives "".
    const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    // The names "." and ".." would lead to the folder itself or its parent instead of a picture in
    // it.
    if (name.empty() || name == "." || name == "..")
        return std::string();
    return kParvelleImageFolder + name;
}

// ---- Products ------------------------------------------------------------------

std::string ParvelleProductItem::GetTitle() const
{
    if (product == nullptr)
        return "No Name Provided.";
    const std::string& name = OrEnglish(product->GetName(), product->GetName("en"));
    return name.empty() ? std::string("No Name Provided.") : name;
}

std::string ParvelleProductItem::GetText(const std::string& field) const
{
    if (product == nullptr)
        return std::string();
    return OrEnglish(product->GetText(field), product->GetText(field, "en"));
}

std::string ParvelleProductItem::GetDescription() const
{
    if (product == nullptr)
        return "No Description Provided";
    const std::string& text = OrEnglish(product->GetShortDescription(), product->GetShortDescription("en"));
    return text.empty() ? std::string("No Description Provided") : text;
}

// The full order is the long text in the store language, the long text in English, the short text
// in both, then the fixed text of GetDescription.
std::string ParvelleProductItem::GetLongDescription() const
{
    if (product == nullptr)
        return GetDescription();
    const std::string& text = OrEnglish(product->GetLongDescription(), product->GetLongDescription("en"));
    return text.empty() ? GetDescription() : text;
}

const char* ParvelleProductItem::GetImage(int32_t index) const
{
    return product != nullptr ? product->GetImage(index) : nullptr;
}

int32_t ParvelleProductItem::GetImageCount() const
{
    return product != nullptr ? product->GetImageCount() : 0;
}

std::string ParvelleProductItem::GetId() const
{
    return product != nullptr ? product->GetProductId() : std::string();
}

void ParvelleProductItem::GetPriceText(std::string& out, bool regular) const
{
    // Clearing first leaves "" for an entry without a product. A product without a readable price
    // is different: FormatMerchPrice shows it as zero.
    out.clear();
    if (product == nullptr)
        return;
    FormatMerchPrice(out, *product, true, regular ? nullptr : GetPromotion());
}

const Pelvane::ParvellePromotion* ParvelleProductItem::GetPromotion() const
{
    return FindPromotionForProduct(service, product);
}

// ---- The offers crate ----------------------------------------------------------

std::string ParvelleOffersItem::GetTitle() const
{
    return service != nullptr ? service->GetGlobalText("offers_crate_title") : std::string();
}

std::string ParvelleOffersItem::GetDescription() const
{
    return service != nullptr ? service->GetGlobalText("offers_crate_description") : std::string();
}

void ParvelleOffersItem::SetupPage(KestUI::Component* item)
{
    if (item == nullptr)
        return;
    // The item is hidden before the sibling is looked up, so a page without "offers" shows neither
    // of them.
    item->SetEnabled(false);
    KestUI::Component* parent = item->GetParent();
    KestUI::Component* offers = parent != nullptr ? parent->FindChild(AsciiString("offers")) : nullptr;
    if (offers == nullptr)
        return;
    offers->SetEnabled(true);
    const std::string emblem = service != nullptr ? service->GetGlobalText("offers_crate_emblem_title") : "";
    if (emblem.empty())
        return;
    KestUI::Component* message = offers->FindChild(AsciiString("itemMessage"));
    KestUI::Component* text = message != nullptr ? message->FindChild(AsciiString("itemText")) : nullptr;
    if (text == nullptr)
        return;
    SetStringProperty(text, "text", emblem);
    text->SetEnabled(true);
    text->PlayAnimation(AsciiString("bounceText"), false);
}

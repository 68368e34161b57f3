/*
 * Builds the list of promotions with a deal text and fills their pages in two stages. Update
 * collects the entries once the service is ready, then asks for a refresh each time it runs. A
 * page's first fill writes its texts and hooks its button; later fills only look for the picture
 * until its file exists. Pressing the button raises the back button's event and then hands the
 * target item to the store's list.
 */
#include "Game/Menus/Merch/ToyStoreOffersDataSource.h"

#include "Game/Menus/Lists/MenuComponents.h"
#include "Game/Menus/Merch/ParvelleDataSource.h"
#include "Game/Menus/Merch/ParvelleListItem.h"
#include "Game/Menus/Merch/ParvelleShop.h"
#include "IO/Files/File.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Values/UIValue.h"

using Pelvane::AsciiString;
using KestUI::Component;
using MenuComponents::Child;
using MenuComponents::SetOrAddText;

namespace
{

KestUI::TypedComponentProperty<AsciiString>* FindText(Component* component, const char* name)
{
    if (component == nullptr)
        return nullptr;
    KestUI::ComponentProperty* property =
        component->GetPropertyList(KestUI::UIValueTraits<AsciiString>::kTypeId).Find(name);
    // The list searched holds string properties only, which is what makes this cast valid; a null
    // result passes through unchanged.
    return static_cast<KestUI::TypedComponentProperty<AsciiString>*>(property);
}

// A text of the page: the component's text property of that name, and the
// child of that name shows it when the page has one.
void SetPageText(Component* component, const char* name, const std::string& value)
{
    if (component == nullptr)
        return;
    if (Component* child = Child(component, name))
        SetOrAddText(child, "text", value);
    SetOrAddText(component, name, value);
}

// One shared delegate is used for both removing and adding, so the removal finds the hook set by
// an earlier fill.
const Pelvane::Delegate2<void, KestUI::ComponentButton*, bool&> kPressHook(&ToyStoreOffersDataSource::OnButtonPressed);

} // namespace

ToyStoreOffersDataSource::ToyStoreOffersDataSource(const AsciiString& name, const AsciiString& listPath)
    : ListDataSource(name, listPath)
{
}

void ToyStoreOffersDataSource::OnStart()
{
    service = GetMerchService();
    // The entries are gathered again after a restart, since Update calls Build only while this is
    // false.
    built = false;
    Refresh();
}

int32_t ToyStoreOffersDataSource::IsReady()
{
    // Everything that reads the catalogue waits for this. Build uses the service without a null
    // check because Update asks here first.
    return service != nullptr && service->GetState() > 1 ? 1 : 0;
}

int32_t ToyStoreOffersDataSource::GetCount()
{
    return IsReady() == 1 ? static_cast<int32_t>(entries.size()) : 0;
}

void ToyStoreOffersDataSource::Build()
{
    entries.clear();
    for (int i = 0; i < service->GetPromotionCount(); ++i)
    {
        const Pelvane::ParvellePromotion* promotion = service->GetPromotion(i);
        if (promotion != nullptr && !promotion->GetText("current_offers_promotion_text").empty() &&
            IsPromotionShown(*promotion))
            entries.push_back(promotion);
    }
    // Set even when no promotion qualified, so an empty board is not searched again on each
    // update.
    built = true;
}

bool ToyStoreOffersDataSource::Update(float)
{
    if (IsReady() == 1 && !built)
        Build();
    // The repeated refresh is what brings FillPage back to a page whose picture had not arrived.
    Refresh();
    return true;
}

void ToyStoreOffersDataSource::FillPage(Component* page, int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(entries.size()))
        return;
    const Pelvane::ParvellePromotion* promotion = entries[static_cast<size_t>(index)];
    Component* newsItem = Child(page, "newsItem");
    if (newsItem == nullptr)
        return;
    KestUI::ComponentProperty* hasSetImage =
        newsItem->GetPropertyList(KestUI::UIValueTraits<bool>::kTypeId).Find("hasSetImage");
    // The property's presence marks a page whose texts are already set, and its value tells
    // whether the picture is settled. It is added at the end of the first fill, so the picture is
    // looked for from the second fill on.
    if (hasSetImage != nullptr)
    {
        auto* flag = static_cast<KestUI::TypedComponentProperty<bool>*>(hasSetImage);
        if (flag->GetValue())
            return;
        if (promotion->GetImageCount() < 1)
        {
            // A promotion without pictures counts as settled, which ends the checks for this page.
            flag->SetValue(true);
            return;
        }
        const std::string picture = GetParvelleImagePath(promotion->GetImage(0));
        Component* image = Child(newsItem, "newsImage");
        // While the file or the image component is missing the flag stays false, and the next fill
        // tries again. Only the first picture is used.
        if (image != nullptr && !picture.empty() && Pelvane::File::Exists(picture.c_str()))
        {
            SetOrAddText(image, "texture", picture);
            image->PlayAnimation(AsciiString("fadeIn"), false);
            flag->SetValue(true);
        }
        return;
    }

    // The first fill of this page.
    SetPageText(newsItem, "text", promotion->GetText("current_offers_promotion_text"));
    SetPageText(newsItem, "title", promotion->GetText("current_offers_title_text"));
    Component* button = Child(newsItem, "button");
    const std::string buttonText = promotion->GetText("current_offers_button_text");
    SetPageText(button, "buttonText", buttonText);
    newsItem->PlayAnimation(AsciiString(buttonText.empty() ? "buttonOff" : "buttonOn"), false);
    newsItem->GetPropertyList(KestUI::UIValueTraits<bool>::kTypeId).GetOrAdd<bool>("hasSetImage", false);
    // Neighbouring pages alternate: indexes 0 and 2 play "side1", indexes 1 and 3 play "side2".
    newsItem->PlayAnimation(AsciiString(index % 2 == 1 ? "side2" : "side1"), false);
    SetOrAddText(button, "buttonTarget", promotion->GetText("current_offers_button_target"));
    if (button != nullptr && button->IsOfType(&KestUI::ComponentTypes::ComponentButton))
    {
        auto* pressable = static_cast<KestUI::ComponentButton*>(button);
        // Once per button however often its page is filled.
        pressable->onButtonPressedEvent.UnRegister(kPressHook);
        pressable->onButtonPressedEvent.Register(kPressHook);
    }
}

void ToyStoreOffersDataSource::OnButtonPressed(KestUI::ComponentButton* button, bool&)
{
    KestUI::TypedComponentProperty<AsciiString>* target = FindText(button, "buttonTarget");
    if (target == nullptr)
        return;
    // The target is copied before the back button's handlers run, so it stays valid whatever they
    // do to this button.
    const std::string item = target->GetValue().CStr();
    if (Component* back = KestUI::UIManager::GetInstance().FindComponent(kBackButtonPath))
    {
        if (back->IsOfType(&KestUI::ComponentTypes::ComponentButton))
        {
            bool handled = false;
            auto* backButton = static_cast<KestUI::ComponentButton*>(back);
            // Raising the event runs the same handlers as a real press, so leaving the board has
            // one path. It comes before the target is set for the list.
            backButton->onButtonPressedEvent.Raise(backButton, handled);
        }
    }
    SetToyShopTarget(item);
}

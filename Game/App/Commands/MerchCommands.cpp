/*
 * Carries out one basket action for each call: the first argument picks the branch, the second
 * says where that branch finds its text or its product. Text is read through a typed property
 * lookup, and a product id comes from a registered variable or from the basket line that the
 * running component belongs to. The two e-mail actions publish their verdict in the same
 * registered variable. Each path returns Continue, so the result does not tell a completed action
 * from one that found nothing to work on.
 */
#include "Game/App/Commands/MerchCommands.h"

#include "Core/Vars/RegisteredVarRef.h"
#include "Core/Vars/RegisteredVarRegistry.h"
#include "Game/App/Commands/EmailAddress.h"
#include "Game/Menus/Merch/MerchBasket.h"
#include "Game/Menus/Merch/ParvelleShop.h"
#include "Game/Session/Core/GameHooks.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Scripts/UICommand.h"
#include "UI/Scripts/UIScriptCommands.h"
#include "UI/Values/UIValue.h"

#include <string>

using Pelvane::AsciiString;
using KestUI::Component;

namespace
{

// The component's "text", or "" without the component or the property.
std::string ComponentText(Component* owner, const AsciiString& path)
{
    Component* component = KestUI::ResolveComponentArgument(owner, path);
    if (component == nullptr)
        return std::string();
    // The type id is part of the lookup because the static_cast below relies on it; the name alone
    // would not prove that the property holds an AsciiString.
    KestUI::ComponentProperty* text =
        KestUI::FindTypedProperty(component, KestUI::UIValueTraits<AsciiString>::kTypeId, AsciiString("text"));
    if (text == nullptr)
        return std::string();
    return static_cast<KestUI::TypedComponentProperty<AsciiString>*>(text)->GetValue().CStr();
}

void SetEmailAddressValid(bool valid)
{
    // The registry gives out a weak reference, so the node is locked for the length of the write.
    // Without such a variable the verdict is dropped.
    Pelvane::WeakPtr<Pelvane::IRegisteredVarNode> found;
    if (!Pelvane::RegisteredVarRegistry::GetInstance().Find(AsciiString("EmailAddressValid"), found))
        return;
    if (const Pelvane::SmartPtr<Pelvane::IRegisteredVarNode> variable = found.Lock())
        variable->SetBool(valid);
}

// The product id the cart action names; "" when there is none.
std::string CartProductId(Component* owner, const AsciiString& source)
{
    if (AsciiString::CompareNoCase(source, AsciiString("useSelectedItem")) == 0)
        return Pelvane::RegisteredVarRef(AsciiString("toyStoreCurrentId")).GetString().CStr();
    if (AsciiString::CompareNoCase(source, AsciiString("useComponentName")) != 0)
        return std::string();
    const Component* parent = owner != nullptr ? owner->GetParent() : nullptr;
    int32_t index = 0;
    // The line number is read from the parent's name, not the owner's, so the command has to run
    // on a direct child of the component that is named after the line.
    if (parent == nullptr || !ParseBasketLineIndex(parent->GetName().CStr(), index))
        return std::string();
    const MerchBasket* basket = MerchBasket::Get();
    const MerchBasket::Line* line = basket != nullptr ? basket->GetLine(index) : nullptr;
    if (line == nullptr || line->product == nullptr)
        return std::string();
    return line->product->GetProductId();
}

bool Is(const AsciiString& action, const char* name)
{
    return AsciiString::CompareNoCase(action, AsciiString(name)) == 0;
}

} // namespace

KestUI::UICommandResult RunToyStoreBasketCommand(Component* owner, const std::vector<AsciiString>& arguments)
{
    if (arguments.size() < 2)
        return KestUI::UICommandResultContinue;
    const AsciiString& action = arguments[0];
    const AsciiString& argument = arguments[1];
    MerchBasket* basket = MerchBasket::Get();

    if (Is(action, "ValidateEmail"))
    {
        SetEmailAddressValid(IsValidEmailAddress(ComponentText(owner, argument).c_str()));
    }
    else if (Is(action, "SendEmail"))
    {
        const std::string address = ComponentText(owner, argument);
        const bool valid = IsValidEmailAddress(address.c_str());
        SetEmailAddressValid(valid);
        // A bad address ends here with the variable already false, before the order, the sign-up
        // and the save. A missing basket ends here too, but leaves the variable true for a good
        // address.
        if (!valid || basket == nullptr)
            return KestUI::UICommandResultContinue;
        basket->SendOrder(MerchBasket::OrderByEmail, address, GetStoreLanguage());
        SignUpForNewsletter(address.c_str());
        if (GetGameHooks().saveGame != nullptr)
            GetGameHooks().saveGame(0);
    }
    else if (Is(action, "OpenStoreURL"))
    {
        if (basket != nullptr)
            basket->SendOrder(MerchBasket::OrderInBrowser, ComponentText(owner, argument), GetStoreLanguage());
    }
    else if (Is(action, "AddToCart") || Is(action, "SubFromCart"))
    {
        // Both actions share one call, and only the sign of the step differs. A source that names
        // no product arrives as an empty id.
        if (basket != nullptr)
            basket->AddProductById(CartProductId(owner, argument), Is(action, "AddToCart") ? 1 : -1);
    }
    return KestUI::UICommandResultContinue;
}

/*
 * Fills an item from its element of the item list, and answers from the wallet whether it is
 * locked and from the product which text keys it uses. Load does not touch type, iapId or product;
 * ItemManager, a friend of the class, can set them. While iapId is empty the item counts as
 * unlocked, and without a product the keys are only their suffixes.
 */
#include "Game/Menus/Shop/Item.h"

#include "Core/Strings/StringHash.h"
#include "Game/Menus/Shop/ItemXml.h"
#include "Game/Session/Core/TextHelpers.h"
#include "Services/Store/StoreProduct.h"
#include "Services/Store/Wallet.h"

#include <tinyxml.h>

#include <cstring>

using Pelvane::AsciiString;

namespace
{

// Null gives 0, which ParseType treats as no type at all.
uint32_t Hash(const char* text)
{
    return text != nullptr ? Pelvane::HashString(text, static_cast<unsigned>(std::strlen(text))) : 0;
}

} // namespace

int32_t Item::ParseType(const char* text)
{
    const uint32_t hash = Hash(text);
    if (hash == 0)
        return -1;
    if (hash == Hash("SLASH_MODIFIER"))
        return kSlashModifier;
    if (hash == Hash("BACKGROUND"))
        return kBackground;
    return -1;
}

void Item::Load(const TiXmlElement& element)
{
    if (const TiXmlElement* requirements = element.FirstChildElement("requirements"))
    {
        hasRequirements = true;
        // The first flag found wins: with both showIfUpsideDown and showJoinButtons set, the item
        // uses kShowIfUpsideDown.
        requirementDisplay = kDisplayNone;
        if (ItemXml::ReadFlag(*requirements, "showIfUpsideDown"))
            requirementDisplay = kShowIfUpsideDown;
        else if (ItemXml::ReadFlag(*requirements, "showIfPlayedToday"))
            requirementDisplay = kShowIfPlayedToday;
        else if (ItemXml::ReadFlag(*requirements, "showJoinButtons"))
            requirementDisplay = kShowJoinButtons;
        countDownFrom = ItemXml::ReadInt(*requirements, "countDownFrom", 0);
        purchaseOnly = ItemXml::ReadFlag(*requirements, "purchase_only");
        const char* totalText = requirements->Attribute("total");
        // Keeps a missing attribute apart from an empty one: GetTotal returns null for the first
        // and "" for the second.
        hasTotal = totalText != nullptr;
        total = hasTotal ? totalText : "";
    }

    const char* nameText = element.Attribute("name");
    name = nameText != nullptr ? nameText : "";
    nameHash = Hash(name.c_str());
    const char* textureText = element.Attribute("texture");
    texture = textureText != nullptr ? textureText : "";
    ParseColour(colour, element.Attribute("colour"));
    titleColour = colour;
    ParseColour(titleColour, element.Attribute("titleolour"));
    // The current value is handed in as the default, so an element without the attribute keeps
    // 0.125.
    falloff = ItemXml::ReadFloat(element, "falloff", falloff);
    tiles = ItemXml::ReadFlag(element, "tiles");
    useScratches = ItemXml::ReadFlag(element, "use_scratches");
}

bool Item::IsLocked() const
{
    if (iapId.IsEmpty())
        return false;
    // Owning one or more unlocks the item. The wallet is asked on each call, so a purchase counts
    // at once without the item being loaded again.
    return Pelvane::Wallet::GetInstance().GetItemCount(iapId.CStr()) < 1;
}

namespace
{

// Joins the product's key and one or two endings; a null product adds nothing in front, which
// gives "_NAME" alone.
AsciiString KeyWith(const Pelvane::StoreProduct* product, const char* suffix, const char* second = nullptr)
{
    std::string key = product != nullptr ? product->translationKey.CStr() : "";
    key += suffix;
    if (second != nullptr)
        key += second;
    return AsciiString(key.c_str());
}

} // namespace

AsciiString Item::GetNameKey() const
{
    return KeyWith(product, "_NAME");
}

AsciiString Item::GetDescriptionKey() const
{
    return KeyWith(product, "_DESC");
}

AsciiString Item::GetLockedKey(int32_t count) const
{
    // For a product key of "BLADE", a count of 1 gives "BLADE_LOCKED_SINGULAR", and 0 or 2 gives
    // "BLADE_LOCKED".
    return KeyWith(product, "_LOCKED", count == 1 ? "_SINGULAR" : nullptr);
}

AsciiString Item::GetPremiumKey() const
{
    return KeyWith(product, "_PREMIUM");
}

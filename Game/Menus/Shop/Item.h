// An unlockable item of the store: a blade (which changes the look and the
// sounds of the blade trail) or a background (the picture behind the play
// field). The item list file describes each one; the product catalogue
// sells it; the wallet decides whether the player owns it (one or more of
// its product).
//
// The item manager creates, owns and equips the items; the store lists read
// them. Main thread only.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <string>

class TiXmlElement;
class ItemManager;

namespace Pelvane
{
class StoreProduct;
}

class Item
{
public:
    // The item's type, which is also the slot it is equipped in.
    static constexpr int32_t kSlashModifier = 0;
    static constexpr int32_t kBackground = 1;
    static constexpr int32_t kTypeCount = 2;

    // How the store shows the item while its requirement is not met.
    static constexpr int32_t kDisplayNone = 0;
    static constexpr int32_t kShowIfUpsideDown = 1;
    static constexpr int32_t kShowIfPlayedToday = 2;
    static constexpr int32_t kShowJoinButtons = 3;

    Item() = default;
    virtual ~Item() = default;
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    // "SLASH_MODIFIER" 0, "BACKGROUND" 1, matched by hash (case ignored);
    // -1 for a null, empty or unknown text.
    static int32_t ParseType(const char* text);

    // Taken out of and put into its slot.
    virtual void OnUnequip() {}
    virtual void OnEquip() {}
    // Reads the item's element of the item list.
    virtual void Load(const TiXmlElement& element);

    // False without an iap id, else whether the wallet holds none of it.
    bool IsLocked() const;

    // Text keys from the product's translation key (empty without a
    // product): "<key>_NAME", "<key>_DESC", "<key>_LOCKED" ("_SINGULAR"
    // appended for a count of 1), "<key>_PREMIUM".
    Pelvane::AsciiString GetNameKey() const;
    Pelvane::AsciiString GetDescriptionKey() const;
    Pelvane::AsciiString GetLockedKey(int32_t count) const;
    Pelvane::AsciiString GetPremiumKey() const;

    const std::string& GetName() const { return name; }
    uint32_t GetNameHash() const { return nameHash; }
    int32_t GetType() const { return type; }
    const Pelvane::AsciiString& GetIapId() const { return iapId; }
    Pelvane::StoreProduct* GetProduct() const { return product; }
    int32_t GetRequirementDisplay() const { return requirementDisplay; }
    // The requirement's "total" text; null when it has none.
    const char* GetTotal() const { return hasTotal ? total.c_str() : nullptr; }
    int32_t GetCountDownFrom() const { return countDownFrom; }
    // The "texture" attribute (for a background the base name of its file).
    const std::string& GetTexture() const { return texture; }
    Pelvane::Colour GetColour() const { return colour; }
    Pelvane::Colour GetTitleColour() const { return titleColour; }
    bool IsSeen() const { return seen; }
    void SetSeen(bool value) { seen = value; }
    bool HasRequirements() const { return hasRequirements; }
    bool IsPurchaseOnly() const { return purchaseOnly; }
    float GetFalloff() const { return falloff; }
    bool Tiles() const { return tiles; }
    bool UsesScratches() const { return useScratches; }

private:
    friend class ItemManager;

    std::string name;
    uint32_t nameHash = 0;
    int32_t type = -1;
    Pelvane::AsciiString iapId;
    Pelvane::StoreProduct* product = nullptr;
    int32_t requirementDisplay = kDisplayNone;
    std::string total;
    bool hasTotal = false;
    int32_t countDownFrom = 0;
    std::string texture;
    Pelvane::Colour colour = Pelvane::Colour::White;
    Pelvane::Colour titleColour = Pelvane::Colour::White;
    bool seen = true;
    bool hasRequirements = false;
    bool purchaseOnly = false;
    float falloff = 0.125f;
    bool tiles = false;
    bool useScratches = false;
};

// A background: an item with nothing added.
class BackgroundItem final : public Item
{
};

// The entries of the merchandise store's list: one page per product the
// game shows, and, when a shown promotion exists, the offers crate in front
// of them.
//
// Texts fall back to English when the store language has none (an empty
// text counts as none), then to a fixed text. An entry remembers how far
// its page got: 0 new, 1 waiting for its picture, 2 done. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace KestUI
{
class Component;
}

namespace Pelvane
{
class IMerchService;
class ParvelleProduct;
class ParvellePromotion;
} // namespace Pelvane

// The folder of the store's downloaded pictures in the save file system.
constexpr const char* kParvelleImageFolder = "Parvelle/images/";
// The local picture of an image entry (a URL or a path): the folder and the
// part after its last '/' or '\'; "" when that part is empty, "." or "..".
std::string GetParvelleImagePath(const char* image);

class ParvelleListItem
{
public:
    enum PageState
    {
        PageNew = 0,
        PageLoading = 1,
        PageDone = 2,
    };

    virtual ~ParvelleListItem() = default;

    virtual std::string GetTitle() const = 0;
    virtual std::string GetText(const std::string& field) const = 0;
    virtual std::string GetDescription() const = 0;
    virtual std::string GetLongDescription() const = 0;
    // An image entry, or null out of range.
    virtual const char* GetImage(int32_t index) const = 0;
    virtual int32_t GetImageCount() const = 0;
    virtual std::string GetId() const = 0;
    // The price as shown, with the currency symbol; regular leaves out the
    // promotion that covers the item.
    virtual void GetPriceText(std::string& out, bool regular) const = 0;
    virtual const Pelvane::ParvelleProduct* GetProduct() const = 0;
    virtual bool IsOffersItem() const = 0;
    virtual const Pelvane::ParvellePromotion* GetPromotion() const = 0;
    // Whether the page waits for a picture.
    virtual bool IsImageReady() const = 0;
    // Shows the entry on the page's "Item" component.
    virtual void SetupPage(KestUI::Component* item) = 0;

    int32_t pageState = PageNew;
    float pageDelay = 0.0f;
};

class ParvelleProductItem : public ParvelleListItem
{
public:
    // Neither is owned; the store keeps its products for the whole run.
    ParvelleProductItem(Pelvane::IMerchService* service, const Pelvane::ParvelleProduct* product)
        : service(service), product(product)
    {
    }

    // The name; else "No Name Provided.".
    std::string GetTitle() const override;
    std::string GetText(const std::string& field) const override;
    // The short description; else "No Description Provided".
    std::string GetDescription() const override;
    // The long description; else GetDescription.
    std::string GetLongDescription() const override;
    const char* GetImage(int32_t index) const override;
    int32_t GetImageCount() const override;
    std::string GetId() const override;
    void GetPriceText(std::string& out, bool regular) const override;
    const Pelvane::ParvelleProduct* GetProduct() const override { return product; }
    bool IsOffersItem() const override { return false; }
    const Pelvane::ParvellePromotion* GetPromotion() const override;
    bool IsImageReady() const override { return true; }
    void SetupPage(KestUI::Component*) override {}

private:
    Pelvane::IMerchService* service;
    const Pelvane::ParvelleProduct* product;
};

// The crate that opens the deal board: the catalogue's own texts, no
// picture, no price.
class ParvelleOffersItem : public ParvelleListItem
{
public:
    explicit ParvelleOffersItem(Pelvane::IMerchService* service) : service(service) {}

    std::string GetTitle() const override;
    std::string GetText(const std::string&) const override { return std::string(); }
    std::string GetDescription() const override;
    std::string GetLongDescription() const override { return std::string(); }
    const char* GetImage(int32_t) const override { return nullptr; }
    int32_t GetImageCount() const override { return 0; }
    std::string GetId() const override { return std::string(); }
    void GetPriceText(std::string& out, bool) const override { out.clear(); }
    const Pelvane::ParvelleProduct* GetProduct() const override { return nullptr; }
    bool IsOffersItem() const override { return true; }
    const Pelvane::ParvellePromotion* GetPromotion() const override { return nullptr; }
    bool IsImageReady() const override { return false; }
    // Hides the item and shows its sibling "offers" with the crate's emblem.
    void SetupPage(KestUI::Component* item) override;

private:
    Pelvane::IMerchService* service;
};

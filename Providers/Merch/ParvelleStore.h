// The merchandise store: a local copy of the catalogue in the save file
// system under "Parvelle/", refreshed from the catalogue server when its
// revision changes, with the products' images, and the orders of a basket.
//
// Files (save file system):
//   Parvelle/getProductsRevision.txt   the cached catalogue's revision
//   Parvelle/<revision>.json           the catalogue of that revision
//   Parvelle/images/<file name>        one downloaded image
//   Parvelle/DeleteFileList.txt        files to delete at the next Start,
//                                      each followed by ';'
//
// Everything taken from the server is bounded before it is trusted: a
// revision and an image file name must be a clean name (1 to 64 of
// A-Z a-z 0-9 . _ -, no ".."), a catalogue at most 1 MiB and 64 deep, an
// image at most 4 MiB, an image URL http or https; only paths under
// "Parvelle/" are ever deleted. A reply that breaks a bound counts as a
// failed reply: the store keeps its cached set.
//
// States: 0 no catalogue, 1 starting, 2 catalogue present with images
// loading, 3 ready. Main thread only; replies arrive through Update.
#pragma once

#include "Core/Delegate.h"
#include "Network/HttpRequest.h"
#include "Providers/Merch/ParvelleCatalogue.h"

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Pelvane
{

class HttpClient;
class HttpRequest;
class HttpResponse;

class ParvelleStore
{
public:
    static constexpr uint64_t kMaxRevisionBytes = 1024;
    static constexpr uint64_t kMaxImageBytes = 4u << 20;
    static constexpr int kOrderTimeoutSeconds = 15;
    static constexpr const char* kFolder = "Parvelle/";
    static constexpr const char* kRevisionFile = "Parvelle/getProductsRevision.txt";
    static constexpr const char* kDeleteListFile = "Parvelle/DeleteFileList.txt";
    static constexpr const char* kImagesFolder = "Parvelle/images/";

    // Files live in the file system mounted under fileSystemId ("save").
    explicit ParvelleStore(uint32_t fileSystemId);
    ~ParvelleStore();
    ParvelleStore(const ParvelleStore&) = delete;
    ParvelleStore& operator=(const ParvelleStore&) = delete;

    void SetCatalogueCallback(const Delegate0<void>& callback) { catalogueCallback = callback; }
    void SetOrderCallback(const Delegate1<void, bool>& callback) { orderCallback = callback; }

    // The catalogue server's folder ("https://host/merch/"); a '/' is added
    // when missing. Empty: the store is off and Start leaves it at state 0.
    void SetBaseUrl(const std::string& url);
    const std::string& GetBaseUrl() const { return baseUrl; }
    // The web store whose "cart/import/" page takes a web-cart order; empty:
    // web-cart orders do nothing.
    void SetCartUrl(const std::string& url);
    // Opens the web-cart page; OpenURL unless replaced (tests).
    void SetUrlOpener(std::function<bool(const char*)> opener) { urlOpener = std::move(opener); }
    // Time-out of the catalogue, revision and image requests; 0 keeps the
    // HTTP client's default.
    void SetRequestTimeout(int seconds) { requestTimeout = seconds; }
    void SetOrderTimeout(int seconds) { orderTimeout = seconds; }

    void Start(const std::string& language, const std::string& currency);
    // Hands out finished replies.
    void Update();
    // Whether a catalogue, image or order request is outstanding.
    bool HasPending() const;

    int GetState() const { return state; }
    int GetProductCount() const;
    ParvelleProduct* GetProduct(int index);
    int GetPromotionCount() const;
    ParvellePromotion* GetPromotion(int index);
    std::string GetGlobalText(const std::string& field) const;
    std::string GetGlobalTextIn(const std::string& field, const std::string& language) const;
    const std::vector<int>& GetPromotionIndicesForProduct(const std::string& productId) const;

    void PlaceOrder(int mode, const std::vector<const ParvelleProduct*>& products, const std::vector<int>& quantities,
                    const char* deviceId, const char* orderBaseUrl, const char* email, const char* firstName,
                    const char* lastName, const char* language);

    // The form body of a server order (exposed for tests and the order's
    // request).
    static std::string BuildOrderForm(const std::vector<const ParvelleProduct*>& products, const std::vector<int>& quantities,
                                      const char* deviceId, const char* email, const char* firstName, const char* lastName,
                                      const char* language);
    // The web cart's text: a JSON object of product id -> quantity.
    static std::string BuildCartJson(const std::vector<const ParvelleProduct*>& products, const std::vector<int>& quantities);
    // Whether a delete-list entry may be deleted: under "Parvelle/", no "..".
    static bool IsDeletablePath(const std::string& path);

private:
    ParvelleCatalogueSet& Current();
    const ParvelleCatalogueSet& Current() const;

    void Fire();
    void Send(const std::string& url, HttpCompletion completion, uint64_t maxBytes);
    void OnRevision(HttpRequest* request, HttpResponse* response);
    void OnCatalogue(HttpRequest* request, HttpResponse* response);
    void OnImage(HttpRequest* request, HttpResponse* response);
    void OnOrder(HttpRequest* request, HttpResponse* response);

    void RequestCatalogue();
    void UseCachedSet();
    void ApplyNewCatalogue();
    // Requests the images of the set not yet on disk; the number requested.
    int FetchMissingImages(const ParvelleCatalogueSet& set);
    void UseLocalImagePaths(ParvelleCatalogueSet& set);
    void DeletePendingFiles();
    void QueueForDeletion(const std::string& path);
    // A fresh set; the sets it replaces stay alive for the store's life, as
    // callers may still hold their products.
    ParvelleCatalogueSet* NewSet();

    bool ReadFile(const std::string& path, std::string& out, size_t maxBytes) const;
    bool WriteFile(const std::string& path, const void* bytes, size_t size) const;
    bool DeleteFile(const std::string& path) const;
    bool FileSize(const std::string& path, uint32_t& size) const;

    uint32_t fileSystemId;
    Delegate0<void> catalogueCallback;
    Delegate1<void, bool> orderCallback;
    std::unique_ptr<HttpClient> client;
    std::unique_ptr<HttpClient> orderClient;
    std::function<bool(const char*)> urlOpener;

    std::string newRevision;
    std::string cachedRevision;
    ParvelleCatalogueSet* newSet = nullptr;
    ParvelleCatalogueSet* cachedSet = nullptr;
    std::vector<std::unique_ptr<ParvelleCatalogueSet>> sets;
    bool useNewSet = false;

    std::string baseUrl;
    std::string cartUrl;
    std::string language;
    std::string currency;
    int state = 0;
    int imagesRequested = 0;
    int imagesCompleted = 0;
    int requestTimeout = 0;
    int orderTimeout = kOrderTimeoutSeconds;
};

} // namespace Pelvane

/*
 * Moves the catalogue through a chain of replies: Start loads the copy on disk and asks for the
 * revision, OnRevision keeps that copy or requests the new one, OnCatalogue saves and adopts it,
 * and OnImage counts the pictures in. The replies are handed out by Update, which must be called
 * regularly. state is 0 without a catalogue, 1 while none is ready yet, 2 when one is usable but
 * not finished, and 3 when it is complete. Files no longer needed are only listed, and removed at
 * a later Start. Orders go through a client of their own.
 */
#include "Providers/Merch/ParvelleStore.h"

#include "Core/Log.h"
#include "Crypto/UrlEncoding.h"
#include "IO/Files/FileSystemRegistry.h"
#include "Network/HttpClient.h"
#include "Network/HttpResponse.h"
#include "Platform/Views/OpenURL.h"
#include "Services/RemoteConfig/RemoteConfigSettings.h"

#include <json/writer.h>

#include <algorithm>

namespace Pelvane
{

namespace
{

// The delete list is a few paths; anything far larger is not ours.
constexpr size_t kMaxDeleteListBytes = 1u << 20;

std::string WithSlash(const std::string& url)
{
    if (url.empty() || url.back() == '/')
        return url;
    return url + "/";
}

bool Given(const char* text)
{
    return text != nullptr && text[0] != '\0';
}

std::vector<std::string> SplitEntries(const std::string& list)
{
    // Only names followed by ';' count: a last piece without one is not an
    // entry.
    std::vector<std::string> entries;
    // For "a;;b;c" this gives a and b: the empty piece between the two semicolons is skipped and c
    // has no semicolon after it.
    size_t start = 0;
    for (size_t end = list.find(';'); end != std::string::npos; end = list.find(';', start))
    {
        if (end > start)
            entries.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

// The separator goes in front of every field but the first, so callers may leave fields out. A
// null value still sends its key, with an empty value.
void AppendField(std::string& form, const std::string& key, const char* value)
{
    std::string encoded;
    if (!form.empty())
        form += '&';
    form += UrlEncode(key.c_str(), encoded, 1, 1);
    form += '=';
    form += UrlEncode(value != nullptr ? value : "", encoded, 1, 1);
}

// A short list is filled up with ones: three products with quantities 2 and 5 are ordered as 2, 5
// and 1.
int QuantityAt(const std::vector<int>& quantities, size_t index)
{
    return index < quantities.size() ? quantities[index] : 1;
}

} // namespace

ParvelleStore::ParvelleStore(uint32_t fileSystem)
    : fileSystemId(fileSystem), client(HttpClient::Create()), urlOpener([](const char* url) { return OpenURL(url); })
{
    cachedSet = NewSet();
}

ParvelleStore::~ParvelleStore() = default;

void ParvelleStore::SetBaseUrl(const std::string& url)
{
    baseUrl = WithSlash(url);
}

void ParvelleStore::SetCartUrl(const std::string& url)
{
    cartUrl = WithSlash(url);
}

// sets owns each set made here, and a set stays in it after a newer one takes over. A product or
// promotion pointer handed out earlier therefore remains valid across a restart or a new
// catalogue.
ParvelleCatalogueSet* ParvelleStore::NewSet()
{
    sets.push_back(std::make_unique<ParvelleCatalogueSet>());
    return sets.back().get();
}

ParvelleCatalogueSet& ParvelleStore::Current()
{
    return useNewSet && newSet != nullptr ? *newSet : *cachedSet;
}

const ParvelleCatalogueSet& ParvelleStore::Current() const
{
    return useNewSet && newSet != nullptr ? *newSet : *cachedSet;
}

void ParvelleStore::Fire()
{
    catalogueCallback.Call();
}

// --- Files

bool ParvelleStore::ReadFile(const std::string& path, std::string& out, size_t maxBytes) const
{
    FileSystemRegistry& registry = FileSystemRegistry::GetInstance();
    // The size is asked first, so a file over the limit is refused before it is loaded. out is
    // untouched on failure.
    const uint32_t size = registry.GetFileSize(path.c_str(), fileSystemId);
    if (size == InvalidFileSize || size > maxBytes)
        return false;
    uint8_t* data = nullptr;
    uint32_t loaded = 0;
    bool owns = false;
    if (!registry.LoadFile(path.c_str(), data, loaded, fileSystemId, owns))
        return false;
    out.assign(reinterpret_cast<const char*>(data), loaded);
    if (owns)
        delete[] data;
    return true;
}

bool ParvelleStore::WriteFile(const std::string& path, const void* bytes, size_t size) const
{
    IFileStream* stream = FileSystemRegistry::GetInstance().OpenStream(path.c_str(), FileModeWriteNew, fileSystemId);
    if (stream == nullptr)
        return false;
    // An empty file is made without calling Write. A failed Close counts as a failed write, so
    // callers do not rely on the file.
    const bool written = size == 0 || stream->Write(bytes, static_cast<uint32_t>(size));
    const bool closed = written && stream->Close();
    delete stream;
    return closed;
}

bool ParvelleStore::DeleteFile(const std::string& path) const
{
    IFileSystem* fs = FileSystemRegistry::GetInstance().Find(fileSystemId);
    return fs != nullptr && fs->Delete(path.c_str());
}

bool ParvelleStore::FileSize(const std::string& path, uint32_t& size) const
{
    size = FileSystemRegistry::GetInstance().GetFileSize(path.c_str(), fileSystemId);
    return size != InvalidFileSize;
}

// Applied both when a path is listed and when the list is read back from disk. The folder itself
// is refused, and so is a path with ".." or a backslash anywhere.
bool ParvelleStore::IsDeletablePath(const std::string& path)
{
    return path.rfind(kFolder, 0) == 0 && path.size() > std::char_traits<char>::length(kFolder) &&
           path.find("..") == std::string::npos && path.find('\\') == std::string::npos;
}

void ParvelleStore::DeletePendingFiles()
{
    std::string list;
    if (!ReadFile(kDeleteListFile, list, kMaxDeleteListBytes))
        return;
    for (const std::string& entry : SplitEntries(list))
    {
        if (IsDeletablePath(entry))
            DeleteFile(entry);
        else
            PELVANE_LOG_WARNING("Merchandise: a pending deletion outside the catalogue folder was ignored");
    }
    // Removed last, so a run that is cut short starts over with the same list next time.
    DeleteFile(kDeleteListFile);
}

void ParvelleStore::QueueForDeletion(const std::string& path)
{
    if (!IsDeletablePath(path))
        return;
    std::string list;
    ReadFile(kDeleteListFile, list, kMaxDeleteListBytes);
    const std::vector<std::string> entries = SplitEntries(list);
    if (std::find(entries.begin(), entries.end(), path) != entries.end())
        return;
    list += path;
    // The closing semicolon makes it an entry: SplitEntries ignores a last piece without one.
    list += ';';
    WriteFile(kDeleteListFile, list.data(), list.size());
}

// --- Start and the catalogue

void ParvelleStore::Start(const std::string& newLanguage, const std::string& newCurrency)
{
    language = newLanguage;
    currency = newCurrency;
    imagesRequested = imagesCompleted = 0;
    if (baseUrl.empty())
    {
        state = 0;
        Fire();
        return;
    }
    // Only the catalogue client is replaced below; an order still under way keeps its client and
    // its answer.
    state = 1;
    // A restart drops the replies of the previous one.
    client.reset(HttpClient::Create());
    // Comes before the files are looked at, so a picture removed here counts as missing and is
    // requested again if the catalogue in use still names it.
    DeletePendingFiles();

    cachedRevision.clear();
    std::string revision;
    if (ReadFile(kRevisionFile, revision, kMaxRevisionBytes) && ParvelleCatalogue::IsCleanName(revision))
        cachedRevision = revision;
    cachedSet = NewSet();
    useNewSet = false;
    newSet = nullptr;
    std::string text;
    Json::Value document;
    // Any failure leaves the cached set empty, which makes OnRevision request the catalogue even
    // if the revision is unchanged.
    if (!cachedRevision.empty() && ReadFile(kFolder + cachedRevision + ".json", text, ParvelleCatalogue::kMaxBytes) &&
        ParvelleCatalogue::Parse(text, document))
        cachedSet->Read(document);
    if (!cachedSet->products.empty() && state != 3)
        state = 2;
    Fire();

    Send(baseUrl + "getProductsRevision.txt", HttpCompletion(this, &ParvelleStore::OnRevision), kMaxRevisionBytes);
}

void ParvelleStore::Send(const std::string& url, HttpCompletion completion, uint64_t maxBytes)
{
    HttpRequest request(url.c_str(), HttpRequest::MethodGet);
    request.SetCompletion(completion);
    request.SetTimeout(requestTimeout);
    client->SetMaxResponseSize(maxBytes);
    client->Send(request);
}

void ParvelleStore::Update()
{
    if (client)
        client->Update();
    if (orderClient)
        orderClient->Update();
}

bool ParvelleStore::HasPending() const
{
    return (client && client->HasPending()) || (orderClient && orderClient->HasPending());
}

void ParvelleStore::OnRevision(HttpRequest*, HttpResponse* response)
{
    std::string body;
    // The reply must be the bare name: a trailing line break is enough to make it unusable. It
    // goes into both an address and a file name.
    if (response == nullptr || response->GetStatusCode() != 200 || response->GetBodySize() > kMaxRevisionBytes ||
        !response->GetBodyAsString(body) || !ParvelleCatalogue::IsCleanName(body))
    {
        if (response != nullptr && response->GetStatusCode() == 200)
            PELVANE_LOG_WARNING("Merchandise: the catalogue revision is not a usable name; the cached catalogue stays");
        UseCachedSet();
        return;
    }
    newRevision = body;
    // With r1 on disk, the answer r2 leads to a request for r2.json. The answer r1 keeps the
    // cached set, unless that has no products, in which case r1.json is requested again.
    if (newRevision != cachedRevision || cachedSet->products.empty())
        RequestCatalogue();
    else
        UseCachedSet();
}

void ParvelleStore::RequestCatalogue()
{
    Send(baseUrl + newRevision + ".json", HttpCompletion(this, &ParvelleStore::OnCatalogue), ParvelleCatalogue::kMaxBytes);
}

void ParvelleStore::OnCatalogue(HttpRequest*, HttpResponse* response)
{
    std::string text;
    Json::Value document;
    if (response == nullptr || response->GetStatusCode() != 200 || response->GetBodySize() > ParvelleCatalogue::kMaxBytes)
    {
        UseCachedSet();
        return;
    }
    const std::vector<uint8_t> body = response->ReleaseBody();
    text.assign(body.begin(), body.end());
    if (!ParvelleCatalogue::Parse(text, document))
    {
        PELVANE_LOG_WARNING("Merchandise: the catalogue does not parse; the cached catalogue stays");
        UseCachedSet();
        return;
    }
    // Saved before it is adopted, because ApplyNewCatalogue records the revision and the next
    // Start looks for the file under that name. The text is kept as received, web addresses
    // included.
    if (!WriteFile(kFolder + newRevision + ".json", text.data(), text.size()))
    {
        UseCachedSet();
        return;
    }
    ParvelleCatalogueSet* set = NewSet();
    const int dropped = set->Read(document);
    if (dropped > 0)
        PELVANE_LOG_WARNING("Merchandise: %d catalogue images with an unusable address were left out", dropped);
    newSet = set;
    ApplyNewCatalogue();
}

void ParvelleStore::UseCachedSet()
{
    if (!cachedSet->products.empty())
    {
        state = 2;
        // The order matters: fetching works from web addresses, and UseLocalImagePaths replaces
        // them. The other way round no product image would be requested.
        const int requested = FetchMissingImages(*cachedSet);
        UseLocalImagePaths(*cachedSet);
        if (requested == 0)
            state = 3;
    }
    else
        state = 0;
    Fire();
}

void ParvelleStore::ApplyNewCatalogue()
{
    // An empty catalogue does not replace the cached one: the current set and the recorded
    // revision stay as they are.
    if (newSet->products.empty())
    {
        DeleteFile(kDeleteListFile);
        newSet = nullptr;
        UseCachedSet();
        return;
    }
    const int requested = FetchMissingImages(*newSet);
    UseLocalImagePaths(*newSet);
    // Both sets need local paths before the comparison below, which is on the path text.
    UseLocalImagePaths(*cachedSet);
    for (const ParvelleProduct& old : cachedSet->products)
    {
        for (int i = 0; i < old.GetImageCount(); ++i)
        {
            const std::string path = old.GetImage(i);
            // If the old products use p1.png and p2.png and the new ones p2.png and p3.png, p1.png
            // is listed for deletion and p2.png stays.
            const bool held = std::any_of(newSet->products.begin(), newSet->products.end(),
                                          [&](const ParvelleProduct& product) { return product.HasImage(path); });
            if (!held)
                QueueForDeletion(path);
        }
    }
    // Written after the catalogue file, so the recorded revision names a file that is already
    // there.
    WriteFile(kRevisionFile, newRevision.data(), newRevision.size());
    // Without the second test, a catalogue fetched again under the same revision would list the
    // file just saved for deletion.
    if (!cachedRevision.empty() && cachedRevision != newRevision)
        QueueForDeletion(kFolder + cachedRevision + ".json");
    state = requested > 0 ? 2 : 3;
    // The switch comes before the callback, so a listener that asks for products gets the new
    // ones.
    useNewSet = true;
    Fire();
}

// --- Images

int ParvelleStore::FetchMissingImages(const ParvelleCatalogueSet& set)
{
    imagesRequested = imagesCompleted = 0;
    std::set<std::string> requestedNames;
    auto fetch = [&](const std::string& url) {
        if (!ParvelleCatalogue::IsWebUrl(url))
            return;
        const std::string name = ParvelleCatalogue::GetFileNameFromPath(url);
        // Files are kept by name alone, so two addresses ending in the same name give one request
        // and one file.
        if (!ParvelleCatalogue::IsCleanName(name) || requestedNames.contains(name))
            return;
        uint32_t size = 0;
        if (FileSize(kImagesFolder + name, size) && size > 0)
            return;
        requestedNames.insert(name);
        ++imagesRequested;
        Send(url, HttpCompletion(this, &ParvelleStore::OnImage), kMaxImageBytes);
    };
    for (const ParvelleProduct& product : set.products)
        for (int i = 0; i < product.GetImageCount(); ++i)
            fetch(product.GetImage(i));
    for (const ParvellePromotion& promotion : set.promotions)
        for (int i = 0; i < promotion.GetImageCount(); ++i)
            fetch(promotion.GetImage(i));
    return imagesRequested;
}

// Can be repeated: a path already local is not a web address and is left alone. Promotion images
// keep their addresses.
void ParvelleStore::UseLocalImagePaths(ParvelleCatalogueSet& set)
{
    for (ParvelleProduct& product : set.products)
    {
        for (int i = 0; i < product.GetImageCount(); ++i)
        {
            const std::string url = product.GetImage(i);
            if (ParvelleCatalogue::IsWebUrl(url))
                product.SetImage(i, kImagesFolder + ParvelleCatalogue::GetFileNameFromPath(url));
        }
    }
}

void ParvelleStore::OnImage(HttpRequest* request, HttpResponse* response)
{
    const std::string name = ParvelleCatalogue::GetFileNameFromPath(request->GetUrl());
    if (response != nullptr && response->GetStatusCode() == 200 && response->GetBodySize() <= kMaxImageBytes &&
        ParvelleCatalogue::IsCleanName(name))
    {
        const std::vector<uint8_t> body = response->ReleaseBody();
        if (!WriteFile(kImagesFolder + name, body.data(), body.size()))
            PELVANE_LOG_WARNING("Merchandise: an image could not be saved");
    }
    // A failed download counts as well, or state would stay at 2. With three requested and one
    // failed, the third reply still makes 3 of 3; a later FetchMissingImages finds the file
    // missing and asks again.
    ++imagesCompleted;
    if (imagesCompleted == imagesRequested)
    {
        state = 3;
        Fire();
    }
}

// --- The current set

int ParvelleStore::GetProductCount() const
{
    return static_cast<int>(Current().products.size());
}

ParvelleProduct* ParvelleStore::GetProduct(int index)
{
    std::vector<ParvelleProduct>& products = Current().products;
    if (index < 0 || index >= static_cast<int>(products.size()))
        return nullptr;
    ParvelleProduct& product = products[static_cast<size_t>(index)];
    // Language and currency are stamped on at each call, so a product obtained before a restart
    // keeps the earlier ones.
    product.SetLanguageAndCurrency(language, currency);
    return &product;
}

int ParvelleStore::GetPromotionCount() const
{
    return static_cast<int>(Current().promotions.size());
}

ParvellePromotion* ParvelleStore::GetPromotion(int index)
{
    std::vector<ParvellePromotion>& promotions = Current().promotions;
    if (index < 0 || index >= static_cast<int>(promotions.size()))
        return nullptr;
    ParvellePromotion& promotion = promotions[static_cast<size_t>(index)];
    promotion.SetLanguageAndCurrency(language, currency);
    return &promotion;
}

std::string ParvelleStore::GetGlobalText(const std::string& field) const
{
    return Current().globals.GetText(field, language);
}

std::string ParvelleStore::GetGlobalTextIn(const std::string& field, const std::string& inLanguage) const
{
    return Current().globals.GetText(field, inLanguage);
}

const std::vector<int>& ParvelleStore::GetPromotionIndicesForProduct(const std::string& productId) const
{
    static const std::vector<int> none;
    const auto& index = Current().promotionsByProduct;
    const auto found = index.find(productId);
    return found != index.end() ? found->second : none;
}

// --- Orders

std::string ParvelleStore::BuildOrderForm(const std::vector<const ParvelleProduct*>& products, const std::vector<int>& quantities,
                                          const char* deviceId, const char* email, const char* firstName,
                                          const char* lastName, const char* orderLanguage)
{
    std::string form;
    if (Given(firstName) && Given(lastName))
    {
        AppendField(form, "customer[firstName]", firstName);
        AppendField(form, "customer[lastName]", lastName);
    }
    if (orderLanguage != nullptr)
        AppendField(form, "customer[lang]", orderLanguage);
    AppendField(form, "customer[email]", email);
    AppendField(form, "customer[deviceID]", deviceId);
    for (size_t i = 0; i < products.size(); ++i)
    {
        if (products[i] == nullptr)
            continue;
        // Numbered by position in the caller's list, and quantities are matched the same way. A,
        // null, B with quantities 1, 4, 2 gives items[0] with 1 and items[2] with 2.
        const std::string item = "items[" + std::to_string(i) + "]";
        AppendField(form, item + "[productID]", products[i]->GetProductId().c_str());
        AppendField(form, item + "[quantity]", std::to_string(QuantityAt(quantities, i)).c_str());
    }
    return form;
}

std::string ParvelleStore::BuildCartJson(const std::vector<const ParvelleProduct*>& products, const std::vector<int>& quantities)
{
    Json::Value cart(Json::objectValue);
    for (size_t i = 0; i < products.size(); ++i)
        if (products[i] != nullptr)
            cart[products[i]->GetProductId()] = QuantityAt(quantities, i);
    Json::StreamWriterBuilder writer;
    // Keeps the text on one line without spaces, as in {"A":2,"B":1}, before it goes into the
    // address.
    writer["indentation"] = "";
    return Json::writeString(writer, cart);
}

void ParvelleStore::PlaceOrder(int mode, const std::vector<const ParvelleProduct*>& products, const std::vector<int>& quantities,
                               const char* deviceId, const char* orderBaseUrl, const char* email, const char* firstName,
                               const char* lastName, const char* orderLanguage)
{
    if (mode == 0)
    {
        const std::string base = orderBaseUrl != nullptr ? orderBaseUrl : "";
        // The address comes with the call rather than from a setting, so it is checked here. On
        // refusal the order callback hears of it at once, within PlaceOrder.
        if (!RemoteConfigSettings::IsAllowedServerUrl(base))
        {
            PELVANE_LOG_WARNING("Merchandise: no usable order address; the order is not sent");
            orderCallback.Call(false);
            return;
        }
        // Made at the first order and kept apart from the catalogue client, which Start replaces.
        if (!orderClient)
            orderClient.reset(HttpClient::Create());
        HttpRequest request((WithSlash(base) + "parvelle/redirect.php?t=placeOrder").c_str(), HttpRequest::MethodPost);
        request.AddHeader("Content-Type: application/x-www-form-urlencoded");
        const std::string form = BuildOrderForm(products, quantities, deviceId, email, firstName, lastName, orderLanguage);
        request.AppendBody(form.data(), static_cast<uint32_t>(form.size()));
        request.SetTimeout(orderTimeout);
        request.SetCompletion(HttpCompletion(this, &ParvelleStore::OnOrder));
        orderClient->Send(request);
    }
    else if (mode == 1)
    {
        // In this mode the order callback is not called, whether or not the page opens.
        if (cartUrl.empty())
        {
            PELVANE_LOG_INFO("Merchandise: the web cart is off (merch_cart_url is empty)");
            return;
        }
        std::string encoded;
        const std::string url = cartUrl + "cart/import/" + UrlEncode(BuildCartJson(products, quantities).c_str(), encoded, 1, 1);
        if (urlOpener)
            urlOpener(url.c_str());
    }
}

void ParvelleStore::OnOrder(HttpRequest*, HttpResponse* response)
{
    // Only status 200 counts as success; a null response is a failure.
    const bool ok = response != nullptr && response->GetStatusCode() == 200;
    orderCallback.Call(ok);
}

} // namespace Pelvane

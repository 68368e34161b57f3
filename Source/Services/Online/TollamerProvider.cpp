// The provider's life cycle: the one instance, start-up and shutdown, the
// product documents, the device document, the sync endpoint, the state file
// "tollamer.json", the current account and the stored values.
//
// Sections: instance; construction and life cycle; product documents and
// the device; endpoint; state file and current account; stored values and
// questions.
#include "Services/Online/TollamerProvider.h"

#include "Core/Log.h"
#include "Core/Shell/Device.h"
#include "Core/Shell/DeviceProperties.h"
#include "Core/Shell/PelvaneGame.h"
#include "Core/Vars/NamedValueStore.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/File.h"
#include "IO/Saving/DurableWrite.h"
#include "IO/Saving/SaveCommit.h"
#include "Network/HttpClient.h"
#include "Network/LoopbackHost.h"
#include "Services/Interfaces/UpdateCheckService.h"
#include "Services/Online/Media/TollamerMediaSide.h"
#include "Services/Online/OnlineFolders.h"
#include "Services/Online/Scores/TollamerStatistics.h"
#include "Services/Online/Sync/TollamerSyncCodec.h"
#include "Services/Online/TollamerAccount.h"
#include "Services/Social/IPurchaseStore.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/ProductCatalogue.h"

#include <json/reader.h>
#include <json/writer.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace Pelvane
{

namespace
{

// Set by Start and cleared by Shutdown or the destructor; while it is set, Start does nothing.
TollamerProvider* instance = nullptr;

// A state file larger than this is not read.
constexpr size_t kMaxStateFileBytes = 1u << 20;

// The feature numbers Initialise switches on, one SetSupportsFeature call for each.
constexpr int kFeatures[] = {0, 1, 2, 11, 12, 16, 20, 23, 25, 26, 27};

// Comments in the text are accepted but not kept. False covers a syntax error as well as nesting
// deeper than 64 levels, which the reader reports by throwing; the catch keeps that from reaching
// the callers.
bool ParseJson(const std::string& text, Json::Value& out)
{
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = false;
    builder["stackLimit"] = 64;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try
    {
        return reader->parse(text.data(), text.data() + text.size(), &out, nullptr);
    }
    catch (const Json::Exception&)
    {
        return false;
    }
}

// An empty indentation makes the writer put the whole value on one line; the newline then ends the
// file.
std::string CompactLine(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value) + "\n";
}

// A device property that is present and not empty.
bool Property(int32_t key, std::string& out)
{
    const char* text = DeviceProperties::Has(key) ? DeviceProperties::Get(key) : nullptr;
    if (text == nullptr || *text == '\0')
        return false;
    out = text;
    return true;
}

bool IsDigits(std::string_view text)
{
    // Without this an empty text would pass the loop and count as a number; SplitHost relies on
    // the refusal for "host:".
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Lets through letters, digits, dots and hyphens only, so a "/", "@" or "?" in the setting cannot
// change the shape of the address SelectEndpoint builds. 253 characters is the longest DNS name in
// text form. A dotted IPv4 address passes too.
bool IsHostName(std::string_view text)
{
    if (text.empty() || text.size() > 253)
        return false;
    for (const char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    return text.front() != '.' && text.front() != '-';
}

// Checks the brackets and the characters, not the grouping of the address: "[::1]" passes, "[]" is
// too short.
bool IsIpv6Literal(std::string_view text)
{
    if (text.size() < 3 || text.front() != '[' || text.back() != ']')
        return false;
    for (const char c : text.substr(1, text.size() - 2))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
            return false;
    return true;
}

// "host" or "host:port" (an IPv6 host in brackets) split and checked.
bool SplitHost(const std::string& text, std::string& host, int& port)
{
    std::string_view view = text;
    port = 0;
    size_t colon = std::string_view::npos;
    // Inside brackets the colons belong to the address, so only a colon right after "]" starts a
    // port. For "[::1]:8080" the bracket closes at index 4, the colon is at 5, the host is "[::1]"
    // and the port 8080.
    if (!view.empty() && view.front() == '[')
    {
        const size_t close = view.find(']');
        if (close == std::string_view::npos)
            return false;
        if (close + 1 < view.size())
        {
            if (view[close + 1] != ':')
                return false;
            colon = close + 1;
        }
    }
    else
    {
        // The first colon splits the text, so an IPv6 address without brackets is refused: "::1"
        // gives an empty host and the port text ":1".
        colon = view.find(':');
    }
    std::string_view hostPart = colon == std::string_view::npos ? view : view.substr(0, colon);
    if (colon != std::string_view::npos)
    {
        const std::string_view portPart = view.substr(colon + 1);
        // At most five digits keep the number well within an int, then the range is checked:
        // "70000" has five digits but is refused, and so is "0". Port 0 after a true return
        // therefore means that no port was given.
        if (!IsDigits(portPart) || portPart.size() > 5 ||
            std::from_chars(portPart.data(), portPart.data() + portPart.size(), port).ec != std::errc() || port < 1 ||
            port > 65535)
            return false;
    }
    if (!IsHostName(hostPart) && !IsIpv6Literal(hostPart))
        return false;
    // host is written only on success, while port may already hold a parsed number when the host
    // part is refused; callers must not use port after false.
    host = hostPart;
    return true;
}

// The path (and fixed port) of each "SERVER"; null for a name the table
// does not hold.
struct ServerPath
{
    const char* name;
    const char* path;
    int port;
};

// Port 0 adds no port to the address, which leaves the scheme's default. A port in the host
// setting goes before the one in this table.
constexpr ServerPath kServers[] = {
    {"live", "/0.5/sync/sync.php", 0},  {"beta", "/sync/sync.php", 0},     {"alpha", "/sync/sync.php", 8080},
    {"devm", "/sync/sync.php", 0},      {"devg", "/sync/sync.php", 0},     {"stag", "/0.5/sync/sync.php", 0},
    {"stag2", "/0.5/sync/sync.php", 0}, {"dev", "/0.5/sync/sync.php", 0},  {"china", "/0.5/sync/sync.php", 0},
};

// The match is exact and case-sensitive: "Live" is not found. The result points into the static
// table, so it stays valid.
const ServerPath* FindServer(const std::string& name)
{
    for (const ServerPath& server : kServers)
        if (name == server.name)
            return &server;
    return nullptr;
}

// Replaces file with text through a temporary file, fsync and rename.
bool WriteFileReplacing(const std::string& file, const std::string& text)
{
    std::string why;
    return ReplaceFileDurably(file, text, why);
}

} // namespace

// --- Instance

namespace
{

// Null means that no maker is called and Start goes on with the stores the manager already has.
TollamerProvider::PurchaseStoreMaker g_storeMaker = nullptr;

} // namespace

// Takes effect at the next Start that makes a provider, so it must be set before Start.
void TollamerProvider::SetPurchaseStoreMaker(PurchaseStoreMaker maker)
{
    g_storeMaker = maker;
}

void TollamerProvider::Start()
{
    Start(SocialNetworkManager::GetInstance(), NamedValueStore::GetInstance(), ProductCatalogue::GetInstance());
}

void TollamerProvider::Start(SocialNetworkManager& manager, NamedValueStore& values, ProductCatalogue& catalogue)
{
    // A second Start changes nothing, not even the current store.
    if (instance != nullptr)
        return;
    // The maker gets the manager before a store is selected, so a store it adds can be the one
    // selected on the next step.
    if (g_storeMaker != nullptr)
        g_storeMaker(manager);
    manager.SetCurrentStore(kDefaultStoreId);
    instance = new TollamerProvider(manager, values, catalogue);
    // The handler is a static function, not bound to this instance, and Start can run again after
    // a Shutdown. The check keeps it from being registered twice, which would forward each change
    // twice.
    const Delegate1<void, bool> forward(&TollamerProvider::ForwardServicesOnline);
    if (!UpdateCheckService::ServicesOnlineEvent().IsRegistered(forward))
        UpdateCheckService::ServicesOnlineEvent().Register(forward);
    // The instance pointer is already set here, so code that runs from this call on finds the
    // provider through GetInstance.
    manager.AddProvider(instance);
    manager.SetInventoryProvider(kProviderId);
}

// Null before Start and again after Shutdown.
TollamerProvider* TollamerProvider::GetInstance()
{
    return instance;
}

// --- Construction and life cycle

TollamerProvider::TollamerProvider(SocialNetworkManager& m, NamedValueStore& v, ProductCatalogue& c)
    : manager(m), values(v), productCatalogue(c), mediaSide(std::make_unique<TollamerMediaSide>(*this)),
      httpClient(HttpClient::Create()), state(Json::nullValue)
{
    // Every reply of the service is read by the sync codec: one it would
    // refuse is not held whole first.
    httpClient->SetMaxResponseSize(TollamerSyncCodec::kMaxReplyBodyBytes);
}

TollamerProvider::~TollamerProvider()
{
    // Both lists are members and end with this object, so SaveCommit must not keep their
    // addresses.
    SaveCommit::Leave(&deferredSyncs);
    SaveCommit::Leave(&pendingSyncs);
    // Released without a Shutdown: the accounts are the registry's, never
    // the base's to release.
    SetLocalUser(nullptr);
    // After a Shutdown the pointer is already null and the accounts are gone, so this runs only
    // for a provider deleted without one.
    if (instance == this)
    {
        TollamerAccount::DestroyAll();
        instance = nullptr;
    }
}

// The order of steps matters. The language and the folders are needed by CreateDocuments, the
// media side loads from a document made there, and ReadStateFile sets the current account that the
// catalogue and equipped steps at the end are given.
void TollamerProvider::Initialise()
{
    SetSignedIn(false);
    if (const PelvaneGame* game = PelvaneGame::Peek())
        language = game->GetLanguageCode();

    // An empty folder text is the mark for "memory only" in CreateDocuments, ReadStateFile and
    // SaveStateFile, so nothing from an earlier call may stay in these.
    saveFolder.clear();
    sharedFolder.clear();
    productFolder.clear();
    if (OnlineFolders::GetSaveFolder(saveFolder))
    {
        // The product folder is asked for only once the shared one is there. If the shared folder
        // fails, both stay empty and no document gets a file.
        if (!OnlineFolders::Shared(saveFolder, sharedFolder))
            sharedFolder.clear();
        else if (!OnlineFolders::Product(saveFolder, GetSetting("PRODUCT_ID"), productFolder))
            productFolder.clear();
    }
    else
    {
        saveFolder.clear();
        PELVANE_LOG_WARNING("Online service: no save folder; its documents are kept in memory only");
    }

    CreateDocuments();
    for (const int feature : kFeatures)
        SetSupportsFeature(feature, true);

    ReadStateFile();
    mediaSide->Load(media->GetData(), sharedFolder, language);
    ApplyOfflineData();
    // When the product info is ready already, neither the lookups nor the store refresh is needed.
    // The manager may have no current store, hence the null check.
    if (!productCatalogue.IsProductInfoReady())
    {
        ApplySkuLookups();
        if (IPurchaseStore* store = manager.GetCurrentStore())
            store->RefreshProducts();
    }
    // The empty delegate means that nobody is told when the catalogue has been applied.
    ApplyCatalogue(Delegate0<void>(), GetCurrentAccount());
    ApplyEquipped(GetCurrentAccount());
    // Parked syncs are not put back here: the first sync sends them again
    // under their own keys, so the server counts each once.
}

void TollamerProvider::Update()
{
    // The client is gone after Shutdown; the two steps below do not depend on this check.
    if (httpClient != nullptr)
        httpClient->Update();
    UpdateSync();
    mediaSide->Update();
}

TollamerInterstitials* TollamerProvider::GetInterstitials() const
{
    return mediaSide->GetInterstitials();
}

TollamerNewsFeed* TollamerProvider::GetNewsFeed() const
{
    return mediaSide->GetNewsFeed();
}

void TollamerProvider::SetServicesOnline(bool online)
{
    // Only a real change goes on, so repeated "online" reports do not resume the syncs again and
    // again.
    if (servicesOnline == online)
        return;
    servicesOnline = online;
    PELVANE_LOG_INFO("Online service: %s", online ? "online again" : "offline: no sync and no download");
    if (online)
        ResumeSyncs();
}

// Takes things down in order of use: the media side stops while its documents still exist, the
// client goes before the sync state its completions would touch, and the accounts go once nothing
// points at them.
void TollamerProvider::Shutdown()
{
    mediaSide->Stop();
    // Deleting the client cancels what is in flight: no completion runs
    // after this.
    httpClient.reset();
    // No reply can come for these any more. The waiting callback is replaced, not called, so its
    // owner hears nothing of the cancelled sync.
    pendingSyncs.clear();
    pendingAccount = nullptr;
    pendingCallback = SocialResultCallback();
    // CreateDocuments makes only what is null, so the reset also lets a later Initialise load the
    // documents from disk again.
    for (auto* document : {&device, &catalogue, &categories, &currencies, &productSettings, &media,
                           &paymentProviders, &leaderboards, &achievements})
        document->reset();
    TollamerStatistics::GetInstance().Close();
    // The local user points at an account that DestroyAll deletes, so it is cleared first; the
    // other order would leave a dangling pointer.
    SetLocalUser(nullptr);
    TollamerAccount::DestroyAll();
    ISocialNetworkProvider::Shutdown();
    if (instance == this)
        instance = nullptr;
}

// The document belongs to TollamerStatistics. CreateDocuments opens it and Shutdown closes it, so
// the reference is for use between the two.
TollamerDocument& TollamerProvider::Statistics()
{
    return TollamerStatistics::GetInstance().GetDocument();
}

// Starts a sync for the current account with an empty callback, so the caller gets no result.
void TollamerProvider::Connect()
{
    SendSync(SocialResultCallback(), GetCurrentAccount());
}

int TollamerProvider::ShowView(int, const char*)
{
    return 0;
}

// --- Product documents and the device

void TollamerProvider::CreateDocuments()
{
    // Without a folder a document lives in memory only.
    const auto make = [](const std::string& folder, const char* file) {
        // The folder text and the file name are joined as they are, so a folder must end with its
        // separator.
        return folder.empty() ? std::make_unique<TollamerDocument>(std::string(), false)
                              : std::make_unique<TollamerDocument>(folder + file, true);
    };
    // A document that exists is kept with its data when this runs again, and the device document
    // is filled only when it is new. The leaderboard and achievement lists at the end are the
    // exception.
    if (!device)
    {
        device = make(sharedFolder, "Device.json");
        FillDeviceDocument();
    }
    if (!catalogue)
    {
        catalogue = make(productFolder, "Catalogue.json");
        catalogue->SetAlwaysUpload("version", true);
    }
    if (!categories)
        categories = make(productFolder, "Categories.json");
    if (!currencies)
        currencies = make(productFolder, "Currencies.json");
    if (!productSettings)
        productSettings = make(productFolder, "productsettings.json");
    if (!media)
        media = make(productFolder, "Media.json");
    if (!paymentProviders)
        paymentProviders = make(productFolder, "PaymentProviders.json");
    TollamerStatistics::GetInstance().Open(sharedFolder.empty() ? std::string()
                                                                : sharedFolder + TollamerStatistics::kFile);
    // The leaderboard and achievement lists are read anew each time.
    for (auto [document, file] : {std::pair{&leaderboards, "Leaderboards.json"}, {&achievements, "Achievements.json"}})
    {
        // Saved first, so that changes held in memory are in the file before the new document is
        // made for it.
        if (*document)
            (*document)->Save();
        document->reset();
        *document = make(productFolder, file);
    }
}

// Refreshes the device data over what was stored earlier. A value the device does not report
// mostly leaves the stored one in place, and the file is written at most once, at the end.
void TollamerProvider::FillDeviceDocument()
{
    if (!device)
        return;
    TollamerDocument& document = *device;
    // The text before and after the update is compared below, so a start where nothing changed
    // does not write the file.
    const std::string before = TollamerDocument::CompactText(document.GetData());
    // The last argument keeps SetText from saving, which would otherwise write the file once for
    // each key.
    const auto set = [&](const char* key, const std::string& value) { document.SetText(key, value, false); };
    const auto setProperty = [&](const char* key, int32_t property) {
        std::string value;
        if (Property(property, value))
            set(key, value);
    };
    // The values below are read from DeviceProperties, so its table must be built first.
    DeviceProperties::EnsureBuilt();
    const PelvaneGame* game = PelvaneGame::Peek();

    if (game != nullptr && *game->GetVersionText() != '\0')
        set("version", game->GetVersionText());
    // The shared id goes first, then property 4, then the device identifier. If none gives a text,
    // the stored "deviceId" stays.
    std::string deviceId;
    if (GetSharedDeviceId(deviceId) && !deviceId.empty())
        set("deviceId", deviceId);
    else if (Property(4, deviceId) || Property(DeviceProperties::DeviceIdentifier, deviceId))
        set("deviceId", deviceId);
    setProperty("uuid", 6);
    setProperty("devicetype", DeviceProperties::HardwareModel);
    setProperty("touchscreencapability", 9);
    set("language", language);
    setProperty("packagename", 12);
    setProperty("packageversion", 13);
    setProperty("model", 14);
    setProperty("manufacturer", 15);
    setProperty("wifi", 17);
    // Unlike the optional properties this key is written on every run, with "US" when the device
    // names no country. GetCountry falls back on it when the account has none.
    std::string country;
    set("localecountry", Property(DeviceProperties::CountryCode, country) ? country : std::string("US"));
    setProperty("platformVersion", DeviceProperties::SystemVersion);
    set("platform", "iOS");
    set("productId", GetSetting("PRODUCT_ID"));
    if (game != nullptr && *game->GetVersionString() != '\0')
        set("buildId", game->GetVersionString());

    // These values are written straight into the data, past SetText, so each needs its own
    // MarkChanged to count as changed. Only the exact text "true" switches a build flag on; "TRUE"
    // or "1" gives false.
    Json::Value& data = document.GetData();
    data["hdBuild"] = std::strcmp(GetSetting("HD_BUILD"), "true") == 0;
    document.MarkChanged("hdBuild");
    data["liteBuild"] = std::strcmp(GetSetting("LITE_BUILD"), "true") == 0;
    document.MarkChanged("liteBuild");
    data["marketingFamily"] = GetSetting("MARKETING_FAMILY");
    document.MarkChanged("marketingFamily");
    // Only the file's presence and form count: it must load, be no larger than 1 MiB and parse as
    // an object or null. Its content is not used. Otherwise "market" stays as it was stored.
    File sku(kSkuFile);
    if (sku.Load() && sku.GetSize() <= kMaxStateFileBytes)
    {
        Json::Value parsed;
        const std::string text(reinterpret_cast<const char*>(sku.GetData()), sku.GetSize());
        if (ParseJson(text, parsed) && (parsed.isObject() || parsed.isNull()))
        {
            data["market"] = "Apple";
            document.MarkChanged("market");
        }
    }
    if (TollamerDocument::CompactText(document.GetData()) != before)
        document.Save();

    SelectEndpoint();
}

// --- Endpoint

void TollamerProvider::SelectEndpoint()
{
    // Turns the "SERVER" setting into a full address in three steps: the table gives path and
    // fixed port, the setting "online_host_" plus the name gives the host, and the host decides
    // the scheme. An empty endpoint is the result when no usable host is set.
    const std::string setting = GetSetting("SERVER");
    const ServerPath* server = FindServer(setting);
    if (server == nullptr)
    {
        // Any other value leaves the endpoint as it is: at first, the live one.
        if (!serverName.empty())
            return;
        server = FindServer("live");
    }
    serverName = server->name;
    // The second staging name is the same server as the first.
    const std::string hostKey = std::string("online_host_") + (serverName == "stag2" ? "stag" : serverName);
    const std::string hostText = Settings::GetInstance().GetString(hostKey.c_str()).CStr();
    std::string host;
    int port = 0;
    if (hostText.empty() || !SplitHost(hostText, host, port))
    {
        // Cleared so that an address from an earlier call does not stay in use under the new
        // server name.
        endpoint.clear();
        endpointIsLoopback = false;
        // An empty setting is a build without the service, not a fault.
        if (hostText.empty())
            PELVANE_LOG_INFO("Online service: the setting %s names no usable host (it is empty); nothing is sent",
                             hostKey.c_str());
        else
            PELVANE_LOG_WARNING("Online service: the setting %s names no usable host; nothing is sent",
                                hostKey.c_str());
        return;
    }
    if (port == 0)
        port = server->port;
    // Plain http is used for this device itself only; any other host gets https.
    endpointIsLoopback = IsLoopbackHost(host);
    endpoint = std::string(endpointIsLoopback ? "http://" : "https://") + host;
    if (port != 0)
        endpoint += ":" + std::to_string(port);
    endpoint += server->path;
}

// --- State file and current account

void TollamerProvider::ReadStateFile()
{
    // Starts from the defaults, "Guest" and the default store, and lets a readable file replace
    // them. A missing file is no error and leaves the defaults.
    state = Json::Value(Json::nullValue);
    std::string name = TollamerAccount::kGuestName;
    int storeId = kDefaultStoreId;
    bool selectStore = true;
    const std::string path = sharedFolder.empty() ? std::string() : sharedFolder + kStateFile;
    std::string text;
    bool opened = false;
    if (!path.empty())
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
        {
            opened = true;
            char buffer[4096];
            ssize_t got = 0;
            // Reading stops soon after the limit: the text can pass it by one buffer at most,
            // which is enough for the size test below to refuse the file without holding all of
            // it.
            while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kMaxStateFileBytes)
                text.append(buffer, size_t(got));
            ::close(fd);
        }
    }
    if (opened)
    {
        Json::Value parsed;
        // An oversized text is refused before it is parsed. An array, number or text is refused
        // too, because the member lookups below work only on an object or null.
        if (text.size() > kMaxStateFileBytes || !ParseJson(text, parsed) || !(parsed.isObject() || parsed.isNull()))
        {
            // Kept aside, never written over: a later start may still read it.
            const std::string kept = path + ".bad";
            ::rename(path.c_str(), kept.c_str());
            PELVANE_LOG_WARNING("Online service: %s does not read; kept as %s, starting as \"Guest\"", kStateFile,
                                kept.c_str());
        }
        else
        {
            state = parsed;
            // The const view makes a lookup of a missing key return null instead of adding the key
            // to the state.
            const Json::Value& user = static_cast<const Json::Value&>(state)["signedInUser"];
            if (user.isObject() && user["username"].isString() && !user["username"].asString().empty())
                name = user["username"].asString();
            const Json::Value& payment = static_cast<const Json::Value&>(state)["paymentProvider"];
            // "Amazon" selects store 2 and "Google" store 4. Any other text, even an empty one,
            // leaves the manager's store alone, while a missing or non-text entry keeps the
            // default store.
            if (payment.isString())
            {
                const std::string store = payment.asString();
                selectStore = store == "Google" || store == "Amazon" || store == "Apple";
                storeId = store == "Google" ? 4 : store == "Amazon" ? 2 : 8;
            }
        }
    }
    // This writes the state file, so it must come after an unreadable one has been moved aside;
    // otherwise the write would replace it.
    if (selectStore)
        SetPaymentProvider(storeId);
    SetCurrentAccount(TollamerAccount::GetAccount(name.c_str(), true));
}

// Without a shared folder the state is held in memory only and this returns false.
// SetPaymentProvider and SetCurrentAccount go on after a failed write, so the change then lasts
// until the end of the run.
bool TollamerProvider::SaveStateFile()
{
    if (sharedFolder.empty())
        return false;
    const std::string path = sharedFolder + kStateFile;
    if (!WriteFileReplacing(path, CompactLine(state)))
    {
        PELVANE_LOG_ERROR("Online service: cannot write %s: %s", kStateFile, std::strerror(errno));
        return false;
    }
    return true;
}

void TollamerProvider::SetPaymentProvider(int storeId)
{
    // An id outside this list leaves the current store as it is, and that store's name is then
    // what gets recorded.
    if (storeId == 2 || storeId == 4 || storeId == 8 || storeId == 16 || storeId == 64)
        manager.SetCurrentStore(storeId);
    const IPurchaseStore* store = manager.GetCurrentStore();
    if (store == nullptr)
        return;
    if (!state.isObject())
        state = Json::Value(Json::objectValue);
    // A store without a name is recorded as "", which makes the next ReadStateFile leave the store
    // selection alone.
    state["paymentProvider"] = store->GetName() != nullptr ? store->GetName() : "";
    SaveStateFile();
}

void TollamerProvider::SetCurrentAccount(TollamerAccount* account)
{
    // Null is ignored rather than taken as a sign-out: the current account stays.
    if (account == nullptr)
        return;
    // An account that is not a member is recorded as "Guest" whatever name it was loaded under, so
    // the next start begins as the guest.
    const std::string name = account->IsMember() ? account->GetDisplayName() : TollamerAccount::kGuestName;
    if (!state.isObject())
        state = Json::Value(Json::objectValue);
    const Json::Value& user = static_cast<const Json::Value&>(state)["signedInUser"];
    // The recorded name is already right, so no file is written. The account may still be another
    // object, as two non-members both count as "Guest", so the local user is compared on its own.
    if (user.isObject() && user["username"].isString() && user["username"].asString() == name)
    {
        if (GetLocalUser() != account)
            SetLocalUser(account);
        return;
    }
    // Only a missing or malformed entry is replaced; other members of an existing "signedInUser"
    // are kept and just the name changes.
    if (!user.isObject())
        state["signedInUser"] = Json::Value(Json::objectValue);
    state["signedInUser"]["username"] = name;
    SaveStateFile();
    SetLocalUser(account);
}

// The cast holds because SetCurrentAccount accepts nothing but a TollamerAccount; whoever sets the
// local user must keep to that. Null before the state file is read and after Shutdown.
TollamerAccount* TollamerProvider::GetCurrentAccount() const
{
    return static_cast<TollamerAccount*>(GetLocalUser());
}

// --- Stored values and questions

void TollamerProvider::SetStoredValue(const char* key, const char* value)
{
    // Stores the text under "value", then "save", then the key, in the account's meta data. A
    // level that is not an object is replaced by an empty one first, since a member lookup on a
    // text or number would fail.
    TollamerAccount* account = GetCurrentAccount();
    if (account == nullptr || key == nullptr)
        return;
    TollamerDocument& metaData = account->MetaData();
    Json::Value& data = metaData.GetData();
    if (!data.isObject())
        data = Json::Value(Json::objectValue);
    if (!data["value"].isObject())
        data["value"] = Json::Value(Json::objectValue);
    if (!data["value"]["save"].isObject())
        data["value"]["save"] = Json::Value(Json::objectValue);
    // A null value leaves the key in place with a JSON null, which GetStoredValue and
    // HasStoredValue treat as not there.
    data["value"]["save"][key] = value != nullptr ? Json::Value(value) : Json::Value(Json::nullValue);
    // Changes are marked by top-level key, so the whole "value" member is marked, not the one
    // entry.
    metaData.MarkChanged("value");
    metaData.Save();
}

void TollamerProvider::SyncNow()
{
    Sync(SocialResultCallback());
}

bool TollamerProvider::HasStoredValue(const char* key) const
{
    return GetStoredValue(key) != nullptr;
}

// Returns a pointer into the meta data document, so it is good only until that value or the
// document changes; keep a copy to hold it longer. A value that is not a text gives null.
const char* TollamerProvider::GetStoredValue(const char* key) const
{
    const TollamerAccount* account = GetCurrentAccount();
    if (account == nullptr || key == nullptr)
        return nullptr;
    // The cast is needed because MetaData has no const form. The data is then held as const, so
    // the lookups below cannot add members.
    const Json::Value& data = const_cast<TollamerAccount*>(account)->MetaData().GetData();
    if (!data.isObject() || !data["value"].isObject() || !data["value"]["save"].isObject())
        return nullptr;
    const Json::Value& value = data["value"]["save"][key];
    return value.isString() ? value.asCString() : nullptr;
}

// The provider is its own inventory, which is why Start registers its id as the inventory
// provider.
IInventoryProvider* TollamerProvider::GetInventory() const
{
    return const_cast<TollamerProvider*>(this);
}

// The account's country goes first, then the device's, then an empty text, so the result is not
// null. It points into a member that the next call may rewrite.
const char* TollamerProvider::GetCountry()
{
    const TollamerAccount* account = GetCurrentAccount();
    const char* id = account != nullptr ? account->GetCountryId() : nullptr;
    if (id != nullptr)
        country = id;
    else if (const Json::Value* data = device ? &device->GetData() : nullptr;
             data != nullptr && data->isObject() && (*data)["localecountry"].isString())
        country = (*data)["localecountry"].asString();
    else
        country.clear();
    return country.c_str();
}

bool TollamerProvider::SaveWalletDocuments()
{
    TollamerAccount* account = GetCurrentAccount();
    if (account == nullptr)
        return false;
    // Saved on its own line so that both documents are tried: a failed inventory save does not
    // skip the bank, yet still makes the result false.
    const bool inventorySaved = account->Inventory().Save();
    return account->Bank().Save() && inventorySaved;
}

// Asks the client alone, so syncs that are only parked do not count; false once Shutdown has
// deleted the client.
bool TollamerProvider::HasPending() const
{
    return httpClient != nullptr && httpClient->HasPending();
}

} // namespace Pelvane

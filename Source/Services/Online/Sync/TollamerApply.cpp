// Applying what the server sends: the sections of a sync, registration or
// sign-in reply (and of the offline data file at start-up) go into their
// documents by each document's merge rule, then the stored catalogue,
// currencies and prices become the game's product records and wallet
// counts.
//
// Sections: ApplyServerData. Products and wallet: ApplyCatalogue,
// ApplyEquipped, ApplySkuLookups. Messages: ShowTextMessages. Start-up:
// ApplyOfflineData.
#include "Services/Online/TollamerProvider.h"

#include "Core/Log.h"
#include "Core/Vars/NamedValueStore.h"
#include "IO/Files/File.h"
#include "Services/Framework/ServicesTrace.h"
#include "Services/Online/Media/TollamerMediaSide.h"
#include "Services/Online/Sync/TollamerJsonAccess.h"
#include "Services/Online/TollamerAccount.h"
#include "Services/Social/IPurchaseStore.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "Services/Store/Wallet.h"

#include <json/reader.h>

#include <climits>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Pelvane
{

using namespace TollamerJson;

namespace
{

// The view kind that shows the text messages.
constexpr int kMessagesView = 6;
// Purchase store ids run over the powers of two below this.
constexpr int kStoreIdLimit = 4096;

int ClampToInt(int64_t value)
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// A price text's leading whole number, the way a C program reads it with
// atoi: white space, a sign, digits up to the first other character; 0
// when there are none. Saturates instead of overflowing.
int LeadingInteger(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
    {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
    {
        negative = text[at] == '-';
        ++at;
    }
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    {
        value = value * 10 + (text[at] - '0');
        if (value > int64_t(INT_MAX) + 1)
        {
            break;
        }
    }
    return ClampToInt(negative ? -value : value);
}

// A JSON text parsed within the reply limits; false when it does not parse.
bool ParseLimited(const char* begin, const char* end, bool comments, Json::Value& out, std::string& errors)
{
    Json::CharReaderBuilder builder;
    builder["allowComments"] = comments;
    builder["stackLimit"] = TollamerProvider::kMaxReplyDepth;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try
    {
        return reader->parse(begin, end, &out, &errors);
    }
    catch (const std::exception& error)
    {
        // The reader throws when the nesting limit is passed.
        errors = error.what();
        return false;
    }
}

// The achievement ids the upload document holds as complete: the server
// sent a maximum and the progress reaches it.
std::set<std::string> CompletedAchievements(const Json::Value& upload)
{
    std::set<std::string> ids;
    const Json::Value& items = Member(upload, "items");
    if (!items.isObject())
    {
        return ids;
    }
    for (auto entry = items.begin(); entry != items.end(); ++entry)
    {
        int64_t progress = 0;
        int64_t maximum = 0;
        if (ReadInteger(Member(*entry, "progress"), progress) && ReadInteger(Member(*entry, "maxProgress"), maximum) &&
            progress >= maximum)
        {
            ids.insert(entry.name());
        }
    }
    return ids;
}

// Achievement entries that still hold an open difference keep it, with
// their progress (never below the server's), over the server's copy: the
// server has not counted that difference (a parked one has left the entry),
// and it goes up with the next sync.
std::vector<std::string> KeepOpenProgress(const Json::Value& held, Json::Value& replacement)
{
    const Json::Value& heldItems = Member(held, "items");
    if (!heldItems.isObject())
    {
        return {};
    }
    bool kept = false;
    for (auto entry = heldItems.begin(); entry != heldItems.end(); ++entry)
    {
        int64_t difference = 0;
        if (!ReadInteger(Member(*entry, "differenceSinceLastSync"), difference) || difference == 0)
        {
            continue;
        }
        Json::Value& target = ObjectMember(ObjectMember(replacement, "items"), entry.name());
        int64_t progress = IntegerOrZero(Member(*entry, "progress"));
        int64_t serverProgress = 0;
        if (ReadInteger(Member(target, "progress"), serverProgress) && serverProgress > progress)
        {
            progress = serverProgress;
        }
        target["differenceSinceLastSync"] = Json::Int64(difference);
        target["progress"] = Json::Int64(progress);
        target["achievementId"] = entry.name();
        kept = true;
    }
    return kept ? std::vector<std::string>{"items"} : std::vector<std::string>{};
}

bool Has(const Json::Value& parent, const std::string& name)
{
    return parent.isObject() && parent.isMember(name);
}

// The members of one level of the save values that changed since sent.
std::set<std::string> ChangedMembers(const Json::Value& sent, const Json::Value& now)
{
    std::set<std::string> names;
    for (const Json::Value* side : {&sent, &now})
    {
        if (side->isObject())
        {
            for (const std::string& name : side->getMemberNames())
            {
                if (Member(sent, name) != Member(now, name) || Has(sent, name) != Has(now, name))
                {
                    names.insert(name);
                }
            }
        }
    }
    return names;
}

// Puts held's member name into target (or removes it there when held lacks
// it).
void TakeMember(const Json::Value& held, const std::string& name, Json::Value& target)
{
    if (Has(held, name))
    {
        target[name] = held[name];
    }
    else
    {
        target.removeMember(name);
    }
}

// The save values the device wrote while the request was out (they differ
// from what it held when the request went out) stay the device's, member by
// member one level into objects ("save"/<key>); the server's copy gives the
// rest.
std::vector<std::string> KeepSaveValuesChangedSince(const Json::Value& sent, const Json::Value& held,
                                                    Json::Value& replacement)
{
    const Json::Value& now = Member(held, "value");
    const std::set<std::string> changed = ChangedMembers(sent, now);
    if (changed.empty())
    {
        return {};
    }
    Json::Value& value = ObjectMember(replacement, "value");
    for (const std::string& name : changed)
    {
        const Json::Value& before = Member(sent, name);
        const Json::Value& after = Member(now, name);
        if (after.isObject() && (before.isObject() || before.isNull()))
        {
            Json::Value& target = ObjectMember(value, name);
            for (const std::string& key : ChangedMembers(before, after))
            {
                TakeMember(after, key, target);
            }
        }
        else
        {
            TakeMember(now, name, value);
        }
    }
    return {"value"};
}

// Keeps the applying flag set for one ApplyServerData.
class ApplyingScope
{
public:
    explicit ApplyingScope(bool& flag) : flag(flag), previous(flag) { flag = true; }
    ~ApplyingScope() { flag = previous; }
    ApplyingScope(const ApplyingScope&) = delete;
    ApplyingScope& operator=(const ApplyingScope&) = delete;

private:
    bool& flag;
    bool previous;
};

} // namespace

// --- Sections of a reply

void TollamerProvider::ApplyServerData(TollamerAccount* account, const Json::Value& reply,
                                       const Json::Value* sentSaveValues)
{
    if (account == nullptr || !reply.isObject())
    {
        return;
    }

    const Json::Value& user = Member(reply, "user");
    if (!user.isNull())
    {
        account->ApplyUserSection(user);
    }

    const Json::Value& catalogueSection = Member(reply, "catalogue");
    if (!catalogueSection.isNull())
    {
        catalogue->ReplaceIfNewer(catalogueSection);
    }
    const Json::Value& categoriesSection = Member(reply, "categories");
    if (!categoriesSection.isNull())
    {
        categories->ReplaceIfNewer(categoriesSection);
    }

    // The server's counts; the differences beside them stay.
    const Json::Value& inventorySection = Member(reply, "inventory");
    if (!inventorySection.isNull())
    {
        TollamerDocument& inventory = account->Inventory();
        inventory.MarkChanged("items");
        Json::Value& items = ObjectMember(inventory.GetData(), "items");
        const Json::Value& serverItems = Member(inventorySection, "items");
        if (serverItems.isObject())
        {
            for (auto item = serverItems.begin(); item != serverItems.end(); ++item)
            {
                ObjectMember(items, item.name())["count"] = Member(*item, "count");
            }
        }
        inventory.SetInteger(TollamerDocument::kServerTime,
                             IntegerOrZero(Member(inventorySection, TollamerDocument::kServerTime)), false);
        inventory.Save();
    }

    // From here on item counts leave the parked differences out: the server
    // has counted them.
    ApplyingScope applying(applyingServerData);

    const Json::Value& currenciesSection = Member(reply, "currencies");
    if (!currenciesSection.isNull())
    {
        currencies->ReplaceIfNewer(currenciesSection);
    }

    const Json::Value& bankSection = Member(reply, "bank");
    if (!bankSection.isNull())
    {
        TollamerDocument& bank = account->Bank();
        bank.SetInteger(TollamerDocument::kServerTime, IntegerOrZero(Member(bankSection, TollamerDocument::kServerTime)),
                        false);
        bank.MarkChanged("currencies");
        Json::Value& held = ObjectMember(bank.GetData(), "currencies");
        const Json::Value& serverCurrencies = Member(bankSection, "currencies");
        if (serverCurrencies.isObject())
        {
            for (auto currency = serverCurrencies.begin(); currency != serverCurrencies.end(); ++currency)
            {
                ObjectMember(held, currency.name())["qty"] = Json::Int64(IntegerOrZero(Member(*currency, "qty")));
            }
        }
        bank.Save();
    }

    const Json::Value& messagesSection = Member(reply, "messages");
    if (!messagesSection.isNull())
    {
        account->Messages().ReplaceIfNewer(messagesSection);
    }

    // The game's save values travel as one JSON text. A text that does not
    // parse would empty them: the held copy stays instead.
    const Json::Value& metaSection = Member(reply, "metaData");
    if (!metaSection.isNull())
    {
        Json::Value copy = metaSection;
        const Json::Value& value = Member(copy, "value");
        bool readable = true;
        if (!value.isNull())
        {
            Json::Value parsed;
            std::string errors;
            const std::string text = value.isString() ? value.asString() : std::string();
            readable = value.isString() && ParseLimited(text.data(), text.data() + text.size(), false, parsed, errors);
            copy["value"] = parsed;
        }
        if (readable && sentSaveValues != nullptr)
        {
            const Json::Value sent = *sentSaveValues;
            account->MetaData().Replace(copy, [&sent](const Json::Value& held, Json::Value& replacement) {
                return KeepSaveValuesChangedSince(sent, held, replacement);
            });
        }
        else if (readable)
        {
            account->MetaData().Replace(copy);
        }
        else
        {
            PELVANE_LOG_WARNING("Online: the server's save values are no JSON text; the held ones stay");
        }
    }

    const Json::Value& mediaSection = Member(reply, "media");
    if (!mediaSection.isNull())
    {
        media->MarkChanged(TollamerDocument::kServerTime);
        int64_t held = 0;
        const bool isHeld = ReadInteger(Member(media->GetData(), TollamerDocument::kServerTime), held);
        const Json::Value& sectionTime = Member(mediaSection, TollamerDocument::kServerTime);
        if (!isHeld || held < IntegerOrZero(sectionTime))
        {
            Json::Value& data = media->GetData();
            if (!data.isObject())
            {
                data = Json::Value(Json::objectValue);
            }
            data[TollamerDocument::kServerTime] = sectionTime;
            const Json::Value& mediaItems = Member(mediaSection, "items");
            if (!mediaItems.isNull())
            {
                ObjectMember(data, "media")["items"] = mediaItems;
                mediaSide->ApplyMedia(mediaSection);
            }
            const Json::Value& campaigns = Member(mediaSection, "campaigns");
            if (!campaigns.isNull())
            {
                ObjectMember(data, "media")["campaigns"] = campaigns;
                mediaSide->ApplyCampaigns(mediaSection);
            }
            mediaSide->RefreshCampaigns();
            media->Save();
        }
    }

    const Json::Value& paymentSection = Member(reply, "paymentProviders");
    if (!paymentSection.isNull())
    {
        paymentProviders->Replace(paymentSection);
    }
    const Json::Value& settingsSection = Member(reply, "productSettings");
    if (!settingsSection.isNull())
    {
        productSettings->ReplaceIfNewer(settingsSection);
    }

    const Json::Value& realPurchases = Member(reply, "realMoneyPurchases");
    if (!realPurchases.isNull())
    {
        account->RealPurchases().MergeIfNewer(realPurchases);
    }
    const Json::Value& virtualPurchases = Member(reply, "virtualPurchases");
    if (!virtualPurchases.isNull())
    {
        account->VirtualPurchases().MergeIfNewer(virtualPurchases);
    }

    const Json::Value& leaderboardsSection = Member(reply, "leaderboards");
    if (!leaderboardsSection.isNull())
    {
        leaderboards->ReplaceIfNewer(leaderboardsSection);
    }
    const Json::Value& userLeaderboards = Member(reply, "userLeaderboards");
    if (!userLeaderboards.isNull())
    {
        account->LeaderboardUp().MergeIfNewer(userLeaderboards);
    }

    const Json::Value& achievementsSection = Member(reply, "achievements");
    if (!achievementsSection.isNull())
    {
        achievements->ReplaceIfNewer(achievementsSection);
    }
    const Json::Value& progressSection = Member(reply, "achievementProgress");
    if (!progressSection.isNull())
    {
        // Achievements the server now holds as complete are traced once,
        // when they first arrive.
        const std::set<std::string> before = CompletedAchievements(account->AchievementsUp().GetData());
        account->AchievementsUp().ReplaceIfNewer(progressSection, KeepOpenProgress);
        for (const std::string& id : CompletedAchievements(account->AchievementsUp().GetData()))
        {
            if (before.count(id) == 0)
            {
                WriteServicesTrace(("online achievement " + id).c_str());
            }
        }
    }

    // The chosen password has been accepted by now.
    if (!Member(account->User().GetData(), TollamerAccount::kNewPassword).isNull())
    {
        account->SetUserText(TollamerAccount::kNewPassword, nullptr, false);
    }

    ApplyCatalogue(Delegate0<void>(), account);
    ApplySkuLookups();
    ShowTextMessages(account);
}

// --- Products and wallet

void TollamerProvider::RefreshCatalogue(const Delegate0<void>& callback)
{
    ApplyCatalogue(callback, GetCurrentAccount());
}

void TollamerProvider::ApplyCatalogue(const Delegate0<void>& callback, TollamerAccount* account)
{
    customParameterCatalogueIds.clear();

    // Until the wallet has handed the player's local amounts to the
    // inventory, the value store holds those amounts and nothing else: the
    // server's counts would take their place and the handover would then
    // carry the server's counts (or nothing) instead of what the player
    // earned offline. The counts are set once the handover is done; the
    // wallet reads through the inventory anyway.
    const bool setAmounts = account != nullptr && productCatalogue.GetWallet().IsHandedOver();

    IPurchaseStore* store = manager.GetCurrentStore();
    const char* storeName = store != nullptr ? store->GetName() : nullptr;
    const bool usesListedPrices = store != nullptr && !store->HasOwnPrices() && storeName != nullptr;

    const Json::Value& items = Member(catalogue->GetData(), "items");
    if (items.isObject())
    {
        for (auto item = items.begin(); item != items.end(); ++item)
        {
            const Json::Value& entry = *item;
            if (!entry.isObject())
            {
                continue;
            }
            const std::string key = item.name();
            const Json::Value& idValue = Member(entry, "catalogueId");
            const std::string catalogueId = idValue.isString() ? idValue.asString() : key;

            const Json::Value& customParameters = Member(entry, "customParameters");
            if (customParameters.isString())
            {
                customParameterCatalogueIds[customParameters.asString()] = catalogueId;
            }

            StoreProduct* product = productCatalogue.FindProduct(AsciiString(key.c_str()));
            StoreProduct newRecord;
            StoreProduct& record = product != nullptr ? *product : newRecord;

            record.name = TextOrEmpty(Member(entry, "name"));
            record.description = TextOrEmpty(Member(entry, "description"));
            const Json::Value& cost = Member(entry, "cost");
            if (cost.isString() && !record.hasStorePrice)
            {
                record.priceText = cost.asString();
            }
            if (const Json::Value& value = Member(entry, "categoryId"); value.isString())
            {
                record.categoryId = value.asString();
            }
            if (const Json::Value& value = Member(entry, "isBoughtWithCurrencyId"); value.isString())
            {
                record.isBoughtWithCurrencyId = value.asString();
            }
            int64_t number = 0;
            if (ReadInteger(Member(entry, "qtyInCoinPack"), number) && number >= 1)
            {
                record.qtyInPack = ClampToInt(number);
            }
            else if (ReadInteger(Member(entry, "qtyInPack"), number))
            {
                record.qtyInPack = ClampToInt(number);
            }
            if (ReadInteger(Member(entry, "position"), number))
            {
                record.position = ClampToInt(number);
            }
            if (const Json::Value& value = Member(entry, "translationKey"); value.isString())
            {
                record.translationKey = AsciiString(value.asCString());
            }
            if (customParameters.isString())
            {
                record.customParameters = customParameters.asString();
            }
            if (const Json::Value& value = Member(entry, "customJSON"); value.isString())
            {
                record.customJSON = value.asString();
            }
            if (const Json::Value& value = Member(entry, "iconLocation"); value.isString())
            {
                record.iconLocation = value.asString();
            }
            if (const Json::Value& value = Member(entry, "visible"); value.isBool())
            {
                record.visible = value.asBool();
            }
            if (const Json::Value& value = Member(entry, "consumable"); value.isBool())
            {
                record.consumable = value.asBool();
            }

            // The player owns at least this many: the shortfall becomes a
            // difference of the item, synced like any other.
            int64_t minimum = 0;
            if (ReadInteger(Member(entry, "minimumCount"), minimum))
            {
                const int held = GetItemCount(key.c_str());
                if (held < minimum)
                {
                    AddItemDifference(key.c_str(), ClampToInt(minimum - held));
                }
            }

            const std::string paymentMethod = TextOrEmpty(Member(entry, "paymentMethod"));
            const bool realMoneyOnly = paymentMethod == "realMoneyOnly";
            if (paymentMethod == "earnableOnly")
            {
                record.earnableOnly = true;
            }
            else if (realMoneyOnly || paymentMethod == "coinsOrRealMoneyOnly")
            {
                record.storeProductId = record.customParameters;
                if (usesListedPrices)
                {
                    const Json::Value& price =
                        Member(Member(Member(paymentProviders->GetData(), storeName), "prices"), key);
                    if (price.isString() && !record.hasStorePrice)
                    {
                        record.priceText = price.asString();
                    }
                }
            }
            if (!realMoneyOnly && !record.isBoughtWithCurrencyId.empty())
            {
                record.cost = cost.isString() ? LeadingInteger(cost.asString()) : 0;
            }

            if (product == nullptr)
            {
                record.SetCatalogueId(catalogueId.c_str());
                record.fromCatalogue = true;
                productCatalogue.AddProduct(&record);
                product = productCatalogue.FindProduct(AsciiString(catalogueId.c_str()));
            }

            // The server's count alone: set in the value store directly, so
            // that nothing reaches the inventory as a difference.
            if (setAmounts)
            {
                int64_t count = 0;
                const Json::Value& inventoryItem = Member(Member(account->Inventory().GetData(), "items"), key);
                if (!ReadInteger(Member(inventoryItem, "count"), count) || count < 1)
                {
                    count = 0;
                }
                values.SetValue(NamedValueStore::NamedValue{key, ClampToInt(count)});
            }
        }
    }

    const Json::Value& currencyList = Member(currencies->GetData(), "currencies");
    if (currencyList.isObject())
    {
        for (auto currency = currencyList.begin(); currency != currencyList.end(); ++currency)
        {
            const std::string id = currency.name();
            if (id.empty())
            {
                break;
            }
            const std::string description = TextOrEmpty(Member(*currency, "description"));
            if (setAmounts)
            {
                const int64_t quantity =
                    IntegerOrZero(Member(Member(Member(account->Bank().GetData(), "currencies"), id), "qty"));
                values.SetRecord(NamedValueStore::NamedRecord{id, description, ClampToInt(quantity)});
            }
            else if (NamedValueStore::NamedRecord* record = values.FindRecord(id.c_str()))
            {
                record->text = description;
            }
            else
            {
                values.SetRecord(NamedValueStore::NamedRecord{id, description, 0});
            }
        }
    }

    callback.Call();
}

void TollamerProvider::ApplyEquipped(TollamerAccount* account)
{
    if (account == nullptr)
    {
        return;
    }
    const Json::Value& equipped = Member(Member(account->MetaData().GetData(), "value"), "equipped");
    if (equipped.isNull())
    {
        return;
    }
    NamedValueStore::PropertyMap& properties = values.GetProperties();
    properties.clear();
    if (!equipped.isObject())
    {
        return;
    }
    for (auto slot = equipped.begin(); slot != equipped.end(); ++slot)
    {
        if (!slot->isString())
        {
            break;
        }
        properties[AsciiString(slot.name().c_str())] = AsciiString(slot->asCString());
    }
}

void TollamerProvider::ApplySkuLookups()
{
    for (int id = 1; id < kStoreIdLimit; id *= 2)
    {
        for (IPurchaseStore* store : manager.GetPurchaseStores())
        {
            if (store == nullptr || store->GetStoreId() != id || store->GetName() == nullptr)
            {
                continue;
            }
            const Json::Value& lookups = Member(Member(paymentProviders->GetData(), store->GetName()), "skusLookup");
            if (!lookups.isObject())
            {
                continue;
            }
            for (auto lookup = lookups.begin(); lookup != lookups.end(); ++lookup)
            {
                if (lookup->isString())
                {
                    store->RegisterProduct(lookup.name().c_str(), lookup->asCString());
                }
            }
        }
    }
}

// --- Messages

void TollamerProvider::ShowTextMessages(TollamerAccount* account)
{
    if (account == nullptr)
    {
        return;
    }
    TollamerDocument& messages = account->Messages();
    // Every text message is listed: all of them are consumed below.
    const Json::Value& items = Member(messages.GetData(), "items");
    if (items.isArray() || items.isObject())
    {
        for (const Json::Value& entry : items)
        {
            const std::string contentType = TextOrEmpty(Member(entry, "contentType"));
            if (contentType == "text/plain" || contentType == "text")
            {
                messageList.emplace_back(TextOrEmpty(Member(entry, "subject")), TextOrEmpty(Member(entry, "payload")));
            }
        }
    }

    messages.MarkChanged("items");
    Json::Value& data = messages.GetData();
    if (!data.isObject())
    {
        data = Json::Value(Json::objectValue);
    }
    data["items"] = Json::Value();
    messages.Save();

    if (!messageList.empty())
    {
        ShowView(kMessagesView, nullptr);
    }
}

// --- Start-up

void TollamerProvider::ApplyOfflineData()
{
    if (!File::Exists(kOfflineDataFile))
    {
        return;
    }
    if (File::GetFileSize(kOfflineDataFile) > kMaxReplyBytes)
    {
        PELVANE_LOG_ERROR("Online: %s is larger than %zu bytes; not applied", kOfflineDataFile, kMaxReplyBytes);
        return;
    }
    File file(kOfflineDataFile);
    if (!file.Load())
    {
        PELVANE_LOG_ERROR("Online: cannot read %s; not applied", kOfflineDataFile);
        return;
    }
    const char* text = reinterpret_cast<const char*>(file.GetData());
    Json::Value data;
    std::string errors;
    // Half a file applied would stamp half a catalogue as the server's:
    // a file that does not parse whole is not applied at all.
    if (!ParseLimited(text, text + file.GetSize(), true, data, errors) || !data.isObject())
    {
        std::string cause = errors.empty() ? std::string("not an object") : errors;
        for (char& c : cause)
        {
            if (c == '\n' || c == '\r')
            {
                c = ' ';
            }
        }
        PELVANE_LOG_ERROR("Online: %s is no JSON object (%s); not applied", kOfflineDataFile, cause.c_str());
        return;
    }
    ApplyServerData(GetCurrentAccount(), data);
}

} // namespace Pelvane

// The sync request: the JSON object a sync, a registration or a sign-in
// sends, and its form body.
//
// The account's documents give what changed since the last sync; the item,
// score and achievement sections are filtered down to the entries that carry
// something; the product documents give only the time and version held.
// A parked entry that is sent again goes out alone: its amounts stand in for
// the documents' open differences, under the key it was parked with.
#include "Services/Online/TollamerProvider.h"

#include "Core/Vars/NamedValueStore.h"
#include "IO/Documents/Settings.h"
#include "Services/Online/Sync/TollamerAmounts.h"
#include "Services/Online/Sync/TollamerSyncCodec.h"
#include "Services/Online/TollamerAccount.h"

#include <utility>

namespace Pelvane
{

using namespace TollamerKeys;

namespace
{

bool IsNonZeroInteger(const Json::Value& value)
{
    int64_t number = 0;
    return ReadJsonInteger(value, number) && number != 0;
}

// Keeps the entries of section/"items" that keep(entry) accepts, each
// reshaped by shape(id, entry); drops "items" when none is left.
template <typename Keep, typename Shape>
void FilterItems(Json::Value& section, Keep keep, Shape shape)
{
    if (!section.isObject() || !section.isMember(kItems))
        return;
    Json::Value items = std::move(section[kItems]);
    Json::Value kept(Json::objectValue);
    if (items.isObject())
    {
        for (auto it = items.begin(); it != items.end(); ++it)
        {
            Json::Value& entry = *it;
            if (!entry.isObject() || !keep(entry))
                continue;
            const std::string id = it.name();
            shape(id, entry);
            kept[id] = std::move(entry);
        }
    }
    if (kept.empty())
        section.removeMember(kItems);
    else
        section[kItems] = std::move(kept);
}

void FilterInventory(Json::Value& section)
{
    FilterItems(
        section, [](const Json::Value& entry) { return IsNonZeroInteger(entry[kDifference]); },
        [](const std::string& id, Json::Value& entry) {
            entry.removeMember(kCount);
            entry["catalogueId"] = id;
        });
}

void FilterLeaderboards(Json::Value& section)
{
    FilterItems(
        section, [](const Json::Value& entry) { return IsNonZeroInteger(entry["usersScore"]); },
        [](const std::string& id, Json::Value& entry) {
            entry["leaderboardId"] = id;
            for (const char* period : {"daily", "weekly", "allTime"})
                entry.removeMember(period);
        });
}

void FilterAchievements(Json::Value& section)
{
    FilterItems(
        section, [](const Json::Value& entry) { return IsNonZeroInteger(entry[kDifference]); },
        [](const std::string& id, Json::Value& entry) {
            entry.removeMember(kProgress);
            entry[kAchievementId] = id;
        });
}

// section/name's entries take their differences from amounts (parked ones):
// entries without one send none, ids the document lost are sent all the same.
void UseParkedAmounts(Json::Value& section, const char* name, const Json::Value& amounts, const char* idKey)
{
    Json::Value& entries = section[name];
    if (!entries.isObject())
        entries = Json::Value(Json::objectValue);
    for (const std::string& id : entries.getMemberNames())
        if (entries[id].isObject())
            entries[id][kDifference] = 0;
    if (!amounts.isObject())
        return;
    for (const std::string& id : amounts.getMemberNames())
    {
        Json::Value& entry = entries[id];
        if (!entry.isObject())
            entry = Json::Value(Json::objectValue);
        entry[kDifference] = Json::Int64(JsonIntegerOr0(amounts[id]));
        if (idKey != nullptr)
            entry[idKey] = id;
    }
}

Json::Value Changed(const TollamerDocument& document)
{
    Json::Value out(Json::objectValue);
    document.CollectChanged(out);
    return out;
}

Json::Value TimeAndVersion(const TollamerDocument& document)
{
    Json::Value out(Json::objectValue);
    document.CollectTimeAndVersion(out);
    return out;
}

} // namespace

void TollamerProvider::BuildSyncRequest(TollamerAccount& account, Json::Value& out)
{
    BuildRequest(account, NextSyncKey(account), nullptr, out);
}

bool TollamerProvider::BuildSyncBody(TollamerAccount& account, std::string& out)
{
    Json::Value request;
    BuildSyncRequest(account, request);
    return EncodeSyncRequest(request, out);
}

bool TollamerProvider::BuildAccountBody(TollamerAccount& account, std::string& out)
{
    // No key: the server counts no difference from a registration or a
    // sign-in, so the open ones stay open and travel, once, with the next
    // sync.
    Json::Value request;
    BuildRequest(account, std::string(), nullptr, request);
    return EncodeSyncRequest(request, out);
}

bool TollamerProvider::EncodeSyncRequest(const Json::Value& request, std::string& out) const
{
    TollamerSyncCodec codec;
    if (!TollamerSyncCodec::FromSettings(Settings::GetInstance(), codec))
        return false;
    return codec.EncodeRequest(request, out);
}

void TollamerProvider::BuildRequest(TollamerAccount& account, const std::string& key, const Json::Value* parked,
                                    Json::Value& out)
{
    out = Json::Value(Json::objectValue);
    out["device"] = device ? device->GetData() : Json::Value(Json::objectValue);
    out["user"] = Changed(account.User());

    Json::Value inventory = Changed(account.Inventory());
    Json::Value bank = Changed(account.Bank());
    Json::Value achievementProgress = Changed(account.AchievementsUp());
    if (parked != nullptr)
    {
        UseParkedAmounts(inventory, kItems, (*parked)[kItems], nullptr);
        UseParkedAmounts(bank, kCurrencies, (*parked)[kCurrencies], kCurrencyId);
        UseParkedAmounts(achievementProgress, kItems, (*parked)[kParkedAchievements], nullptr);
    }
    FilterInventory(inventory);
    FilterAchievements(achievementProgress);
    out["inventory"] = std::move(inventory);
    out["bank"] = std::move(bank);
    out["realPurchases"] = Changed(account.RealPurchases());
    out["virtualPurchases"] = Changed(account.VirtualPurchases());
    Json::Value scores = Changed(account.LeaderboardUp());
    FilterLeaderboards(scores);
    out["userLeaderboards"] = std::move(scores);
    out["achievementProgress"] = std::move(achievementProgress);
    out["messages"] = TimeAndVersion(account.Messages());

    Json::Value metaData(Json::objectValue);
    if (syncRepliesSeen == 0)
        metaData[TollamerDocument::kServerTime] = 0;
    else
    {
        TollamerDocument& document = account.MetaData();
        Json::Value& value = document.GetData()["value"];
        Json::Value equipped(Json::objectValue);
        for (const auto& [slot, item] : values.GetProperties())
            equipped[slot.CStr()] = item.CStr();
        if (!value.isObject())
            value = Json::Value(Json::objectValue);
        value["equipped"] = std::move(equipped);
        document.MarkChanged("value");
        metaData["value"] = TollamerSyncCodec::CompactText(value);
    }
    out["metaData"] = std::move(metaData);

    const std::pair<const char*, const std::unique_ptr<TollamerDocument>*> productDocuments[] = {
        {"currencies", &currencies},
        {"categories", &categories},
        {"catalogue", &catalogue},
        {"achievements", &achievements},
        {"leaderboards", &leaderboards},
        {"media", &media},
        {"paymentProviders", &paymentProviders},
        // The server reads the community statistics' stamp from here too.
        {"communityStats", &paymentProviders},
        {"productSettings", &productSettings},
    };
    for (const auto& [name, document] : productDocuments)
        out[name] = *document ? TimeAndVersion(**document) : Json::Value(Json::objectValue);

    {
        Json::Value events = Statistics().GetData();
        if (parked != nullptr && parked->isMember(kStatistics))
            events[kStatistics] = (*parked)[kStatistics];
        out["statistics"] = std::move(events);
    }
    if (!key.empty())
        out["syncKey"] = key;
}

} // namespace Pelvane

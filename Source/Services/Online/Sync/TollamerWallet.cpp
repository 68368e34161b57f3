// The online wallet: currency and item differences beside the counts the
// server confirmed, parked syncs and the sync key counter.
//
// Sections: reading counts, recording differences, parking and restoring,
// moving differences between accounts.
//
// Every count the game reads is the confirmed count plus the open difference
// plus every parked difference of the current account. Each move of amounts
// between documents (parking, restoring, moving to another account) is one
// SaveCommit: a crash leaves either every document before it or every one
// after it, so an amount is never counted twice nor lost.
#include "Services/Online/TollamerProvider.h"

#include "Services/Online/TollamerAccount.h"
#include "Services/Online/Sync/TollamerAmounts.h"
#include "Services/Online/Sync/TollamerJsonAccess.h"
#include "Services/Online/Scores/TollamerStatistics.h"
#include "IO/Saving/SaveCommit.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

namespace Pelvane
{

using namespace TollamerKeys;
using TollamerJson::ObjectMember;

namespace
{

// Bundles of bundles and bundles that name themselves are followed this far
// at most.
constexpr int kMaxBundleDepth = 4;

bool IsEmptyId(const char* id)
{
    return id == nullptr || id[0] == '\0';
}

// The sum of syncs/<every key>/section/id over a sync document.
int64_t ParkedSum(const Json::Value& syncData, const char* section, const char* id)
{
    // The document is read as const throughout: jsoncpp's const lookup gives null for a missing
    // member, while the non-const one would insert it. An entry without this section or id
    // therefore adds 0 and leaves the sync document as it was.
    const Json::Value& syncs = syncData[kSyncs];
    if (!syncs.isObject())
        return 0;
    int64_t sum = 0;
    for (const auto& entry : syncs)
    {
        if (!entry.isObject())
            continue;
        const Json::Value& amounts = entry[section];
        if (amounts.isObject())
            sum = SaturatedSum(sum, JsonIntegerOr0(amounts[id]));
    }
    return sum;
}

// A pack of 1 does not count as a bundle, so an item with qtyInPack 1 is counted and recorded as a
// plain item even if it names a contained id.
bool IsBundle(const Json::Value& item)
{
    int64_t pack = 0;
    const Json::Value& contained = item["bundleOfCatalogueId"];
    return ReadJsonInteger(item["qtyInPack"], pack) && pack >= 2 && contained.isString() &&
           !contained.asString().empty();
}

bool IsCoinPack(const Json::Value& item)
{
    int64_t pack = 0;
    const Json::Value& currency = item["usedToBuyCurrencyId"];
    return ReadJsonInteger(item["qtyInCoinPack"], pack) && pack >= 1 && currency.isString() &&
           !currency.asString().empty();
}

// Going through const keeps a lookup in a catalogue without items from creating an empty member
// there. The result may be null, so callers test ids with InCatalogue before relying on an entry.
const Json::Value& CatalogueItems(TollamerProvider& provider)
{
    return std::as_const(provider.Catalogue().GetData())[kItems];
}

// The object test has to come first, because jsoncpp's isMember requires an object or null. An id
// whose entry is something other than an object counts as absent.
bool InCatalogue(const Json::Value& items, const std::string& id)
{
    return items.isObject() && items.isMember(id) && items[id].isObject();
}

// Takes id by value because a custom parameter id is replaced by the catalogue id it maps to. For
// a bundle the result is the count of the contained item itself, not the number of packs: with 12
// held of an item, its bundle of 5 also reads 12.
int ItemCount(TollamerProvider& provider, std::string id, int depth)
{
    TollamerAccount* account = provider.GetCurrentAccount();
    // The top call has depth 0, so a chain of up to four steps is followed and the fifth gives 0.
    // That ends cycles such as A naming B and B naming A, which the self-reference test below does
    // not catch.
    if (account == nullptr || depth > kMaxBundleDepth)
        return 0;
    const Json::Value& items = CatalogueItems(provider);
    if (!InCatalogue(items, id))
    {
        const auto& customParameters = provider.GetCustomParameterIds();
        const auto mapped = customParameters.find(id);
        if (mapped == customParameters.end())
            return 0;
        id = mapped->second;
    }
    // A mapped id is not looked up in the catalogue a second time. If it is absent there, this is
    // null, neither bundle test nor lookup fails, and the inventory entry under that id is read
    // directly.
    const Json::Value& item = items[id];
    if (IsBundle(item))
    {
        const std::string contained = item["bundleOfCatalogueId"].asString();
        if (contained == id || !InCatalogue(items, contained))
            return 0;
        return ItemCount(provider, contained, depth + 1);
    }
    const Json::Value& entry = std::as_const(account->Inventory().GetData())[kItems][id];
    int64_t count = SaturatedSum(JsonIntegerOr0(entry[kCount]), JsonIntegerOr0(entry[kDifference]));
    // Parked amounts are left out while IsApplyingServerData() holds; the result is then only the
    // confirmed count plus the open difference.
    if (!provider.IsApplyingServerData())
        count = SaturatedSum(count, ParkedSum(account->Sync().GetData(), kItems, id.c_str()));
    return ClampToInt(count);
}

// Moves every non-zero difference of document/section into taken[into] (or
// adds to what is there) and sets it to 0 in the document.
void TakeOpen(TollamerDocument& document, const char* section, Json::Value& taken, const char* into)
{
    // Nothing is saved here: the caller must save the document in the same commit as whatever
    // receives taken, or the amounts could be on disk in both places or neither.
    Json::Value& data = document.GetData();
    if (!data.isObject() || !data[section].isObject())
        return;
    document.MarkChanged(section);
    Json::Value& target = ObjectMember(taken, into);
    for (const std::string& id : data[section].getMemberNames())
    {
        Json::Value& entry = data[section][id];
        if (!entry.isObject())
            continue;
        const int64_t amount = JsonIntegerOr0(entry[kDifference]);
        // The entry stays and only its difference is cleared, so the confirmed count beside it
        // survives. An entry with count 10 and difference 3 becomes count 10 and difference 0, and
        // 3 is added to taken.
        if (entry.isMember(kDifference))
            entry[kDifference] = 0;
        if (amount != 0)
            AddToJsonInteger(target[id], amount);
    }
}

// Adds every amount of from to taken (the same shape: section to id to amount,
// and the statistics events).
void AddParked(const Json::Value& from, Json::Value& taken)
{
    // Amounts under the same id add up across calls, so several parked entries fold into one.
    // Parked 3 and 4 of an item give 7, while +3 and -3 leave a 0 that AddDifferences later skips.
    if (!from.isObject())
        return;
    for (const char* section : {kItems, kCurrencies, kParkedAchievements})
    {
        const Json::Value& amounts = from[section];
        if (!amounts.isObject())
            continue;
        Json::Value& target = ObjectMember(taken, section);
        for (const std::string& id : amounts.getMemberNames())
        {
            const int64_t amount = JsonIntegerOr0(amounts[id]);
            if (amount != 0)
                AddToJsonInteger(target[id], amount);
        }
    }
    const Json::Value& events = from[kStatistics][kEvents];
    if (events.isArray())
    {
        // The non-const lookup creates events as null on first use, which is why it is turned into
        // an array before appending. Later entries append to the same list, in the order they are
        // visited.
        Json::Value& list = ObjectMember(taken, kStatistics)[kEvents];
        if (!list.isArray())
            list = Json::Value(Json::arrayValue);
        for (const auto& event : events)
            list.append(event);
    }
}

} // namespace

// --- Reading counts

int TollamerProvider::GetCurrencyQuantity(const char* id)
{
    TollamerAccount* account = GetCurrentAccount();
    if (IsEmptyId(id) || account == nullptr)
        return 0;
    account->Bank().MarkChanged(kCurrencies);
    const Json::Value& entry = std::as_const(account->Bank().GetData())[kCurrencies][id];
    // With quantity 100, an open difference of -30 and a parked one of -20, the player has 50:
    // spending shows at once, before the server has confirmed either part.
    const int64_t held = SaturatedSum(JsonIntegerOr0(entry[kQuantity]), JsonIntegerOr0(entry[kDifference]));
    return SaturatedSum(held, ParkedSum(account->Sync().GetData(), kCurrencies, id));
}

int TollamerProvider::GetItemCount(const char* id)
{
    if (IsEmptyId(id))
        return 0;
    return ItemCount(*this, id, 0);
}

// --- Recording differences

void TollamerProvider::AddCurrencyDifference(const char* id, int amount)
{
    // The amount may be negative and is added to what is already open, so repeated calls
    // accumulate until the difference is parked or moved.
    TollamerAccount* account = GetCurrentAccount();
    if (IsEmptyId(id) || amount == 0 || account == nullptr)
        return;
    TollamerDocument& bank = account->Bank();
    bank.MarkChanged(kCurrencies);
    Json::Value& entry = ObjectMember(ObjectMember(bank.GetData(), kCurrencies), id);
    AddToJsonInteger(entry[kDifference], amount);
    // The id must stand in the entry itself: BuildRequest sends the bank without the filtering
    // step that adds ids to inventory and achievement entries.
    entry[kCurrencyId] = id;
    bank.Save();
}

void TollamerProvider::AddItemDifference(const char* id, int amount)
{
    TollamerAccount* account = GetCurrentAccount();
    if (IsEmptyId(id) || amount == 0 || account == nullptr)
        return;
    const Json::Value& items = CatalogueItems(*this);
    if (!InCatalogue(items, id))
        return;
    const Json::Value& item = items[id];
    if (IsBundle(item))
    {
        // A bundle of n packs holds n times its pack of the contained item.
        const std::string contained = item["bundleOfCatalogueId"].asString();
        // A bundle that names itself, an unknown item or another bundle is refused before anything
        // is recorded. This also limits the recursion below to one level, since the contained item
        // is never a bundle.
        if (contained == id || !InCatalogue(items, contained) || IsBundle(items[contained]))
            return;
        const int quantity = SaturatedProduct(JsonIntegerOr0(item["qtyInPack"]), amount);
        AddItemDifference(contained.c_str(), quantity);
    }
    else if (IsCoinPack(item))
    {
        const std::string currency = item["usedToBuyCurrencyId"].asString();
        AddCurrencyDifference(currency.c_str(), SaturatedProduct(JsonIntegerOr0(item["qtyInCoinPack"]), amount));
    }
    // Packs are recorded under their own id as well. Adding 2 of a bundle of 5 leaves +10 on the
    // contained item and +2 on the bundle, and ItemCount for the bundle reads the contained item's
    // entry.
    TollamerDocument& inventory = account->Inventory();
    inventory.MarkChanged(kItems);
    Json::Value& entry = ObjectMember(ObjectMember(inventory.GetData(), kItems), id);
    AddToJsonInteger(entry[kDifference], amount);
    inventory.Save();
}

// Applies the same tests in the same order as AddItemDifference, so an item that qualifies as both
// is treated as a bundle. The quantity is for one pack, the last field is true when the contents
// are a currency, and contents is left untouched when the result is false.
bool TollamerProvider::FindPackContents(const char* id, PackContents& contents)
{
    if (IsEmptyId(id))
        return false;
    const Json::Value& items = CatalogueItems(*this);
    if (!InCatalogue(items, id))
        return false;
    const Json::Value& item = items[id];
    if (IsBundle(item))
    {
        const std::string contained = item["bundleOfCatalogueId"].asString();
        if (contained == id || !InCatalogue(items, contained) || IsBundle(items[contained]))
            return false;
        contents = PackContents{contained, ClampToInt(JsonIntegerOr0(item["qtyInPack"])), false};
        return true;
    }
    if (IsCoinPack(item))
    {
        contents = PackContents{item["usedToBuyCurrencyId"].asString(),
                                ClampToInt(JsonIntegerOr0(item["qtyInCoinPack"])), true};
        return true;
    }
    return false;
}

// --- Parking and restoring

std::string TollamerProvider::NextSyncKey(TollamerAccount& account)
{
    // Each call uses up a number, and BuildSyncRequest makes such a call for every request it
    // builds.
    TollamerDocument& sync = account.Sync();
    // A key is never handed out twice, not even when the counter was lost
    // while entries stayed parked.
    int64_t last = std::max<int64_t>(JsonIntegerOr0(sync.GetData()[kLastSyncKey]), 0);
    const Json::Value& syncs = std::as_const(sync.GetData())[kSyncs];
    if (syncs.isObject())
    {
        for (const std::string& key : syncs.getMemberNames())
        {
            int64_t number = 0;
            const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), number);
            // Only keys that are numbers to their last character count. With the counter at 3 and
            // entries "7" and "12x" parked, the next key is 8.
            if (error == std::errc() && end == key.data() + key.size())
                last = std::max(last, number);
        }
    }
    // Adding 1 to INT64_MAX would be signed overflow, which is undefined behaviour, so the counter
    // stops there.
    const int64_t next = last < INT64_MAX ? last + 1 : last;
    sync.SetInteger(kLastSyncKey, next, true);
    return std::to_string(next);
}

bool TollamerProvider::ParkDifferences(TollamerAccount& account, const std::string& key)
{
    // The commit has to be open before the first Save below, so that all four documents are
    // written as part of it.
    SaveCommit commit;
    TollamerDocument& sync = account.Sync();
    Json::Value entry(Json::objectValue);
    entry[kItems] = Json::Value(Json::objectValue);
    entry[kCurrencies] = Json::Value(Json::objectValue);
    entry[kParkedAchievements] = Json::Value(Json::objectValue);
    TakeOpen(account.Inventory(), kItems, entry, kItems);
    TakeOpen(account.Bank(), kCurrencies, entry, kCurrencies);
    TakeOpen(account.AchievementsUp(), kItems, entry, kParkedAchievements);
    // A copy in the shape BuildRequest puts back into the statistics section when the entry is
    // sent again, and whose events AddParked and AddDifferences read.
    Json::Value events = std::as_const(Statistics().GetData())[kStatistics];
    entry[kStatistics] = events.isObject() ? events : Json::Value(Json::objectValue);

    // The parked entry and the documents that gave up their differences are
    // one commit.
    sync.MarkChanged(kSyncs);
    // Assignment replaces whatever is parked under this key, and its amounts with it, so key must
    // not belong to an entry still waiting. NextSyncKey steps past the numeric keys already
    // parked.
    ObjectMember(sync.GetData(), kSyncs)[key] = entry;
    sync.Save();
    account.Inventory().Save();
    account.Bank().Save();
    account.AchievementsUp().Save();
    if (!commit.Commit())
        return false;
    // Gone from memory as well, whether or not the document is kept on disk.
    Statistics().GetData().removeMember(kStatistics);
    Statistics().Clear();
    return true;
}

void TollamerProvider::RestoreParkedSync(const std::string& key, TollamerAccount& account)
{
    TollamerDocument& sync = account.Sync();
    const Json::Value& syncs = std::as_const(sync.GetData())[kSyncs];
    // An unknown key changes nothing, so restoring the same entry a second time does not add its
    // amounts again.
    if (!syncs.isObject() || !syncs.isMember(key))
        return;
    // A copy, because DropParkedSync erases the original from the document.
    const Json::Value entry = syncs[key];
    SaveCommit commit;
    AddDifferences(account, entry);
    DropParkedSync(key, account);
    commit.Commit();
}

// The amounts are discarded, not given back, and every count that includes them changes
// accordingly. A caller that still needs them must add them elsewhere first, as RestoreParkedSync
// does.
void TollamerProvider::DropParkedSync(const std::string& key, TollamerAccount& account)
{
    TollamerDocument& sync = account.Sync();
    Json::Value& syncs = sync.GetData()[kSyncs];
    if (!syncs.isObject() || !syncs.isMember(key))
        return;
    syncs.removeMember(key);
    sync.MarkChanged(kSyncs);
    sync.Save();
}

std::vector<std::string> TollamerProvider::ParkedSyncKeys(TollamerAccount& account)
{
    std::vector<std::pair<int64_t, std::string>> numbered;
    const Json::Value& syncs = std::as_const(account.Sync().GetData())[kSyncs];
    if (syncs.isObject())
    {
        for (const std::string& key : syncs.getMemberNames())
        {
            // from_chars leaves number alone when it fails, so a key without a leading number, or
            // with one too large, keeps INT64_MAX and sorts last.
            int64_t number = INT64_MAX;
            std::from_chars(key.data(), key.data() + key.size(), number);
            numbered.emplace_back(number, key);
        }
    }
    // Sorting by number puts "9" before "10", which text order would reverse. Equal numbers fall
    // back to the key text, so the order is the same on each call.
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> keys;
    for (auto& [number, key] : numbered)
        keys.push_back(std::move(key));
    return keys;
}

// Adds on top of what is open, so changes made since the amounts were taken are kept: an open +3
// and a given -1 become +2. Each touched document is saved here, so callers open a SaveCommit
// first to tie these writes to the removal at the source.
void TollamerProvider::AddDifferences(TollamerAccount& account, const Json::Value& amounts)
{
    if (!amounts.isObject())
        return;
    struct Target
    {
        TollamerDocument& document;
        const char* section;
        const char* from;
    };
    const Target targets[] = {{account.Inventory(), kItems, kItems},
                              {account.Bank(), kCurrencies, kCurrencies},
                              {account.AchievementsUp(), kItems, kParkedAchievements}};
    for (const Target& target : targets)
    {
        const Json::Value& given = amounts[target.from];
        if (!given.isObject() || given.empty())
            continue;
        target.document.MarkChanged(target.section);
        Json::Value& section = ObjectMember(target.document.GetData(), target.section);
        for (const std::string& id : given.getMemberNames())
        {
            const int64_t amount = JsonIntegerOr0(given[id]);
            if (amount == 0)
                continue;
            // An id the document no longer holds is made again: the amount
            // is the player's all the same.
            Json::Value& entry = ObjectMember(section, id);
            AddToJsonInteger(entry[kDifference], amount);
            if (&target.document == &account.Bank())
                entry[kCurrencyId] = id;
            else if (&target.document == &account.AchievementsUp())
            {
                AddToJsonInteger(entry[kProgress], amount);
                entry[kAchievementId] = id;
            }
        }
        target.document.Save();
    }
    // Events go to the one shared statistics object rather than to a document of the account.
    const Json::Value& events = amounts[kStatistics][kEvents];
    TollamerStatistics::GetInstance().AppendEvents(events);
}

// Open and parked amounts end up in one sum per id: 2 open with 3 and 4 parked gives 9. Nothing is
// saved, so the caller must save all four documents, as MoveDifferences does. Of the statistics,
// only parked events are collected.
Json::Value TollamerProvider::TakeDifferences(TollamerAccount& account)
{
    Json::Value taken(Json::objectValue);
    TakeOpen(account.Inventory(), kItems, taken, kItems);
    TakeOpen(account.Bank(), kCurrencies, taken, kCurrencies);
    TakeOpen(account.AchievementsUp(), kItems, taken, kParkedAchievements);
    TollamerDocument& sync = account.Sync();
    const Json::Value& syncs = std::as_const(sync.GetData())[kSyncs];
    if (syncs.isObject())
    {
        for (const auto& entry : syncs)
            AddParked(entry, taken);
        // The loop must be finished by now, since this destroys the value syncs refers to. The
        // last key number stays in the document, so this account's later keys carry on after the
        // removed ones.
        sync.GetData().removeMember(kSyncs);
        sync.MarkChanged(kSyncs);
    }
    return taken;
}

// --- Moving differences between accounts

void TollamerProvider::MoveDifferences(TollamerAccount& from, TollamerAccount& to)
{
    // Without this test, a move onto the same account would merge its parked entries into the open
    // differences and lose their keys.
    if (&from == &to)
        return;
    SaveCommit commit;
    const Json::Value taken = TakeDifferences(from);
    AddDifferences(to, taken);
    // AddDifferences has saved only the receiving account's documents; these saves put the emptied
    // side into the same commit.
    from.Inventory().Save();
    from.Bank().Save();
    from.AchievementsUp().Save();
    from.Sync().Save();
    commit.Commit();
}

} // namespace Pelvane

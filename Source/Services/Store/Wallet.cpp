#include "Services/Store/Wallet.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "Core/Vars/NamedValueStore.h"
#include "IO/Files/File.h"
#include "IO/Files/FileSystem.h"
#include "IO/Saving/SaveCommit.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/IInventoryProvider.h"
#include "Services/Store/WalletDocument.h"

#include <cstring>
#include <limits>

namespace Pelvane
{

namespace
{

int Saturated(int64_t value)
{
    if (value > std::numeric_limits<int>::max())
    {
        return std::numeric_limits<int>::max();
    }
    if (value < std::numeric_limits<int>::min())
    {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

int SaturatedAdd(int a, int b)
{
    return Saturated(static_cast<int64_t>(a) + b);
}

bool IsEmptyName(const char* name)
{
    return name == nullptr || name[0] == '\0';
}

} // namespace

Wallet& Wallet::GetInstance()
{
    static Wallet instance(NamedValueStore::GetInstance(), SocialNetworkManager::GetInstance());
    return instance;
}

Wallet::Wallet(NamedValueStore& store, SocialNetworkManager& manager) : store(store), manager(manager) {}

Wallet::~Wallet()
{
    SaveCommit::Leave(this);
}

// --- The document

bool Wallet::Load(const char* fileSystemName)
{
    const char* fsName = fileSystemName != nullptr ? fileSystemName : kSaveFileSystemName;
    fileSystemId = HashString(fsName, static_cast<unsigned>(std::strlen(fsName)));
    bound = true;
    loadCalled = true;
    committed = MakeDocument();
    if (!File::Exists(kFileName, fileSystemId))
    {
        return false;
    }
    // What cannot be read stays as it is: Save keeps off it.
    if (File::GetFileSize(kFileName, fileSystemId) > kMaxLoadedBytes)
    {
        PELVANE_LOG_ERROR("Wallet: %s of \"%s\" is too large to be a wallet; it is left alone and not saved over",
                          kFileName, fsName);
        bound = false;
        return false;
    }
    File file(kFileName, FileModeRead, fileSystemId);
    if (!file.Load())
    {
        PELVANE_LOG_ERROR("Wallet: %s of \"%s\" cannot be read; it is left alone and not saved over", kFileName,
                          fsName);
        bound = false;
        return false;
    }
    WalletDocument document;
    std::string why;
    if (!ReadWalletDocument(file.GetData(), file.GetSize(), document, why))
    {
        std::string keptName;
        const bool keptAside = KeepAside(file.GetData(), file.GetSize(), keptName);
        PELVANE_LOG_ERROR("Wallet: %s is damaged (%s); %s%s, and the wallet starts empty", kFileName, why.c_str(),
                          keptAside ? "it is kept as " : "it could not be kept aside", keptName.c_str());
        if (!keptAside)
        {
            // Saving would replace the only copy of the damaged document.
            bound = false;
        }
        return false;
    }
    Apply(document);
    committed = std::move(document);
    changed = false;
    return true;
}

bool Wallet::KeepAside(const uint8_t* bytes, uint32_t size, std::string& keptName) const
{
    // An earlier damaged document is never replaced: the first free name.
    for (int index = 0; index < kMaxKeptDocuments; ++index)
    {
        const std::string name = std::string(kFileName) + ".bad" + (index > 0 ? "." + std::to_string(index) : "");
        if (File::Exists(name.c_str(), fileSystemId))
        {
            continue;
        }
        File kept(name.c_str(), FileModeWriteNew, fileSystemId);
        if (kept.Open() && kept.Write(bytes, size) && kept.Close())
        {
            keptName = name;
            return true;
        }
        return false;
    }
    return false;
}

void Wallet::Apply(const WalletDocument& document)
{
    for (const auto& [id, amount] : document.currencies)
    {
        if (NamedValueStore::NamedRecord* record = store.FindRecord(id.c_str()))
        {
            record->value = amount;
        }
        else
        {
            store.SetRecord(NamedValueStore::NamedRecord{id, std::string(), amount});
        }
    }
    for (const auto& [id, count] : document.items)
    {
        store.SetValue(NamedValueStore::NamedValue{id, count});
    }
    transactionIds.clear();
    transactionOrder.clear();
    for (const std::string& id : document.transactions)
    {
        if (transactionIds.insert(id).second)
        {
            transactionOrder.push_back(id);
        }
    }
    handedOver = document.handedOver;
}

WalletDocument Wallet::MakeDocument() const
{
    WalletDocument document;
    // A name the document cannot hold would make it unreadable: it stays out.
    for (const NamedValueStore::NamedRecord& record : store.GetRecords())
    {
        if (IsWalletId(record.name))
        {
            document.currencies.emplace_back(record.name, record.value);
        }
    }
    for (const NamedValueStore::NamedValue& value : store.GetValues())
    {
        if (IsWalletId(value.name))
        {
            document.items.emplace_back(value.name, value.value);
        }
    }
    document.transactions = transactionOrder;
    document.handedOver = handedOver;
    return document;
}

bool Wallet::Save()
{
    if (!bound)
    {
        return false;
    }
    if (!changed)
    {
        return true;
    }
    // Outside a commit, the one in flight (which the wallet may have joined)
    // settles first: its outcome sets the committed document, or puts the
    // amounts back, before this save writes them.
    if (!SaveCommit::IsOpen())
    {
        SaveCommit::Settle();
    }
    WalletDocument document = MakeDocument();
    const std::string text = WriteWalletDocument(document);
    File file(kFileName, FileModeWriteNew, fileSystemId);
    const bool written =
        file.Open() && file.Write(text.data(), static_cast<uint32_t>(text.size())) && file.Close();
    if (!written)
    {
        // Inside an open commit the failed write fails the commit too.
        PELVANE_LOG_ERROR("Wallet: %s could not be written; the previous one stays", kFileName);
        SaveCommit::Fail(std::string(kFileName) + " could not be written");
        // The amounts of the commit that fails with it go back to what the
        // disk holds, as they do when another file of it fails.
        SaveCommit::Join(this, [this](bool made) {
            if (!made)
                Revert();
            staged = WalletDocument();
        });
        return false;
    }
    changed = false;
    if (!SaveCommit::IsOpen())
    {
        committed = std::move(document);
        saveListener.Call();
        return true;
    }
    // The document is on disk once the open commit stands; when it fails the
    // wallet goes back to what the disk holds.
    staged = std::move(document);
    SaveCommit::Join(this, [this](bool made) {
        if (made)
        {
            committed = std::move(staged);
            saveListener.Call();
        }
        else
        {
            Revert();
        }
        staged = WalletDocument();
    });
    return true;
}

void Wallet::Revert()
{
    const WalletDocument now = MakeDocument();
    // Amounts the committed document does not name were not on disk: 0.
    for (const NamedValueStore::NamedRecord& record : store.GetRecords())
        store.FindRecord(record.name.c_str())->value = 0;
    for (const NamedValueStore::NamedValue& value : store.GetValues())
        store.FindValue(value.name.c_str())->value = 0;
    Apply(committed);
    // The file that holds the wallet may have kept what the failed commit
    // wrote (a container saved later would write it): the next save
    // writes the wallet as it is now.
    changed = true;
    // The displays hear every amount that went back.
    const WalletDocument back = MakeDocument();
    const auto tell = [this](const std::vector<std::pair<std::string, int>>& before,
                             const std::vector<std::pair<std::string, int>>& after) {
        for (const auto& [id, amount] : after)
            for (const auto& [oldId, oldAmount] : before)
                if (oldId == id && oldAmount != amount)
                    listener.Call(id.c_str(), amount - oldAmount, amount);
    };
    tell(now.currencies, back.currencies);
    tell(now.items, back.items);
}

// --- The inventory

IInventoryProvider* Wallet::Inventory()
{
    ISocialNetworkProvider* provider = manager.GetInventoryProvider();
    IInventoryProvider* inventory = provider != nullptr ? provider->GetInventory() : nullptr;
    // Before Load the local amounts are not the player's yet: the handover
    // waits for them.
    if (inventory != nullptr && !handedOver && loadCalled)
    {
        HandOver(*inventory);
    }
    return inventory;
}

void Wallet::HandOver(IInventoryProvider& inventory)
{
    // The amounts reach the inventory's documents and the mark reaches the
    // wallet's in one commit: the handover happens once, whatever a crash
    // cuts short. When the commit fails the mark goes back with the amounts,
    // and the next read of the inventory tries again.
    SaveCommit commit;
    handedOver = true;
    changed = true;
    // Copies: the inventory may write to the value store while it takes them.
    const std::vector<NamedValueStore::NamedRecord> currencies = store.GetRecords();
    const std::vector<NamedValueStore::NamedValue> items = store.GetValues();
    for (const NamedValueStore::NamedRecord& record : currencies)
    {
        if (!record.name.empty() && record.value != 0)
        {
            inventory.AddCurrencyDifference(record.name.c_str(), record.value);
        }
    }
    for (const NamedValueStore::NamedValue& value : items)
    {
        if (!value.name.empty() && value.value != 0)
        {
            inventory.AddItemDifference(value.name.c_str(), value.value);
        }
    }
    Save();
    if (commit.Commit())
        PELVANE_LOG_INFO("Wallet: the local amounts were handed to the inventory provider");
}

void Wallet::Changed(const char* name, int delta, int total)
{
    changed = true;
    if (delta != 0)
    {
        listener.Call(name, delta, total);
    }
}

// --- Currencies and items

int Wallet::GetCurrencyAmount(const char* name)
{
    if (name == nullptr)
    {
        return 0;
    }
    if (IInventoryProvider* inventory = Inventory())
    {
        return inventory->GetCurrencyQuantity(name);
    }
    const NamedValueStore::NamedRecord* record = store.FindRecord(name);
    return record != nullptr ? record->value : 0;
}

void Wallet::AddCurrency(const char* name, int delta)
{
    if (name == nullptr)
    {
        return;
    }
    IInventoryProvider* inventory = Inventory();
    if (inventory != nullptr)
    {
        inventory->AddCurrencyDifference(name, delta);
    }
    NamedValueStore::NamedRecord* record = store.FindRecord(name);
    if (record != nullptr)
    {
        record->value = SaturatedAdd(record->value, delta);
    }
    if (inventory != nullptr || record != nullptr)
    {
        Changed(name, delta, inventory != nullptr ? inventory->GetCurrencyQuantity(name) : record->value);
    }
}

int Wallet::GetItemCount(const char* name)
{
    if (name == nullptr)
    {
        return 0;
    }
    if (IInventoryProvider* inventory = Inventory())
    {
        return inventory->GetItemCount(name);
    }
    const NamedValueStore::NamedValue* value = store.FindValue(name);
    return value != nullptr ? value->value : 0;
}

void Wallet::AddItemCount(const char* name, int delta)
{
    if (name == nullptr)
    {
        return;
    }
    IInventoryProvider* inventory = Inventory();
    if (inventory != nullptr)
    {
        inventory->AddItemDifference(name, delta);
    }
    NamedValueStore::NamedValue* value = store.FindValue(name);
    if (value != nullptr)
    {
        const int count = SaturatedAdd(value->value, delta);
        value->value = count > 0 ? count : 0;
    }
    if (inventory != nullptr || value != nullptr)
    {
        Changed(name, delta, inventory != nullptr ? inventory->GetItemCount(name) : value->value);
    }
}

void Wallet::AddQuantity(const char* name, int quantity)
{
    if (name == nullptr)
    {
        return;
    }
    IInventoryProvider* inventory = Inventory();
    if (NamedValueStore::NamedRecord* record = store.FindRecord(name))
    {
        record->value = SaturatedAdd(record->value, quantity);
        if (inventory != nullptr)
        {
            inventory->AddCurrencyDifference(name, quantity);
        }
        Changed(name, quantity, inventory != nullptr ? inventory->GetCurrencyQuantity(name) : record->value);
        return;
    }
    int count = quantity;
    if (NamedValueStore::NamedValue* value = store.FindValue(name))
    {
        count = value->value = SaturatedAdd(value->value, quantity);
    }
    else
    {
        store.SetValue(NamedValueStore::NamedValue{name, quantity});
    }
    if (inventory != nullptr)
    {
        inventory->AddItemDifference(name, quantity);
    }
    Changed(name, quantity, inventory != nullptr ? inventory->GetItemCount(name) : count);
}

void Wallet::CreditPurchase(const char* name, int packQuantity)
{
    IInventoryProvider* inventory = IsEmptyName(name) ? nullptr : Inventory();
    PackContents contents;
    if (inventory == nullptr || store.FindRecord(name) != nullptr || !inventory->FindPackContents(name, contents))
    {
        AddQuantity(name, packQuantity);
        return;
    }
    // The inventory counts this item in packs and credits what each holds:
    // one purchase is one pack.
    if (NamedValueStore::NamedValue* value = store.FindValue(name))
    {
        value->value = SaturatedAdd(value->value, 1);
    }
    else
    {
        store.SetValue(NamedValueStore::NamedValue{name, 1});
    }
    inventory->AddItemDifference(name, 1);
    // The local mirror of what the pack holds follows, as AddCurrency and
    // AddItemCount keep it.
    const char* held = contents.name.c_str();
    if (contents.currency)
    {
        if (NamedValueStore::NamedRecord* record = store.FindRecord(held))
        {
            record->value = SaturatedAdd(record->value, contents.quantity);
        }
        Changed(held, contents.quantity, inventory->GetCurrencyQuantity(held));
        return;
    }
    if (NamedValueStore::NamedValue* value = store.FindValue(held))
    {
        value->value = SaturatedAdd(value->value, contents.quantity);
    }
    Changed(held, contents.quantity, inventory->GetItemCount(held));
}

void Wallet::SetItemCount(const char* name, int value)
{
    const int old = GetItemCount(name);
    IInventoryProvider* inventory = Inventory();
    if (NamedValueStore::NamedValue* item = store.FindValue(name))
    {
        item->value = value;
    }
    else if (inventory == nullptr && !IsEmptyName(name))
    {
        store.SetValue(NamedValueStore::NamedValue{name, value});
    }
    const int delta = Saturated(static_cast<int64_t>(value) - old);
    if (inventory != nullptr)
    {
        inventory->AddItemDifference(name, delta);
    }
    if (!IsEmptyName(name))
    {
        Changed(name, delta, GetItemCount(name));
    }
}

// --- Store transactions

bool Wallet::HasTransaction(const std::string& id) const
{
    return transactionIds.count(id) != 0;
}

void Wallet::RecordTransaction(const std::string& id)
{
    if (!IsWalletId(id))
    {
        PELVANE_LOG_WARNING("Wallet: a transaction id the document cannot hold is not kept");
        return;
    }
    if (transactionIds.insert(id).second)
    {
        transactionOrder.push_back(id);
        changed = true;
    }
}

} // namespace Pelvane

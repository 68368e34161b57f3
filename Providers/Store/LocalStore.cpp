// The local store: products, keys, the player's answer, and the receipts'
// way from the queue through the check to the wallet and the ledger.
//
// Sections: helpers, receipts and their files, the store's life, buying,
// checking and crediting, the one store of the process.
#include "Providers/Store/LocalStore.h"

#include "Core/Log.h"
#include "Core/Strings/HexText.h"
#include "Core/Strings/StringHash.h"
#include "Crypto/Base64.h"
#include "Crypto/RsaPublicKey.h"
#include "Crypto/SignatureCheck.h"
#include "IO/Documents/JsonParse.h"
#include "IO/Documents/Settings.h"
#include "IO/Documents/XmlFile.h"
#include "IO/Files/File.h"
#include "IO/Saving/KeptAside.h"
#include "IO/Saving/SaveCommit.h"
#include "Services/Framework/DialogPresenter.h"
#include "Services/Framework/ServicesTrace.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/Wallet.h"
#include "Services/Users/KeyStore.h"

#include <json/reader.h>
#include <json/writer.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/random.h>

#include <chrono>
#include <clocale>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <vector>

namespace Pelvane
{

namespace
{

constexpr size_t kMaxSignatureChars = 1024;
constexpr size_t kMaxSkuChars = 128;
constexpr size_t kTxChars = 32;
constexpr int kMaxKeptFiles = 8;
constexpr int kCodePurchased = 4;
constexpr int kCodeFailed = 1;
// The store's JSON files (receipts, the queue, the ledger) nest no deeper.
constexpr int kMaxJsonDepth = 8;

LocalStore* g_store = nullptr;

uint32_t FileSystemId()
{
    return HashString(LocalStore::kFileSystemName, static_cast<unsigned>(std::strlen(LocalStore::kFileSystemName)));
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsTxText(const std::string& text)
{
    if (text.size() != kTxChars)
        return false;
    for (const char c : text)
        if (!IsHexDigit(c))
            return false;
    return true;
}

bool HexToBytes(const std::string& text, std::vector<uint8_t>& out)
{
    if (text.empty() || text.size() > 2048)
        return false;
    std::string digits = (text.size() % 2 != 0) ? "0" + text : text;
    out.clear();
    for (size_t i = 0; i < digits.size(); i += 2)
    {
        if (!IsHexDigit(digits[i]) || !IsHexDigit(digits[i + 1]))
            return false;
        out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return true;
}

std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

std::string NewTransactionId()
{
    uint8_t bytes[16];
    size_t got = 0;
    while (got < sizeof bytes)
    {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0)
            return std::string();
        got += static_cast<size_t>(n);
    }
    return HexLower(bytes, sizeof bytes);
}

struct KeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using KeyPointer = std::unique_ptr<EVP_PKEY, KeyFree>;

KeyPointer ReadPrivateKey(const char* pem)
{
    BIO* bio = BIO_new_mem_buf(pem, -1);
    if (bio == nullptr)
        return KeyPointer();
    KeyPointer key(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    if (key && EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        return KeyPointer();
    return key;
}

// PKCS#1 v1.5 over SHA-512 (the padding libcrypto gives RSA keys by default),
// as base64; empty on a failure.
std::string Sign(EVP_PKEY* key, const std::string& data)
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (context == nullptr)
        return std::string();
    std::vector<uint8_t> signature;
    size_t size = 0;
    bool ok = EVP_DigestSignInit(context, nullptr, EVP_sha512(), nullptr, key) == 1 &&
              EVP_DigestSign(context, nullptr, &size, reinterpret_cast<const uint8_t*>(data.data()), data.size()) == 1;
    if (ok)
    {
        signature.resize(size);
        ok = EVP_DigestSign(context, signature.data(), &size, reinterpret_cast<const uint8_t*>(data.data()),
                            data.size()) == 1;
        signature.resize(size);
    }
    EVP_MD_CTX_free(context);
    if (!ok)
        return std::string();
    std::string text(Base64EncodedSize(signature.size()), '\0');
    if (Base64Encode(signature.data(), signature.size(), text.data(), text.size()) != 1)
        return std::string();
    text.resize(std::strlen(text.c_str()));
    return text;
}

} // namespace

// --- Receipts and their files

// One signed receipt as the queue and the ledger hold it: the receipt's
// exact text (what was signed) and its signature.
struct LocalStore::Entry
{
    std::string receipt;
    std::string signature;

    bool operator==(const Entry& other) const = default;
};

namespace
{

using Entry = LocalStore::Entry;

// What a receipt says, once its signature held.
struct Receipt
{
    std::string tx;
    std::string orig;
    std::string sku;
    std::string state;
};

bool ReadReceipt(const std::string& text, Receipt& out)
{
    Json::Value value;
    std::string why;
    if (text.size() > LocalStore::kMaxReceiptBytes || !ParseJsonBounded(text, kMaxJsonDepth, value, why) ||
        !value.isObject())
        return false;
    for (const char* key : {"tx", "orig", "sku", "state"})
        if (!value[key].isString())
            return false;
    out.tx = value["tx"].asString();
    out.orig = value["orig"].asString();
    out.sku = value["sku"].asString();
    out.state = value["state"].asString();
    return IsTxText(out.tx) && IsTxText(out.orig) && !out.sku.empty() && out.sku.size() <= kMaxSkuChars &&
           (out.state == "purchased" || out.state == "restored");
}

// The tx a receipt names, for the trace of one that failed its check: only
// a well-formed id is repeated.
std::string NamedTx(const std::string& text)
{
    Json::Value value;
    std::string why;
    if (text.size() <= LocalStore::kMaxReceiptBytes && ParseJsonBounded(text, kMaxJsonDepth, value, why) &&
        value.isObject() && value["tx"].isString() && IsTxText(value["tx"].asString()))
        return value["tx"].asString();
    return "unknown";
}

// The entries of a queue or ledger document; false (why says it) when the
// text is not one.
bool ReadEntries(const std::string& text, std::vector<Entry>& out, std::string& why)
{
    Json::Value value;
    if (!ParseJsonBounded(text, kMaxJsonDepth, value, why))
        return false;
    if (!value.isObject() || !value["entries"].isArray())
    {
        why = "no \"entries\" list";
        return false;
    }
    const Json::Value& entries = value["entries"];
    if (entries.size() > LocalStore::kMaxEntries)
    {
        why = "more than " + std::to_string(LocalStore::kMaxEntries) + " entries";
        return false;
    }
    out.clear();
    for (const Json::Value& entry : entries)
    {
        if (!entry.isObject() || !entry["receipt"].isString() || !entry["signature"].isString() ||
            entry["receipt"].asString().size() > LocalStore::kMaxReceiptBytes ||
            entry["signature"].asString().size() > kMaxSignatureChars)
        {
            why = "an entry is not a receipt and its signature";
            return false;
        }
        out.push_back(Entry{entry["receipt"].asString(), entry["signature"].asString()});
    }
    return true;
}

std::string WriteEntries(const std::vector<Entry>& entries)
{
    Json::Value value(Json::objectValue);
    Json::Value& list = value["entries"] = Json::Value(Json::arrayValue);
    for (const Entry& entry : entries)
    {
        Json::Value item(Json::objectValue);
        item["receipt"] = entry.receipt;
        item["signature"] = entry.signature;
        list.append(item);
    }
    return Compact(value) + "\n";
}

// Replaces the file as a whole (a temporary file, synced, renamed over it).
bool WriteWhole(const char* path, const std::string& text)
{
    File file(path, FileModeWriteNew, FileSystemId());
    return file.Open() && file.Write(text.data(), static_cast<uint32_t>(text.size())) && file.Close();
}

// Reads a queue or ledger file. A missing file is an empty list. A file
// that is empty, too large or damaged is logged once and kept aside, and the
// list starts empty; writable turns false when it could not be kept aside,
// so that nothing replaces it.
void LoadEntries(const char* path, std::vector<Entry>& out, bool& writable)
{
    out.clear();
    writable = true;
    if (!File::Exists(path, FileSystemId()))
        return;
    std::string why;
    File file(path, FileModeRead, FileSystemId());
    const uint32_t size = File::GetFileSize(path, FileSystemId());
    if (size == 0)
        why = "empty";
    else if (size > LocalStore::kMaxFileBytes)
        why = "larger than " + std::to_string(LocalStore::kMaxFileBytes) + " bytes";
    else if (!file.Load())
        why = "it cannot be read";
    else if (ReadEntries(std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize()), out, why))
        return;
    out.clear();
    file.Unload();
    // Kept aside and removed: the store goes on with an empty list, and the
    // next run does not find the damage again.
    std::string kept;
    if (KeepFileAside(path, FileSystemId(), kMaxKeptFiles, kept))
    {
        PELVANE_LOG_ERROR("Store: %s is damaged (%s); it is kept as %s and the store starts without it", path,
                          why.c_str(), kept.c_str());
        return;
    }
    PELVANE_LOG_ERROR("Store: %s is damaged (%s) and cannot be kept aside; it is left alone and nothing is written "
                      "over it",
                      path, why.c_str());
    writable = false;
}

} // namespace

// --- The store's state

namespace
{

// A purchase waiting for the player's answer.
struct Waiting
{
    enum Answer
    {
        kNone = -1,
        kAccept = 0,
        kCancel = 1,
        kFail = 2,
    };

    std::string catalogueId;
    std::string sku;
    int answer = kNone;

    void OnPressed(int button) { answer = button == 0 ? kAccept : kCancel; }
};

// A receipt on its way through the check.
struct Pending
{
    Entry entry;
    // From the ledger by a restore (never in the queue file).
    bool restore = false;
    std::unique_ptr<SignatureCheck> check;
};

} // namespace

struct LocalStore::State
{
    std::map<std::string, ProductInfo> products;
    std::unique_ptr<RsaPublicKey> publicKey;
    KeyPointer signingKey;
    std::vector<Entry> queue;
    std::vector<Entry> ledger;
    bool queueWritable = true;
    bool ledgerWritable = true;
    bool catalogueLinked = false;
    std::deque<Pending> pending;
    // Held back for this run: the catalogue lacks the product, or the
    // credit could not be made durable.
    std::vector<Entry> held;
    std::vector<std::unique_ptr<Waiting>> waiting;
    std::string lastQueued;
    // The ledger's entries a restore still has to check, and those it gave
    // back so far.
    size_t restoreLeft = 0;
    int restored = 0;
};

LocalStore::LocalStore() : state(std::make_unique<State>()), frameBudget(SignatureCheck::kFrameBudgetMicroseconds) {}

LocalStore::~LocalStore()
{
    if (g_store == this)
        g_store = nullptr;
}

// --- The store's life

namespace
{

void ReadProducts(std::map<std::string, LocalStore::ProductInfo>& products)
{
    products.clear();
    TiXmlDocument document;
    if (!XmlFile::Load(document, LocalStore::kProductsPath))
    {
        PELVANE_LOG_ERROR("Store: %s cannot be read; the store sells nothing", LocalStore::kProductsPath);
        return;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::strcmp(root->Value(), "storeProducts") != 0)
    {
        PELVANE_LOG_ERROR("Store: %s has no \"storeProducts\" root; the store sells nothing",
                          LocalStore::kProductsPath);
        return;
    }
    for (const TiXmlElement* element = root->FirstChildElement("product"); element != nullptr;
         element = element->NextSiblingElement("product"))
    {
        const char* sku = element->Attribute("sku");
        int cents = -1;
        if (sku == nullptr || sku[0] == '\0' || std::strlen(sku) > kMaxSkuChars ||
            element->QueryIntAttribute("cents", &cents) != TIXML_SUCCESS || cents < 0)
        {
            PELVANE_LOG_WARNING("Store: %s line %d: a product without a SKU or a price in cents is skipped",
                                LocalStore::kProductsPath, element->Row());
            continue;
        }
        if (products.size() >= LocalStore::kMaxProducts)
        {
            PELVANE_LOG_WARNING("Store: %s lists more than %zu products; the rest are skipped",
                                LocalStore::kProductsPath, LocalStore::kMaxProducts);
            break;
        }
        LocalStore::ProductInfo& info = products[sku];
        const char* title = element->Attribute("title");
        info.title = title != nullptr ? title : sku;
        info.cents = cents;
        const char* consumable = element->Attribute("consumable");
        info.consumable = consumable == nullptr || std::strcmp(consumable, "false") != 0;
    }
}

// The public key of the settings, or null (why says what is wrong).
std::unique_ptr<RsaPublicKey> ReadPublicKey(std::string& why)
{
    Settings& settings = Settings::GetInstance();
    std::vector<uint8_t> modulus;
    std::vector<uint8_t> exponent;
    if (!HexToBytes(settings.GetString(LocalStore::kModulusSetting).CStr(), modulus) ||
        !HexToBytes(settings.GetString(LocalStore::kExponentSetting).CStr(), exponent))
    {
        why = std::string(LocalStore::kModulusSetting) + " and " + LocalStore::kExponentSetting +
              " must be hexadecimal numbers";
        return nullptr;
    }
    auto key = std::make_unique<RsaPublicKey>(modulus.data(), modulus.size(), exponent.data(), exponent.size());
    if (!SignatureCheck::IsUsableKey(*key))
    {
        why = "the receipt key cannot check signatures";
        return nullptr;
    }
    return key;
}

KeyPointer ReadSigningKey(std::string& why)
{
    const AsciiString name = Settings::GetInstance().GetString(LocalStore::kSigningKeySetting);
    if (name.IsEmpty())
    {
        why = std::string(LocalStore::kSigningKeySetting) + " is not set";
        return KeyPointer();
    }
    AsciiString pem;
    if (!KeyStore::GetInstance().Read(name.CStr(), pem))
    {
        why = "the key store has no item of that name";
        return KeyPointer();
    }
    KeyPointer key = ReadPrivateKey(pem.CStr());
    if (!key)
        why = "the key-store item is no RSA private key";
    return key;
}

} // namespace

void LocalStore::Initialise()
{
    ReadProducts(state->products);
    state->catalogueLinked = false;
    LinkCatalogue();

    std::string why;
    Settings& settings = Settings::GetInstance();
    const bool unset = settings.GetString(kSigningKeySetting).IsEmpty() &&
                       settings.GetString(kModulusSetting).IsEmpty() && settings.GetString(kExponentSetting).IsEmpty();
    if (!unset)
        state->publicKey = ReadPublicKey(why);
    if (state->publicKey)
    {
        state->signingKey = ReadSigningKey(why);
        // A key that signs what the receipt key does not accept would take
        // payments that never credit.
        const std::string probe = "{\"probe\":true}";
        if (state->signingKey &&
            !SignatureCheck::Verify(*state->publicKey, Sign(state->signingKey.get(), probe).c_str(), probe.data(),
                                    probe.size()))
        {
            why = "the signing key does not match the receipt key";
            state->signingKey.reset();
        }
    }
    if (unset)
    {
        PELVANE_LOG_INFO("Store: payments are off (%s, %s and %s are not set)", kSigningKeySetting, kModulusSetting,
                         kExponentSetting);
    }
    else if (!state->publicKey || !state->signingKey)
    {
        state->signingKey.reset();
        PELVANE_LOG_WARNING("Store: payments are off (%s)", why.c_str());
    }

    // Receipts an earlier run queued are checked even with payments off:
    // they were paid for.
    LoadEntries(kQueueFile, state->queue, state->queueWritable);
    LoadEntries(kLedgerFile, state->ledger, state->ledgerWritable);
    state->pending.clear();
    for (const Entry& entry : state->queue)
        state->pending.push_back(Pending{entry, false, nullptr});
    if (!state->queue.empty())
        PELVANE_LOG_INFO("Store: %zu receipts of an earlier run wait to be credited", state->queue.size());
}

void LocalStore::Shutdown()
{
    state->pending.clear();
    // No question outlives the purchase it would answer.
    for (const std::unique_ptr<Waiting>& waiting : state->waiting)
        DialogPresenter::Get().WithdrawDialog(DialogPresenter::ButtonHandler(waiting.get(), &Waiting::OnPressed));
    state->waiting.clear();
    state->signingKey.reset();
}

bool LocalStore::IsPaymentsOn() const
{
    return state->signingKey != nullptr && state->publicKey != nullptr && state->queueWritable;
}

bool LocalStore::IsIdle() const
{
    return state->pending.empty() && state->waiting.empty();
}

size_t LocalStore::GetQueuedCount() const
{
    return state->queue.size();
}

const std::string& LocalStore::GetLastQueuedTransaction() const
{
    return state->lastQueued;
}

const LocalStore::ProductInfo* LocalStore::FindProductInfo(const char* storeProductId) const
{
    if (storeProductId == nullptr)
        return nullptr;
    const auto found = state->products.find(storeProductId);
    return found != state->products.end() ? &found->second : nullptr;
}

std::string LocalStore::FormatPrice(int cents)
{
    const lconv* locale = std::localeconv();
    const char* point = locale != nullptr && locale->decimal_point != nullptr && locale->decimal_point[0] != '\0'
                            ? locale->decimal_point
                            : ".";
    std::string currency = "USD";
    if (locale != nullptr && locale->int_curr_symbol != nullptr)
    {
        const std::string code(locale->int_curr_symbol, strnlen(locale->int_curr_symbol, 3));
        for (const char* known : {"AUD", "USD", "EUR", "GBP", "HKD", "CNY"})
            if (code == known)
                currency = code;
    }
    const int whole = cents < 0 ? 0 : cents / 100;
    const int hundredths = cents < 0 ? 0 : cents % 100;
    char text[64];
    std::snprintf(text, sizeof text, "%d%s%02d %s", whole, point, hundredths, currency.c_str());
    return text;
}

void LocalStore::RequestProductInfo(const char* storeProductId)
{
    const ProductInfo* info = FindProductInfo(storeProductId);
    if (info == nullptr)
        return;
    ReportProductInfo(storeProductId, info->title.c_str(), nullptr, FormatPrice(info->cents).c_str());
}

// --- Buying

namespace
{

void Trace(const std::string& line)
{
    WriteServicesTrace(line.c_str());
}

} // namespace

bool LocalStore::Purchase(const char* catalogueId)
{
    LinkCatalogue();
    const std::string id = catalogueId != nullptr ? catalogueId : "";
    const std::string& sku = GetStoreProductId(id.c_str());
    const ProductInfo* info = FindProductInfo(sku.c_str());
    const char* why = nullptr;
    if (!IsPaymentsOn())
        why = "payments are off";
    else if (sku.empty())
        why = "the product has no SKU";
    else if (info == nullptr)
        why = "the product is not in the store's list";
    else if (state->waiting.size() >= kMaxWaiting || state->queue.size() >= kMaxEntries)
        why = "too many purchases are under way";
    if (why != nullptr)
    {
        PELVANE_LOG_WARNING("Store: the purchase of %s is refused: %s", id.c_str(), why);
        Trace("purchase " + id + " refused");
        return false;
    }

    auto waiting = std::make_unique<Waiting>();
    waiting->catalogueId = id;
    waiting->sku = sku;
    // A run without a player answers through the setting, from the next
    // Update like a press; no dialog is put up that nobody would close.
    const AsciiString confirm = Settings::GetInstance().GetString(kConfirmSetting);
    if (std::strcmp(confirm.CStr(), "accept") == 0)
        waiting->answer = Waiting::kAccept;
    else if (std::strcmp(confirm.CStr(), "cancel") == 0)
        waiting->answer = Waiting::kCancel;
    else if (std::strcmp(confirm.CStr(), "fail") == 0)
        waiting->answer = Waiting::kFail;
    if (waiting->answer != Waiting::kNone)
    {
        Trace("dialog purchase");
    }
    else
    {
        const std::string price = FormatPrice(info->cents);
        DialogPresenter::Dialog dialog;
        dialog.kind = "purchase";
        dialog.title = info->title.c_str();
        dialog.message = price.c_str();
        dialog.buttons[0] = "Buy";
        dialog.buttons[1] = "Cancel";
        dialog.buttonCount = 2;
        dialog.cancelButton = 1;
        DialogPresenter::Get().ShowDialog(dialog, DialogPresenter::ButtonHandler(waiting.get(), &Waiting::OnPressed));
    }
    state->waiting.push_back(std::move(waiting));
    return true;
}

void LocalStore::Withdraw(const char* catalogueId)
{
    const std::string id = catalogueId != nullptr ? catalogueId : "";
    for (auto it = state->waiting.begin(); it != state->waiting.end();)
    {
        if ((*it)->catalogueId != id || (*it)->answer != Waiting::kNone)
        {
            ++it;
            continue;
        }
        // The question goes before what its buttons would call.
        DialogPresenter::Get().WithdrawDialog(DialogPresenter::ButtonHandler(it->get(), &Waiting::OnPressed));
        Trace("purchase " + id + " withdrawn");
        it = state->waiting.erase(it);
    }
}

void LocalStore::Restore()
{
    if (!state->publicKey)
    {
        PELVANE_LOG_WARNING("Store: nothing is restored: payments are off");
        Trace("restore off");
        ReportRestore(false, 0);
        return;
    }
    // A restore asked for while one runs joins it.
    if (state->restoreLeft > 0)
        return;
    state->restored = 0;
    state->restoreLeft = state->ledger.size();
    if (state->ledger.empty())
    {
        Trace("restore 0");
        ReportRestore(true, 0);
        return;
    }
    for (const Entry& entry : state->ledger)
        state->pending.push_back(Pending{entry, true, nullptr});
}

namespace
{

void ReportFailure(const std::string& sku, int code, PurchaseTransaction& out)
{
    out.storeProductId = sku;
    out.success = false;
    out.code = code;
}

} // namespace

void LocalStore::Update()
{
    // Every answer given since the last frame is handled, in order: a
    // cancellation does not hold back the purchases after it.
    std::vector<std::unique_ptr<Waiting>> answered;
    for (auto it = state->waiting.begin(); it != state->waiting.end();)
    {
        if ((*it)->answer != Waiting::kNone)
        {
            answered.push_back(std::move(*it));
            it = state->waiting.erase(it);
        }
        else
        {
            ++it;
        }
    }
    for (const std::unique_ptr<Waiting>& waiting : answered)
        Answer(waiting->catalogueId, waiting->sku, waiting->answer);

    LinkCatalogue();
    CheckReceipts();
}

void LocalStore::LinkCatalogue()
{
    // Real-money products of the catalogue file are sold under their own
    // identifier when nothing else named their SKU.
    ProductCatalogue& catalogue = ProductCatalogue::GetInstance();
    if (state->catalogueLinked || catalogue.GetProductCount() == 0)
        return;
    state->catalogueLinked = true;
    for (int index = 0; index < catalogue.GetProductCount(); ++index)
    {
        const StoreProduct* product = catalogue.GetProductAt(index);
        if (product->IsRealMoney() && GetStoreProductId(product->GetCatalogueId().c_str()).empty() &&
            FindProductInfo(product->storeProductId.c_str()) != nullptr)
            RegisterProduct(product->GetCatalogueId().c_str(), product->storeProductId.c_str());
    }
}

void LocalStore::Answer(const std::string& catalogueId, const std::string& sku, int answer)
{
    PurchaseTransaction failure;
    if (answer == Waiting::kCancel)
    {
        Trace("purchase " + catalogueId + " cancelled");
        // The player's cancellation reaches the product as any failure of
        // the payment does (reason 0): the screens say the purchase could
        // not be completed.
        ReportFailure(sku, kCodeFailed, failure);
        ReportTransaction(failure);
        return;
    }
    if (answer == Waiting::kAccept)
    {
        const std::string tx = NewTransactionId();
        Json::Value receipt(Json::objectValue);
        receipt["tx"] = tx;
        receipt["orig"] = tx;
        receipt["sku"] = sku;
        receipt["state"] = "purchased";
        receipt["time"] = static_cast<Json::Int64>(std::time(nullptr));
        Entry entry;
        entry.receipt = Compact(receipt);
        entry.signature = state->signingKey ? Sign(state->signingKey.get(), entry.receipt) : std::string();
        if (!tx.empty() && !entry.signature.empty() && IsPaymentsOn())
        {
            state->queue.push_back(entry);
            if (WriteWhole(kQueueFile, WriteEntries(state->queue)))
            {
                // The payment has happened: the receipt is on disk.
                state->lastQueued = tx;
                Trace("purchase " + catalogueId + " ok");
                state->pending.push_back(Pending{entry, false, nullptr});
                return;
            }
            state->queue.pop_back();
            PELVANE_LOG_ERROR("Store: %s cannot be written; the purchase of %s fails", kQueueFile,
                              catalogueId.c_str());
        }
        else
        {
            PELVANE_LOG_ERROR("Store: no receipt could be made; the purchase of %s fails", catalogueId.c_str());
        }
    }
    Trace("purchase " + catalogueId + " failed");
    ReportFailure(sku, kCodeFailed, failure);
    ReportTransaction(failure);
}

// --- Checking and crediting

void LocalStore::CheckReceipts()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto spent = [&start] {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
    };
    while (!state->pending.empty())
    {
        const uint64_t used = spent();
        if (used >= frameBudget)
            return;
        Pending& current = state->pending.front();
        if (!state->publicKey)
        {
            // Nothing can be checked: the receipts stay queued for a run
            // that has the key.
            state->pending.clear();
            return;
        }
        if (!current.check)
        {
            current.check = std::make_unique<SignatureCheck>();
            current.check->Begin(*state->publicKey, current.entry.signature.c_str(), current.entry.receipt.data(),
                                 current.entry.receipt.size());
        }
        SignatureCheck::Status status = current.check->GetStatus();
        if (status == SignatureCheck::Status::Pending)
            status = current.check->Continue(frameBudget - used);
        if (status == SignatureCheck::Status::Pending)
            return;
        status = current.check->Finish();
        Pending done = std::move(current);
        state->pending.pop_front();
        if (status == SignatureCheck::Status::Accepted)
            Credit(done.entry, done.restore);
        else
            Reject(done.entry, done.restore);
        if (done.restore && state->restoreLeft > 0 && --state->restoreLeft == 0)
        {
            Trace("restore " + std::to_string(state->restored));
            ReportRestore(true, state->restored);
        }
    }
}

void LocalStore::Reject(const Entry& entry, bool restore)
{
    PELVANE_LOG_ERROR("Store: a receipt of the %s fails its check and credits nothing", restore ? "ledger" : "queue");
    Trace("receipt " + NamedTx(entry.receipt) + " rejected");
    if (restore)
        return;
    RemoveQueued(entry);
}

bool LocalStore::RemoveQueued(const Entry& entry)
{
    for (auto it = state->queue.begin(); it != state->queue.end(); ++it)
    {
        if (*it == entry)
        {
            state->queue.erase(it);
            break;
        }
    }
    if (state->queueWritable && WriteWhole(kQueueFile, WriteEntries(state->queue)))
        return true;
    PELVANE_LOG_ERROR("Store: %s cannot be written; its receipts are checked again next time", kQueueFile);
    SaveCommit::Fail(std::string(kQueueFile) + " cannot be written");
    return false;
}

void LocalStore::Credit(const Entry& entry, bool restore)
{
    Receipt receipt;
    if (!ReadReceipt(entry.receipt, receipt))
    {
        Reject(entry, restore);
        return;
    }
    const std::string& catalogueId = GetCatalogueId(receipt.sku.c_str());
    ProductCatalogue& catalogue = ProductCatalogue::GetInstance();
    if (catalogueId.empty() || catalogue.FindProduct(AsciiString(catalogueId.c_str())) == nullptr)
    {
        PELVANE_LOG_WARNING("Store: a receipt for %s waits: the catalogue does not sell it", receipt.sku.c_str());
        state->held.push_back(entry);
        return;
    }

    PurchaseTransaction transaction;
    transaction.storeProductId = receipt.sku;
    transaction.success = true;
    transaction.code = kCodePurchased;
    // A restore gives a product back once per original purchase.
    transaction.restored = restore || receipt.state == "restored";
    transaction.transactionId = transaction.restored ? receipt.orig : receipt.tx;

    // The credit (wherever the amounts are kept), the wallet's record of the
    // transaction, the ledger and the queue without the receipt are one
    // commit: a crash leaves the receipt queued and nothing credited, or
    // the receipt credited once and gone from the queue.
    const std::vector<Entry> queueBefore = state->queue;
    const std::vector<Entry> ledgerBefore = state->ledger;
    SaveCommit commit;
    ReportTransaction(transaction);
    Wallet& wallet = catalogue.GetWallet();
    if (!wallet.HasTransaction(transaction.transactionId) || !wallet.Save() ||
        (!restore && !Settle(entry, receipt.sku, receipt.orig)) || !commit.Commit())
    {
        // Not on disk: the receipt stays queued, and the next run credits
        // it (this run never credits it twice: it is held).
        commit.Commit();
        state->queue = queueBefore;
        state->ledger = ledgerBefore;
        PELVANE_LOG_ERROR("Store: the credit of a receipt is not saved; it stays queued");
        state->held.push_back(entry);
        return;
    }
    Trace("receipt " + receipt.tx + " " + (transaction.restored ? "restored" : "purchased"));
    if (restore)
        ++state->restored;
}

bool LocalStore::Settle(const Entry& entry, const std::string& sku, const std::string& orig)
{
    const ProductInfo* info = FindProductInfo(sku.c_str());
    if (info != nullptr && !info->consumable)
    {
        bool known = false;
        for (const Entry& kept : state->ledger)
        {
            Receipt old;
            if (ReadReceipt(kept.receipt, old) && old.orig == orig)
                known = true;
        }
        if (!known)
        {
            state->ledger.push_back(entry);
            if (state->ledger.size() > kMaxEntries || !state->ledgerWritable ||
                !WriteWhole(kLedgerFile, WriteEntries(state->ledger)))
            {
                PELVANE_LOG_ERROR("Store: %s cannot take the purchase; its receipt stays queued", kLedgerFile);
                SaveCommit::Fail(std::string(kLedgerFile) + " cannot take the purchase");
                return false;
            }
        }
    }
    return RemoveQueued(entry);
}

// --- The one store of the process

LocalStore* CreateLocalStore(SocialNetworkManager& manager)
{
    if (g_store != nullptr)
        return g_store;
    g_store = new LocalStore();
    manager.AddPurchaseStore(g_store);
    return g_store;
}

LocalStore* GetLocalStore()
{
    return g_store;
}

namespace
{

void MakeStore(SocialNetworkManager& manager)
{
    CreateLocalStore(manager);
}

} // namespace

void InstallLocalStore()
{
    TollamerProvider::SetPurchaseStoreMaker(&MakeStore);
}

} // namespace Pelvane

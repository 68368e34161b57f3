/*
 * Turns the JSON text of the wallet document into a WalletDocument and back with JsonCpp.
 * ReadWalletDocument checks the size, parses, then checks the version, the two count lists through
 * ReadCounts, the transactions and the flag; the first broken rule ends the read with its cause in
 * why. WriteWalletDocument checks nothing, so whoever fills the struct must keep ids and list
 * sizes within the reader's bounds, or the written text is refused on the next read.
 */
#include "Services/Store/WalletDocument.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

namespace Pelvane
{

namespace
{

bool ReadId(const Json::Value& value, std::string& id, std::string& why)
{
    if (!value.isString())
    {
        why = "an id that is not a text";
        return false;
    }
    id = value.asString();
    if (!IsWalletId(id))
    {
        why = "an id that is empty, too long or not printable ASCII";
        return false;
    }
    return true;
}

// "currencies" or "items": a list of {"id": text, key: int}.
bool ReadCounts(const Json::Value& root, const char* member, const char* key,
                std::vector<std::pair<std::string, int>>& out, std::string& why)
{
    const Json::Value& list = root[member];
    // A missing list and an explicit null both read as null and leave out empty, so a document
    // without "items" is accepted.
    if (list.isNull())
    {
        return true;
    }
    if (!list.isArray() || list.size() > WalletDocument::kMaxEntries)
    {
        why = std::string("\"") + member + "\" is not a list of a bounded size";
        return false;
    }
    for (const Json::Value& entry : list)
    {
        if (!entry.isObject())
        {
            why = std::string("an entry of \"") + member + "\" is not an object";
            return false;
        }
        std::string id;
        if (!ReadId(entry["id"], id, why))
        {
            return false;
        }
        const Json::Value& count = entry[key];
        // isInt tests the range as well as the kind: 2147483648 is refused here instead of making
        // asInt throw.
        if (!count.isInt())
        {
            why = std::string("the ") + key + " of \"" + id + "\" is not an int";
            return false;
        }
        // Entries keep the order of the file, and an id listed twice gives two entries.
        out.emplace_back(std::move(id), count.asInt());
    }
    return true;
}

} // namespace

bool IsWalletId(const std::string& text)
{
    if (text.empty() || text.size() > WalletDocument::kMaxIdLength)
    {
        return false;
    }
    for (const char c : text)
    {
        // Bytes of 0x80 and above fail on either kind of char: as negative values below 0x20 when
        // char is signed, above 0x7E when it is not.
        if (c < 0x20 || c > 0x7E)
        {
            return false;
        }
    }
    return true;
}

bool ReadWalletDocument(const uint8_t* bytes, size_t size, WalletDocument& document, std::string& why)
{
    // Cleared before the first check, and filled only by the move at the end, so that no failing
    // return leaves a partly read document behind.
    document = WalletDocument();
    if (size == 0)
    {
        why = "the file is empty";
        return false;
    }
    if (size > WalletDocument::kMaxBytes)
    {
        why = "the file is too large";
        return false;
    }
    Json::CharReaderBuilder builder;
    // strictMode sets stackLimit among its options, so the smaller limit has to be set after it. A
    // valid document nests only three deep: the object, a list and an entry.
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder["stackLimit"] = 16;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    const char* text = reinterpret_cast<const char*>(bytes);
    bool parsed = false;
    try
    {
        parsed = reader->parse(text, text + size, &root, &errors);
    }
    catch (const Json::Exception& error)
    {
        // The reader throws rather than report a nesting past its limit.
        errors = error.what();
    }
    if (!parsed)
    {
        // Keeps the cause to one line; when errors has no line break, find returns npos and substr
        // takes the whole text.
        why = "not JSON: " + errors.substr(0, errors.find('\n'));
        return false;
    }
    if (!root.isObject())
    {
        why = "the document is not an object";
        return false;
    }
    // A missing version is null and is refused here too. isInt goes first because asInt throws on
    // a text.
    if (!root["version"].isInt() || root["version"].asInt() != WalletDocument::kVersion)
    {
        why = "an unknown version";
        return false;
    }
    WalletDocument read;
    if (!ReadCounts(root, "currencies", "amount", read.currencies, why) ||
        !ReadCounts(root, "items", "count", read.items, why))
    {
        return false;
    }
    const Json::Value& transactions = root["transactions"];
    if (!transactions.isNull())
    {
        if (!transactions.isArray() || transactions.size() > WalletDocument::kMaxTransactions)
        {
            why = "\"transactions\" is not a list of a bounded size";
            return false;
        }
        for (const Json::Value& entry : transactions)
        {
            std::string id;
            if (!ReadId(entry, id, why))
            {
                return false;
            }
            read.transactions.push_back(std::move(id));
        }
    }
    const Json::Value& handedOver = root["handedOver"];
    if (!handedOver.isNull() && !handedOver.isBool())
    {
        why = "\"handedOver\" is not a flag";
        return false;
    }
    read.handedOver = handedOver.isBool() && handedOver.asBool();
    document = std::move(read);
    return true;
}

std::string WriteWalletDocument(const WalletDocument& document)
{
    Json::Value root(Json::objectValue);
    root["version"] = WalletDocument::kVersion;
    // Assigning an empty array first makes an empty list come out as [] and not as null. The
    // reference stays valid while root gains further members.
    Json::Value& currencies = root["currencies"] = Json::Value(Json::arrayValue);
    for (const auto& [id, amount] : document.currencies)
    {
        Json::Value entry(Json::objectValue);
        entry["id"] = id;
        entry["amount"] = amount;
        currencies.append(entry);
    }
    Json::Value& items = root["items"] = Json::Value(Json::arrayValue);
    for (const auto& [id, count] : document.items)
    {
        Json::Value entry(Json::objectValue);
        entry["id"] = id;
        entry["count"] = count;
        items.append(entry);
    }
    Json::Value& transactions = root["transactions"] = Json::Value(Json::arrayValue);
    for (const std::string& id : document.transactions)
    {
        transactions.append(id);
    }
    root["handedOver"] = document.handedOver;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = " ";
    return Json::writeString(builder, root) + "\n";
}

} // namespace Pelvane

#include "Services/Online/Sync/TollamerDocument.h"

#include "Core/Log.h"
#include "Core/VersionNumber.h"
#include "Crypto/AesCipher.h"
#include "IO/Saving/DurableWrite.h"
#include "IO/Saving/SaveCommit.h"

#include <json/reader.h>
#include <json/writer.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace Pelvane
{

namespace
{

const TollamerDocumentKey* installedKey = nullptr;

// The key of the documents; null (logged once by the key store's reader)
// when the device has none.
const TollamerDocumentKey* CurrentKey()
{
    if (installedKey != nullptr)
        return installedKey;
    static TollamerDocumentKey deviceKey;
    static const bool loaded = TollamerDocumentKey::LoadOrCreate(deviceKey);
    return loaded ? &deviceKey : nullptr;
}

bool ReadTime(const Json::Value& value, int64_t& out)
{
    if (value.isInt64() && (value.type() == Json::intValue || value.type() == Json::uintValue))
    {
        out = value.asInt64();
        return true;
    }
    return false;
}

bool ParseJson(const char* begin, const char* end, Json::Value& out)
{
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    // Comments are read past, never kept: they would be written back.
    builder["collectComments"] = false;
    builder["stackLimit"] = 256;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try
    {
        return reader->parse(begin, end, &out, &errors);
    }
    catch (const Json::Exception&)
    {
        return false;
    }
}

bool Exists(const std::string& file)
{
    struct stat info = {};
    return ::lstat(file.c_str(), &info) == 0;
}

// Writes the second copy "<file>.prev" of what file now holds, through
// "<file>.prev.tmp", with the same commit as file. A copy that cannot be
// written leaves the older one and fails nothing: file holds the save. The
// copy is not synced on its own (file is durable already): one that a power
// cut empties reads as no copy.
void WriteSecondCopy(const std::string& file, const std::string& bytes)
{
    const std::string copy = file + TollamerDocument::kPreviousSuffix;
    const std::string temporary = copy + ".tmp";
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool written = fd >= 0;
    if (written)
    {
        written = WriteAll(fd, bytes.data(), bytes.size());
        if (::close(fd) != 0)
            written = false;
    }
    std::string ignored;
    if (!written || !SaveCommit::Rename(temporary, copy, ignored))
        ::unlink(temporary.c_str());
}

} // namespace

// --- The file formats

void TollamerDocument::SetKey(const TollamerDocumentKey* key)
{
    installedKey = key;
}

std::string TollamerDocument::CompactText(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    // Texts are kept byte for byte, whatever the server sent.
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value) + "\n";
}

bool TollamerDocument::EncryptText(const std::string& text, const TollamerDocumentKey& key, std::string& out)
{
    std::string buffer(AesCipher::PaddedSize(text.size()), '\0');
    std::memcpy(buffer.data(), text.data(), text.size());
    AesCbcCipher cipher;
    cipher.SetKey(key.key, key.iv);
    std::string encrypted(buffer.size(), '\0');
    if (!cipher.Encrypt(buffer.data(), buffer.size(), encrypted.data()))
        return false;
    out = std::move(encrypted);
    return true;
}

bool TollamerDocument::DecodeDataFile(const uint8_t* bytes, size_t size, const TollamerDocumentKey& key,
                                      Json::Value& out)
{
    if (size == 0 || size % 16 != 0 || size > kMaxFileSize)
        return false;
    std::string text(size, '\0');
    AesCbcCipher cipher;
    cipher.SetKey(key.key, key.iv);
    if (!cipher.Decrypt(bytes, size, text.data()))
        return false;
    const size_t end = text.find('\0');
    if (end != std::string::npos)
        text.resize(end);
    Json::Value value;
    if (!ParseJson(text.data(), text.data() + text.size(), value) || !(value.isObject() || value.isNull()))
        return false;
    out = value.isNull() ? Json::Value(Json::objectValue) : std::move(value);
    return true;
}

bool TollamerDocument::DecodeMetaFile(const uint8_t* bytes, size_t size, Json::Value& out)
{
    if (size > kMaxFileSize)
        return false;
    const char* text = reinterpret_cast<const char*>(bytes);
    const void* zero = std::memchr(text, '\0', size);
    const char* end = zero != nullptr ? static_cast<const char*>(zero) : text + size;
    Json::Value value;
    if (!ParseJson(text, end, value) || !(value.isObject() || value.isNull()))
        return false;
    if (value.isNull())
        value = Json::Value(Json::objectValue);
    for (const char* member : {"hasChanged", "alwaysUpload"})
    {
        const Json::Value& record = std::as_const(value)[member];
        if (!record.isObject() && !record.isNull())
            return false;
    }
    out = std::move(value);
    return true;
}

// --- Loading

TollamerDocument::TollamerDocument(std::string path, bool persistent)
    : data(Json::objectValue), meta(Json::objectValue), path(std::move(path)), persistent(persistent)
{
    // Both files are read before a repair is saved: the meta file must not
    // be replaced before its change record is in memory.
    const bool dataRepaired = LoadData();
    const bool metaRepaired = LoadMeta();
    committedData = data;
    committedMeta = meta;
    if (dataRepaired || metaRepaired)
        Save();
}

TollamerDocument::~TollamerDocument()
{
    SaveCommit::Leave(this);
}

TollamerDocument::FileRead TollamerDocument::ReadFile(const std::string& file, std::string& out)
{
    SaveCommit::WaitForFile(file.c_str());
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno == ENOENT)
            return FileRead::Missing;
        PELVANE_LOG_ERROR("Online documents: cannot open %s: %s; it is not saved over", file.c_str(),
                          std::strerror(errno));
        return FileRead::Failed;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        PELVANE_LOG_ERROR("Online documents: %s is not a file; it is not saved over", file.c_str());
        ::close(fd);
        return FileRead::Failed;
    }
    std::string bytes;
    char buffer[16384];
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            PELVANE_LOG_ERROR("Online documents: cannot read %s: %s; it is not saved over", file.c_str(),
                              std::strerror(errno));
            ::close(fd);
            return FileRead::Failed;
        }
        if (got == 0)
            break;
        bytes.append(buffer, size_t(got));
        // One byte beyond the largest document is enough to refuse it.
        if (bytes.size() > kMaxFileSize)
            break;
    }
    ::close(fd);
    // An empty file is read as it is: no document is ever saved empty.
    out = std::move(bytes);
    return FileRead::Read;
}

bool TollamerDocument::KeepAside(const std::string& file, std::string& keptName)
{
    for (int index = 0; index < kMaxKeptFiles; ++index)
    {
        const std::string name = file + ".bad" + (index > 0 ? "." + std::to_string(index) : "");
        if (Exists(name))
            continue;
        if (::rename(file.c_str(), name.c_str()) != 0)
            return false;
        SyncParentFolder(file.c_str());
        keptName = name;
        return true;
    }
    return false;
}

void TollamerDocument::ResetServerTime()
{
    SetInteger(kServerTime, 0, false);
    SetAlwaysUpload(kServerTime, true);
}

bool TollamerDocument::LoadData()
{
    std::string bytes;
    const FileRead read = ReadFile(path, bytes);
    if (read != FileRead::Read)
    {
        saveBlocked = saveBlocked || read == FileRead::Failed;
        ResetServerTime();
        return false;
    }
    const TollamerDocumentKey* key = CurrentKey();
    if (key == nullptr)
    {
        // Unreadable without the key, but not damaged: kept as it is.
        saveBlocked = true;
        ResetServerTime();
        return false;
    }
    Json::Value loaded;
    if (DecodeDataFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), *key, loaded))
    {
        data = std::move(loaded);
        int64_t time = 0;
        if (!ReadTime(data[kServerTime], time))
            ResetServerTime();
        return false;
    }
    // Damaged, or written under another key. Either way the file is kept
    // aside; a later run under the key that wrote it reads it from there
    // (below), so a key that comes back finds its documents again.
    const std::string why = WhyUnreadable(bytes, *key);
    std::string keptName;
    const bool keptAside = KeepAside(path, keptName);
    saveBlocked = saveBlocked || !keptAside;
    std::string copyName;
    Json::Value copy;
    const bool hasCopy = ReadNewestCopy(path, *key, copy, copyName);
    const std::string used = !hasCopy                           ? "the document starts empty"
                             : copyName == path + kPreviousSuffix ? "the second copy of its last save is used"
                                                                  : "the copy kept as " + copyName + " is used";
    PELVANE_LOG_ERROR("Online documents: %s %s; %s%s, and %s at server time 0", path.c_str(), why.c_str(),
                      keptAside ? "it is kept as " : "it could not be moved aside and is not saved over",
                      keptName.c_str(), used.c_str());
    data = hasCopy ? std::move(copy) : Json::Value(Json::objectValue);
    ResetServerTime();
    return keptAside;
}

std::string TollamerDocument::WhyUnreadable(const std::string& bytes, const TollamerDocumentKey& key)
{
    if (bytes.empty())
        return "is damaged (empty)";
    if (bytes.size() > kMaxFileSize)
        return "is damaged (larger than " + std::to_string(kMaxFileSize) + " bytes)";
    if (bytes.size() % kAesBlockSize != 0)
        return "is damaged (cut short: not whole blocks)";
    // A JSON text starts as a value does and holds no control byte but white
    // space (and the zero fill): a first block that decrypts to anything
    // else was written under another key.
    uint8_t first[kAesBlockSize] = {};
    AesCbcCipher cipher;
    cipher.SetKey(key.key, key.iv);
    if (cipher.Decrypt(reinterpret_cast<const uint8_t*>(bytes.data()), sizeof first, first))
    {
        bool text = first[0] != '\0' && std::strchr("{[\"-0123456789tfn \t\r\n", first[0]) != nullptr;
        for (const uint8_t byte : first)
            text = text && (byte >= 0x20 || byte == '\t' || byte == '\r' || byte == '\n' || byte == '\0');
        if (!text)
            return "does not decrypt under this device's document key (another key wrote it, or it is damaged)";
    }
    return "is damaged (no JSON object)";
}

bool TollamerDocument::ReadNewestCopy(const std::string& file, const TollamerDocumentKey& key, Json::Value& out,
                                      std::string& name)
{
    // Of two copies written within one tick of the clock, a kept-aside one
    // was the document when it was set aside, the second copy perhaps one
    // save behind it: the kept-aside copies are looked at first.
    std::vector<std::string> candidates;
    for (int index = 0; index < kMaxKeptFiles; ++index)
        candidates.push_back(file + ".bad" + (index > 0 ? "." + std::to_string(index) : ""));
    candidates.push_back(file + kPreviousSuffix);
    bool found = false;
    struct timespec newest = {};
    for (const std::string& candidate : candidates)
    {
        struct stat info = {};
        if (::lstat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        const bool newer = !found || info.st_mtim.tv_sec > newest.tv_sec ||
                           (info.st_mtim.tv_sec == newest.tv_sec && info.st_mtim.tv_nsec > newest.tv_nsec);
        std::string bytes;
        Json::Value value;
        if (!newer || ReadFile(candidate, bytes) != FileRead::Read ||
            !DecodeDataFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), key, value))
            continue;
        out = std::move(value);
        name = candidate;
        newest = info.st_mtim;
        found = true;
    }
    return found;
}

bool TollamerDocument::LoadMeta()
{
    const std::string metaPath = GetMetaPath();
    std::string bytes;
    const FileRead read = ReadFile(metaPath, bytes);
    if (read != FileRead::Read)
    {
        // A lost change record: the server sends its copy again.
        saveBlocked = saveBlocked || read == FileRead::Failed;
        ResetServerTime();
        return false;
    }
    Json::Value loaded;
    if (DecodeMetaFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), loaded))
    {
        // Keeps what loading the data marked.
        for (const std::string& name : meta.getMemberNames())
            for (const std::string& key : meta[name].getMemberNames())
                if (!loaded[name].isMember(key))
                    loaded[name][key] = meta[name][key];
        meta = std::move(loaded);
        return false;
    }
    std::string keptName;
    const bool keptAside = KeepAside(metaPath, keptName);
    saveBlocked = saveBlocked || !keptAside;
    PELVANE_LOG_ERROR("Online documents: %s is damaged; %s%s, and the document is kept at server time 0",
                      metaPath.c_str(), keptAside ? "it is kept as " : "it could not be moved aside and is not saved over",
                      keptName.c_str());
    ResetServerTime();
    return keptAside;
}

// --- Saving

bool TollamerDocument::Save()
{
    if (!persistent)
        return true;
    // Outside a commit, the one in flight (which this document may have
    // joined) settles first: its outcome sets the committed copy, or puts
    // the document back, before this save writes it.
    if (!SaveCommit::IsOpen())
        SaveCommit::Settle();
    std::string why;
    bool saved = false;
    if (saveBlocked)
        why = "a damaged file could not be moved aside";
    else if (const TollamerDocumentKey* key = CurrentKey(); key == nullptr)
        why = "there is no document key";
    else
    {
        std::string encrypted;
        if (!EncryptText(CompactText(data), *key, encrypted))
            why = "the cipher failed";
        // The change record first: a change never reaches the disk without it.
        else if (ReplaceFileDurably(GetMetaPath(), CompactText(meta), why))
        {
            saved = ReplaceFileDurably(path, encrypted, why);
            if (saved)
                WriteSecondCopy(path, encrypted);
        }
    }
    if (saved)
    {
        saveFailureLogged = false;
        Saved();
        return true;
    }
    if (!saveFailureLogged)
        PELVANE_LOG_ERROR("Online documents: cannot save %s: %s", path.c_str(), why.c_str());
    saveFailureLogged = true;
    // Inside an open commit the failed save fails the commit, and what this
    // document changed in memory goes back with the other participants': it
    // never shows, nor reaches the disk later, what the commit did not make.
    if (SaveCommit::IsOpen())
    {
        SaveCommit::Fail(path + ": " + why);
        JoinOpenCommit();
    }
    return false;
}

bool TollamerDocument::Clear()
{
    if (!persistent)
        return true;
    data = Json::Value(Json::objectValue);
    data[kServerTime] = 0;
    ClearChanges();
    return Save();
}

bool TollamerDocument::MoveTo(std::string newPath)
{
    Clear();
    path = std::move(newPath);
    saveBlocked = false;
    saveFailureLogged = false;
    return Save();
}

void TollamerDocument::Saved()
{
    if (!SaveCommit::IsOpen())
    {
        committedData = data;
        committedMeta = meta;
        return;
    }
    // What the commit holds of this document: it becomes the committed copy
    // when the commit stands, and the document goes back to the last one when
    // it does not.
    stagedData = data;
    stagedMeta = meta;
    JoinOpenCommit();
}

void TollamerDocument::JoinOpenCommit()
{
    SaveCommit::Join(this, [this](bool committed) {
        if (committed)
        {
            committedData = std::move(stagedData);
            committedMeta = std::move(stagedMeta);
        }
        else
        {
            data = committedData;
            meta = committedMeta;
        }
        stagedData = Json::Value();
        stagedMeta = Json::Value();
    });
}

// --- Changes

void TollamerDocument::ClearChanges()
{
    meta["hasChanged"] = Json::Value(Json::nullValue);
}

void TollamerDocument::MarkChanged(const std::string& key)
{
    meta["hasChanged"][key] = true;
}

void TollamerDocument::SetAlwaysUpload(const std::string& key, bool flag)
{
    meta["alwaysUpload"][key] = flag;
}

void TollamerDocument::SetInteger(const std::string& key, int64_t value, bool save)
{
    data[key] = Json::Int64(value);
    MarkChanged(key);
    if (save)
        Save();
}

void TollamerDocument::SetText(const std::string& key, const std::string& text, bool save)
{
    const Json::Value value(text);
    if (data.isMember(key) && data[key] == value)
        return;
    data[key] = value;
    MarkChanged(key);
    if (save)
        Save();
}

void TollamerDocument::SetBool(const std::string& key, bool flag, bool save)
{
    const Json::Value value(flag);
    if (data.isMember(key) && data[key] == value)
        return;
    data[key] = value;
    MarkChanged(key);
    if (save)
        Save();
}

void TollamerDocument::CollectChanged(Json::Value& out) const
{
    for (const char* record : {"hasChanged", "alwaysUpload"})
    {
        const Json::Value& names = meta[record];
        if (!names.isObject())
            continue;
        for (const std::string& name : names.getMemberNames())
            if (data.isMember(name) && !data[name].isNull())
                out[name] = data[name];
    }
    int64_t time = 0;
    if (ReadTime(data[kServerTime], time))
        out[kServerTime] = Json::Int64(time);
}

void TollamerDocument::CollectTimeAndVersion(Json::Value& out) const
{
    const Json::Value& time = data[kServerTime];
    out[kServerTime] = time.isNull() ? Json::Value(0) : time;
    const Json::Value& version = data["version"];
    if (!version.isNull())
        out["version"] = version;
}

int64_t TollamerDocument::GetServerTime() const
{
    int64_t time = 0;
    return ReadTime(data[kServerTime], time) ? time : 0;
}

// --- Server sections

void TollamerDocument::Replace(const Json::Value& section, const KeepChanges& keep)
{
    if (!section.isObject() && !section.isNull())
        return;
    Json::Value replacement = section;
    if (!section.isObject())
    {
        replacement = Json::Value(Json::objectValue);
        replacement[kServerTime] = 0;
    }
    TakeReplacement(std::move(replacement), keep);
}

void TollamerDocument::TakeReplacement(Json::Value replacement, const KeepChanges& keep)
{
    std::vector<std::string> stillChanged;
    if (keep)
        stillChanged = keep(data, replacement);
    data = std::move(replacement);
    ClearChanges();
    for (const std::string& name : stillChanged)
        MarkChanged(name);
    Save();
}

void TollamerDocument::ReplaceIfNewer(const Json::Value& section, const KeepChanges& keep)
{
    int64_t serverTime = 0;
    if (!section.isObject() || !ReadTime(section[kServerTime], serverTime))
        return;
    const Json::Value& serverVersion = section["version"];
    const Json::Value& localVersion = std::as_const(data)["version"];
    bool newer = false;
    if (serverVersion.isString())
    {
        if (!localVersion.isString())
            newer = true;
        else
        {
            VersionNumber server, local;
            VersionNumber::Parse(serverVersion.asCString(), server);
            VersionNumber::Parse(localVersion.asCString(), local);
            newer = server.IsGreaterThan(local);
        }
    }
    if (serverTime <= GetServerTime() && !newer)
        return;
    TakeReplacement(section, keep);
}

void TollamerDocument::MergeIfNewer(const Json::Value& section)
{
    int64_t serverTime = 0;
    if (!section.isObject() || !ReadTime(section[kServerTime], serverTime) || serverTime <= GetServerTime())
        return;
    for (const std::string& name : section.getMemberNames())
    {
        const Json::Value& incoming = section[name];
        Json::Value& held = data[name];
        if (incoming.isObject() && !incoming.empty() && held.isObject())
        {
            for (const std::string& member : incoming.getMemberNames())
                held[member] = incoming[member];
        }
        else
        {
            // The server's array (or value) is its whole new list.
            held = incoming;
        }
    }
    ClearChanges();
    Save();
}

} // namespace Pelvane

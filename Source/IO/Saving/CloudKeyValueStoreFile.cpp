/*
 * Keeps a JSON object in memory and moves it to and from one file. Load reads the file and hands
 * its text to Parse, which replaces the values only when the whole text is acceptable. The setters
 * change memory alone, so nothing reaches the file until Save. Save depends on two records that
 * Load leaves behind: fileRead, which permits writing, and known, the file's last seen state,
 * which HasFileChanged compares with the file as it is now.
 */
#include "IO/Saving/CloudKeyValueStoreFile.h"

#include "Core/Log.h"
#include "IO/Files/File.h"

#include <json/reader.h>
#include <json/writer.h>

#include <exception>
#include <memory>
#include <string>

namespace Pelvane
{

namespace
{

// 64-bit FNV-1a: enough to tell one version of a small file from another.
uint64_t Digest(const void* bytes, uint32_t size)
{
    const auto* at = static_cast<const uint8_t*>(bytes);
    uint64_t hash = 14695981039346656037ull;
    for (uint32_t i = 0; i < size; ++i)
    {
        hash ^= at[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace

CloudKeyValueStoreFile::CloudKeyValueStoreFile(uint32_t id) : values(Json::objectValue), fileSystemId(id)
{
}

bool CloudKeyValueStoreFile::Load()
{
    if (!File::Exists(FileName, fileSystemId))
    {
        // Values set in memory before this call are dropped here too. The default state recorded
        // below means "no file", so one that appears later counts as a change.
        values = Json::Value(Json::objectValue);
        fileRead = true;
        known = FileState();
        fileKnown = true;
        return true;
    }
    // Cleared before the attempt, so a failed reload also blocks Save after an earlier Load had
    // succeeded.
    fileRead = false;
    File file(FileName, FileModeRead, fileSystemId);
    if (!file.Load())
    {
        PELVANE_LOG_ERROR("%s: cannot be read (an empty file is not a JSON object)", FileName);
        return false;
    }
    // Seen, even when it does not parse: only a later change is news.
    known = StateOf(file.GetData(), file.GetSize());
    fileKnown = true;
    if (!Parse(reinterpret_cast<const char*>(file.GetData()), file.GetSize()))
        return false;
    fileRead = true;
    return true;
}

// Touches neither fileRead nor known, so parsing a text directly does not permit a Save.
bool CloudKeyValueStoreFile::Parse(const char* text, uint32_t size)
{
    Json::Value parsed;
    std::string errors;
    bool parsedOk = false;
    // The JSON library reports some damage by throwing (nesting deeper than
    // its limit, for one) and may run out of memory on a hostile file: both
    // end here, as a failed read that keeps the values.
    try
    {
        Json::CharReaderBuilder builder;
        // Strict mode makes a repeated key or text after the closing brace an error instead of
        // silently losing it at the next Save.
        Json::CharReaderBuilder::strictMode(&builder.settings_);
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        parsedOk = text != nullptr && reader->parse(text, text + size, &parsed, &errors);
    }
    catch (const std::exception& e)
    {
        errors = e.what();
        parsedOk = false;
    }
    if (!parsedOk)
    {
        // The reader's messages give line, column and at most a key's name,
        // never the values.
        PELVANE_LOG_ERROR("%s: not valid JSON, left as it is: %s", FileName, errors.c_str());
        return false;
    }
    // Strict mode still accepts an array at the top, but the lookups by key need an object.
    if (!parsed.isObject())
    {
        PELVANE_LOG_ERROR("%s: expected a JSON object at the top, left as it is", FileName);
        return false;
    }
    values = std::move(parsed);
    return true;
}

bool CloudKeyValueStoreFile::Save()
{
    if (!fileRead)
    {
        PELVANE_LOG_ERROR("%s: not saved, since the file was not read first (it may hold values this store lacks)",
                          FileName);
        return false;
    }
    if (HasFileChanged())
    {
        PELVANE_LOG_ERROR("%s: not saved, since another process changed the file after it was read", FileName);
        return false;
    }
    // The text is complete before the file is opened, so a failure to build it leaves the file
    // untouched.
    std::string text;
    try
    {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "  ";
        text = Json::writeString(builder, values);
    }
    catch (const std::exception& e)
    {
        PELVANE_LOG_ERROR("%s: not saved, the values could not be written out: %s", FileName, e.what());
        return false;
    }
    File file(FileName, FileModeWriteNew | FileModeOwnerOnly, fileSystemId);
    if (!file.Open())
    {
        PELVANE_LOG_ERROR("%s: cannot be created", FileName);
        return false;
    }
    const bool written = file.Write(text.data(), uint32_t(text.size()));
    if (!file.Close() || !written)
        return false;
    // Recorded from the bytes just written; otherwise HasFileChanged would take this store's own
    // write for another process's.
    known = StateOf(text.data(), uint32_t(text.size()));
    fileKnown = true;
    return true;
}

void CloudKeyValueStoreFile::SetValues(const Json::Value& object)
{
    if (object.isObject())
        values = object;
}

bool CloudKeyValueStoreFile::HasFileChanged() const
{
    FileState now;
    if (!ReadFileState(now))
        return false;
    // Before anything was recorded, even a missing file counts as changed. Afterwards a rewrite
    // from 120 bytes to 120 different bytes keeps present and size equal, and the digest tells
    // them apart.
    return !fileKnown || !(now == known);
}

bool CloudKeyValueStoreFile::ReadFileState(FileState& out) const
{
    if (!File::Exists(FileName, fileSystemId))
    {
        out = FileState();
        return true;
    }
    File file(FileName, FileModeRead, fileSystemId);
    if (!file.Load())
        return false;
    out = StateOf(file.GetData(), file.GetSize());
    return true;
}

CloudKeyValueStoreFile::FileState CloudKeyValueStoreFile::StateOf(const void* bytes, uint32_t size)
{
    FileState state;
    // Keeps an empty file distinct from a missing one.
    state.present = true;
    state.size = size;
    state.digest = bytes != nullptr ? Digest(bytes, size) : 0;
    return state;
}

const Json::Value& CloudKeyValueStoreFile::GetValue(const char* key) const
{
    // Static, because callers receive a reference that must outlive the call.
    static const Json::Value none;
    if (key == nullptr)
        return none;
    // Unlike operator[] on a mutable value, find adds no entry for a missing key.
    const Json::Value* found = values.find(key, key + std::char_traits<char>::length(key));
    return found != nullptr ? *found : none;
}

void CloudKeyValueStoreFile::SetValue(const char* key, const Json::Value& value)
{
    if (key != nullptr)
        values[key] = value;
}

void CloudKeyValueStoreFile::RemoveValue(const char* key)
{
    if (key != nullptr)
        values.removeMember(key);
}

} // namespace Pelvane

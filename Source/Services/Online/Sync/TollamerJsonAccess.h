// Reading and writing members of the online documents without trusting
// their shape: a document or a reply may hold any JSON type where an object
// or a number is expected, and the JSON library throws on a member access
// of the wrong type. Main thread only.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

namespace Pelvane::TollamerJson
{

inline const Json::Value& Null()
{
    static const Json::Value null;
    return null;
}

// The member key of parent; null when parent is no object or lacks it.
inline const Json::Value& Member(const Json::Value& parent, const std::string& key)
{
    if (!parent.isObject())
    {
        return Null();
    }
    const Json::Value* found = parent.find(key.data(), key.data() + key.size());
    return found != nullptr ? *found : Null();
}

// The member key of parent as an object to write into; parent and member
// become objects when they are not (a member of another type means nothing
// to its readers).
inline Json::Value& ObjectMember(Json::Value& parent, const std::string& key)
{
    if (!parent.isObject())
    {
        parent = Json::Value(Json::objectValue);
    }
    Json::Value& member = parent[key];
    if (!member.isObject())
    {
        member = Json::Value(Json::objectValue);
    }
    return member;
}

// True, with the value, when value is an integer of 64 bits.
inline bool ReadInteger(const Json::Value& value, int64_t& out)
{
    if (!value.isInt64())
    {
        return false;
    }
    out = value.asInt64();
    return true;
}

inline int64_t IntegerOrZero(const Json::Value& value)
{
    int64_t out = 0;
    return ReadInteger(value, out) ? out : 0;
}

inline std::string TextOrEmpty(const Json::Value& value)
{
    return value.isString() ? value.asString() : std::string();
}

} // namespace Pelvane::TollamerJson

// A named game event with a few typed parameters ("OnMainMenu", a purchase,
// a finished game and its score), sent by name to the listeners that the
// EventDispatcher holds for that name.
//
// Names and parameter keys are known only by their HashString, so keys that
// differ in the case of A-Z are one key. A parameter is kept as text with a
// type tag: integers as "%d", floats as "%f", both written and read without
// the locale.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <map>
#include <utility>

namespace Pelvane
{

class EventParameter
{
public:
    enum Type : uint32_t
    {
        TypeNone = 0,
        TypeText = 1,
        TypeInteger = 2,
        TypeFloat = 3,
    };

    EventParameter() = default;
    EventParameter(uint32_t type, AsciiString text) : type(type), text(std::move(text)) {}

    uint32_t GetType() const { return type; }
    const AsciiString& GetText() const { return text; }

    // A float's text truncated towards zero, or an integer's; 0 for other
    // types and for text that does not hold such a number. A float beyond
    // the range of int gives the nearest int.
    int GetInt() const;
    // A float's text, or an integer's converted; 0 for other types and for
    // text that does not hold such a number.
    float GetFloat() const;

private:
    uint32_t type = TypeNone;
    AsciiString text;
};

class Event
{
public:
    // A null name is the empty name.
    explicit Event(const char* name);

    // Each stores under the key's hash, in place of an earlier value of that
    // key. A null text value is stored as the empty text (still a text).
    void SetParameter(const char* key, const char* value);
    void SetParameter(const char* key, const AsciiString& value);
    void SetParameter(const char* key, int value);
    void SetParameter(const char* key, float value);

    const char* GetName() const { return name.CStr(); }
    uint32_t GetNameHash() const { return name.GetHash(); }

    // Null when the key has no value.
    const EventParameter* FindParameter(const char* key) const;
    // The value as text: an integer as "%d", a float as "%f", a text as it
    // is; empty when the key is missing or has no type.
    AsciiString GetParameterAsString(const char* key) const;
    // The same two for a key held as a string, whose hash it keeps: a caller
    // asking for the same key on every event hashes it once.
    const EventParameter* FindParameter(const AsciiString& key) const;
    AsciiString GetParameterAsString(const AsciiString& key) const;

    const std::map<uint32_t, EventParameter>& GetParameters() const { return parameters; }

    // Hands the event to EventDispatcher::GetInstance().
    void Send();

private:
    AsciiString name;
    std::map<uint32_t, EventParameter> parameters;
};

} // namespace Pelvane

// The launch parameters: the key/value pairs of the last URL or push
// notification that opened the game, kept in game_work.launchParams. Menus
// read them to decide what to show or highlight ("targetItem", the
// merchandise store's own keys) and the UI reads them as JSON.
//
// A filled list always begins with ("method", "url") or ("method", "push").
// Keys are compared exactly. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

class LaunchParams
{
public:
    using Pair = std::pair<Pelvane::AsciiString, Pelvane::AsciiString>;

    // A longer URL is not read: its list holds the method pair only.
    static constexpr size_t kMaxUrlLength = 2048;

    // The pairs of a URL's query (the text after the first '?', or the whole
    // text when it has none). A key runs to '=', a value to '&'; a key
    // without a value at the end of the text is dropped, and '&' inside a
    // key is part of it. raw false URL-decodes the whole text first. Null
    // gives an empty list.
    static LaunchParams ParseUrl(const char* url, bool raw);
    // The pairs of a notification's numbered options: 1 a game mode
    // ("gClassic", "gArcade", "gZen") or a screen, 2 an item to show, 3 a
    // currency gift, 4 an item gift (with the award animation of its item
    // id). Other numbers are skipped.
    static LaunchParams ParsePush(const std::map<long, Pelvane::AsciiString>& options);

    // The value of the first pair with the key; empty when there is none.
    const Pelvane::AsciiString& Get(const Pelvane::AsciiString& key) const;
    // Replaces the value of the first pair with the key, or appends the pair.
    void Set(const Pelvane::AsciiString& key, const Pelvane::AsciiString& value);
    // The list as one compact JSON object of string members and a line feed;
    // a repeated key keeps its last value.
    void ToJson(std::string& out) const;

    const std::vector<Pair>& GetPairs() const { return pairs; }
    bool IsEmpty() const { return pairs.empty(); }
    void Clear() { pairs.clear(); }

    // The award animation of an item gift's id ("awardBombs", "awardPeaches",
    // "awardBerries"); empty for any other id.
    static const char* GetGiftAnimation(const char* itemId);

private:
    void Append(const char* key, const char* value);

    std::vector<Pair> pairs;
};

// The coins (starfruit) a game earns: one weighted sum of the game's
// statistics per mode, read from "Config/CoinCalculations.xml".
//
// Made at the game task's first start (game_work.coinCalculator); the game
// task pays min(Calculate(), 400) at the end of each game. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <map>

class CoinCalculator
{
public:
    struct NameOrder
    {
        bool operator()(const Pelvane::AsciiString& a, const Pelvane::AsciiString& b) const
        {
            return Pelvane::AsciiString::Compare(a, b) < 0;
        }
    };
    // Statistic name -> weight (0.05 counts five percent of the statistic).
    using Weights = std::map<Pelvane::AsciiString, float, NameOrder>;

    virtual ~CoinCalculator() = default;

    // Reads the weights of the three modes; a file that cannot be read
    // leaves them empty (false then).
    virtual bool Load(const char* path);

    // The coins of the game just played, by the current game mode: classic,
    // arcade and zen have weights, any other mode earns 0.
    int32_t Calculate() const;

    Weights arcadeValues;
    Weights classicValues;
    Weights zenValues;
};

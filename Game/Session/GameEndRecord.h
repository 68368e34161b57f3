// The bookkeeping of a game's end and what the bonus awards and coins do in
// a game: the combo bonus of a closed arcade combo, the coin objects made at
// the game task's first start and updated every frame, and at the end of a
// game the counters and best score, the coins paid, the per-game counters
// reset, the arcade bonus lines and the bonus progress, and the game's
// counters cleared.
//
// Until the results screen is built, the bonus lines of an arcade end go to
// a stand-in that records them. Main thread only.
#pragma once

#include "Core/AsciiString.h"
#include "Game/Session/BonusAwards.h"

#include <vector>

// The most starfruit a game pays.
constexpr int32_t kMaxGameCoins = 400;

// The results screen's bonus lines until there is a results screen: the
// lines of the last arcade end.
class RecordedBonusLines : public BonusAwardListener
{
public:
    struct Line
    {
        Pelvane::Colour colour;
        Pelvane::SmartPtr<Pelvane::Texture> texture;
        Pelvane::AsciiString text;
        int32_t points = 0;
    };

    void OnBonusAwarded(const Pelvane::Colour& colour, const Pelvane::SmartPtr<Pelvane::Texture>& texture,
                        const char* text, int32_t points) override;

    std::vector<Line> lines;
};

RecordedBonusLines& GetRecordedBonusLines();

// Fills the game task's entries of the game's end and the coin objects, and
// the blades' combo bonus.
void InstallGameEndRecord();
// Deletes the coin objects (the game's shutdown) and lets go of the
// recorded lines.
void ReleaseCoinObjects();

// What the end-of-game controllers, the consumable counters and the results
// screen's tasks need of the game application above them: the HUD screen of
// the running mode, finding, loading and preloading screens, the
// opportunity for an advert, the score board, and a word when the results
// info box turns to a page.
//
// The menus sit below the application and never include it; the
// application installs its object with SetResultsHost (null puts the default
// back). The default answers as a game without screens or score board would:
// no screens, no new best, level scores of 0, points dropped. Main thread
// only.
#pragma once

#include <cstdint>

namespace KestUI
{
class Component;
}

class ResultsHost
{
public:
    virtual ~ResultsHost() = default;

    // The HUD screen of the running mode, loaded disabled when it is not
    // there; null for a mode without a HUD.
    virtual KestUI::Component* GetIngameHudScreen() { return nullptr; }
    // The screen of that name; otherwise loaded and, unless keepEnabled,
    // disabled again. Null when it can be neither found nor loaded.
    virtual KestUI::Component* FindOrLoadScreen(const char*, bool) { return nullptr; }
    // The screen found, or loaded disabled and updated once.
    virtual void PreloadScreen(const char*) {}
    // The results screen came in: an opportunity for a full-screen advert.
    virtual void OfferFullScreenAdvert() {}

    // Player 0's score is above the stored best of the mode, and that best
    // is not 0.
    virtual bool CheckNewBest() { return false; }
    // 0 when players 1 and 2 are level, else the one leading.
    virtual int32_t GetLeader() { return 0; }
    virtual int32_t GetScore(int32_t) { return 0; }
    // Sets one player's score without telling the listeners (the opponent's
    // final score of an online game).
    virtual void SetScore(int32_t, int32_t) {}
    // Adds points to a player's score, counting them in the statistics.
    virtual void AddScore(int32_t, int32_t) {}
};

ResultsHost& GetResultsHost();
void SetResultsHost(ResultsHost* host);

// What the toy versus game needs of the game application above it: the HUD
// screen of the running mode, finding or loading a screen, clearing the
// screens and the playfield for a new game, and the score board's start of a
// game.
//
// The toy library sits below the application and never includes it; the
// application installs its object with SetToyHost (null puts the default
// back). The default answers as a game without screens or score board
// would: no screens, nothing cleared. Main thread only.
#pragma once

namespace KestUI
{
class Component;
}

class ToyHost
{
public:
    virtual ~ToyHost() = default;

    // The HUD screen of the running mode, loaded disabled when it is not
    // there; null for a mode without a HUD.
    virtual KestUI::Component* GetIngameHudScreen() { return nullptr; }
    // The screen of that name; otherwise loaded and, unless keepEnabled,
    // disabled again. Null when it can be neither found nor loaded.
    virtual KestUI::Component* FindOrLoadScreen(const char*, bool) { return nullptr; }
    // Every screen but the ones a game keeps goes.
    virtual void ClearScreensForGame() {}
    // The playfield emptied (cause, quiet) as the game task does it.
    virtual void ClearPlayfield(int, int) {}
    // The score board, when there is one, begins a game.
    virtual void BeginScoreGame() {}
    // The screen takes one update with a frame time of 0.
    virtual void UpdateScreen(KestUI::Component*) {}
};

ToyHost& GetToyHost();
void SetToyHost(ToyHost* host);

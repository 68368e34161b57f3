// The pool of popups (MissControl entries) the game task makes at its start:
// a fixed array of entries, each also in the HUD control list with `keep`
// set, a cursor at the entry handed out last, and the clock factor of the
// moving popups, worked out once a frame from how many moved in the last.
//
// Rules: Create adds the entries to a list, which must let go of them
// (DestroyAll or its destructor) before Destroy or the next Create frees
// them, unless the next Create is given that same list. Main thread only.
#pragma once

class HudControlList;
class MissControl;

class HudPopups
{
public:
    // The pool the game task makes.
    static constexpr int kGameCount = 12;

    // Frees any pool there was, makes count idle entries, puts the cursor on
    // the first and adds every entry at the back of list as
    // "MissControl.control" with keep set.
    static void Create(int count, HudControlList* list);
    // Destroys the entries and frees the pool.
    static void Destroy();

    // The entry at the cursor when it is idle; else the next idle one after
    // it (the cursor moves there, wrapping); when all are busy, the entry at
    // the cursor, which the caller then refills. Null without a pool.
    static MissControl* AcquireSlot();
    // A new frame: the moving popups' clock factor becomes the number of
    // them counted since the last call plus 0.5, and the count restarts.
    static void BeginFrame();
    // Every running popup goes straight to its closing shrink.
    static void HurryAll();

    // A moving popup counts itself in its update.
    static void CountMoving();
    // 1.0 until the first BeginFrame.
    static float GetSpeedFactor();
    static int GetCount();
    static int GetCursor();
    // Null for an index outside the pool.
    static MissControl* GetEntry(int index);
};

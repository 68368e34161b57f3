// The list of the game's HUD controls, held by game_work.hudControls: the
// order in which they are updated and drawn (front first), the tints they
// are drawn with, and the protocol by which they leave.
//
// A control leaves the list in one of three ways:
// - it sets `closing` (itself, or through Close): the next Update calls its
//   onClosed and deletes it unless it is `keep`;
// - CloseControls or RemoveControl takes it out at once, after onClosed;
//   CloseControls also deletes it unless `keep` (RemoveControl never does:
//   its caller owns the control from then on);
// - DestroyAll deletes every control that is not `keep`.
// Controls flagged `keep` (the popup pool) belong to their owner, who frees
// them after the list is gone.
//
// Controls may add, remove and close controls from their own Update and
// HandleInput: a node taken out during a walk of the list is only emptied
// (and dropped when the walk ends), and a control closed from inside another
// control's update is deleted once the list's walk has ended, so the walk
// never touches a control that is gone. Main thread only.
#pragma once

#include "Game/Session/Hud/HudControlBase.h"

#include <cstdint>
#include <list>
#include <vector>

class HudControlList
{
public:
    // AddControl's position: before every control already in the list.
    static constexpr int kFront = 1;

    HudControlList() = default;
    // DestroyAll, then the remaining nodes go.
    ~HudControlList();

    HudControlList(const HudControlList&) = delete;
    HudControlList& operator=(const HudControlList&) = delete;

    // Names the control and puts it in front (position kFront) or at the
    // back (any other position).
    void AddControl(HudControlBase* control, int position, const char* name);
    // Calls the control's onClosed and unlinks every node holding it; the
    // control is not deleted. Null does nothing.
    void RemoveControl(HudControlBase* control);
    // Asks every control to Close with the reason; those that agree are
    // taken out (onClosed called) and deleted unless `keep`.
    void CloseControls(int reason);

    // Once a game frame: the popup pool's new frame, then input and update
    // of the active controls in order, and the removal of closing ones.
    void Update(float dt);
    // One render pass: DrawBack and DrawFront of each active control whose
    // draw mask shares a bit with mask.
    void Draw(uint32_t mask);
    void PreRender(float time);
    // A new game: Reset on every control, active or not.
    void ResetAll();
    void SaveAll();
    void OnPause() {}
    // Deletes every control that is not `keep` (after its onClosed) and
    // empties the list; game_work.hudBusy is set meanwhile.
    void DestroyAll();

    // Whether the control is in the list.
    bool Contains(const HudControlBase* control) const;
    size_t GetCount() const;

    // Red, green and blue factors of the controls with useSharedTint.
    float sharedTint[3] = {1.0f, 1.0f, 1.0f};
    // Of the play-field background and the juice splats.
    float backgroundTint[3] = {1.0f, 1.0f, 1.0f};
    // Volume factor of the blade swipe sounds.
    float fade = 1.0f;

private:
    // Empties every node holding the control (erases them outside a walk).
    void Unlink(HudControlBase* control);
    // Deletes the control now, or once the outermost walk has ended.
    void Dispose(HudControlBase* control);
    // After a walk: drops emptied nodes and deletes what waited for it.
    void EndWalk();
    // Moves the nodes holding control to the spare ones.
    void DropNodes(const HudControlBase* control);

    // Null entries are nodes emptied during a walk.
    std::list<HudControlBase*> nodes;
    // Nodes that held controls once, reused by AddControl.
    std::list<HudControlBase*> spare;
    std::vector<HudControlBase*> disposed;
    int walking = 0;
};

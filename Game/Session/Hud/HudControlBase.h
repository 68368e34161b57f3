// The root of the in-game HUD controls: small objects that live in the HUD
// control list (HudControlList), are updated once a game frame and drawn in
// the render passes their draw mask selects.
//
// Positions are in the virtual screen with its origin at the centre (x from
// -W/2 to W/2, y from -H/2 to H/2): a control sits at anchor x screen size
// plus offset. A control's owner constructs it, calls Start, adds it to the
// list under a name, and, when it keeps a pointer to it, sets onClosed to
// clear that pointer. From then on the list owns the control (unless `keep`
// is set) and deletes it when it leaves.
#pragma once

#include "Core/Delegate.h"
#include "Core/Math/Colour.h"
#include "Core/Strings/AsciiString.h"

#include <cstdint>

class HudControlBase;

// Called with the control when it leaves the list.
using HudClosedDelegate = Pelvane::Delegate1<void, HudControlBase*>;

// The onClosed every control starts with: does nothing.
void IgnoreHudClosed(HudControlBase* control);

class HudControlBase
{
public:
    // GetKind's answers.
    enum Kind : int
    {
        KindBase = 0,
        KindPlain = 1,
        KindPopup = 2,
        KindComboBlitz = 3,
    };

    HudControlBase();
    virtual ~HudControlBase();

    HudControlBase(const HudControlBase&) = delete;
    HudControlBase& operator=(const HudControlBase&) = delete;

    // Right after construction, by the creator.
    virtual void Start() {}
    // From the subclass's destructor: lets go of what the control holds.
    virtual void Release() {}
    // A new game begins.
    virtual void Reset() {}
    virtual void PreRender(float) {}
    virtual void RenderBack(const float[3], uint32_t) {}
    virtual void RenderFront(const float[3], uint32_t) {}
    // The list's draw: the back, then the front.
    virtual void DrawBack(const float tint[3], uint32_t mask);
    virtual void DrawFront(const float tint[3], uint32_t mask);
    virtual void Update(float) {}
    // Bit 0 of the answer set: the control consumed the touches, and every
    // later control in the list forgets its own.
    virtual int HandleInput() { return 0; }
    // Asks the control to leave the list: 1 (and closing set, keep cleared)
    // unless it is persistent, then 0.
    virtual int Close(int reason);
    virtual int GetKind() { return KindBase; }
    virtual void Refresh() {}
    virtual void OnSave() {}
    // anchor x (W, H, 0) + offset, W and H the virtual screen's size.
    virtual void GetScreenPosition(float out[3]);
    virtual void ResetTouch();

    Pelvane::AsciiString name;
    uint8_t persistent = 0;
    float offset[3] = {0.0f, 0.0f, 0.0f};
    float anchor[3] = {0.0f, 0.0f, 0.0f};
    float size[3] = {1.0f, 1.0f, 1.0f};
    // Degrees about the screen normal.
    float rotation = 0.0f;
    uint8_t active = 1;
    // The list never deletes the control; its owner does.
    uint8_t keep = 0;
    // The list's next update takes the control out.
    uint8_t closing = 0;
    uint32_t drawMask = 1;
    HudClosedDelegate onClosed;
    Pelvane::Colour colour = Pelvane::Colour::White;
    uint8_t useSharedTint = 1;
    // u min, v min, u max, v max.
    float uvRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    int32_t touchId = -1;
    float lastTouch[2] = {kNoTouch, kNoTouch};

    static constexpr float kNoTouch = -999999.0f;
};

// The game's touch input: the tracker, the bindings set-up and the handlers.
#include "Game/Session/Blades/GameTouchInput.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Blades/Slash.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Platform/Input/InputEvent.h"
#include "Platform/Input/InputManager.h"

#include <cstdio>
#include <cstring>

using Pelvane::InputEvent;
using Pelvane::Vector3;

namespace
{

constexpr const char* kBindingsPath = "Config/Input.txt";
constexpr uint32_t kPointerX = Pelvane::InputControl::MouseAxisX;
constexpr uint32_t kPointerY = Pelvane::InputControl::MouseAxisY;
constexpr uint32_t kFirstButton = Pelvane::InputControl::Touch1;
constexpr uint32_t kFirstAxisX = Pelvane::InputControl::TouchAxisX1;
constexpr uint32_t kFirstAxisY = Pelvane::InputControl::TouchAxisY1;
constexpr uint32_t kTouches = TouchTracker::kTouchCount;

uint32_t Hash(const char* text)
{
    return Pelvane::HashString(text, static_cast<unsigned>(std::strlen(text)));
}

// The touch of a control id in the range starting at first, or -1.
int32_t TouchOf(uint32_t id, uint32_t first)
{
    // Both bounds are needed because the ids are unsigned: without the lower one, an id below
    // first would wrap to a huge index. With sixteen touches, first + 15 gives 15 and first + 16
    // gives -1.
    return id >= first && id < first + kTouches ? static_cast<int32_t>(id - first) : -1;
}

// The index must already be in range, which TouchOf ensures for the handlers. The slot can hold
// null, so callers test the result.
Slash* BladeOf(int32_t touch)
{
    return static_cast<Slash*>(GetGameTaskState().slashes[touch]);
}

// The input delegates return nothing; the handlers' answers are for the
// callers that ask.
void AxisHandler(const InputEvent& event)
{
    OnTouchAxis(event);
}

void ButtonHandler(const InputEvent& event)
{
    OnTouchButton(event);
}

void ReleasedHandler(const InputEvent& event)
{
    OnTouchReleased(event);
}

void PauseHandler(const InputEvent&)
{
    OnShowPauseMenu();
}

void RegressHandler(const InputEvent&)
{
    OnRegressMenu();
}

// The positions each touch was reported at since its last down or release
// event, in order: the touch device sends an X and Y pair for every report
// of a frame, then the button once. A frame with more reports keeps the
// first ones and the newest.
struct FramePath
{
    static constexpr int32_t kCapacity = 32;
    Vector3 points[kCapacity];
    int32_t count = 0;

    // Once the array is full the last slot is overwritten: the 33rd and 34th positions both go to
    // points[31], count stays 32 and the last entry is still the newest position.
    void Add(const Vector3& p)
    {
        points[count < kCapacity ? count++ : kCapacity - 1] = p;
    }
};

// Filled by OnTouchAxis and emptied by FeedBlade, so positions pile up between two button or
// release events of the same touch.
FramePath g_paths[kTouches];

// Every position of the frame reaches the blade as a sample, oldest first.
void FeedBlade(int32_t touch, const InputEvent& event, bool down)
{
    FramePath& path = g_paths[touch];
    Slash* blade = game_work.slicingEnabled != 0 ? BladeOf(touch) : nullptr;
    if (blade != nullptr)
        blade->OnTouchPath(path.points, path.count, event, down);
    // Emptied even when slicing is off or the blade is missing; otherwise the old moves would be
    // cut as one stroke when slicing comes back on.
    path.count = 0;
}

void Bind(const char* name, void (*handler)(const InputEvent&))
{
    Pelvane::InputManager::GetInstance().SetActionDelegate(Hash(name), Pelvane::InputDelegate(handler));
}

} // namespace

// --- The tracker

TouchTracker::TouchTracker() : state{}
{
}

// Doubling moves bit 0 to bit 1, and the mask drops the bit that was already there: 3 becomes 2, 1
// becomes 2 and 2 becomes 0. Down-now is left clear, so a touch that stays down must be marked
// again by OnTouchButton in each frame.
void TouchTracker::Update(float)
{
    for (uint32_t& word : state)
        word = (word * 2) & kDownBefore;
}

bool TouchTracker::IsHeld(uint32_t touch) const
{
    return touch < kTouchCount && state[touch] == (kDownNow | kDownBefore);
}

// Meaningful only after the frame's button events have been dispatched. Between Update and the
// dispatch a held touch also has just the down-before bit and reads as released.
bool TouchTracker::IsJustReleased(uint32_t touch) const
{
    return touch < kTouchCount && state[touch] == kDownBefore;
}

int32_t TouchTracker::FindTouchInRect(float xMin, float xMax, float yMin, float yMax, uint32_t touch) const
{
    // Touch 5 gives the range 5 to 6, a single pass; an index of 16 or more selects the whole
    // range 0 to 16.
    const uint32_t first = touch < kTouchCount ? touch : 0;
    const uint32_t end = touch < kTouchCount ? touch + 1 : kTouchCount;
    for (uint32_t i = first; i < end; ++i)
    {
        const Vector3& p = position[i];
        if ((state[i] & kDownNow) != 0 && xMin <= p.x && p.x <= xMax && yMin <= p.y && p.y <= yMax)
            return static_cast<int32_t>(i);
    }
    return -1;
}

bool TouchTracker::IsSingleNewTap() const
{
    int32_t down = 0;
    bool fresh = false;
    for (uint32_t word : state)
    {
        if ((word & kDownNow) != 0)
        {
            ++down;
            // Holds the answer for the last touch found down. That is enough, because the result
            // uses it only when exactly one touch is down.
            fresh = word == kDownNow;
        }
    }
    return down == 1 && fresh;
}

TouchTracker& GetTouchTracker()
{
    static TouchTracker tracker;
    return tracker;
}

// --- Set-up

TouchBindingNames FormatTouchBindingNames(int32_t touch)
{
    TouchBindingNames names{};
    std::snprintf(names.moveX, sizeof names.moveX, "TouchMove_X%d", touch);
    std::snprintf(names.down, sizeof names.down, "TouchDown_%d", touch);
    std::snprintf(names.released, sizeof names.released, "TouchReleased_%d", touch);
    // The y name is the x name with one letter exchanged: in "TouchMove_X12" the X stands at index
    // 10, ahead of the number, so one and two digit touches work alike. Both arrays must keep the
    // same size for this copy.
    std::memcpy(names.moveY, names.moveX, sizeof names.moveY);
    names.moveY[10] = 'Y';
    return names;
}

bool SetupGameInput()
{
    Pelvane::InputManager& input = Pelvane::InputManager::GetInstance();
    // Loading a file again would bind its lines twice: its earlier
    // listeners go first.
    input.RemoveListeners(Hash(kBindingsPath));
    // A failed load is logged but does not stop the set-up: the blades are still made, so the code
    // that walks them finds its objects.
    if (!input.LoadBindings(kBindingsPath))
        PELVANE_LOG_ERROR("The game's input bindings \"%s\" could not be loaded: no touch reaches the blades",
                          kBindingsPath);
    game_work.slicingEnabled = 1;

    TouchTracker& tracker = GetTouchTracker();
    GameTaskState& st = GetGameTaskState();
    const Vector3 unit{1.0f, 1.0f, 1.0f};
    for (uint32_t i = 0; i < kTouches; ++i)
    {
        tracker.position[i] = Vector3{0.0f, 0.0f, 0.0f};
        g_paths[i].count = 0;
        GameObject* blade = ObjectManager::GetInstance().CreateObject(kObjectSlash);
        // Stored before the test, so a blade that could not be made leaves null in its slot, which
        // the handlers and the blade loops check for.
        st.slashes[i] = blade;
        if (blade == nullptr)
        {
            PELVANE_LOG_ERROR("Blade %u could not be made", i);
            return false;
        }
        blade->Init(0, 0, &unit);

        const TouchBindingNames names = FormatTouchBindingNames(static_cast<int32_t>(i));
        Bind(names.moveX, &AxisHandler);
        Bind(names.moveY, &AxisHandler);
        Bind(names.down, &ButtonHandler);
        Bind(names.released, &ReleasedHandler);
    }
    Bind("RegressMenu", &RegressHandler);
    Bind("ShowPauseMenu", &PauseHandler);
    return true;
}

// --- Handlers

bool OnTouchAxis(const InputEvent& event)
{
    const uint32_t id = event.GetCode();
    const float v = event.body.axis.value;
    // The axis value runs from 0 to 1 across the screen and is moved to a centred origin, with y
    // turned to point up. A value of 0.25 gives x = -0.25 of the width or y = +0.25 of the height.
    // Both are worked out here, and the control id decides which one is used.
    const float x = (v - 0.5f) * GetVirtualScreenWidth();
    const float y = -(v - 0.5f) * GetVirtualScreenHeight();
    TouchTracker& tracker = GetTouchTracker();
    if (id == kPointerY)
        game_work.pointerY = y;
    else if (id == kPointerX)
        game_work.pointerX = x;

    int32_t touch = TouchOf(id, kFirstAxisX);
    if (touch >= 0)
    {
        tracker.position[touch].x = x;
        if (game_work.slicingEnabled != 0 && BladeOf(touch) != nullptr)
            BladeOf(touch)->OnTouchX(event);
    }
    touch = TouchOf(id, kFirstAxisY);
    if (touch >= 0)
    {
        // The path point added below takes its x from the tracker, so the X event of a pair has to
        // arrive before its Y event.
        tracker.position[touch].y = y;
        if (game_work.slicingEnabled != 0 && BladeOf(touch) != nullptr)
            BladeOf(touch)->OnTouchY(event);
        // The Y move ends one reported position.
        g_paths[touch].Add(Vector3{tracker.position[touch].x, y, 0.0f});
    }
    return true;
}

bool OnTouchButton(const InputEvent& event)
{
    const int32_t touch = TouchOf(event.GetCode(), kFirstButton);
    if (touch < 0)
        return true;
    FeedBlade(touch, event, true);
    // Or-ed in so that the down-before bit survives: a touch held from the last frame goes from 2
    // to 3, which is what IsHeld looks for.
    GetTouchTracker().state[touch] |= TouchTracker::kDownNow;
    return true;
}

// The tracker needs no call here. A lifted finger simply gets no new down-now bit, and that is how
// IsJustReleased sees it.
bool OnTouchReleased(const InputEvent& event)
{
    // The moves of the frame the finger was lifted in end its stroke.
    const int32_t touch = TouchOf(event.GetCode(), kFirstButton);
    if (touch >= 0)
        FeedBlade(touch, event, false);
    return false;
}

namespace
{
uint32_t g_menuActions = 0;
}

bool OnShowPauseMenu()
{
    // While the intro timer runs in an unpaused game neither branch applies: the key is consumed
    // without effect.
    if (game_work.introTimer == 0.0f && game_work.paused == 0)
    {
        game_work.backPressed = 1;
        g_menuActions |= kMenuActionPause;
    }
    else if (game_work.paused != 0)
    {
        // The same key again: the pause screen resumes.
        g_menuActions |= kMenuActionPause;
    }
    return true;
}

bool OnRegressMenu()
{
    game_work.backPressed = 1;
    g_menuActions |= kMenuActionBack;
    return true;
}

// Reading and clearing go together, so one press is acted on once. Repeated presses between two
// calls merge into a single bit.
uint32_t TakeMenuActions()
{
    const uint32_t taken = g_menuActions;
    g_menuActions = 0;
    return taken;
}

// --- The session hooks

namespace
{

Slash* Blade(int32_t i)
{
    return static_cast<Slash*>(GetGameTaskState().slashes[i]);
}

void UpdateTouches(float dt)
{
    GetTouchTracker().Update(dt);
}

bool HasNewTap()
{
    return GetTouchTracker().IsSingleNewTap();
}

void UpdateBlades(float dt)
{
    for (int32_t i = 0; i < GameTaskState::kBladeCount; ++i)
    {
        if (Slash* blade = Blade(i))
        {
            // Both steps run for one blade before the next blade starts. PostUpdate enables
            // sampling in the state the blades share, so the second blade's Update already sees
            // what the first blade's PostUpdate set.
            blade->Update(dt);
            blade->PostUpdate(dt);
        }
    }
}

void ClearBladeTrails()
{
    for (int32_t i = 0; i < GameTaskState::kBladeCount; ++i)
        if (Slash* blade = Blade(i))
            blade->ForgetTrail();
}

void DrawBladeTrails()
{
    for (int32_t i = 0; i < GameTaskState::kBladeCount; ++i)
        if (Slash* blade = Blade(i))
            blade->DrawTrail();
}

} // namespace

void InstallTouchInput()
{
    // Registers the blade's object kind, which SetupGameInput needs for CreateObject, so it has to
    // be done before the setupInput hook is called.
    InstallSlash();
    GameHooks& hooks = GetGameHooks();
    hooks.setupInput = &SetupGameInput;
    hooks.updateTouches = &UpdateTouches;
    hooks.hasNewTap = &HasNewTap;
    hooks.updateBladeEffects = &Slash::UpdateShared;
    hooks.updateBlades = &UpdateBlades;
    hooks.clearBladeTrails = &ClearBladeTrails;
    hooks.drawBladeTrails = &DrawBladeTrails;
    hooks.drawTrailFlashes = &BladeTrail::DrawFlashes;
}

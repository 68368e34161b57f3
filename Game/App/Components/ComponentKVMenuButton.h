// The menu button that is pressed by slicing it.
//
// A real game object, a fruit or (with `fruitType` 37) a bomb, made by the
// session's object manager, stands on the button's place on the screen and
// is cut with the blade like any fruit in play. The object follows the
// button every frame while it is whole: its position is the button's centre
// mapped from UI pixels into the game's virtual screen, its scale the
// button's absolute scale times the pixel-to-virtual factor, so the object
// grows and shrinks with the button's animations.
//
// When the fruit is cut the button plays "FruitButtonSliced", its parent
// (the menu panel) plays "animateOut", and the button raises "OnSliced",
// whose command script carries out its action. A cut made while a bomb
// explosion runs, or one that leaves the halves together, raises nothing.
// A menu bomb raises "OnSliced" through its own cut notification and plays
// "BombButtonSliced".
//
// A "ringBacking" beside the button (a child of its parent) or inside it
// turns at 10 degrees a second, in a direction and from an angle drawn at
// construction. A touch on a whole object moves the tutorial hand of the
// effects screen ("effectsScreen.tuteHand") onto the button; every touch on
// the button is taken, so none reaches the game behind it. Once an object
// is cut the hand goes with the menu that animates out: whatever it was
// playing stops, and a hand still showing fades ("Stop").
//
// Screens place the component by its type name ("ComponentKVMenuButton",
// type id 1054); RegisterMenuButtonCreator hands its creator to the UI
// manager. The objects belong to the object manager: the button never
// deletes one, it removes it (fruit) or defuses it (bomb). Main thread only.
#pragma once

#include "Core/Math/Vector3.h"
#include "UI/ComponentBase/ComponentEvent.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/ComponentBase/ComponentRef.h"
#include "UI/Components/Visual/ComponentVisual.h"

#include <cstdint>

class Bomb;
class Fruit;
class GameObject;

namespace KestUI
{
class UIManager;
}

namespace Pelvane
{
struct InputEvent;
}

class ComponentKVMenuButton;

// Delegates of "OnSliced" receive the button.
using MenuButtonSlicedEvent = KestUI::ComponentEvent<ComponentKVMenuButton*>;

class ComponentKVMenuButton : public KestUI::ComponentVisual
{
public:
    // The `fruitType` that makes a bomb in place of a fruit.
    static constexpr int32_t kBombFruitType = 37;
    // Degrees a second the ring turns.
    static constexpr float kRingSpeed = 10.0f;
    // The draw depth of a menu fruit.
    static constexpr float kMenuDepth = 150.0f;

    ComponentKVMenuButton();
    // Lets go of a live object (its delegates removed); the object stays.
    ~ComponentKVMenuButton() override;

    // A pressed button of an input device, when `backButtonEnabled` is on.
    bool WantsInputEvent(const Pelvane::InputEvent& event) override;
    // The ring, the base refresh, then the object: placed while whole, and
    // the cut noticed once.
    void Update(float dt) override;
    // An animate-in ("animateIn", "animateInQuick", "animateInWin",
    // "animateInLose", "animateInDraw", any letter case) brings a fresh
    // object when the old one was cut or there is none; a whole one stays.
    float PlayAnimation(const Pelvane::AsciiString& name, bool recursive) override;
    float PlayAnimationDelayed(const Pelvane::AsciiString& name, uint32_t delayMs, bool recursive) override;

    // Runs the touch handling (the hand goes to the button when the object
    // is whole), then has the hand wait ("wait10Seconds").
    void ShowHand();

    // The live object, a Fruit or a Bomb; null when there is none.
    GameObject* GetMenuObject() const { return menuObject; }
    bool IsSliced() const { return sliced; }
    // The hand the last touch found; null when none was found.
    KestUI::Component* GetHand() const { return hand.Get(); }
    float GetRingAngle() const { return ringAngle; }
    float GetRingDirection() const { return ringDirection; }

    int32_t GetFruitType() const { return fruitTypeProperty->GetValue(); }
    void SetFruitType(int32_t type) { fruitTypeProperty->SetValue(type); }
    bool GetBackButtonEnabled() const { return backButtonProperty->GetValue(); }
    void SetBackButtonEnabled(bool on) { backButtonProperty->SetValue(on); }
    bool GetFacingUpwards() const { return facingUpwardsProperty->GetValue(); }
    void SetFacingUpwards(bool on) { facingUpwardsProperty->SetValue(on); }

    // Where the object goes: the button's centre in virtual units (y up)
    // and the uniform scale.
    void ComputeObjectPlacement(Pelvane::Vector3& position, float& scale);

    MenuButtonSlicedEvent onSlicedEvent;

private:
    void CreateMenuObject();
    void DestroyMenuObject();
    void UnbindMenuObject();
    // Starts the action: the script of "OnSliced", then its delegates.
    void RaiseSliced();
    // The hand stops; one still showing fades out ("Stop").
    void PutAwayHand();
    // True when the name is one of the animate-in animations.
    static bool IsAnimateIn(const Pelvane::AsciiString& name);
    void RenewForAnimateIn(const Pelvane::AsciiString& name);
    void TurnRing(float dt);
    void FollowButton();
    bool IsInputPressed(const Pelvane::InputEvent& event) const;

    void OnPropertyChangedHandler(KestUI::Component* component, KestUI::ComponentProperty* property, bool& handled);
    void OnFinishedLoadingHandler(KestUI::Component* component, bool& handled);
    void OnTouchDownHandler(KestUI::Component* component, const Pelvane::Vector2& local, bool& handled);
    void OnInputEventHandler(KestUI::Component* component, const Pelvane::InputEvent& event, bool& handled);

    // The object's notifications.
    void OnFruitRemoved(Fruit* fruit);
    void OnBombRemoved(Bomb* bomb);
    void OnBombSliced(Bomb* bomb);
    void ForgetMenuObject(GameObject* object);

    KestUI::IntProperty* fruitTypeProperty = nullptr;
    KestUI::BoolProperty* facingUpwardsProperty = nullptr;
    KestUI::BoolProperty* backButtonProperty = nullptr;

    // Not owned: the object manager owns game objects.
    GameObject* menuObject = nullptr;
    bool menuObjectIsBomb = false;
    bool sliced = false;
    // Let go of by itself when the hand's screen goes.
    KestUI::ComponentRef hand;
    float ringAngle = 0.0f;
    float ringDirection = 1.0f;
};

// Registers the creator of "ComponentKVMenuButton" with the manager. Safe
// to call again; fits UIManager::AddComponentRegistrar.
void RegisterMenuButtonCreator(KestUI::UIManager& manager);

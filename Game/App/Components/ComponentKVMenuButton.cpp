// The menu button that is pressed by slicing it (see the header).
//
// Sections:
//   1. Construction, type and creator
//   2. The menu object: making, placing, removing
//   3. Update, animations and the ring
//   4. Touches, input and the hand
//   5. Property changes, loading and the object's notifications
#include "Game/App/Components/ComponentKVMenuButton.h"

#include "Core/Math/RandomGenerator.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Platform/Input/InputEvent.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Values/UITransform.h"

#include <algorithm>
#include <cstdint>

using Pelvane::AsciiString;
using Pelvane::Vector3;

namespace
{

const AsciiString kRingName("ringBacking");
const char* const kHandPath = "effectsScreen.tuteHand";
// The fruit initialisation re-rolls some types in arcade mode while the
// intro value is below 1: a menu fruit is made with it above.
constexpr float kMenuIntroValue = 2.0f;
// The halves count as parted once their velocities differ by more than this
// (squared length of the difference).
constexpr float kPartedVelocity = 0.001f;

const char* const kAnimateInNames[] = {"animateIn", "animateInQuick", "animateInWin", "animateInLose",
                                       "animateInDraw"};

template <typename T>
KestUI::TypedComponentProperty<T>* FindTyped(KestUI::Component* component, uint32_t typeId, const char* name)
{
    return static_cast<KestUI::TypedComponentProperty<T>*>(component->GetPropertyList(typeId).Find(name));
}

} // namespace

// ---------------------------------------------------------------------------
// 1. Construction, type and creator
// ---------------------------------------------------------------------------

ComponentKVMenuButton::ComponentKVMenuButton()
{
    SetComponentType(&KestUI::ComponentTypes::ComponentKVMenuButton);
    fruitTypeProperty = GetPropertyList(KestUI::UIPT_int).GetOrAdd<int32_t>("fruitType", 0);
    facingUpwardsProperty = GetPropertyList(KestUI::UIPT_bool).GetOrAdd<bool>("isFacingUpwards", false);
    backButtonProperty = GetPropertyList(KestUI::UIPT_bool).GetOrAdd<bool>("backButtonEnabled", false);
    AddEvent(AsciiString("OnSliced"), &onSlicedEvent);

    onPropertyChangedEvent.Register({this, &ComponentKVMenuButton::OnPropertyChangedHandler});
    onFinishedLoadingEvent.Register({this, &ComponentKVMenuButton::OnFinishedLoadingHandler});
    onTouchDownEvent.Register({this, &ComponentKVMenuButton::OnTouchDownHandler});
    onInputEventEvent.Register({this, &ComponentKVMenuButton::OnInputEventHandler});

    // The ring starts at a random angle and turns either way, a little more
    // often forwards (51 in 100).
    Pelvane::RandomGenerator& random = Pelvane::RandomGenerator::Global();
    const uint32_t angleDraw = random.Next();
    const uint32_t directionDraw = random.Next();
    const uint64_t angleSteps = (static_cast<uint64_t>(angleDraw) * 0x7FFFFu) >> 32;
    ringAngle = static_cast<float>(static_cast<double>(angleSteps) / 524287.0 * 360.0);
    ringDirection = ((static_cast<uint64_t>(directionDraw) * 100u) >> 32) <= 50 ? 1.0f : -1.0f;
}

ComponentKVMenuButton::~ComponentKVMenuButton()
{
    if (menuObject != nullptr)
    {
        UnbindMenuObject();
        menuObject = nullptr;
    }
}

void RegisterMenuButtonCreator(KestUI::UIManager& manager)
{
    // Lives until process exit, as the manager requires of creators.
    static KestUI::ComponentCreatorOf<ComponentKVMenuButton> creator("ComponentKVMenuButton");
    manager.RegisterComponentType(creator.GetTypeName().CStr(), &creator);
}

// ---------------------------------------------------------------------------
// 2. The menu object
// ---------------------------------------------------------------------------

void ComponentKVMenuButton::ComputeObjectPlacement(Vector3& position, float& scale)
{
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    KestUI::UIManager::GetInstance().GetViewportSize(viewportWidth, viewportHeight);
    const float sx = viewportWidth > 0.0f ? GetVirtualScreenWidth() / viewportWidth : 0.0f;
    const float sy = viewportHeight > 0.0f ? GetVirtualScreenHeight() / viewportHeight : 0.0f;

    const Vector3 origin = GetOrigin();
    const Pelvane::Vector2 centre{GetWidth() * 0.5f - origin.x, GetHeight() * 0.5f - origin.y};
    const Pelvane::Vector2 onScreen = KestUI::UITransform::TransformPoint2D(GetAbsoluteTransform(), centre);

    // Screen y grows downwards, the game's upwards.
    position = Vector3{(onScreen.x - viewportWidth * 0.5f) * sx, (viewportHeight * 0.5f - onScreen.y) * sy,
                       GetAbsolutePosition().z};
    scale = std::min(sx, sy) * GetScaleVector().x;
}

void ComponentKVMenuButton::CreateMenuObject()
{
    // The button itself shows nothing; an animation that scales it up
    // grows the object from nothing.
    SetScale(Vector3{0.0f, 0.0f, 0.0f});
    sliced = false;

    Vector3 position{};
    float size = 0.0f;
    ComputeObjectPlacement(position, size);
    const int32_t type = fruitTypeProperty->GetValue();
    const bool bomb = type == kBombFruitType;

    GameObject* object = ObjectManager::GetInstance().CreateObject(bomb ? kObjectBomb : kObjectFruit);
    if (object == nullptr)
        return;
    object->position = position;
    object->scale = Vector3{size, size, size};
    object->velocity = Vector3{0.0f, 0.0f, 0.0f};

    const float introValue = game_work.introTimer;
    game_work.introTimer = kMenuIntroValue;
    Fruit::GetShared().initMenuFruit = !bomb;
    object->Init(0, type, nullptr);
    Fruit::GetShared().initMenuFruit = false;
    game_work.introTimer = introValue;

    menuObject = object;
    menuObjectIsBomb = bomb;
    if (!bomb)
    {
        auto* fruit = static_cast<Fruit*>(object);
        // A slow turn: a fifth of the fruit's own, held within small
        // bounds about x and y.
        const Vector3 spin = fruit->spin[0];
        const Vector3 slow{std::clamp(spin.x * 0.2f, -0.75f, 0.75f), std::clamp(spin.y * 0.2f, -0.5f, 0.5f),
                           spin.z * 0.2f};
        fruit->spin[0] = slow;
        fruit->spin[1] = slow;
        // A menu fruit neither flies nor counts as missed, and is thrown
        // by nobody: it stands where the button puts it.
        fruit->inFlight = 0;
        fruit->launched = 1;
        fruit->leftOut = 1;
        fruit->depth = kMenuDepth;
        fruit->half1Position = position;
        fruit->half1Velocity = Vector3{0.0f, 0.0f, 0.0f};
        fruit->onRemoved.Register({this, &ComponentKVMenuButton::OnFruitRemoved});
        fruit->onReleased.Register({this, &ComponentKVMenuButton::OnFruitRemoved});
        if (facingUpwardsProperty->GetValue())
        {
            // Turns about the vertical axis only, either way.
            Pelvane::RandomGenerator& random = Pelvane::RandomGenerator::Global();
            const float rate = 0.2f + 0.3f * static_cast<float>(random.Below(1000)) / 1000.0f;
            const float sign = (random.Next() & 0x80000000u) != 0 ? -1.0f : 1.0f;
            for (int h = 0; h < 2; ++h)
            {
                fruit->spinAxes[h][0] = Vector3{1.0f, 0.0f, 0.0f};
                fruit->spinAxes[h][1] = Vector3{0.0f, 1.0f, 0.0f};
                fruit->spinAxes[h][2] = Vector3{0.0f, 0.0f, 1.0f};
                fruit->spin[h] = Vector3{0.0f, rate * sign, 0.0f};
            }
        }
        // Uncuttable until the screen switches the button's input on.
        fruit->SetCollidable(false);
    }
    else
    {
        auto* menuBomb = static_cast<Bomb*>(object);
        menuBomb->onCut.Register({this, &ComponentKVMenuButton::OnBombSliced});
        menuBomb->onRemoved.Register({this, &ComponentKVMenuButton::OnBombRemoved});
        menuBomb->onReleased.Register({this, &ComponentKVMenuButton::OnBombRemoved});
        menuBomb->MakeMenuBomb();
        menuBomb->hit = 0;
        menuBomb->collidable = 0;
        menuBomb->velocity = Vector3{0.0f, 0.0f, 0.0f};
    }
    // The next update gives it its real scale.
    object->scale = Vector3{0.0f, 0.0f, 0.0f};
}

void ComponentKVMenuButton::DestroyMenuObject()
{
    if (menuObject == nullptr)
        return;
    GameObject* object = menuObject;
    UnbindMenuObject();
    menuObject = nullptr;
    sliced = false;
    if (menuObjectIsBomb)
        static_cast<Bomb*>(object)->Defuse();
    else
        static_cast<Fruit*>(object)->Remove(false);
}

void ComponentKVMenuButton::UnbindMenuObject()
{
    if (menuObject == nullptr)
        return;
    if (menuObjectIsBomb)
    {
        auto* menuBomb = static_cast<Bomb*>(menuObject);
        menuBomb->onCut.UnRegister({this, &ComponentKVMenuButton::OnBombSliced});
        menuBomb->onRemoved.UnRegister({this, &ComponentKVMenuButton::OnBombRemoved});
        menuBomb->onReleased.UnRegister({this, &ComponentKVMenuButton::OnBombRemoved});
    }
    else
    {
        auto* fruit = static_cast<Fruit*>(menuObject);
        fruit->onRemoved.UnRegister({this, &ComponentKVMenuButton::OnFruitRemoved});
        fruit->onReleased.UnRegister({this, &ComponentKVMenuButton::OnFruitRemoved});
    }
}

void ComponentKVMenuButton::RaiseSliced()
{
    onSlicedEvent.Raise(this);
}

// ---------------------------------------------------------------------------
// 3. Update, animations and the ring
// ---------------------------------------------------------------------------

void ComponentKVMenuButton::Update(float dt)
{
    TurnRing(dt);
    KestUI::ComponentVisual::Update(dt);
    if (menuObject != nullptr && (menuObject->flags & GameObject::kFlagRemove) != 0)
    {
        // Taken off the playfield without a removal notice (a cleared
        // field): it is the pool's now.
        ForgetMenuObject(menuObject);
    }
    if (menuObject != nullptr && !sliced)
        FollowButton();
}

void ComponentKVMenuButton::TurnRing(float dt)
{
    Component* ring = nullptr;
    if (Component* parent = GetParent())
        ring = parent->FindChild(kRingName);
    if (ring == nullptr)
        ring = FindChild(kRingName);
    if (ring == nullptr)
        return;
    ringAngle += dt * kRingSpeed;
    if (auto* rotation = FindTyped<KestUI::UIRotation>(ring, KestUI::UIPT_rotation, "rotation"))
        rotation->SetValue(KestUI::UIRotation{0.0f, 0.0f, ringAngle * ringDirection});
}

void ComponentKVMenuButton::FollowButton()
{
    Vector3 position{};
    float size = 0.0f;
    ComputeObjectPlacement(position, size);
    menuObject->position = position;
    menuObject->scale = Vector3{size, size, size};

    // The object is cut where it is drawn: its collider takes the
    // placement's size at once, while the button's animations grow it.
    if (menuObjectIsBomb)
    {
        auto* menuBomb = static_cast<Bomb*>(menuObject);
        if (menuBomb->hit != 0)
            sliced = true;
        else
            menuBomb->FitCollider();
        return;
    }
    auto* fruit = static_cast<Fruit*>(menuObject);
    // The halves stay together until the cut.
    fruit->half1Position = position;
    if (fruit->sliced == 0)
        fruit->FitCollider();
    if (fruit->sliced == 0)
        return;

    sliced = true;
    Component* parent = GetParent();
    if (parent != nullptr)
        parent->StopAllAnimations(true);
    KestUI::ComponentVisual::PlayAnimation(AsciiString("FruitButtonSliced"), true);
    if (parent != nullptr)
        parent->PlayAnimation(AsciiString("animateOut"), true);
    PutAwayHand();

    const Vector3 a = fruit->velocity;
    const Vector3 b = fruit->half1Velocity;
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    const bool parted = dx * dx + dy * dy + dz * dz > kPartedVelocity;
    if (parted && !(game_work.explosionTimer > 0.0f))
        RaiseSliced();
}

bool ComponentKVMenuButton::IsAnimateIn(const AsciiString& name)
{
    return std::any_of(std::begin(kAnimateInNames), std::end(kAnimateInNames), [&](const char* animateIn) {
        return AsciiString::CompareNoCase(name, AsciiString(animateIn)) == 0;
    });
}

void ComponentKVMenuButton::RenewForAnimateIn(const AsciiString& name)
{
    if (IsAnimateIn(name) && (sliced || menuObject == nullptr))
    {
        DestroyMenuObject();
        CreateMenuObject();
    }
}

float ComponentKVMenuButton::PlayAnimation(const AsciiString& name, bool recursive)
{
    RenewForAnimateIn(name);
    return KestUI::ComponentVisual::PlayAnimation(name, recursive);
}

float ComponentKVMenuButton::PlayAnimationDelayed(const AsciiString& name, uint32_t delayMs, bool recursive)
{
    RenewForAnimateIn(name);
    return KestUI::ComponentVisual::PlayAnimationDelayed(name, delayMs, recursive);
}

// ---------------------------------------------------------------------------
// 4. Touches, input and the hand
// ---------------------------------------------------------------------------

bool ComponentKVMenuButton::IsInputPressed(const Pelvane::InputEvent& event) const
{
    // A press of a key (the device's back button among them), nothing else:
    // not a mouse button.
    return event.eventType == (Pelvane::InputEvent::BUTTON | Pelvane::InputEvent::PRESSED) &&
           event.GetCode() < Pelvane::InputControl::MouseButton1;
}

bool ComponentKVMenuButton::WantsInputEvent(const Pelvane::InputEvent& event)
{
    return IsInputPressed(event) && backButtonProperty->GetValue();
}

void ComponentKVMenuButton::OnInputEventHandler(Component*, const Pelvane::InputEvent& event, bool& handled)
{
    if (!backButtonProperty->GetValue() || menuObject == nullptr || !IsInputEnabled() || !IsInputPressed(event))
        return;
    handled = true;
    // Cut as if by a blade, with no blade: Update or OnBombSliced reacts.
    menuObject->OnSlice(nullptr, 0, 0, nullptr);
}

void ComponentKVMenuButton::OnTouchDownHandler(Component*, const Pelvane::Vector2&, bool& handled)
{
    // The touch never reaches the game behind the button.
    handled = true;
    if (menuObject == nullptr || !IsInputEnabled())
        return;
    if (menuObjectIsBomb)
    {
        if (static_cast<Bomb*>(menuObject)->hit != 0)
            return;
    }
    else
    {
        const auto* fruit = static_cast<const Fruit*>(menuObject);
        if (fruit->sliced != 0 || fruit->splitTimer > -1.0f)
            return;
    }

    Component* found = KestUI::UIManager::GetInstance().FindComponent(kHandPath);
    hand.Set(found);
    if (found == nullptr)
        return;

    // The button's origin point on the screen, in the 480 x 320 reference
    // space the effects screen is laid out in.
    const Vector3 at = GetAbsolutePosition();
    const Vector3 origin = GetOrigin();
    const Vector3& k = GetScaleVector();
    const Vector3 point{at.x + origin.x * k.x, at.y + origin.y * k.y, at.z + origin.z * k.z};
    const float viewportWidth = GetViewportWidth();
    const float viewportHeight = GetViewportHeight();
    const float vw = GetVirtualScreenWidth();
    const float vh = GetVirtualScreenHeight();
    const float x = viewportWidth > 0.0f ? point.x / viewportWidth * vw - vw * 0.5f + GetBaseVirtualWidth() * 0.5f
                                         : GetBaseVirtualWidth() * 0.5f;
    const float y = viewportHeight > 0.0f
                        ? point.y / viewportHeight * vh - vh * 0.5f + GetBaseVirtualHeight() * 0.5f
                        : GetBaseVirtualHeight() * 0.5f;

    if (auto* position = FindTyped<Vector3>(found, KestUI::UIPT_vector3, "position"))
        position->SetValue(Vector3{x, y, point.z});
    found->StopAllAnimations(true);
    found->PlayAnimation(AsciiString("moveHand"), true);
}

// The one hand of the effects screen, whichever button last moved it: its
// animations would otherwise bring it back over the game (the swipe loops,
// and the wait ends in a swipe).
void ComponentKVMenuButton::PutAwayHand()
{
    hand.Set(nullptr);
    Component* shown = KestUI::UIManager::GetInstance().FindComponent(kHandPath);
    if (shown == nullptr)
        return;
    const auto* colour = FindTyped<Pelvane::Colour>(shown, KestUI::UIPT_colour, "colour");
    const bool showing = colour != nullptr && colour->GetValue().a != 0;
    shown->StopAllAnimations(true);
    if (showing)
        shown->PlayAnimation(AsciiString("Stop"), true);
}

void ComponentKVMenuButton::ShowHand()
{
    bool scratch = false;
    OnTouchDownHandler(this, Pelvane::Vector2{0.0f, 0.0f}, scratch);
    if (Component* shownHand = hand.Get())
    {
        shownHand->StopAllAnimations(true);
        shownHand->PlayAnimation(AsciiString("wait10Seconds"), true);
    }
}

// ---------------------------------------------------------------------------
// 5. Property changes, loading and the object's notifications
// ---------------------------------------------------------------------------

void ComponentKVMenuButton::OnFinishedLoadingHandler(Component*, bool&)
{
    if (IsEnabled() && GetEnabledValue())
    {
        DestroyMenuObject();
        CreateMenuObject();
    }
}

void ComponentKVMenuButton::OnPropertyChangedHandler(Component*, KestUI::ComponentProperty* property, bool&)
{
    if (!IsLoaded())
        return;
    if (property == fruitTypeProperty)
    {
        DestroyMenuObject();
        CreateMenuObject();
    }
    else if (property == GetEnabledProperty())
    {
        DestroyMenuObject();
        if (IsEnabled() && GetEnabledValue())
            CreateMenuObject();
    }
    else if (property == GetInputEnabledProperty() && menuObject != nullptr)
    {
        const bool on = GetInputEnabledValue();
        if (menuObjectIsBomb)
            static_cast<Bomb*>(menuObject)->collidable = on ? 1 : 0;
        else
            static_cast<Fruit*>(menuObject)->SetCollidable(on);
    }
}

void ComponentKVMenuButton::ForgetMenuObject(GameObject* object)
{
    if (object == nullptr || object != menuObject)
        return;
    // The object may live on in the pool and come back as another's: it
    // must not call this button again.
    UnbindMenuObject();
    menuObject = nullptr;
}

void ComponentKVMenuButton::OnFruitRemoved(Fruit* fruit)
{
    ForgetMenuObject(fruit);
}

void ComponentKVMenuButton::OnBombRemoved(Bomb* bomb)
{
    ForgetMenuObject(bomb);
}

void ComponentKVMenuButton::OnBombSliced(Bomb* bomb)
{
    if (bomb == nullptr || bomb != menuObject)
        return;
    sliced = true;
    KestUI::ComponentVisual::PlayAnimation(AsciiString("BombButtonSliced"), true);
    PutAwayHand();
    RaiseSliced();
}

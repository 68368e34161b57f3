// The UI manager's passes.
//
// Sections:
//   messages: the handler list and its dispatch
//   the update pass: the walk, the end-of-pass work and the layer lists
//   the draw pass
//   the input pass: the frame bracket and the delivery of one event
//
// The update walk is iterative with an explicit stack that keeps its storage
// between passes, and the layer lists keep both their entries and their
// capacity, so a steady frame allocates nothing.
#include "UI/Manager/UIManager.h"

#include "Core/Log.h"
#include "Core/Math/Matrix4.h"
#include "Core/Math/Vector2.h"
#include "Platform/Input/InputEvent.h"
#include "Platform/Input/InputManager.h"
#include "Platform/Input/Keyboard.h"
#include "Platform/Touch/TouchSlot.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Models/MeshData.h"
#include "Render/Device/RenderDevice.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Drawing/Simple2D.h"
#include "Text/FontManager.h"
#include "UI/Scripts/CommandScript.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Values/UIFunctions.h"
#include "UI/Manager/ScreenObserver.h"
#include "UI/Manager/UIInputEventInfo.h"

#include <cmath>

namespace KestUI
{

namespace
{

// A viewport change smaller than this in both extents keeps the projection.
constexpr float kViewportTolerance = 0.0001f;

} // namespace

// ---- Messages ------------------------------------------------------------------

bool UIManager::AddMessageHandler(UIMessageHandler* handler)
{
    return messageHandlers.Add(handler);
}

bool UIManager::RemoveMessageHandler(UIMessageHandler* handler)
{
    return messageHandlers.Remove(handler);
}

bool UIManager::DispatchMessage(const UIMessageData& message)
{
    return messageHandlers.Dispatch(message);
}

// ---- The update pass -------------------------------------------------------------

void UIManager::Update(float dt)
{
    if (root == nullptr)
        return;

    UIMessageDataUpdate payload(dt);
    UIMessageData message;
    message.type = UIMessageType_Update;
    message.payload = &payload;
    if (!DispatchMessage(message))
        return;

    frameStats.BeginUpdate();

    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Pelvane::RenderDevice::GetInstance().GetViewportRect(x0, y0, x1, y1);
    const float width = static_cast<float>(x1 - x0);
    const float height = static_cast<float>(y1 - y0);
    if (!FloatNearlyEqual(width, viewportWidth, kViewportTolerance) ||
        !FloatNearlyEqual(height, viewportHeight, kViewportTolerance))
        SetProjection(width, height);
    inputViewportSize[0] = viewportWidth;
    inputViewportSize[1] = viewportHeight;

    SyncDebuggerVisibility();

    // Text is laid out for the UI's downward y axis during the pass.
    Pelvane::FontManager& fonts = Pelvane::FontManager::GetInstance();
    const float verticalTextScale = fonts.yDirection;
    fonts.yDirection = -1.0f;

    OnUpdate(dt);

    // Entries and capacities stay, so the rebuild below allocates nothing
    // once every layer in use has been seen.
    for (auto& entry : layerLists)
        entry.second.clear();
    for (auto& entry : layersDrawn)
        entry.second = false;

    walking = 1;
    root->subtreeTakesHits = 0;
    root->boundsValid = 0;
    for (Component* screen = root->GetFirstChild(); screen != nullptr; screen = screen->GetNextSibling())
    {
        if (screen->IsDestroyed() || !screen->IsEnabled())
            continue;
        UpdateSubtree(dt, screen);
        MergeChildState(root, screen);
    }

    // Scripts queued during the walk. Those queued while these run wait for
    // the next pass. A script's owner destroyed meanwhile nulls its entries.
    scriptsRunning.clear();
    scriptsDeleting.clear();
    scriptsRunning.swap(scriptsToRun);
    scriptsDeleting.swap(scriptsToDelete);
    for (size_t i = 0; i < scriptsRunning.size(); ++i)
    {
        CommandScript* script = scriptsRunning[i];
        if (script == nullptr)
            continue;
        scriptsRunning[i] = nullptr;
        script->Run();
    }
    for (size_t i = 0; i < scriptsDeleting.size(); ++i)
    {
        CommandScript* script = scriptsDeleting[i];
        scriptsDeleting[i] = nullptr;
        delete script;
    }
    scriptsRunning.clear();
    scriptsDeleting.clear();

    walking = 0;

    for (Component* screen = root->GetFirstChild(); screen != nullptr; screen = screen->GetNextSibling())
        LayoutSubtree(screen);

    // The queues are read by index with the size read at every step: the
    // work may queue more, and a destruction erases its component's entries.
    for (size_t i = 0; i < bringToFrontQueue.size(); ++i)
        ApplyBringToFront(bringToFrontQueue[i]);
    bringToFrontQueue.clear();

    for (size_t i = 0; i < destroyQueue.size(); ++i)
    {
        Component* component = destroyQueue[i];
        destroyQueue[i] = nullptr;
        if (component != nullptr)
            DestroyComponent(component);
    }
    destroyQueue.clear();

    for (size_t i = 0; i < screensToRemove.size(); ++i)
    {
        const Pelvane::AsciiString name = screensToRemove[i];
        RemoveScreen(name.CStr());
    }
    screensToRemove.clear();

    for (Component* screen = root->GetFirstChild(); screen != nullptr; screen = screen->GetNextSibling())
    {
        screen->effectiveDrawn = screen->drawn;
        RebuildLayerLists(screen, screen->GetLayer());
    }

    fonts.yDirection = verticalTextScale;
}

bool UIManager::IsSkipped(Component* component) const
{
    return component == nullptr || component->IsDestroyed() || !component->IsEnabled();
}

void UIManager::UpdateSubtree(float dt, Component* screen)
{
    UpdateComponent(screen, dt);
    if ((activeMask & screen->GetEffectiveUpdateMask()) != 0)
        ScreenObserver::NotifyScreenUpdate(screen, dt);
    Component* first = screen->GetFirstChild();
    if (first == nullptr)
        return;

    // Pre-order: a component is updated before its children and merged into
    // its parent after its own subtree. Skipped (disabled or destroyed)
    // subtrees are neither updated nor merged.
    updateStack.clear();
    updateStack.push_back(UpdateStackEntry{screen, first, IsSkipped(first)});
    while (!updateStack.empty())
    {
        UpdateStackEntry& top = updateStack.back();
        if (top.child == nullptr)
        {
            updateStack.pop_back();
            if (updateStack.empty())
                break;
        }
        else if (!top.skip)
        {
            Component* child = top.child;
            UpdateComponent(child, dt);
            Component* grandchild = child->GetFirstChild();
            if (grandchild != nullptr)
            {
                updateStack.push_back(UpdateStackEntry{child, grandchild, IsSkipped(grandchild)});
                continue;
            }
        }

        UpdateStackEntry& current = updateStack.back();
        if (!current.skip)
            MergeChildState(current.parent, current.child);
        current.child = current.child->GetNextSibling();
        current.skip = IsSkipped(current.child);
    }
}

void UIManager::UpdateComponent(Component* component, float dt)
{
    component->PrepareUpdate();
    if ((activeMask & component->GetEffectiveUpdateMask()) == 0)
        return;
    frameStats.OnComponentUpdated();
    component->RunPendingUpdates();
    if ((activeMask & component->GetEffectiveAnimationUpdateMask()) != 0)
        component->UpdateAnimations(dt);
    component->Update(dt);
}

void UIManager::MergeChildState(Component* parent, Component* child)
{
    if (parent->subtreeTakesHits == 0 && child->TakesHitsOrSubtree())
        parent->subtreeTakesHits = 1;
    if (child->boundsValid == 0)
        return;
    if (parent->boundsValid == 0)
    {
        parent->bounds = child->bounds;
        parent->boundsValid = 1;
    }
    else
    {
        UIRect::Union(parent->bounds, child->bounds);
    }
}

void UIManager::LayoutSubtree(Component* component)
{
    if (!component->IsEnabled())
        return;
    component->UpdateLayout();
    for (Component* child = component->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        LayoutSubtree(child);
}

void UIManager::ApplyBringToFront(Component* component)
{
    if (component == nullptr)
        return;
    Component* parent = component->GetParent();
    if (parent == nullptr || component->GetNextSibling() == nullptr)
        return;
    component->RemoveFromParent();
    parent->AddChild(component);
}

void UIManager::RebuildLayerLists(Component* component, int32_t parentLayer)
{
    if (component->IsDestroyed() || !component->IsEnabled() || !component->IsVisible() ||
        component->effectiveDrawn != 1)
        return;

    int32_t layer = component->GetLayer();
    if (layer < 0)
        layer = parentLayer;
    component->effectiveLayer = layer;

    if (IsOfType(component->GetComponentType(), ComponentTypeIdVisual))
    {
        layersDrawn[layer] = true;
        layerLists[layer].push_back(component);
    }

    for (Component* child = component->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        child->effectiveDrawn = component->effectiveDrawn == 1 ? child->drawn : 0;
        RebuildLayerLists(child, layer);
    }
}

// ---- The draw pass ---------------------------------------------------------------

void UIManager::DrawLayer(int32_t layer, int32_t batchArgument, bool useBatcher, bool keepTransforms)
{
    if (root == nullptr)
        return;
    const bool allLayers = layer == UIDrawAllLayers;
    if (!allLayers && !IsLayerDrawn(layer))
        return;

    UIMessageDataDraw payload(layer);
    UIMessageData message;
    message.type = UIMessageType_Draw;
    message.payload = &payload;
    if (!DispatchMessage(message))
        return;

    const std::vector<Component*>* list = nullptr;
    if (!allLayers)
    {
        list = GetLayerList(layer);
        if (list == nullptr || list->empty())
            return;
        frameStats.OnLayerDrawn(layer);
    }

    Pelvane::Simple2D& batcher = Pelvane::Simple2D::GetInstance();
    if (useBatcher)
        batcher.Begin();

    Pelvane::FontManager& fonts = Pelvane::FontManager::GetInstance();
    const float verticalTextScale = fonts.yDirection;
    const int32_t batcherLayer = batcher.GetCurrentLayer();

    Pelvane::RenderTransforms& transforms = Pelvane::RenderTransforms::GetInstance();
    Pelvane::Matrix4 savedProjection;
    Pelvane::Matrix4 savedView;
    if (!keepTransforms)
    {
        fonts.yDirection = -1.0f;
        Pelvane::Matrix4 combined;
        Pelvane::Matrix4::Multiply(viewMatrix, projectionMatrix, combined);
        const int32_t globalLayer = static_cast<int32_t>(config.simple2DGlobalTransformIndex);
        if (Pelvane::Simple2DLayer* target = batcher.GetLayer(globalLayer))
        {
            target->matrix = combined;
            batcher.SetCurrentLayer(globalLayer);
        }
        savedProjection = transforms.GetMatrix(Pelvane::RenderTransforms::ProjectionSlot);
        savedView = transforms.GetMatrix(Pelvane::RenderTransforms::ViewSlot);
        transforms.SetMatrix(Pelvane::RenderTransforms::ProjectionSlot, combined);
        transforms.LoadIdentity(Pelvane::RenderTransforms::ViewSlot);
        transforms.LoadIdentity(Pelvane::RenderTransforms::WorldSlot);
        transforms.LoadIdentity(Pelvane::RenderTransforms::TextureSlot);
        transforms.Apply(false);
    }

    walking = 1;
    currentDrawBatch = batchArgument;
    if (!allLayers)
    {
        // By index with the size read each step: a draw that destroys a
        // component takes it out of the list.
        for (size_t i = 0; i < list->size(); ++i)
            DrawComponent((*list)[i]);
    }
    else
    {
        OnDrawAll();
    }
    walking = 0;
    fonts.yDirection = verticalTextScale;

    // Gathered after the walk: a draw may have taken a component out. Only
    // the outlines switch and an open editor link draw any.
    if (!allLayers && (outlinesEnabled || GetEditorLink() != nullptr))
    {
        if (const std::vector<Component*>* drawn = GetLayerList(layer))
            GatherLayerOutlines(*drawn);
    }

    if (useBatcher)
        batcher.Flush(0, batchDepthRange);
    // Over the layer's own drawing.
    DrawOutlineLines();

    if (!keepTransforms)
    {
        if (batcher.GetLayerCount() > 0)
            batcher.SetCurrentLayer(batcherLayer);
        transforms.SetMatrix(Pelvane::RenderTransforms::ProjectionSlot, savedProjection);
        transforms.SetMatrix(Pelvane::RenderTransforms::ViewSlot, savedView);
        transforms.LoadIdentity(Pelvane::RenderTransforms::WorldSlot);
        transforms.LoadIdentity(Pelvane::RenderTransforms::TextureSlot);
    }
}

void UIManager::DrawComponent(Component* component)
{
    if (component != nullptr && component->IsEnabled() && component->IsVisible())
        component->Draw(currentDrawBatch);
}

// ---- Debug outlines ---------------------------------------------------------------

const Pelvane::Colour& UIManager::GetOutlineColour()
{
    return Pelvane::Colour::Yellow;
}

void UIManager::GatherLayerOutlines(const std::vector<Component*>& list)
{
    const Pelvane::Colour& colour = GetOutlineColour();
    for (Component* component : list)
    {
        // Only what the walk drew: the same test as DrawComponent.
        if (component == nullptr || !component->IsEnabled() || !component->IsVisible())
            continue;
        component->DrawBounds(colour, outlineLines);
        if (outlinesEnabled)
            component->DrawOrigin(colour, outlineLines);
    }
}

void UIManager::DrawOutlineLines()
{
    if (outlineLines.empty())
        return;
    Pelvane::SmartPtr<Pelvane::Texture> white;
    GetDefaultTexture(white, UIDefaultTextureBlank);
    if (white)
        Pelvane::DrawHelpers::DrawPrimitives(outlineLines.data(), static_cast<uint32_t>(outlineLines.size()),
                                             Pelvane::PrimitiveLines, 0, nullptr, white);
    outlineLines.clear();
}

void UIManager::SetBatchDepthRange(float first, float last)
{
    batchDepthRange[0] = first;
    batchDepthRange[1] = last;
}

// ---- The input pass ----------------------------------------------------------------

namespace
{

// Touch, mouse or pointer kind with a press, down, release or up state: the
// events after which the hover test asks whether the UI covers the point.
bool IsHoverCandidate(const UIInputEventInfo& info)
{
    const uint32_t phases = Pelvane::InputEvent::PRESSED | Pelvane::InputEvent::DOWN |
                            Pelvane::InputEvent::RELEASED | Pelvane::InputEvent::UP;
    const bool positioned = info.codeIn137To185 != 0 || info.codeIn126To136 != 0 || info.isPointer != 0;
    return positioned && (info.event->GetState() & phases) != 0;
}

} // namespace

void UIManager::BeginInputFrame()
{
    inputCaptured = 0;
    inputFrameOpen = 1;
    lastHoverPosition[0] = touchPosition[0];
    lastHoverPosition[1] = touchPosition[1];
    hoverTestDone = 0;
}

bool UIManager::HandleInputEvent(const Pelvane::InputEvent& event)
{
    const bool consumed = HandleInput(event);
    if (consumed)
        inputCaptured = 1;
    return consumed;
}

bool UIManager::EndInputFrame()
{
    inputFrameOpen = 0;
    // Presses the keyboard took are offered in this pass or never.
    Pelvane::Keyboard::GetInstance().EndKeyPresses();
    return inputCaptured != 0;
}

bool UIManager::MapPointerCoordinate(float value, float rangeMin, float rangeMax, float extent, float& out)
{
    const float span = rangeMax - rangeMin;
    if (span == 0.0f || !std::isfinite(span))
    {
        if (pointerRangeWarned == 0)
        {
            pointerRangeWarned = 1;
            PELVANE_LOG_WARNING("UIManager: the input pointer range is empty (%g to %g); positions stay where they are",
                static_cast<double>(rangeMin), static_cast<double>(rangeMax));
        }
        return false;
    }
    out = (value - rangeMin) / span * extent;
    return true;
}

void UIManager::HoldCandidates()
{
    const size_t count = touchCandidates.size();
    if (candidateRefs.size() < count)
        candidateRefs.resize(count);
    for (size_t i = 0; i < count; ++i)
        candidateRefs[i].Set(touchCandidates[i]);
    candidatesHeld = count;
}

void UIManager::ReleaseCandidates()
{
    for (size_t i = 0; i < candidatesHeld; ++i)
        candidateRefs[i].Set(nullptr);
    candidatesHeld = 0;
    touchCandidates.clear();
}

size_t UIManager::CollectTouchCandidates(const Pelvane::Vector2& point)
{
    ReleaseCandidates();
    root->CollectTouchTargets(point, touchCandidates);
    HoldCandidates();
    return candidatesHeld;
}

template <typename Offer>
bool UIManager::OfferTopDown(Offer offer)
{
    // Handlers may remove screens or destroy components during the walk: the
    // held references of destroyed candidates read null and are skipped.
    for (size_t i = candidatesHeld; i-- > 0;)
    {
        Component* candidate = candidateRefs[i].Get();
        if (candidate == nullptr)
            continue;
        offer(candidate);
        if (candidateRefs[i].Get() == candidate && candidate->TakesHits())
            return true;
    }
    return false;
}

bool UIManager::HandleInput(const Pelvane::InputEvent& event)
{
    consumedNow = 0;
    if (initialised == 0)
        return false;
    const UIInputEventInfo info(event);
    if (PreHandleInput(info))
    {
        consumedNow = 1;
        return true;
    }
    if (root == nullptr)
        return false;

    UIMessageDataHandleInput payload(&event);
    UIMessageData message;
    message.type = UIMessageType_HandleInput;
    message.payload = &payload;
    if (!DispatchMessage(message))
        return false; // vetoed: the event goes on to the game
    if (root == nullptr)
        return false; // a handler shut the UI down

    const Pelvane::InputManager& input = Pelvane::InputManager::GetInstance();
    const Pelvane::Vector2& rangeMin = input.GetPointerRangeMin();
    const Pelvane::Vector2& rangeMax = input.GetPointerRangeMax();
    // A finger's own axes move the position too: the touch device sends
    // them just before that finger's press, while the mouse axes that follow
    // the finger come after it, so without them the press would be
    // hit-tested where the previous touch was.
    const bool moved = (event.GetState() & Pelvane::InputEvent::MOVED) != 0 &&
                       (event.eventType & Pelvane::InputEvent::AXIS) != 0;
    const uint32_t code = event.GetCode();
    const bool fingerX =
        moved && code >= Pelvane::InputControl::TouchAxisX1 && code < Pelvane::InputControl::TouchAxisY1;
    const bool fingerY =
        moved && code >= Pelvane::InputControl::TouchAxisY1 && code < Pelvane::InputControl::AccelAxisX;
    if (info.movedAxis134 != 0 || fingerX)
        MapPointerCoordinate(event.body.axis.value, rangeMin.x, rangeMax.x, inputViewportSize[0], touchPosition[0]);
    if (info.movedAxis135 != 0 || fingerY)
        MapPointerCoordinate(event.body.axis.value, rangeMin.y, rangeMax.y, inputViewportSize[1], touchPosition[1]);
    if (info.isPointer != 0 && event.body.pointer.slot != nullptr)
    {
        const Pelvane::TouchSlot* slot = event.body.pointer.slot;
        float x = touchPosition[0];
        float y = touchPosition[1];
        if (MapPointerCoordinate(slot->x, rangeMin.x, rangeMax.x, inputViewportSize[0], x) &&
            MapPointerCoordinate(slot->y, rangeMin.y, rangeMax.y, inputViewportSize[1], y))
        {
            touchPosition[0] = x;
            touchPosition[1] = y;
        }
    }
    if (PreHandleInputPositioned(info))
        return true;

    const Pelvane::Vector2 point{touchPosition[0], touchPosition[1]};
    // Only the first mouse button is the pointer's touch. The others (a
    // desktop mouse's right and middle buttons) are buttons of their own for
    // the game's bindings: they press nothing where the pointer is.
    const bool otherMouseButton = (event.eventType & Pelvane::InputEvent::BUTTON) != 0 &&
                                  code > Pelvane::InputControl::MouseButton1 &&
                                  code <= Pelvane::InputControl::MouseButton8;

    // The candidate walks work on the list collected first: handlers may
    // change the tree and the focus meanwhile. Presses of the other mouse
    // buttons are offered like key presses (a dialog takes them), but the
    // on-screen keyboard leaves them to the game.
    const bool otherMousePress = otherMouseButton && info.pressedIn126To136 != 0;
    if (info.pressedIn1To107 != 0 || otherMousePress)
    {
        bool handled = focusedComponent != nullptr && focusedComponent->DispatchInputEvent(event);
        // While the on-screen keyboard shows a key press is its own, and so
        // is a press it took before this pass (the one that hid it).
        if (!handled && !otherMousePress && Pelvane::Keyboard::GetInstance().TakeKeyPress(code))
            handled = true;
        if (!handled && root != nullptr)
        {
            ReleaseCandidates();
            root->CollectInputTargets(event, touchCandidates);
            HoldCandidates();
            for (size_t i = candidatesHeld; i-- > 0;)
            {
                Component* candidate = candidateRefs[i].Get();
                if (candidate == nullptr)
                    continue;
                if (!handled)
                    handled = candidate->DispatchInputEvent(event);
                else if (candidate->GetHandlesInputWhenObscured())
                    candidate->DispatchInputEvent(event);
            }
        }
        if (handled)
            consumedNow = 1;
    }

    // The wheel: the pointer moves to where it turned, and the innermost
    // component that wants it there (a scrolling pane) takes it.
    const bool wheel = (event.eventType & Pelvane::InputEvent::AXIS) != 0 && info.moved != 0 &&
                       event.body.axis.code == Pelvane::InputControl::MouseAxisZ;
    if (wheel && root != nullptr)
    {
        float x = touchPosition[0];
        float y = touchPosition[1];
        if (MapPointerCoordinate(event.body.axis.value, rangeMin.x, rangeMax.x, inputViewportSize[0], x) &&
            MapPointerCoordinate(event.body.axis.pointerY, rangeMin.y, rangeMax.y, inputViewportSize[1], y))
        {
            touchPosition[0] = x;
            touchPosition[1] = y;
        }
        ReleaseCandidates();
        root->CollectInputTargets(event, touchCandidates);
        HoldCandidates();
        for (size_t i = candidatesHeld; i-- > 0;)
        {
            Component* candidate = candidateRefs[i].Get();
            if (candidate != nullptr && candidate->DispatchInputEvent(event))
            {
                consumedNow = 1;
                break;
            }
        }
        ReleaseCandidates();
    }

    if (info.pressedIn126To136 != 0 && !otherMouseButton && root != nullptr)
    {
        touchHeld = 1;
        if (focusedComponent != nullptr && !focusedComponent->ContainsPoint(point) &&
            focusedComponent->DispatchTouchDownOutside(point))
            consumedNow = 1;
        if (root != nullptr)
        {
            CollectTouchCandidates(point);
            bool handled = false;
            const bool taken = OfferTopDown([&](Component* candidate) {
                if (!handled)
                    handled = candidate->DispatchTouchDown(point, false);
                else if (candidate->GetHandlesTouchDownWhenObscured())
                    candidate->DispatchTouchDown(point, true);
            });
            if (taken || handled)
                consumedNow = 1;
        }
    }

    if (info.movedAxis134Or135 != 0 && root != nullptr)
    {
        if (focusedComponent != nullptr && focusedComponent->DispatchTouchMoved(point))
            consumedNow = 1;
        if (root != nullptr)
        {
            CollectTouchCandidates(point);
            bool handled = false;
            const bool taken = OfferTopDown([&](Component* candidate) {
                if (candidate != focusedComponent && candidate->GetHandlesTouchMovedWhenObscured() &&
                    candidate->DispatchTouchMoved(point))
                    handled = true;
            });
            if (taken || handled)
                consumedNow = 1;
        }
    }
    ReleaseCandidates();

    if (info.releasedIn126To136 != 0 && !otherMouseButton)
    {
        touchHeld = 0;
        if (focusedComponent != nullptr && focusedComponent->DispatchTouchUp(point))
            consumedNow = 1;
    }

    if (inputCaptured == 1)
        consumedNow = 1;
    if (consumedNow == 1)
        return true;

    if (IsHoverCandidate(info) && !otherMouseButton && root != nullptr)
    {
        const bool samePlace = touchPosition[0] == lastHoverPosition[0] && touchPosition[1] == lastHoverPosition[1];
        if (!(samePlace && hoverTestDone == 1))
        {
            consumedNow = root->HitTest(point, nullptr) ? 1 : 0;
            hoverTestDone = 1;
        }
    }
    return consumedNow != 0;
}

} // namespace KestUI

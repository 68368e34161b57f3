// A rectangle of a screen in which an online video plays.
//
// A screen script starts it with the command message
// "UIMT_VideoPlayerLaunchEvent" (SendMessage "Command" with that text) and
// stops it with "UIMT_VideoPlayerDismissEvent". The video's id is the value
// of the registered variable named by "registeredVar" when that is set and
// registered, else "youtubeId". Loading ends in one of three events, raised
// with the player: "OnVideoFinishedLoading" (the video's entry and its first
// picture are there), "OnVideoError" (no id, or the player failed) and
// "OnVideoTimeOut" (not ready within "timeOutLength" seconds; 0 or less
// waits for ever). A player that timed out goes on loading: a video ready
// after all then raises "OnVideoFinishedLoading" and plays, and one that
// fails "OnVideoError". The player stays until dismissed, whatever happened.
//
// States: 0 idle, 1 loading, 2 ready, 3 error, 4 timed out. Each change
// writes "video STATE [EVENT]" to the game trace.
//
// Drawing: the outline of the rectangle in red first (not once the video
// failed or timed out), then, while ready,
// the video's latest picture over the rectangle (cut to the parent's clip
// like any texture). A player that shows a native view of its own is
// placed over the rectangle instead, and hidden when the rectangle lies
// wholly above the screen.
//
// Screens place it by its type name ("ComponentVideoPlayer", type id 1056);
// RegisterVideoPlayerCreator hands its creator to the UI manager. Main
// thread only.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Core/Vars/RegisteredVarRef.h"
#include "Platform/Views/EmbeddedPlayer.h"
#include "UI/ComponentBase/ComponentEvent.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Manager/UIMessage.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Pelvane
{
class Texture;
}

namespace KestUI
{
class UIManager;
}

class ComponentVideoPlayer : public KestUI::ComponentVisual
{
public:
    enum State : int32_t
    {
        StateIdle = 0,
        StateLoading = 1,
        StateReady = 2,
        StateError = 3,
        StateTimedOut = 4,
    };

    using VideoEvent = KestUI::ComponentEvent<KestUI::Component*>;

    static constexpr const char* kLaunchMessage = "UIMT_VideoPlayerLaunchEvent";
    static constexpr const char* kDismissMessage = "UIMT_VideoPlayerDismissEvent";

    ComponentVideoPlayer();
    ~ComponentVideoPlayer() override;

    // The visual's update; then, while loading or timed out, the video
    // view's status decides (ready, failed, or, while loading, the loading
    // time grown past the time-out); then the view's own update.
    void Update(float dt) override;
    // The video view follows the rectangle; the outline, then the picture.
    void Draw(KestUI::UIDrawBatch batch) override;
    // The local rectangle, textured from the picture's corners.
    void GetLocalPolygon(KestUI::UIPolygon& out) override;

    // The two commands, as the messages give them.
    void Launch();
    void Dismiss();

    State GetState() const { return state; }
    float GetLoadingTime() const { return loadingTime; }
    Pelvane::Video::EmbeddedPlayer* GetVideoView() const { return view.get(); }

    Pelvane::AsciiString GetVideoId() const { return videoIdProperty->GetValue(); }
    void SetVideoId(const Pelvane::AsciiString& id) { videoIdProperty->SetValue(id); }
    Pelvane::AsciiString GetRegisteredVar() const { return registeredVarProperty->GetValue(); }
    void SetRegisteredVar(const Pelvane::AsciiString& name) { registeredVarProperty->SetValue(name); }
    float GetTimeOutLength() const { return timeOutLengthProperty->GetValue(); }
    void SetTimeOutLength(float seconds) { timeOutLengthProperty->SetValue(seconds); }

    VideoEvent onVideoErrorEvent;
    VideoEvent onVideoFinishedLoadingEvent;
    VideoEvent onVideoTimeOutEvent;

private:
    void OnMessage(const KestUI::UIMessageData& message, int32_t& result, bool& handled);
    void OnLoadedHandler(KestUI::Component* component, bool& handled);
    void OnPropertyChangedHandler(KestUI::Component* component, KestUI::ComponentProperty* property, bool& handled);
    // Moves to the state, writes the trace line and raises the event, if any.
    void Enter(State next, VideoEvent* event, const char* eventName);
    void PlaceView();
    void DrawOutline();
    void DrawPicture();

    KestUI::StringProperty* videoIdProperty = nullptr;
    KestUI::StringProperty* registeredVarProperty = nullptr;
    KestUI::FloatProperty* timeOutLengthProperty = nullptr;

    State state = StateIdle;
    std::unique_ptr<Pelvane::Video::EmbeddedPlayer> view;
    std::unique_ptr<KestUI::UIMessageHandler> listener;
    bool listening = false;
    bool frameDirty = false;
    float loadingTime = 0.0f;
    Pelvane::RegisteredVarRef registeredVar;
    // The video view's picture, as the draw functions take a texture.
    Pelvane::SmartPtr<Pelvane::Texture> picture;
    std::vector<Pelvane::MeshVertex> pictureVertices;
    std::vector<Pelvane::MeshVertex> outlineVertices;
};

// Registers the creator of "ComponentVideoPlayer" with the manager. Safe to
// call again; fits UIManager::AddComponentRegistrar.
void RegisterVideoPlayerCreator(KestUI::UIManager& manager);

// A textured component that holds the place of a banner ad on a screen. It
// asks the advertising services (their aggregate) to load the banner of
// its "adspaceName", shows it (transparent: the service draws nothing of
// its own), keeps the banner moved over its own screen rectangle, draws
// the banner texture the service hands back, keeps its size in the
// banner's aspect ratio ("adspaceDimensions", "WxH" in pixels) and shows
// its child "closeButton" a delay after the banner came up.
//
// States: none, loading, hidden, shown. A request is pending after
// loading, on the first enabled update in state none, and whenever
// "adspaceName" changes; it starts once the banner is not shown. Without a
// name or an advertising service the component stays in state none and
// shows its own texture. Without dimensions (both 0) a change of "width"
// or "height" changes nothing else. Main thread only (the UI pass).
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "UI/Animation/AnimationTime.h"
#include "UI/ComponentBase/ComponentRef.h"
#include "UI/Components/Visual/ComponentTexture.h"

namespace KestUI
{
class UIManager;
}

namespace Pelvane
{

class IAdvertisingService;

class ComponentAdvertisingSpace : public KestUI::ComponentTexture
{
public:
    static constexpr const char* kCloseButton = "closeButton";

    enum class State
    {
        None,
        Loading,
        Hidden,
        Shown
    };

    ComponentAdvertisingSpace();
    ~ComponentAdvertisingSpace() override;

    void Update(float dt) override;
    void OnLoaded() override;
    void OnPropertyChanged(KestUI::ComponentProperty* property) override;
    // The editor's hooks: the size from the dimensions.
    void Hook42() override;
    void Hook43() override;
    void OnEnabledFirstUpdate() override;
    void OnChildAdded(KestUI::Component* child) override;
    void OnChildRemoved(KestUI::Component* child) override;

    State GetState() const { return state; }
    bool IsRequestPending() const { return requestPending; }
    float GetBannerWidth() const { return bannerWidth; }
    float GetBannerHeight() const { return bannerHeight; }
    KestUI::Component* GetCloseButton() const { return closeButton.Get(); }

private:
    void ReadDimensions();
    void StartRequest();
    void Show();
    void Hide();
    void Position();
    void SetUpCloseButton();
    void UpdateShown(float dt);

    KestUI::StringProperty* dimensionsProperty = nullptr;
    KestUI::StringProperty* nameProperty = nullptr;
    KestUI::BoolProperty* autoShowCloseProperty = nullptr;
    KestUI::FloatProperty* closeDelayProperty = nullptr;

    State state = State::None;
    bool requestPending = false;
    float bannerWidth = 0.0f;
    float bannerHeight = 0.0f;
    bool widthChanged = false;
    bool heightChanged = false;
    // Set while the component changes its own size.
    bool resizing = false;
    KestUI::AnimationTime closeClock;
    bool closeClockActive = false;
    KestUI::ComponentRef closeButton;
    SmartPtr<Texture> bannerTexture;
    AsciiString spaceName;
    IAdvertisingService* service = nullptr;
};

// Hands the UI manager the component's creator (record
// "ComponentAdvertisingSpace"); install it with
// UIManager::AddComponentRegistrar before Init.
void RegisterAdvertisingSpaceCreator(KestUI::UIManager& manager);

} // namespace Pelvane

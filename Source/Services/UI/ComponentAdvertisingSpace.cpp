/*
 * Drives a banner ad through four states from Update. The load, property and child callbacks
 * mostly record what changed; Update then corrects the size, starts a pending request or polls the
 * service until the banner is loaded. While the banner is shown, UpdateShown runs the close
 * button's clock, takes over the banner texture and repositions the banner. StartRequest sets
 * service and spaceName together, and the other methods use that pair until the next request, so a
 * new name does not disturb a banner on display.
 */
#include "Services/UI/ComponentAdvertisingSpace.h"

#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/AdvertisingService.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Pelvane
{

ComponentAdvertisingSpace::ComponentAdvertisingSpace()
{
    SetComponentType(&KestUI::ComponentTypes::ComponentAdvertisingSpace);
    KestUI::ComponentPropertyList& strings = GetPropertyList(KestUI::UIPT_string);
    // The property pointers are kept because OnPropertyChanged recognises these properties by
    // address.
    dimensionsProperty = strings.GetOrAdd<AsciiString>("adspaceDimensions", AsciiString());
    nameProperty = strings.GetOrAdd<AsciiString>("adspaceName", AsciiString());
    autoShowCloseProperty = GetPropertyList(KestUI::UIPT_bool).GetOrAdd<bool>("autoShowCloseBtn", true);
    closeDelayProperty = GetPropertyList(KestUI::UIPT_float).GetOrAdd<float>("autoShowCloseBtnInTime", 5.0f);
}

ComponentAdvertisingSpace::~ComponentAdvertisingSpace() = default;

void RegisterAdvertisingSpaceCreator(KestUI::UIManager& manager)
{
    // Lives until process exit, as the manager requires of creators.
    static KestUI::ComponentCreatorOf<ComponentAdvertisingSpace> creator("ComponentAdvertisingSpace");
    manager.RegisterComponentType(creator.GetTypeName().CStr(), &creator);
}

// "320x50" gives 320 by 50. A text without an 'x' leaves both at 0, which turns the aspect ratio
// off in Update. Once there is an 'x', each side is at least 1: "320x" gives 320 by 1.
void ComponentAdvertisingSpace::ReadDimensions()
{
    bannerWidth = 0.0f;
    bannerHeight = 0.0f;
    const AsciiString& text = dimensionsProperty->GetValue();
    if (text.IsEmpty() || std::strchr(text.CStr(), 'x') == nullptr)
        return;
    float width = 0.0f;
    float height = 0.0f;
    std::sscanf(text.CStr(), "%fx%f", &width, &height);
    bannerWidth = width >= 1.0f ? width : 1.0f;
    bannerHeight = height >= 1.0f ? height : 1.0f;
}

void ComponentAdvertisingSpace::OnLoaded()
{
    ComponentTexture::OnLoaded();
    // Needed here because OnPropertyChanged ignores changes made before the component is loaded.
    ReadDimensions();
    state = State::None;
    requestPending = true;
}

void ComponentAdvertisingSpace::OnPropertyChanged(KestUI::ComponentProperty* property)
{
    ComponentTexture::OnPropertyChanged(property);
    if (!IsLoaded())
        return;
    // A width or height change that arrives while resizing is set is the component's own and must
    // not be flagged, or Update would answer its own correction with another one.
    if (property == dimensionsProperty)
        ReadDimensions();
    else if (property->GetName() == "width")
        widthChanged = !resizing;
    else if (property->GetName() == "height")
        heightChanged = !resizing;
    else if (property == autoShowCloseProperty)
        SetUpCloseButton();
    else if (property == nameProperty)
        requestPending = true;
    // Stands outside the chain above so that disabling a shown banner hides it at once, without
    // waiting for UpdateShown to notice.
    if (property == GetEnabledProperty() && !GetEnabledValue() && state == State::Shown)
        Hide();
}

void ComponentAdvertisingSpace::Hook42()
{
    ReadDimensions();
    resizing = true;
    SetSize(bannerWidth, bannerHeight);
    resizing = false;
    // The editor keeps the size in the description of the SKU it edits.
    if (KestUI::ComponentDescription* node = GetDescription())
    {
        const KestUI::SkuRecord* sku = KestUI::UIManager::GetInstance().GetCurrentSku();
        node->SetFloatValue(AsciiString("width"), bannerWidth, sku);
        node->SetFloatValue(AsciiString("height"), bannerHeight, sku);
    }
    // The size now comes straight from the dimensions, so a change flagged earlier must not make
    // Update resize again.
    widthChanged = false;
    heightChanged = false;
}

void ComponentAdvertisingSpace::Hook43()
{
    ComponentTexture::Hook43();
    Hook42();
}

void ComponentAdvertisingSpace::OnEnabledFirstUpdate()
{
    ComponentTexture::OnEnabledFirstUpdate();
    // Gives another try to a request that found no name or no service, since StartRequest leaves
    // nothing pending in that case.
    if (state == State::None)
        requestPending = true;
}

void ComponentAdvertisingSpace::OnChildAdded(KestUI::Component* child)
{
    ComponentTexture::OnChildAdded(child);
    if (child == nullptr || AsciiString::CompareNoCase(child->GetName(), AsciiString(kCloseButton)) != 0)
        return;
    // A child of this name that is not a visual clears the reference, even when an earlier child
    // had set it.
    closeButton.Set(child->IsOfType(&KestUI::ComponentTypes::ComponentVisual) ? child : nullptr);
}

void ComponentAdvertisingSpace::OnChildRemoved(KestUI::Component* child)
{
    ComponentTexture::OnChildRemoved(child);
    if (child != nullptr && closeButton.Get() == child)
        closeButton.Set(nullptr);
}

void ComponentAdvertisingSpace::Update(float dt)
{
    ComponentTexture::Update(dt);

    // The banner's aspect ratio; without dimensions there is none to keep.
    if (bannerWidth > 0.0f && bannerHeight > 0.0f && (widthChanged || heightChanged))
    {
        // Height wins when both changed. With a 320 by 50 banner, a height of 100 gives a width of
        // 100 * 320 / 50 = 640, and a width of 640 gives a height of 100.
        resizing = true;
        if (heightChanged)
            SetSize(GetHeight() * bannerWidth / bannerHeight, GetHeight());
        else
            SetSize(GetWidth(), GetWidth() * bannerHeight / bannerWidth);
        resizing = false;
    }
    widthChanged = false;
    heightChanged = false;

    switch (state)
    {
    case State::None:
        if (requestPending)
            StartRequest();
        break;
    case State::Loading:
        // A banner that finishes loading while the component is invisible goes to Hidden; Hide
        // then makes no service call, as nothing was shown.
        if (service != nullptr && service->IsBannerAdLoaded(spaceName))
        {
            if (IsVisible())
                Show();
            else
                Hide();
        }
        break;
    case State::Hidden:
        // The pending request goes first, so that a banner of the old name is not shown again
        // after a name change.
        if (requestPending)
            StartRequest();
        else if (IsVisible())
            Show();
        break;
    case State::Shown:
        UpdateShown(dt);
        break;
    }
}

void ComponentAdvertisingSpace::UpdateShown(float dt)
{
    if (closeClockActive)
    {
        closeClock.AddSeconds(dt);
        // The delay is read on each update, so a new value applies to a clock already running. The
        // clock stops after the delay even when there is no button.
        if (closeClock.GetMilliseconds() >=
            KestUI::AnimationTime::FromSeconds(closeDelayProperty->GetValue()).GetMilliseconds())
        {
            if (KestUI::Component* button = closeButton.Get())
            {
                button->SetEnabled(true);
                button->SetVisible(true);
            }
            closeClockActive = false;
            closeClock.Reset();
        }
    }
    if (!IsVisible())
    {
        Hide();
        // Hide has already moved the banner and asked for the next one, so the steps below are
        // skipped.
        return;
    }
    const SmartPtr<Texture> texture = service != nullptr ? service->GetBannerTexture(spaceName) : SmartPtr<Texture>();
    if (texture)
    {
        if (GetTextureHandler().GetTexture().Get() != texture.Get())
            SetTexture(texture);
    }
    else if (bannerTexture)
    {
        // Back to the component's own texture.
        GetTextureHandler().Clear();
        GetTextureHandler().MarkLoadPending();
    }
    // Remembered for the next update: once the service stops returning a texture, this becomes
    // null and the component's own texture is restored only once.
    bannerTexture = texture;
    Position();
}

void ComponentAdvertisingSpace::StartRequest()
{
    service = nullptr;
    spaceName = nameProperty->GetValue();
    if (!spaceName.IsEmpty())
        service = ServiceManager::GetInstance().GetServiceAggregate<IAdvertisingService>();
    // Cleared even when no service is found, so that Update does not repeat a failing request on
    // every pass.
    requestPending = false;
    if (service == nullptr)
    {
        state = State::None;
        return;
    }
    if (service->IsBannerAdLoaded(spaceName))
    {
        Show();
        return;
    }
    service->LoadBannerAd(spaceName);
    state = State::Loading;
}

void ComponentAdvertisingSpace::Show()
{
    if (state == State::Shown || service == nullptr)
        return;
    // Each showing disables and hides the close button again and restarts its delay.
    SetUpCloseButton();
    state = State::Shown;
    service->ShowBannerAd(spaceName, 0, 0, false, 1.0f);
    service->SetBannerAdOpacity(spaceName, 0.0f);
    // Moves the banner from the origin, where ShowBannerAd put it, within the same call.
    Position();
}

void ComponentAdvertisingSpace::Hide()
{
    if (state == State::Hidden)
        return;
    const bool wasShown = state == State::Shown;
    state = State::Hidden;
    if (wasShown && service != nullptr)
    {
        service->HideBannerAd(spaceName);
        // Loads the same space again straight away for the next showing.
        service->LoadBannerAd(spaceName);
        Position();
    }
}

void ComponentAdvertisingSpace::Position()
{
    if (service == nullptr)
        return;
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    KestUI::UIManager::GetInstance().GetViewportSize(viewportWidth, viewportHeight);
    const int width = static_cast<int>(std::lround(viewportWidth));
    const int height = static_cast<int>(std::lround(viewportHeight));
    service->SetViewportBounds(0, 0, width, height);
    // A visible component with input disabled is parked as well, while its state stays Shown. In a
    // viewport 1920 wide, parking means x = -3840.
    if (IsVisible() && IsInputEnabled())
    {
        KestUI::UIRect bounds{};
        GetAbsoluteBounds(bounds);
        // A 320 wide banner in bounds 640 wide gets scale 2. Without dimensions the width is 0,
        // and the scale stays 1 instead of dividing by it.
        const float scale = bannerWidth >= 0.0001f ? (bounds.right - bounds.left) / bannerWidth : 1.0f;
        service->MoveBannerAd(spaceName, static_cast<int>(std::lround(bounds.left)),
                              static_cast<int>(std::lround(bounds.top)), false, scale);
        return;
    }
    // Parked two screen widths to the left.
    service->MoveBannerAd(spaceName, -2 * width, 0, false, 1.0f);
}

void ComponentAdvertisingSpace::SetUpCloseButton()
{
    if (autoShowCloseProperty->GetValue())
    {
        KestUI::Component* found = FindComponent(AsciiString(kCloseButton));
        if (found != nullptr && found->IsOfType(&KestUI::ComponentTypes::ComponentVisual))
        {
            closeButton.Set(found);
            found->SetRenamable(false);
            found->SetEnabled(false);
            found->SetVisible(false);
        }
        // The clock runs even when no button was found: a child added before the delay ends is
        // picked up by OnChildAdded and shown by UpdateShown.
        closeClockActive = true;
    }
    else
    {
        closeButton.Set(nullptr);
        closeClockActive = false;
    }
    closeClock.Reset();
}

} // namespace Pelvane

// A rectangle of a screen in which an online video plays (see the header).
#include "Game/App/Components/ComponentVideoPlayer.h"

#include "Core/Log.h"
#include "Game/App/Flow/GameTrace.h"
#include "Render/Device/RenderDevice.h"
#include "Render/Device/Texture.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/Simple2D.h"
#include "Render/Models/MeshData.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Scripts/UIScriptCommands.h"

#include <cstring>
#include <string>

using Pelvane::AsciiString;

namespace
{

const Pelvane::Colour kOutlineColour = Pelvane::Colour::Red;

// The video view's picture as the draw functions take a texture: the GL
// texture stays the view's, and this one never uploads anything.
class VideoPictureTexture final : public Pelvane::Texture
{
public:
    VideoPictureTexture()
    {
        transparency = 0;
        opaquePixels = 1;
        wrapS = 1;
        wrapT = 1;
    }

    // Called before each draw with the view's current texture. A name of 0 makes GetPixelSize and
    // Upload report that there is no picture.
    void Show(uint32_t name, uint32_t w, uint32_t h)
    {
        glName = name;
        width = w;
        height = h;
    }

    bool GetPixelSize(uint32_t& w, uint32_t& h) const override
    {
        w = width;
        h = height;
        return glName != 0;
    }

protected:
    // There is no image data to send, so success only means that a texture name has been set.
    bool Upload() override { return glName != 0; }

private:
    uint32_t width = 0;
    uint32_t height = 0;
};

// Compares by name, since this class keeps no pointers to these inherited properties.
bool IsSizeOrPlace(const KestUI::ComponentProperty* property)
{
    const char* name = property->GetName().CStr();
    return std::strcmp(name, "width") == 0 || std::strcmp(name, "height") == 0 || std::strcmp(name, "position") == 0;
}

// The braces zero the vertex first, so depth and whatever is not set here start at 0.
void AddVertex(std::vector<Pelvane::MeshVertex>& out, float x, float y, const Pelvane::Colour& colour)
{
    Pelvane::MeshVertex vertex{};
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.normal[2] = 1.0f;
    vertex.colour[0] = colour.r;
    vertex.colour[1] = colour.g;
    vertex.colour[2] = colour.b;
    vertex.colour[3] = colour.a;
    out.push_back(vertex);
}

// Joins the open batch when there is one and draws directly otherwise. The member function Draw
// hides this one inside the class, hence the "::" at the calls.
void Draw(const Pelvane::SmartPtr<Pelvane::Texture>& texture, const std::vector<Pelvane::MeshVertex>& vertices,
          uint32_t type)
{
    const auto count = static_cast<uint32_t>(vertices.size());
    Pelvane::Simple2D& batcher = Pelvane::Simple2D::GetInstance();
    if (batcher.IsBatching())
        batcher.AddDraw(texture, vertices.data(), count, type, 0);
    else
        Pelvane::DrawHelpers::DrawPrimitives(vertices.data(), count, type, 0, nullptr, texture);
}

} // namespace

// Sets up the properties, events and message listener, but starts nothing. Loading connects the
// listener, a launch command creates the view, Update turns the view's status into states and
// events, and Draw places the view and shows its picture. The state and the view are separate:
// after an error or a time-out the view can still exist.
ComponentVideoPlayer::ComponentVideoPlayer()
{
    SetComponentType(&KestUI::ComponentTypes::ComponentVideoPlayer);
    // The picture is drawn from the clip polygon's vertices, which Update collects each frame.
    SetForceClipPolygon(true);
    KestUI::ComponentPropertyList& strings = GetPropertyList(KestUI::UIPT_string);
    videoIdProperty = strings.GetOrAdd<AsciiString>("youtubeId", AsciiString());
    registeredVarProperty = strings.GetOrAdd<AsciiString>("registeredVar", AsciiString());
    timeOutLengthProperty = GetPropertyList(KestUI::UIPT_float).GetOrAdd<float>("timeOutLength", 3.0f);

    AddEvent(AsciiString("OnVideoError"), &onVideoErrorEvent);
    AddEvent(AsciiString("OnVideoFinishedLoading"), &onVideoFinishedLoadingEvent);
    AddEvent(AsciiString("OnVideoTimeOut"), &onVideoTimeOutEvent);

    const KestUI::UIMessageSelector commands{KestUI::UIMessageCategory::Command, 0, nullptr};
    listener = std::make_unique<KestUI::UIMessageHandler>(
        AsciiString("ComponentVideoPlayerListener"),
        KestUI::UIMessageDelegate(this, &ComponentVideoPlayer::OnMessage), commands);

    onFinishedLoadingEvent.Register({this, &ComponentVideoPlayer::OnLoadedHandler});
    onPropertyChangedEvent.Register({this, &ComponentVideoPlayer::OnPropertyChangedHandler});
}

ComponentVideoPlayer::~ComponentVideoPlayer()
{
    // The manager was given a bare pointer to the listener, so it must be withdrawn before the
    // listener is destroyed with this object.
    if (listening)
        KestUI::UIManager::GetInstance().RemoveMessageHandler(listener.get());
    view.reset();
}

void RegisterVideoPlayerCreator(KestUI::UIManager& manager)
{
    // Lives until process exit, as the manager requires of creators.
    static KestUI::ComponentCreatorOf<ComponentVideoPlayer> creator("ComponentVideoPlayer");
    manager.RegisterComponentType(creator.GetTypeName().CStr(), &creator);
}

void ComponentVideoPlayer::OnLoadedHandler(KestUI::Component*, bool&)
{
    // The result is kept, so a listener is not added twice, and the destructor removes only one
    // that was accepted.
    if (!listening)
        listening = KestUI::UIManager::GetInstance().AddMessageHandler(listener.get());
    frameDirty = true;
}

void ComponentVideoPlayer::OnPropertyChangedHandler(KestUI::Component*, KestUI::ComponentProperty* property, bool&)
{
    // Only marks the frame. PlaceView does the work at the next draw, so several changes in one
    // frame cost one placement.
    if (IsLoaded() && property != nullptr && IsSizeOrPlace(property))
        frameDirty = true;
}

void ComponentVideoPlayer::OnMessage(const KestUI::UIMessageData& message, int32_t&, bool&)
{
    if (message.type != KestUI::UIMessageType_Command || message.payload == nullptr)
        return;
    // The cast gives null for a command whose payload is not text, and such a command is ignored.
    const auto* text = dynamic_cast<const KestUI::UIMessageDataText*>(message.payload);
    if (text == nullptr)
        return;
    const AsciiString command = text->GetText();
    // The text names no particular player, so every player that receives the message acts on it.
    if (std::strcmp(command.CStr(), kLaunchMessage) == 0)
        Launch();
    else if (std::strcmp(command.CStr(), kDismissMessage) == 0)
        Dismiss();
}

// The variable wins over the property: with the variable holding "abc" and "youtubeId" holding
// "def", "abc" is opened. An unregistered variable or an empty value falls back to "def".
void ComponentVideoPlayer::Launch()
{
    AsciiString id;
    const AsciiString variable = registeredVarProperty->GetValue();
    if (!variable.IsEmpty())
    {
        if (registeredVar.GetName() != variable)
            registeredVar.SetName(variable);
        if (registeredVar.Resolve())
            id = registeredVar.GetString();
    }
    if (id.IsEmpty())
        id = videoIdProperty->GetValue();
    // The old view goes before the id is checked, so a launch without an id does not leave the
    // previous video running.
    view.reset();
    if (id.IsEmpty())
    {
        Enter(StateError, &onVideoErrorEvent, "OnVideoError");
        return;
    }
    view = Pelvane::Video::EmbeddedPlayer::Create();
    // The completion is left empty because Update polls the view's status instead.
    view->Open(id, Pelvane::Video::EmbeddedPlayer::Completion());
    loadingTime = 0.0f;
    frameDirty = true;
    Enter(StateLoading, nullptr, nullptr);
}

void ComponentVideoPlayer::Dismiss()
{
    // The texture shown belonged to the view, so the wrapper is cleared along with it. The wrapper
    // object itself is kept for the next launch.
    view.reset();
    if (picture)
        static_cast<VideoPictureTexture*>(picture.Get())->Show(0, 0, 0);
    Enter(StateIdle, nullptr, nullptr);
}

// The state is set first, so a handler that asks for it sees the new one. Launching without an id
// writes "video 3 OnVideoError".
void ComponentVideoPlayer::Enter(State next, VideoEvent* event, const char* eventName)
{
    state = next;
    if (GameTrace* trace = GameTrace::Get())
    {
        std::string line = "video " + std::to_string(static_cast<int>(next));
        if (eventName != nullptr)
            line += std::string(" ") + eventName;
        trace->Write(line);
    }
    // Raised last, because a handler may launch or dismiss and so change the state again; anything
    // done after it could overwrite that.
    if (event != nullptr)
        event->Raise(this);
}

void ComponentVideoPlayer::Update(float dt)
{
    ComponentVisual::Update(dt);
    // Collected before the test for a view, so the vertices are already current when a picture
    // appears.
    GetClipPolygonField().GetFanVertices(GetInheritedColour(), pictureVertices);
    if (!view)
        return;
    // A view that timed out keeps loading: should it become ready after
    // all, it plays (and its screen hears so); should it fail, that is told.
    if (state == StateLoading || state == StateTimedOut)
    {
        const int status = view->GetStatus();
        const float timeOut = timeOutLengthProperty->GetValue();
        if (state == StateLoading)
            loadingTime += dt;
        // Ready is tested before the time-out, so a video that becomes ready in the very update
        // that reaches the limit still counts as loaded. With a limit of 3 and steps of 0.5, the
        // sixth update would time out.
        if (status == Pelvane::Video::EmbeddedPlayer::kStatusReady)
        {
            frameDirty = true;
            Enter(StateReady, &onVideoFinishedLoadingEvent, "OnVideoFinishedLoading");
        }
        else if ((status & Pelvane::Video::EmbeddedPlayer::kStatusFailed) != 0)
        {
            Enter(StateError, &onVideoErrorEvent, "OnVideoError");
        }
        else if (state == StateLoading && timeOut > 0.0f && loadingTime >= timeOut)
        {
            // Loading time stops growing after this, and the state test above keeps the event from
            // being raised again for the same launch.
            Enter(StateTimedOut, &onVideoTimeOutEvent, "OnVideoTimeOut");
        }
    }
    // An event's script may have dismissed the view.
    if (view)
        view->Update();
}

void ComponentVideoPlayer::GetLocalPolygon(KestUI::UIPolygon& out)
{
    KestUI::UIRect local;
    GetLocalRect(local);
    // The texture coordinates run from 0 to 1 both ways, so the whole picture is stretched over
    // the rectangle whatever its proportions.
    KestUI::UIPolygon::SetTexturedRect(local, Pelvane::Vector2{0, 0}, Pelvane::Vector2{1, 1}, out);
}

void ComponentVideoPlayer::Draw(KestUI::UIDrawBatch)
{
    PlaceView();
    DrawOutline();
    DrawPicture();
}

void ComponentVideoPlayer::PlaceView()
{
    // Returning here leaves frameDirty set, so a move made while the video loads is applied once
    // it is ready.
    if (!frameDirty || !view || view->GetStatus() != Pelvane::Video::EmbeddedPlayer::kStatusReady)
        return;
    const Pelvane::Vector3 corner = GetAbsolutePosition();
    const Pelvane::Vector3& scale = GetScaleVector();
    float x = corner.x;
    float y = corner.y;
    float w = GetWidth() * scale.x;
    float h = GetHeight() * scale.y;
    // Native views are placed in points, and a Retina screen has two pixels to a point: x 200 and
    // width 640 become 100 and 320.
    if (Pelvane::RenderDevice::GetInstance().IsRetina())
    {
        x *= 0.5f;
        y *= 0.5f;
        w *= 0.5f;
        h *= 0.5f;
    }
    // Tests the bottom edge. With a height of 80, a top at -50 leaves 30 visible and the view is
    // placed; a top at -100 ends at -20 and it is hidden.
    if (y + h > 0.0f)
        view->SetFrame(static_cast<int>(x), static_cast<int>(y), static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    else
        view->Hide();
    frameDirty = false;
}

void ComponentVideoPlayer::DrawOutline()
{
    // A video that failed or timed out leaves its rectangle to the screen's
    // message: no frame around nothing.
    if (state == StateError || state == StateTimedOut)
        return;
    KestUI::UIRect bounds;
    GetAbsoluteBounds(bounds);
    outlineVertices.clear();
    const float xs[4] = {bounds.left, bounds.right, bounds.right, bounds.left};
    const float ys[4] = {bounds.top, bounds.top, bounds.bottom, bounds.bottom};
    // A line list takes two vertices a line, so four sides need eight. The remainder joins the
    // last corner back to the first.
    for (int i = 0; i < 4; ++i)
    {
        AddVertex(outlineVertices, xs[i], ys[i], kOutlineColour);
        AddVertex(outlineVertices, xs[(i + 1) % 4], ys[(i + 1) % 4], kOutlineColour);
    }
    Pelvane::SmartPtr<Pelvane::Texture> blank;
    KestUI::UIManager::GetInstance().GetDefaultTexture(blank, KestUI::UIDefaultTextureBlank);
    // Without the blank texture the outline is skipped for this draw.
    if (blank)
        ::Draw(blank, outlineVertices, Pelvane::PrimitiveLines);
}

void ComponentVideoPlayer::DrawPicture()
{
    if (state != StateReady || !view || pictureVertices.empty())
        return;
    uint32_t width = 0;
    uint32_t height = 0;
    // Asked for at each draw, since the texture and its size belong to the view. A name of 0 means
    // there is nothing to draw here.
    const uint32_t name = view->GetFrameTexture(width, height);
    if (name == 0)
        return;
    if (!picture)
        picture = Pelvane::SmartPtr<Pelvane::Texture>(new VideoPictureTexture);
    // The cast holds because picture is only ever given a VideoPictureTexture.
    static_cast<VideoPictureTexture*>(picture.Get())->Show(name, width, height);
    ::Draw(picture, pictureVertices, Pelvane::PrimitiveTriangleFan);
}

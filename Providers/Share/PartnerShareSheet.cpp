/*
 * Runs one share at a time, from the request through the picture and the player's press to the
 * peer's answer. Show only notes the request; CaptureFrame, called after a render, reads the
 * pixels and brings up the screen, and Send encodes and posts them. OnReply either ends the share
 * or marks a smaller retry, which Update posts once the link has stopped backing off. The flags
 * showing, capturePending, sending and retryPending say which step is current, and Finish is the
 * one place that clears them all and reports the result.
 */
#include "Providers/Share/PartnerShareSheet.h"

#include "Core/Shell/ApplicationEvents.h"
#include "Core/Log.h"
#include "Picture/Pixels/BorrowedImages.h"
#include "Picture/Pixels/MemoryBlockTextureSource.h"
#include "Providers/Partners/PartnerLink.h"
#include "Providers/Share/PartnerScreens.h"
#include "Providers/Share/SharePicture.h"
#include "Image/Texture2D.h"

namespace
{

PartnerShareSheet* instance = nullptr;

bool ReadShownFrame(std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height)
{
    SharePicture::FrameSize(width, height);
    return SharePicture::ReadFrame(width, height, rgba);
}

Pelvane::SmartPtr<Pelvane::Texture> MakeTexture(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height)
{
    // The null texture returned here is what makes PartnerScreens::Show leave the picture out. The
    // header's sides are 16 bits wide, so a width of 65536 would be cast to 0.
    if (rgba.empty() || width > 0xFFFF || height > 0xFFFF)
        return Pelvane::SmartPtr<Pelvane::Texture>();
    Pelvane::MemoryBlockImage header;
    header.format = Pelvane::PixelFormatRGBA8;
    header.textureType = Pelvane::ImageTexture2D;
    header.width = static_cast<uint16_t>(width);
    header.height = static_cast<uint16_t>(height);
    header.apparentWidth = width;
    header.apparentHeight = height;
    // The source keeps its own copy: the sheet's pixels stay the ones sent.
    Pelvane::SmartPtr<Pelvane::MemoryBlockTextureSource> source(new Pelvane::MemoryBlockTextureSource(
        header, rgba.data(), static_cast<uint32_t>(rgba.size()), 1));
    source->SetName("share picture");
    return Pelvane::SmartPtr<Pelvane::Texture>(
        Pelvane::Texture2D::CreateFromSource(source.Get(), Pelvane::Texture2D::ModeScaled).Get());
}

} // namespace

// Takes ownership of the given link. Both delegates hold this object's address, so the destructor
// has to take them back.
PartnerShareSheet::PartnerShareSheet(Pelvane::PartnerLink* given) : link(given), frameReader(&ReadShownFrame)
{
    if (link)
        link->SignWithKeyStoreItem(kKeyItem);
    Pelvane::ApplicationEvents& hub = Pelvane::ApplicationEvents::GetInstance();
    hub.PostRenderEvent.Register(Pelvane::Delegate<void>(this, &PartnerShareSheet::CaptureFrame));
    hub.PreUpdateEvent.Register(Pelvane::Delegate<void, float>(this, &PartnerShareSheet::OnPreUpdate));
}

PartnerShareSheet::~PartnerShareSheet()
{
    Pelvane::ApplicationEvents& hub = Pelvane::ApplicationEvents::GetInstance();
    hub.PostRenderEvent.UnRegister(Pelvane::Delegate<void>(this, &PartnerShareSheet::CaptureFrame));
    hub.PreUpdateEvent.UnRegister(Pelvane::Delegate<void, float>(this, &PartnerShareSheet::OnPreUpdate));
    // A share still open is reported as cancelled, so whoever asked for it gets a result.
    if (showing)
        Finish(ShareResult::kCancelled);
    // Another back end may have been installed since; only this sheet's own registration is
    // removed.
    if (GetShareSheetBackend() == this)
        SetShareSheetBackend(nullptr);
}

void PartnerShareSheet::Start()
{
    // The old sheet finishes and unhooks before the new one registers. On a first Start the
    // pointer is null and the delete does nothing.
    Stop();
    instance = new PartnerShareSheet();
    SetShareSheetBackend(instance);
}

void PartnerShareSheet::Stop()
{
    delete instance;
    instance = nullptr;
}

PartnerShareSheet* PartnerShareSheet::GetInstance()
{
    return instance;
}

// Also false while there is no link, so a sheet made without one refuses shares until its first
// Update.
bool PartnerShareSheet::CanPost() const
{
    return link && link->IsOn();
}

// True means only that the share was accepted: nothing is on screen until the next CaptureFrame.
// Null strings become empty ones.
bool PartnerShareSheet::Show(const char* sentence, const char* address)
{
    if (showing || !CanPost())
        return false;
    showing = true;
    capturePending = true;
    attempt = 0;
    text = sentence != nullptr ? sentence : "";
    url = address != nullptr ? address : "";
    return true;
}

void PartnerShareSheet::CaptureFrame()
{
    if (!capturePending)
        return;
    // Cleared first, so that each accepted Show leads to one reading although this runs after
    // every render.
    capturePending = false;
    picture.clear();
    pictureWidth = pictureHeight = 0;
    if (!frameReader || !frameReader(picture, pictureWidth, pictureHeight))
    {
        // The share goes on without a picture.
        picture.clear();
        pictureWidth = pictureHeight = 0;
    }
    texture = MakeTexture(picture, pictureWidth, pictureHeight);
    const PartnerScreens::Texts texts = {{kSentencePath, text}, {kLinkPath, url}};
    // The order of the two buttons matters: OnPressed takes index 0 as send and anything else as
    // cancel.
    if (!GetPartnerScreens().Show(kScreen, texts, kPicturePath, texture, {kSendButton, kCancelButton},
                                  PartnerScreens::Pressed(this, &PartnerShareSheet::OnPressed)))
        Finish(ShareResult::kCancelled);
}

void PartnerShareSheet::OnPressed(int button)
{
    if (button == 0)
        Send();
    else
        Cancel();
}

void PartnerShareSheet::Send()
{
    if (!showing || capturePending || sending || retryPending)
        return;
    // Encoded at the first accepted press only. If encoding fails the text stays empty, and Post
    // leaves the image out.
    if (!picture.empty() && pictureBase64.empty() &&
        !SharePicture::EncodeBase64Png(picture, pictureWidth, pictureHeight, pictureBase64))
        pictureBase64.clear();
    Post();
}

void PartnerShareSheet::Cancel()
{
    // A pending capture does not block this: Finish clears the flag, so the screen then never
    // comes up.
    if (!showing || sending || retryPending)
        return;
    Finish(ShareResult::kCancelled);
}

void PartnerShareSheet::Post()
{
    Json::Value body(Json::objectValue);
    body["text"] = text;
    if (attempt < 2)
        body["url"] = url;
    if (attempt < 1 && !pictureBase64.empty())
        body["image"] = pictureBase64;
    // Set before the call, so that a reply arriving during it would not have its cleared flag
    // overwritten.
    sending = true;
    if (!link || !link->Post(kTarget, body, [this](const Pelvane::PartnerReply& reply) { OnReply(reply); }))
    {
        sending = false;
        PELVANE_LOG_INFO("Share: the share peer takes nothing now (off or backing off)");
        Finish(ShareResult::kCancelled);
    }
}

void PartnerShareSheet::OnReply(const Pelvane::PartnerReply& reply)
{
    sending = false;
    if (!showing)
        return;
    // With a 413 each time, attempt goes from 0 to 1 to 2 and the share is posted three times; the
    // third 413 fails this test and ends as cancelled.
    if (reply.status == 413 && attempt < 2)
    {
        // Sent again once the link's back-off after the refusal is over.
        ++attempt;
        retryPending = true;
        PELVANE_LOG_INFO("Share: too large for the peer; sending again %s",
                         attempt == 1 ? "without the picture" : "without the picture and the link");
        return;
    }
    const bool sent = reply.status >= 200 && reply.status < 300;
    if (!sent)
        PELVANE_LOG_INFO("Share: the peer refused the share (%d%s%s)", reply.status, reply.error.empty() ? "" : ": ",
                         reply.error.c_str());
    Finish(sent ? ShareResult::kSent : ShareResult::kCancelled);
}

void PartnerShareSheet::Update()
{
    if (!link)
    {
        link.reset(new Pelvane::PartnerLink(kRole));
        link->SignWithKeyStoreItem(kKeyItem);
        // "shareCanPost" follows the link now that it is known.
        if (GetShareSheetBackend() == this)
            SetShareSheetBackend(this);
    }
    link->Update();
    // Checked after the link's own update, so a back-off that has just ended lets the retry go in
    // the same frame.
    if (retryPending && showing && !link->IsBackingOff())
    {
        retryPending = false;
        Post();
    }
}

void PartnerShareSheet::OnPreUpdate(float)
{
    Update();
}

// The state is reset before FinishShareSheet is told, so by then IsShowing is false and a new Show
// is not turned away as a second sheet.
void PartnerShareSheet::Finish(int code)
{
    GetPartnerScreens().Remove(kScreen);
    showing = false;
    capturePending = false;
    sending = false;
    retryPending = false;
    // The picture was held until now: the screen drew it and the post sent it.
    texture = Pelvane::SmartPtr<Pelvane::Texture>();
    picture.clear();
    // clear alone keeps the capacity; a 1920 x 1080 frame would go on holding 8,294,400 bytes
    // between shares.
    picture.shrink_to_fit();
    pictureBase64.clear();
    pictureBase64.shrink_to_fit();
    pictureWidth = pictureHeight = 0;
    FinishShareSheet(code);
}

// The share sheet on our share peer (role "share" of PartnerLink): our
// "shareSheet" screen shows the sentence, the link and the picture of the
// game, with "send" and "cancel".
//
// Show asks for the picture of the frame being drawn: it is read once the
// frame's render has finished (the screen comes up after it, so it is not
// in its own picture). Send posts
//   POST /share {"text": sentence, "url": link, "image": PNG in base64}
// signed with the key-store item "share_signing_key". A 413 (too large) is
// answered by sending again without the image, then without the link as
// well, each as soon as the link sends again (not while it backs off); the last
// answer decides: 2xx is result 2 (sent), anything else 1.
// Cancel is result 1. The picture (pixels and texture) is held until the
// sheet has finished, whatever the answers take.
//
// One sheet at a time; presses of send while a post is out, and of cancel
// then, do nothing. The program's sheet (Start) makes its link at the first
// frame's update, once the settings are read, and updates it before every
// frame's update. Main thread only.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Game/Menus/Results/ShareSheet.h"

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Pelvane
{
class PartnerLink;
struct PartnerReply;
class Texture;
} // namespace Pelvane

class PartnerShareSheet : public ShareSheetBackend
{
public:
    static constexpr const char* kRole = "share";
    static constexpr const char* kKeyItem = "share_signing_key";
    static constexpr const char* kScreen = "shareSheet";
    static constexpr const char* kSentencePath = "panel.sentence";
    static constexpr const char* kLinkPath = "panel.link";
    static constexpr const char* kPicturePath = "panel.picture";
    static constexpr const char* kSendButton = "panel.sendButton";
    static constexpr const char* kCancelButton = "panel.cancelButton";
    static constexpr const char* kTarget = "/share";

    // Reads the picture of the frame (the pixels, first row at the top, and
    // the size); false when there is none.
    using FrameReader = std::function<bool(std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height)>;

    // link null: the role "share" on its own HTTP client, made at the first
    // Update. Listens to the end of each frame's render and to the start of
    // each frame's update.
    explicit PartnerShareSheet(Pelvane::PartnerLink* link = nullptr);
    ~PartnerShareSheet() override;
    PartnerShareSheet(const PartnerShareSheet&) = delete;
    PartnerShareSheet& operator=(const PartnerShareSheet&) = delete;

    // Makes the program's sheet and installs it as the share back end
    // (again: replaces it); Stop takes it away (a sheet still up finishes
    // as cancelled).
    static void Start();
    static void Stop();
    static PartnerShareSheet* GetInstance();

    bool CanPost() const override;
    bool Show(const char* text, const char* url) override;
    bool IsShowing() const override { return showing; }

    // The presses of the screen's buttons.
    void Send();
    void Cancel();
    // Makes the link when there is none yet, then its answers; every frame.
    void Update();
    // Reads the picture now, if one is waiting, and shows the screen (the
    // end of the frame's render calls it; tests call it themselves).
    void CaptureFrame();

    void SetFrameReader(FrameReader reader) { frameReader = std::move(reader); }
    Pelvane::PartnerLink* GetLink() { return link.get(); }
    // A post is out, or a smaller one waits to go.
    bool IsSending() const { return sending || retryPending; }
    // The held picture (empty before it was read and after the sheet ends).
    const std::vector<uint8_t>& GetPicture() const { return picture; }

private:
    void OnPressed(int button);
    void Post();
    void OnReply(const Pelvane::PartnerReply& reply);
    void Finish(int code);
    void OnPreUpdate(float dt);

    std::unique_ptr<Pelvane::PartnerLink> link;
    FrameReader frameReader;
    bool showing = false;
    bool capturePending = false;
    bool sending = false;
    bool retryPending = false;
    // 0 everything, 1 without the image, 2 without the image and the link.
    int attempt = 0;
    std::string text;
    std::string url;
    std::vector<uint8_t> picture;
    uint32_t pictureWidth = 0;
    uint32_t pictureHeight = 0;
    std::string pictureBase64;
    Pelvane::SmartPtr<Pelvane::Texture> texture;
};

// The share sheet on our share peer on 127.0.0.1, signed with the key-store
// item: the sentence, the link and the picture sent; a 413 answered without
// the picture, then without the link; cancel; one sheet at a time; the
// picture held until the sheet ends; a wrong key; the picture read from GL
// equal to the shell's screenshot of the same frame.
#include "Core/Strings/StringHash.h"
#include "Game/Menus/Results/ShareSheet.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Platform/Views/UIImageHelper.h"
#include "Providers/Partners/PartnerLink.h"
#include "Providers/Share/PartnerScreens.h"
#include "Providers/Share/PartnerShareSheet.h"
#include "Providers/Share/SharePicture.h"
#include "Render/Device/Texture.h"
#include "Services/Users/KeyStore.h"
#include "support/Graphics/GLTestContext.h"
#include "support/Peers/PartnerPrize.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using PelvaneTest::PartnerPeer;

// The mount and the key store must be given the same id, as the key is written through it.
const uint32_t kSave = Pelvane::HashString("save", 4);
// SetUp gives this key to both sides, the key store that the sheet signs from and the peer that
// checks the signature.
constexpr const char* kKey = "share-key-91Zd";

// A 4 x 3 picture, every pixel its own.
std::vector<uint8_t> Picture()
{
    // The values stay within a byte: pixel 0 is (0, 200, 0, 255) and pixel 11 is (220, 90, 77,
    // 255). With no two pixels alike, a flipped row or a swapped channel shows up in a comparison.
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 12; ++i)
        rgba.insert(rgba.end(), {uint8_t(i * 20), uint8_t(200 - i * 10), uint8_t(i * 7), 255});
    return rgba;
}

// Stands in for the real screens and draws nothing. It keeps what it was given, and a test presses
// a button by calling the stored callback with the button's index.
class Screens : public PartnerScreens
{
public:
    bool Show(const char* screen, const Texts& texts, const char* picturePath,
              const Pelvane::SmartPtr<Pelvane::Texture>& given, const std::vector<std::string>& buttons,
              const Pressed& pressed) override
    {
        shown.push_back(screen);
        this->texts = texts;
        // Holding the smart pointer keeps the texture alive for as long as the screen is up, as a
        // real screen would.
        picture = given;
        this->picturePath = picturePath != nullptr ? picturePath : "";
        this->buttons = buttons;
        this->pressed = pressed;
        return true;
    }
    void Remove(const char* screen) override
    {
        removed.push_back(screen);
        // Letting go here allows a test to see that the picture left together with its screen.
        picture = Pelvane::SmartPtr<Pelvane::Texture>();
    }

    std::vector<std::string> shown, removed, buttons;
    Texts texts;
    std::string picturePath;
    Pelvane::SmartPtr<Pelvane::Texture> picture;
    Pressed pressed;
};

// OnResult is a plain function without an object, so its results are kept outside the fixture.
// SetUp has to clear them, or one test would see those of the last.
std::vector<int> results;
void OnResult(int code)
{
    results.push_back(code);
}

class PartnerShareSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = std::filesystem::temp_directory_path() / ("share-" + std::to_string(getpid()));
        // The folder's name holds only the process id, so an earlier test of the same run used the
        // same one.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "save");
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        auto* save = new Pelvane::NativeFileSystem;
        save->SetRoot((root / "save").c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(save, kSave, 1);
        keyStore = std::make_unique<Pelvane::KeyStore>("", "", kSave);
        Pelvane::KeyStore::SetInstance(keyStore.get());
        // Written after the save folder is mounted and before a sheet is made, so the sheet finds
        // the key when it signs.
        keyStore->Write(PartnerShareSheet::kKeyItem, kKey);
        Pelvane::Settings::SetInstance(&settings);
        settings.Parse(("share_url = " + peer.Url("share") + "\n").c_str());
        peer.RequireSignature("share", kKey);
        PelvaneTest::ServeShare(peer, script);
        SetPartnerScreens(&screens);
        results.clear();
        SetShareResultCallback(&OnResult);
    }

    void TearDown() override
    {
        // The sheet goes first, while the screens, the settings and the key store that it works
        // with are still in place.
        sheet.reset();
        SetShareResultCallback(ShareResultCallback());
        SetPartnerScreens(nullptr);
        Pelvane::Settings::SetInstance(nullptr);
        Pelvane::KeyStore::SetInstance(nullptr);
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        std::filesystem::remove_all(root);
    }

    PartnerShareSheet& Make()
    {
        auto* link = new Pelvane::PartnerLink(PartnerShareSheet::kRole);
        // The link's back-off runs on the test's clock.
        link->SetClock([this] { return now; });
        // On a second call the new sheet is built before the old one is destroyed, and the backend
        // is pointed at the new one only after both.
        sheet = std::make_unique<PartnerShareSheet>(link);
        // A fixed picture in place of the GL read, so these tests need no context. 4 x 3 matches
        // the 12 pixels of Picture.
        sheet->SetFrameReader([](std::vector<uint8_t>& rgba, uint32_t& w, uint32_t& h) {
            rgba = Picture();
            w = 4;
            h = 3;
            return true;
        });
        SetShareSheetBackend(sheet.get());
        return *sheet;
    }

    bool Pump(const std::function<bool()>& condition)
    {
        // Real time limits the wait to 30 s, while each turn moves the link's clock by 250 ms.
        // Four turns make a second for the back-off.
        const auto giveUp = std::chrono::steady_clock::now() + 30s;
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            sheet->Update();
            now += 250;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    std::vector<PelvaneTest::ShareScript::Share> Received()
    {
        // The peer may be adding a share on another thread, so the list is copied while the lock
        // is held and the test reads the copy.
        std::lock_guard<std::mutex> hold(script.lock);
        return script.received;
    }

    std::filesystem::path root;
    std::unique_ptr<Pelvane::KeyStore> keyStore;
    Pelvane::Settings settings;
    PartnerPeer peer;
    PelvaneTest::ShareScript script;
    Screens screens;
    std::unique_ptr<PartnerShareSheet> sheet;
    int64_t now = 0;
};

TEST_F(PartnerShareSheetTest, TheSentenceTheLinkAndThePictureReachThePeerSigned)
{
    PartnerShareSheet& share = Make();
    ASSERT_TRUE(CanPostShares());
    // Showing takes two steps: this call accepts the share, and the screen appears when
    // CaptureFrame has read the picture.
    ASSERT_TRUE(ShowShareSheet("I scored 42 @Kivastorel.", "https://example.org/k"));
    EXPECT_TRUE(screens.shown.empty()) << "the screen comes once the frame is read";
    share.CaptureFrame();
    ASSERT_EQ(screens.shown, (std::vector<std::string>{"shareSheet"}));
    EXPECT_EQ(screens.texts, (PartnerScreens::Texts{{"panel.sentence", "I scored 42 @Kivastorel."},
                                                    {"panel.link", "https://example.org/k"}}));
    EXPECT_EQ(screens.picturePath, "panel.picture");
    EXPECT_TRUE(screens.picture);

    screens.pressed.Call(0); // send
    ASSERT_TRUE(Pump([] { return !results.empty(); }));
    EXPECT_EQ(results, (std::vector<int>{ShareResult::kSent}));
    // The result is in by now, so the peer has already stored the share.
    const auto received = Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].signatureOk);
    EXPECT_EQ(received[0].text, "I scored 42 @Kivastorel.");
    EXPECT_EQ(received[0].url, "https://example.org/k");
    std::vector<uint8_t> rgba;
    uint32_t w = 0;
    uint32_t h = 0;
    ASSERT_TRUE(PelvaneTest::DecodePng(received[0].png, rgba, w, h));
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 3u);
    // PNG loses nothing, so the bytes must come back exactly as the frame reader gave them.
    EXPECT_EQ(rgba, Picture());
    EXPECT_EQ(screens.removed, (std::vector<std::string>{"shareSheet"}));
    EXPECT_FALSE(share.IsShowing());
}

TEST_F(PartnerShareSheetTest, TooLargeIsSentAgainWithoutThePictureThenWithoutTheLink)
{
    struct Case
    {
        // The largest body that the peer takes, in bytes. A larger one is answered with a 413.
        size_t maxBody;
        int result;
        size_t sends;
    };
    // Nothing fits: three tries, the last answer (413) decides. Without the
    // picture (about 120 bytes of the body) it fits: two tries, sent.
    for (const Case& c : {Case{10, ShareResult::kCancelled, 3}, Case{100, ShareResult::kSent, 2}})
    {
        {
            // The peer reads the limit from its own side, so it is changed under the same lock
            // that guards the list.
            std::lock_guard<std::mutex> hold(script.lock);
            script.maxBody = c.maxBody;
            script.received.clear();
        }
        results.clear();
        SetShareResultCallback(&OnResult);
        PartnerShareSheet& share = Make();
        ASSERT_TRUE(ShowShareSheet("Short", "https://example.org/k"));
        share.CaptureFrame();
        share.Send();
        ASSERT_TRUE(Pump([] { return !results.empty(); }));
        EXPECT_EQ(results, (std::vector<int>{c.result}));
        const auto received = Received();
        // The peer lists the refused tries as well as the accepted one, so the count is the number
        // of sends. It is asserted because the lines below index by it.
        ASSERT_EQ(received.size(), c.sends);
        // Proves that the first try really was over the limit and was not sent again for another
        // reason.
        EXPECT_GT(received[0].bodySize, c.maxBody);
        EXPECT_TRUE(received[0].hasImage && received[0].hasUrl);
        EXPECT_TRUE(!received[1].hasImage && received[1].hasUrl);
        if (c.sends == 3)
        {
            // The sentence is the one part that is kept to the last try.
            EXPECT_TRUE(!received[2].hasImage && !received[2].hasUrl && received[2].text == "Short");
        }
    }
}

TEST_F(PartnerShareSheetTest, CancelSendsNothingAndOneSheetIsShownAtATime)
{
    PartnerShareSheet& share = Make();
    ASSERT_TRUE(ShowShareSheet("One", "u"));
    // No screen is up yet at this point. The sheet counts as taken from the moment the first share
    // is accepted.
    EXPECT_FALSE(ShowShareSheet("Two", "u")) << "the first is still up";
    share.CaptureFrame();
    // The refused second share was not queued behind the first either.
    EXPECT_EQ(screens.shown.size(), 1u);
    screens.pressed.Call(1); // cancel
    // Nothing was sent, so the result comes within the press itself, without an update.
    EXPECT_EQ(results, (std::vector<int>{ShareResult::kCancelled}));
    // A few updates give a post that was wrongly left waiting the chance to go out before the peer
    // is checked.
    for (int i = 0; i < 5; ++i)
        share.Update();
    EXPECT_TRUE(peer.Requests("share").empty());
    EXPECT_FALSE(share.IsShowing());
}

// The picture stays while its post is out, and goes with the sheet.
TEST_F(PartnerShareSheetTest, ThePictureIsHeldUntilTheShareIsSent)
{
    PartnerShareSheet& share = Make();
    ASSERT_TRUE(ShowShareSheet("Held", "u"));
    share.CaptureFrame();
    share.Send();
    EXPECT_TRUE(share.IsSending());
    // With a post out, cancelling must not end the sheet, since the picture is still in use and
    // the result is not known.
    share.Cancel();
    EXPECT_TRUE(share.IsShowing()) << "cancel waits for the post";
    EXPECT_EQ(share.GetPicture(), Picture());
    EXPECT_TRUE(screens.picture);
    ASSERT_TRUE(Pump([] { return !results.empty(); }));
    // Both holders have let go: the sheet of its pixels and the screen of its texture.
    EXPECT_TRUE(share.GetPicture().empty());
    EXPECT_FALSE(screens.picture);
}

TEST_F(PartnerShareSheetTest, AWrongKeyIsRefusedAndTheShareIsNotSent)
{
    // Only the sheet's key changes. The peer still asks for the one that SetUp gave it, so the
    // signatures cannot match.
    keyStore->Write(PartnerShareSheet::kKeyItem, "not-the-key");
    PartnerShareSheet& share = Make();
    ASSERT_TRUE(ShowShareSheet("Forged", "u"));
    share.CaptureFrame();
    share.Send();
    ASSERT_TRUE(Pump([] { return !results.empty(); }));
    // A refused share is reported with the same code as a cancelled one, so the caller cannot tell
    // the two apart.
    EXPECT_EQ(results, (std::vector<int>{ShareResult::kCancelled}));
    EXPECT_TRUE(Received().empty()) << "refused before its route";
}

TEST_F(PartnerShareSheetTest, WithoutAnAddressNothingCanBePosted)
{
    // Parsed over the address from SetUp, and before the sheet and its link are made.
    settings.Parse("share_url =\n");
    Make();
    EXPECT_FALSE(CanPostShares());
    // The call still returns true and the callback hears kCancelled before it returns, so a caller
    // waiting for a result is not left hanging.
    EXPECT_TRUE(ShowShareSheet("Nowhere", "u"));
    EXPECT_EQ(results, (std::vector<int>{ShareResult::kCancelled}));
    EXPECT_TRUE(screens.shown.empty());
}

// The picture read back and turned top first is the shell's screenshot of
// the same frame, pixel for pixel, and survives the PNG.
TEST(SharePictureTest, TheFrameIsTheShellsScreenshotPixelForPixel)
{
    GLTestContext* context = GLTestContext::Get();
    ASSERT_NE(context, nullptr) << GLTestContext::LastError();
    const uint32_t w = static_cast<uint32_t>(context->GetFramebufferWidth());
    const uint32_t h = static_cast<uint32_t>(context->GetFramebufferHeight());
    // glClear obeys the scissor, so it has to be off for the background to cover the whole frame.
    glDisable(GL_SCISSOR_TEST);
    // The half alpha makes a difference in how the two readers treat that channel visible.
    glClearColor(0.1f, 0.2f, 0.3f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom, so this block belongs in the last rows of a picture stored
    // top first. Two colours in opposite corners expose a flip in either direction.
    glScissor(0, 0, static_cast<GLsizei>(w / 2), static_cast<GLsizei>(h / 4)); // bottom left
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(static_cast<GLint>(w / 2), static_cast<GLint>(h * 3 / 4), static_cast<GLsizei>(w / 2),
              static_cast<GLsizei>(h / 4)); // top right
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    std::vector<uint8_t> shared;
    // Both reads come after the last clear with no drawing in between, so they see the same frame.
    ASSERT_TRUE(SharePicture::ReadFrame(w, h, shared));
    int sw = 0;
    int sh = 0;
    uint8_t* screenshot = Pelvane::UIImageHelper::ConvertViewToBitmapRGBA8(w, h, &sw, &sh, false);
    ASSERT_NE(screenshot, nullptr);
    // Copied so that the buffer can be freed before the assertions below, which may leave the test
    // early. The cast makes the product size_t before it can overflow 32 bits.
    const std::vector<uint8_t> shell(screenshot, screenshot + size_t(w) * h * 4);
    std::free(screenshot);
    ASSERT_EQ(sw, static_cast<int>(w));
    ASSERT_EQ(sh, static_cast<int>(h));
    // Compared with == inside EXPECT_TRUE, so a mismatch does not print both pictures.
    EXPECT_TRUE(shared == shell) << "the share's picture differs from the screenshot";
    // Top first: the first row's right half is green, the last row's left
    // half red.
    EXPECT_EQ(shared[size_t(w - 1) * 4 + 1], 255);
    // The index is the red byte of the last row's first pixel. In a 4 x 3 picture it would be 2 *
    // 4 * 4 = 32, and the green byte checked above would be 3 * 4 + 1 = 13.
    EXPECT_EQ(shared[(size_t(h - 1) * w) * 4], 255);

    std::string base64;
    ASSERT_TRUE(SharePicture::EncodeBase64Png(shared, w, h, base64));
    std::string png;
    ASSERT_TRUE(PelvaneTest::DecodeBase64(base64, png));
    std::vector<uint8_t> decoded;
    uint32_t dw = 0;
    uint32_t dh = 0;
    ASSERT_TRUE(PelvaneTest::DecodePng(png, decoded, dw, dh));
    EXPECT_EQ(dw, w);
    EXPECT_EQ(dh, h);
    // Checked against the shell's picture rather than the one encoded, which ties the whole path
    // from frame to PNG to the screenshot, alpha included.
    EXPECT_TRUE(decoded == shell);
}

} // namespace

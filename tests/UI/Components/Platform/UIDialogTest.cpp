// The drawn dialog over a HUD stand-in (a red quad on layer 3, drawn once
// before the dialog comes, as a game's frame draws its HUD): the dialog's
// screen "systemDialog" as the build compiles it, on the layer above, its
// shade darkening the HUD and its panel and title drawn over it. While it
// shows, taps, keys and the other mouse buttons never reach the game's
// bindings; a tap on a button presses it, Escape, Backspace and the right
// button press the dialog's cancel button (none when it has none), and the
// next queued dialog follows.
#include "UI/Components/UIFramebufferTest.h"
#include "support/Runs/ScriptedMouse.h"

#include "Platform/Input/InputEvent.h"
#include "Platform/Input/InputListener.h"
#include "Platform/Input/InputManager.h"
#include "Platform/Views/Dialog.h"
#include "Platform/Views/DialogManager.h"
#include "Text/FontManager.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Platform/UIDialog.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Visual/ComponentQuad.h"
#include "UI/Manager/UIManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using KestUI::UIDialog;
using KestUI::UIManager;
using Pelvane::DialogManager;
using Pelvane::InputEvent;

namespace
{

constexpr float kStep = 1.0f / 60.0f;
constexpr uint32_t kRightButton = Pelvane::InputControl::MouseButton1 + 1;

using Device = PelvaneTest::ScriptedMouse;

struct Heard
{
    std::vector<uint32_t> game;
    std::vector<int> presses;
    void OnGame(const InputEvent& event) { game.push_back(event.GetCode()); }
    void OnPress(int index) { presses.push_back(index); }
};

class UIDialogTest : public UITestSupport::UIFramebufferTest
{
protected:
    void SetUp() override
    {
        UIFramebufferTest::SetUp();
        // The project's font, for the dialog's texts.
        ASSERT_TRUE(Pelvane::FontManager::GetInstance().Init(1.0f, 1.0f, 1));
        UIManager& ui = UIManager::GetInstance();
        ASSERT_EQ(ui.StartUp("UserInterface/Kivastorel_SkuLayout.xml", "~iPad"), 0);
        float width = 0.0f;
        float height = 0.0f;
        ui.GetViewportSize(width, height);
        auto* hud = static_cast<KestUI::ComponentQuad*>(ui.CreateByType("ComponentQuad"));
        ASSERT_NE(hud, nullptr);
        hud->SetSize(width, height);
        hud->SetColour(Pelvane::Colour{0, 0, 255, 255}); // red: blue, green, red, alpha
        Holder(3)->AddChild(hud);

        Pelvane::InputManager& input = Pelvane::InputManager::GetInstance();
        device = new Device(UITestSupport::kFramebufferWidth, UITestSupport::kFramebufferHeight);
        input.AddDevice(device);
        const std::vector<uint32_t> codes = {Pelvane::InputControl::MouseButton1, kRightButton,
                                             Pelvane::InputControl::KeyEscape, Pelvane::InputControl::KeyBackspace};
        Pelvane::SmartPtr<Pelvane::InputListener> listener(
            new Pelvane::InputListener(Pelvane::InputDelegate(&heard, &Heard::OnGame), 1, 1));
        input.Bind(codes, InputEvent::PRESSED | InputEvent::RELEASED, listener);

        UIDialog::GetInstance().Install();
        Frame();
    }

    void TearDown() override
    {
        DialogManager& dialogs = DialogManager::GetInstance();
        while (Pelvane::Dialog* left = dialogs.GetFrontDialog())
        {
            dialogs.OnDialogClosed(left);
            delete left;
        }
        UIDialog::GetInstance().Uninstall();
        Pelvane::InputManager::GetInstance().Shutdown();
        UIFramebufferTest::TearDown();
        Pelvane::FontManager::GetInstance().Shutdown();
    }

    // The game's order: the UI's update, the input, then the HUD's layer
    // and the dialog's drawn and read back.
    void Frame()
    {
        UIManager& ui = UIManager::GetInstance();
        ui.Update(kStep);
        Pelvane::InputManager::GetInstance().Update(kStep);
        Clear();
        ui.DrawLayer(3, 0, true, false);
        if (UIDialog::GetInstance().IsShowing())
            ui.DrawLayer(UIDialog::GetInstance().GetLayer(), 0, true, false);
        ReadBack();
    }

    // A dialog of the buttons, the one of index cancel its cancel button
    // (-1: none).
    void Queue(const char* title, std::vector<const char*> buttons, int32_t cancel = -1)
    {
        Pelvane::Dialog* dialog = DialogManager::GetInstance().CreateDialog(title, "Would you like to?", 0);
        for (const char* text : buttons)
            dialog->AddButton(text, DialogManager::Callback(&heard, &Heard::OnPress));
        dialog->SetCancelButtonIndex(cancel);
        DialogManager::GetInstance().QueueDialog(dialog);
    }

    static KestUI::UIRect Bounds(const char* path)
    {
        KestUI::UIRect r{};
        KestUI::Component* found = UIDialog::GetInstance().GetScreen()->FindComponent(Pelvane::AsciiString(path));
        EXPECT_NE(found, nullptr) << path;
        if (found != nullptr)
            found->GetAbsoluteBounds(r);
        return r;
    }

    void TapCentre(const char* path)
    {
        const KestUI::UIRect r = Bounds(path);
        device->Tap(0.5f * (r.left + r.right), 0.5f * (r.top + r.bottom));
    }

    std::string Title() const
    {
        auto* title = static_cast<KestUI::ComponentText*>(
            UIDialog::GetInstance().GetScreen()->FindComponent(Pelvane::AsciiString("panel.title")));
        return title != nullptr ? title->GetDisplayText() : "";
    }

    Device* device = nullptr;
    Heard heard;
};

TEST_F(UIDialogTest, TheDialogIsDrawnOverTheHudAboveItsLayer)
{
    EXPECT_EQ(At(5, 5), UITestSupport::kRed);
    Queue("Update Available", {"Download", "Ask me later"});
    ASSERT_TRUE(UIDialog::GetInstance().IsShowing());
    EXPECT_EQ(UIDialog::GetInstance().GetLayer(), 4);
    for (int i = 0; i < 3; ++i)
        Frame();

    // The shade: the HUD shows through, darkened.
    const UITestSupport::RGB shaded = At(5, 5);
    EXPECT_GT(shaded[0], 40);
    EXPECT_LT(shaded[0], 160);
    EXPECT_LT(shaded[1], 10);

    // The panel: light over it, the title's red letters on it, and two
    // buttons side by side inside it.
    const KestUI::UIRect panel = Bounds("panel.backing");
    const auto inside = At(static_cast<int>(panel.left) + 20, static_cast<int>(panel.bottom) - 20);
    EXPECT_GT(inside[0], 200) << "the panel does not hide the HUD";
    EXPECT_GT(inside[1], 190);
    EXPECT_GT(inside[2], 150);
    int letters = 0;
    const KestUI::UIRect title = Bounds("panel.title");
    for (int y = static_cast<int>(title.top); y < static_cast<int>(title.bottom); ++y)
        for (int x = static_cast<int>(title.left); x < static_cast<int>(title.right); ++x)
        {
            const UITestSupport::RGB c = At(x, y);
            letters += c[0] > 150 && c[1] < 90 && c[2] < 90 ? 1 : 0;
        }
    EXPECT_GT(letters, 50) << "no title drawn";
    const KestUI::UIRect left = Bounds("panel.button0");
    const KestUI::UIRect right = Bounds("panel.button1");
    EXPECT_LT(left.right, right.left);
    EXPECT_GE(left.left, panel.left);
    EXPECT_LE(right.right, panel.right);
    EXPECT_FALSE(UIDialog::GetInstance().GetScreen()->FindComponent(Pelvane::AsciiString("panel.button2"))->GetEnabledValue());
}

TEST_F(UIDialogTest, ItHoldsTheInputAndEscapeBackspaceAndTheRightButtonPressOnlyItsCancelButton)
{
    // A purchase's question (its cancel button second), an update that must
    // be taken (no cancel button) and a dialog queued without buttons.
    Queue("first", {"Buy", "Cancel"}, 1);
    Queue("second", {"Download"});
    Queue("third", {});
    Frame();
    EXPECT_EQ(Title(), "first");

    // A tap on the shade reaches nothing; the right button presses Cancel,
    // never the first button.
    device->Tap(5.0f, 5.0f);
    Frame();
    EXPECT_TRUE(heard.presses.empty());
    device->Key(kRightButton);
    Frame();
    EXPECT_EQ(heard.presses, std::vector<int>{1});
    EXPECT_EQ(Title(), "second");

    // Without a cancel button the three keys press nothing: only its button
    // answers it.
    for (const uint32_t code : {Pelvane::InputControl::KeyEscape, Pelvane::InputControl::KeyBackspace, kRightButton})
    {
        device->Key(code);
        Frame();
    }
    EXPECT_EQ(heard.presses, std::vector<int>{1});
    EXPECT_EQ(Title(), "second");
    TapCentre("panel.button0");
    Frame();
    Frame();
    EXPECT_EQ(heard.presses, (std::vector<int>{1, 0}));

    // The "OK" the buttonless dialog was given is its way out: Escape.
    EXPECT_EQ(Title(), "third");
    EXPECT_EQ(DialogManager::GetInstance().GetFrontDialog()->GetButtonText(0), "OK");
    device->Key(Pelvane::InputControl::KeyEscape);
    Frame();
    EXPECT_FALSE(UIDialog::GetInstance().IsShowing());
    EXPECT_EQ(DialogManager::GetInstance().GetQueuedCount(), 0u);
    EXPECT_FALSE(UIDialog::GetInstance().GetScreen()->GetEnabledValue());
    EXPECT_TRUE(heard.game.empty()) << heard.game.size() << " events reached the game";

    // With the dialog gone the game hears taps and the right button again.
    device->Tap(5.0f, 5.0f);
    Frame();
    device->Key(kRightButton);
    Frame();
    EXPECT_NE(std::find(heard.game.begin(), heard.game.end(), Pelvane::InputControl::MouseButton1), heard.game.end());
    EXPECT_NE(std::find(heard.game.begin(), heard.game.end(), kRightButton), heard.game.end());
}

} // namespace

// The UI from its project file to pixels: started with the shipped project,
// a tree read from XML (a prefab known only by its definition file) built
// under the root, drawn, touched, and its script run.
#include "UIFramebufferTest.h"

#include "Platform/Input/InputEvent.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Manager/UIManager.h"
#include "UI/Manager/UIMessage.h"
#include "UI/Scripts/UIScriptCommands.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using KestUI::Component;
using KestUI::UIManager;
using Pelvane::InputEvent;

namespace
{

// A visual prefab whose "labelColour" drives its label quad's "colour": red
// unless the SKU says otherwise. Touching the label turns it green and sends
// the message "done".
const char kButtonDefinition[] =
    "<componentDefinition baseDefinition=\"ComponentVisual\">"
    "<propertyDefinition name=\"labelColour\" type=\"colour\" default=\"255,255,255,255\">"
    "<alias target=\"label.colour\"/></propertyDefinition>"
    "<component type=\"ComponentQuad\" Id=\"label\">"
    "<property name=\"position\" value=\"50,50,0\"/>"
    "<property name=\"width\" value=\"100\"/><property name=\"height\" value=\"100\"/>"
    "<event name=\"OnTouchDownEvent\">"
    "<command name=\"SetProperty_colour\"><parameter value=\"this\"/><parameter value=\"colour\"/>"
    "<parameter value=\"0,255,0,255\"/></command>"
    "<command name=\"SendMessage\"><parameter value=\"Command\"/><parameter value=\"done\"/></command>"
    "</event></component>"
    "</componentDefinition>";

const char kTree[] = "<component type=\"Component\" Id=\"menu\">"
                     "<property name=\"layer\" value=\"1\"/>"
                     "<component type=\"TintedButton\" Id=\"button\">"
                     "<property name=\"position\" value=\"200,150,0\"/>"
                     "<property name=\"width\" value=\"300\"/><property name=\"height\" value=\"200\"/>"
                     "<property name=\"colour\" value=\"255,255,255,255\"/>"
                     "<property name=\"labelColour\" value=\"255,0,0,255\">"
                     "<skuval sku=\"~iPad\" value=\"0,0,255,255\"/></property>"
                     "</component></component>";

// Counts the texts of the Command messages.
struct CommandLog
{
    CommandLog()
        : handler("commands", KestUI::UIMessageDelegate(this, &CommandLog::OnMessage),
                  KestUI::UIMessageSelector{0, KestUI::UIMessageType_Command, nullptr})
    {
        UIManager::GetInstance().AddMessageHandler(&handler);
    }
    ~CommandLog() { UIManager::GetInstance().RemoveMessageHandler(&handler); }

    void OnMessage(const KestUI::UIMessageData& message, int32_t&, bool&)
    {
        texts.push_back(static_cast<const KestUI::UIMessageDataText*>(message.payload)->GetText().CStr());
    }

    std::vector<std::string> texts;
    KestUI::UIMessageHandler handler;
};

class UIEndToEndTest : public UITestSupport::UIFramebufferTest
{
protected:
    void SetUp() override
    {
        UIFramebufferTest::SetUp();
        if (HasFatalFailure())
            return;
        // The prefab's definition, from the test.
        folder = std::filesystem::temp_directory_path() / ("kivastorel-ui-e2e-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "ui/components");
        std::ofstream(folder / "ui/components/tintedbutton.xml", std::ios::binary) << kButtonDefinition;
        MountFolder(folder.c_str());
    }

    void TearDown() override
    {
        UIFramebufferTest::TearDown();
        std::filesystem::remove_all(folder);
    }

    // Starts the UI from the shipped project for the SKU and builds the
    // fixture's tree under the root; the label quad.
    Component* StartWithTree(const char* sku)
    {
        UIManager& manager = UIManager::GetInstance();
        manager.Shutdown();
        EXPECT_EQ(manager.StartUp("UserInterface/Kivastorel_SkuLayout.xml", sku), 0);
        if (manager.GetRoot() == nullptr)
            return nullptr;
        TiXmlDocument document;
        document.Parse(kTree);
        EXPECT_FALSE(document.Error()) << document.ErrorDesc();
        auto node = std::make_unique<KestUI::ComponentDescription>();
        EXPECT_EQ(node->ReadXml(document.FirstChildElement(), 0), 1);
        Component* menu = manager.CreateFromDescription(manager.GetRoot(), node.get());
        if (menu == nullptr)
            return nullptr;
        return menu->FindComponent("button.label");
    }

    void DrawFrame()
    {
        Clear();
        UIManager& manager = UIManager::GetInstance();
        manager.Update(1.0f / 60.0f);
        manager.DrawLayer(1, 0, true, false);
        ReadBack();
    }

    static InputEvent MouseAxis(uint32_t code, float value)
    {
        InputEvent event;
        event.eventType = InputEvent::AXIS | InputEvent::MOVED;
        event.body.axis.code = static_cast<uint16_t>(code);
        event.body.axis.value = value;
        return event;
    }

    // A press at a UI point, as the input pass receives it.
    static void TouchDown(float x, float y)
    {
        UIManager& manager = UIManager::GetInstance();
        manager.BeginInputFrame();
        manager.HandleInputEvent(MouseAxis(Pelvane::InputControl::MouseAxisX, x / kWidth));
        manager.HandleInputEvent(MouseAxis(Pelvane::InputControl::MouseAxisY, y / kHeight));
        InputEvent press;
        press.eventType = InputEvent::BUTTON | InputEvent::PRESSED;
        press.body.button.code = Pelvane::InputControl::MouseButton1;
        manager.HandleInputEvent(press);
        manager.EndInputFrame();
    }

    std::filesystem::path folder;
};

using UITestSupport::kBlack;
using UITestSupport::kBlue;
using UITestSupport::kGreen;
using UITestSupport::kRed;

} // namespace

TEST_F(UIEndToEndTest, ASkusLabelColourDrawsAndATouchRunsTheLabelsScript)
{
    Component* label = StartWithTree("~iPad");
    ASSERT_NE(label, nullptr);
    UIManager& manager = UIManager::GetInstance();
    EXPECT_STREQ(manager.GetCurrentSkuName(), "~iPad");
    EXPECT_STREQ(manager.GetPrimarySku()->name.CStr(), "~base");
    CommandLog log;

    // The label spans (250, 200) to (350, 300) on screen; the button holding
    // it is not drawn itself.
    DrawFrame();
    EXPECT_EQ(At(300, 250), kBlue);
    EXPECT_EQ(At(252, 202), kBlue);
    EXPECT_EQ(At(240, 250), kBlack);
    EXPECT_EQ(At(360, 250), kBlack);

    // Touches meet the bounds of the last update pass: one more frame, then
    // the press on the label.
    DrawFrame();
    TouchDown(300.0f, 250.0f);
    DrawFrame();
    EXPECT_EQ(At(300, 250), kGreen);
    EXPECT_EQ(log.texts, std::vector<std::string>{"done"});

    // The same tree under the primary SKU takes the value given for it.
    label = StartWithTree("~base");
    ASSERT_NE(label, nullptr);
    DrawFrame();
    EXPECT_EQ(At(300, 250), kRed);
}

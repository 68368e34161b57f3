// The toy unlock button: made by its type name as its definition file says,
// its two one-shot events (a toy lying on the screen, a finger held long
// enough), their order and their latches.
#include "Game/Toy/ComponentKobbletonButton.h"
#include "Game/Toy/KobbletonToy.h"
#include "UI/Components/DefinitionCheck.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Manager/UIManagerFixture.h"
#include "UI/Scripts/UICommandCall.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Pelvane::AsciiString;

namespace
{

class ComponentKobbletonButtonTest : public UIManagerFixture
{
protected:
    void SetUp() override
    {
        KestUI::UIManager::AddComponentRegistrar(KestUI::RegisterComponentCreators);
        KestUI::UIManager::AddComponentRegistrar(RegisterKobbletonButtonCreator);
        UIManagerFixture::SetUp();
        manager = &Init();
        ResetKobbletonToy();
        KestUI::Component* made = manager->CreateByType("ComponentKobbletonButton");
        ASSERT_NE(made, nullptr);
        button = static_cast<ComponentKobbletonButton*>(made);
        manager->GetRoot()->AddChild(button);
        button->onToyUnlockEvent.Register({this, &ComponentKobbletonButtonTest::OnToy});
        button->onFingerUnlockEvent.Register({this, &ComponentKobbletonButtonTest::OnFinger});
    }
    void TearDown() override
    {
        ResetKobbletonToy();
        UIManagerFixture::TearDown();
    }

    void OnToy(ComponentKobbletonButton* from)
    {
        EXPECT_EQ(from, button);
        heard.push_back("toy");
    }
    void OnFinger(ComponentKobbletonButton* from)
    {
        EXPECT_EQ(from, button);
        heard.push_back("finger");
    }

    static void LayToy(bool present) { GetKobbletonToyState().detected = present; }

    KestUI::UIManager* manager = nullptr;
    ComponentKobbletonButton* button = nullptr;
    std::vector<std::string> heard;
};

} // namespace

TEST_F(ComponentKobbletonButtonTest, IsMadeByItsTypeNameAndMatchesItsDefinitionFile)
{
    EXPECT_EQ(button->GetComponentType(), &KestUI::ComponentTypes::ComponentKobbletonButton);
    EXPECT_EQ(KestUI::ComponentTypes::ComponentKobbletonButton.GetId(), 1057u);
    EXPECT_TRUE(button->IsOfType(&KestUI::ComponentTypes::ComponentButton));
    EXPECT_EQ(button->GetHoldTime(), 0.0f);
    EXPECT_EQ(button->FindEvent(AsciiString("OnKobbletonToyUnlockTriggered")), &button->onToyUnlockEvent);
    EXPECT_EQ(button->FindEvent(AsciiString("OnKobbletonFingerUnlockTriggered")), &button->onFingerUnlockEvent);
    EXPECT_EQ(button->onToyUnlockEvent.GetOwner(), button);
    EXPECT_EQ(button->onFingerUnlockEvent.GetOwner(), button);
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentKobbletonButton");
}

TEST_F(ComponentKobbletonButtonTest, AToyRaisesItsEventOncePerPresenceWhileTheButtonTakesInput)
{
    LayToy(true);
    for (int i = 0; i < 5; ++i)
        button->Update(1.0f / 60);
    EXPECT_EQ(heard, (std::vector<std::string>{"toy"}));

    // Lifted and laid down again: once more.
    LayToy(false);
    button->Update(1.0f / 60);
    LayToy(true);
    button->Update(1.0f / 60);
    EXPECT_EQ(heard.size(), 2u);

    // Not taking input: nothing, and the latch opens; taking it again with
    // the toy still there: at the next update.
    heard.clear();
    button->SetInputEnabled(false);
    button->Update(1.0f / 60);
    button->Update(1.0f / 60);
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(button->HasToyFired());
    button->SetInputEnabled(true);
    button->Update(1.0f / 60);
    EXPECT_EQ(heard, (std::vector<std::string>{"toy"}));
}

TEST_F(ComponentKobbletonButtonTest, AHoldLongerThanHoldTimeRaisesTheFingerEventOncePerHold)
{
    // Quarter seconds add up exactly: held for exactly the hold time is not
    // enough, the update after it is.
    button->SetHoldTime(1.0f);
    button->ShowPressed();
    for (int i = 0; i < 5; ++i)
        button->Update(0.25f);
    EXPECT_EQ(button->GetHoldTimer(), 1.25f);
    EXPECT_TRUE(heard.empty()) << "the timer had reached, not passed, the hold time";
    button->Update(0.25f);
    EXPECT_EQ(heard, (std::vector<std::string>{"finger"}));
    EXPECT_EQ(button->GetHoldTimer(), 1.5f) << "the timer goes on in the frame it fired";
    for (int i = 0; i < 8; ++i)
        button->Update(0.25f);
    EXPECT_EQ(heard.size(), 1u);

    // Released before the time and pressed again: the timer starts from 0.
    heard.clear();
    button->ShowReleased();
    button->Update(0.25f);
    EXPECT_EQ(button->GetHoldTimer(), 0.0f);
    EXPECT_FALSE(button->HasFingerFired());
    button->ShowPressed();
    for (int i = 0; i < 3; ++i)
        button->Update(0.25f);
    button->ShowReleased();
    button->Update(0.25f);
    button->ShowPressed();
    for (int i = 0; i < 5; ++i)
        button->Update(0.25f);
    EXPECT_TRUE(heard.empty());
    button->Update(0.25f);
    EXPECT_EQ(heard, (std::vector<std::string>{"finger"}));

    // With no hold time: on the second update of a hold.
    heard.clear();
    button->ShowReleased();
    button->Update(0.25f);
    button->SetHoldTime(0.0f);
    button->ShowPressed();
    button->Update(0.25f);
    EXPECT_TRUE(heard.empty());
    button->Update(0.25f);
    EXPECT_EQ(heard, (std::vector<std::string>{"finger"}));
}

TEST_F(ComponentKobbletonButtonTest, BothInOneUpdateTheFingerComesFirst)
{
    button->ShowPressed();
    button->Update(0.5f);
    LayToy(true);
    button->Update(0.5f);
    EXPECT_EQ(heard, (std::vector<std::string>{"finger", "toy"}));
}

TEST_F(ComponentKobbletonButtonTest, AScriptThatStopsKeepsTheDelegatesButSetsTheLatch)
{
    // A command nobody registered stops the script.
    PelvaneTest::LogCapture log;
    button->onToyUnlockEvent.AddCall(KestUI::UICommandCall(AsciiString("NoSuchCommand"), {}));
    button->onFingerUnlockEvent.AddCall(KestUI::UICommandCall(AsciiString("NoSuchCommand"), {}));
    LayToy(true);
    button->ShowPressed();
    for (int i = 0; i < 4; ++i)
        button->Update(0.5f);
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(button->HasToyFired());
    EXPECT_TRUE(button->HasFingerFired());
    EXPECT_TRUE(log.Contains("NoSuchCommand"));
}

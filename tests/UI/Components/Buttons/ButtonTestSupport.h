// A UI on the offscreen context with one full-viewport visual standing for
// the screen, and the touch and key phases the input pass delivers, one at
// a time, for the button tests.
#pragma once

#include "UI/Manager/UIManagerFixture.h"

#include "Platform/Input/InputEvent.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Definitions/ComponentType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ButtonFixture : public UIManagerFixture
{
protected:
    using Strings = std::vector<std::string>;

    void SetUp() override
    {
        UIManagerFixture::SetUp();
        if (HasFatalFailure())
            return;
        KestUI::UIManager::AddComponentRegistrar(KestUI::RegisterComponentCreators);
        manager = &Init();
        ASSERT_NE(manager->GetRoot(), nullptr);
        auto* visual = static_cast<KestUI::ComponentVisual*>(manager->CreateByType("ComponentVisual"));
        ASSERT_NE(visual, nullptr);
        visual->SetSize(1024, 768);
        visual->SetName("Screen");
        visual->SetInputEnabled(true);
        manager->GetRoot()->SetInputEnabled(true);
        manager->GetRoot()->AddChild(visual);
        manager->GetRoot()->FinishLoading();
        screen = visual;
    }

    // Places a visual and gives it input.
    static void Place(KestUI::ComponentVisual* visual, float x, float y, float w, float h)
    {
        visual->SetInputEnabled(true);
        visual->SetPosition(Pelvane::Vector3{x, y, 0});
        visual->SetSize(w, h);
    }

    static Pelvane::InputEvent Button(uint32_t code, uint32_t state)
    {
        Pelvane::InputEvent event;
        event.eventType = Pelvane::InputEvent::BUTTON | state;
        event.body.button.code = code;
        return event;
    }

    // Geometry settles over two passes.
    void Settle()
    {
        manager->Update(0.0f);
        manager->Update(0.0f);
    }

    // One touch phase at (x, y) in UI pixels, as its own input frame; true
    // when the UI consumed it.
    bool Down(float x, float y)
    {
        Settle();
        return Deliver(x, y, Button(Pelvane::InputControl::MouseButton1, Pelvane::InputEvent::PRESSED));
    }
    bool Move(float x, float y)
    {
        Pelvane::InputEvent event;
        event.eventType = Pelvane::InputEvent::AXIS | Pelvane::InputEvent::MOVED;
        event.body.axis.code = static_cast<uint16_t>(Pelvane::InputControl::MouseAxisX);
        event.body.axis.value = x / 1024.0f;
        return Deliver(x, y, event);
    }
    bool Up(float x, float y)
    {
        return Deliver(x, y, Button(Pelvane::InputControl::MouseButton1, Pelvane::InputEvent::RELEASED));
    }
    bool Tap(float x, float y) { return Down(x, y) && Up(x, y); }
    bool Key(uint32_t code)
    {
        Settle();
        manager->BeginInputFrame();
        const bool consumed = manager->HandleInputEvent(Button(code, Pelvane::InputEvent::PRESSED));
        manager->EndInputFrame();
        return consumed;
    }

    KestUI::UIManager* manager = nullptr;
    KestUI::Component* screen = nullptr;

private:
    bool Deliver(float x, float y, const Pelvane::InputEvent& event)
    {
        manager->BeginInputFrame();
        manager->SetTouchPosition(x, y);
        const bool consumed = manager->HandleInputEvent(event);
        manager->EndInputFrame();
        return consumed;
    }
};

// A UI on the offscreen context for the scrolling components: the shipped
// definitions, a full-viewport visual standing for the screen, components
// built from XML descriptions under it, frames of the manager's passes and
// the pointer's phases delivered through the input pass one input frame at
// a time.
#pragma once

#include "UI/Manager/UIManagerFixture.h"

#include "Platform/Input/InputEvent.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Definitions/ComponentDescription.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>

class ScrollingFixture : public UIManagerFixture
{
protected:
    void SetUp() override
    {
        UIManagerFixture::SetUp();
        if (HasFatalFailure())
            return;
        KestUI::UIManager::AddComponentRegistrar(KestUI::RegisterComponentCreators);
        KestUI::UIProjectConfig config = Config();
        config.workspaceWidth = 1024;
        config.workspaceHeight = 768;
        manager = &Init(config);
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

    // Builds the "component" element under the screen (or parent) as a
    // screen file would.
    template <typename T = KestUI::Component>
    T* Build(const char* xml, KestUI::Component* parent = nullptr)
    {
        TiXmlDocument document;
        document.Parse(xml);
        EXPECT_FALSE(document.Error()) << document.ErrorDesc();
        if (document.Error())
            return nullptr;
        auto node = std::make_unique<KestUI::ComponentDescription>();
        EXPECT_EQ(node->ReadXml(document.FirstChildElement(), 0), 1);
        KestUI::Component* built = manager->CreateFromDescription(parent != nullptr ? parent : screen, node.get());
        EXPECT_NE(built, nullptr);
        return static_cast<T*>(built);
    }

    // Builds the screen fixture's top-level component of that Id under the
    // screen (the screen file's own text, read as the converter reads it).
    template <typename T = KestUI::Component>
    T* BuildFromFixture(const char* fixture, const char* id)
    {
        const std::string path = std::string(PELVANE_SOURCE_DIR "/tests/fixtures/screens/") + fixture;
        TiXmlDocument document;
        EXPECT_TRUE(document.LoadFile(path.c_str())) << path;
        const TiXmlElement* screenElement = document.FirstChildElement("screen");
        if (screenElement == nullptr)
            return nullptr;
        for (const TiXmlElement* e = screenElement->FirstChildElement("component"); e != nullptr;
             e = e->NextSiblingElement("component"))
        {
            const char* name = e->Attribute("Id");
            if (name == nullptr || std::string(name) != id)
                continue;
            auto node = std::make_unique<KestUI::ComponentDescription>();
            EXPECT_EQ(node->ReadXml(e, 0), 1);
            return static_cast<T*>(manager->CreateFromDescription(screen, node.get()));
        }
        ADD_FAILURE() << id << " is not in " << path;
        return nullptr;
    }

    void Frame(float dt = 1.0f / 60.0f) { manager->Update(dt); }

    static Pelvane::InputEvent Button(uint32_t code, uint32_t state)
    {
        Pelvane::InputEvent event;
        event.eventType = Pelvane::InputEvent::BUTTON | state;
        event.body.button.code = code;
        return event;
    }

    // The pointer's phases at (x, y) in UI pixels; true when consumed.
    bool Down(float x, float y)
    {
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

    // Wheel notches (positive away from the user) with the pointer at
    // (x, y), as the keyboard device sends them.
    bool Wheel(float x, float y, float notches)
    {
        Pelvane::InputEvent event;
        event.eventType = Pelvane::InputEvent::AXIS | Pelvane::InputEvent::MOVED;
        event.body.axis = {0, static_cast<uint16_t>(Pelvane::InputControl::MouseAxisZ), x / 1024.0f, notches,
                           y / 768.0f};
        manager->BeginInputFrame();
        const bool consumed = manager->HandleInputEvent(event);
        manager->EndInputFrame();
        return consumed;
    }

    bool Deliver(float x, float y, const Pelvane::InputEvent& event)
    {
        manager->BeginInputFrame();
        manager->SetTouchPosition(x, y);
        const bool consumed = manager->HandleInputEvent(event);
        manager->EndInputFrame();
        return consumed;
    }

    KestUI::UIManager* manager = nullptr;
    KestUI::Component* screen = nullptr;
};

// What the menus tests share: the UI manager started without a GL context,
// a fresh session, the default neighbours with an empty call log, and a
// results host that hands out a HUD screen made by the test and keeps the
// scores the controllers read and add.
#pragma once

#include "Game/Menus/Results/MenuTaskServices.h"
#include "Game/Menus/Results/ResultsHost.h"
#include "support/Runs/GameSessionReset.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Animation/UIAnimation.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace MenusTest
{

// The score board and screens of the application, as far as the menus ask.
class Host : public ResultsHost
{
public:
    KestUI::Component* GetIngameHudScreen() override { return hud; }
    KestUI::Component* FindOrLoadScreen(const char* name, bool keepEnabled) override
    {
        loaded.push_back(std::string(name) + (keepEnabled ? " shown" : " hidden"));
        return KestUI::UIManager::GetInstance().FindComponent(name);
    }
    void PreloadScreen(const char* name) override { preloaded.push_back(name); }
    // Told in the screens' list, where it comes.
    void OfferFullScreenAdvert() override { loaded.push_back("advert opportunity"); }
    bool CheckNewBest() override { return newBest; }
    int32_t GetLeader() override { return scores[1] == scores[2] ? 0 : (scores[1] > scores[2] ? 1 : 2); }
    int32_t GetScore(int32_t player) override { return scores[player]; }
    void SetScore(int32_t value, int32_t player) override { scores[player] = value; }
    void AddScore(int32_t points, int32_t player) override
    {
        scores[player] += points;
        added.push_back(points);
    }

    KestUI::Component* hud = nullptr;
    bool newBest = false;
    int32_t scores[3] = {};
    std::vector<int32_t> added;
    std::vector<std::string> loaded;
    std::vector<std::string> preloaded;
};

class Fixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetGameSession();
        ClearMenuCalls();
        ui.Shutdown();
        KestUI::UIProjectConfig config;
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        ui.Init(config, "~iPad");
        ASSERT_NE(ui.GetRoot(), nullptr);
        SetResultsHost(&host);
    }

    void TearDown() override
    {
        TaskList::GetInstance().DeleteAll();
        SetResultsHost(nullptr);
        SetMenuTaskServices(nullptr);
        host.hud = nullptr;
        ui.Shutdown();
        ResetGameSession();
    }

    // The last component of a dotted path, new, under the ones before it
    // (found, or made where missing); those under the root are screens.
    KestUI::Component* Add(const char* path)
    {
        KestUI::Component* parent = ui.GetRoot();
        std::string rest = path;
        for (size_t dot = rest.find('.'); dot != std::string::npos; dot = rest.find('.'))
        {
            const std::string name = rest.substr(0, dot);
            KestUI::Component* child = parent->FindChild(Pelvane::AsciiString(name.c_str()));
            parent = child != nullptr ? child : Attach(parent, name.c_str());
            rest = rest.substr(dot + 1);
        }
        return Attach(parent, rest.c_str());
    }

    // A new component of class T named name under the component at the
    // path (the root when null).
    template <typename T = KestUI::Component>
    T* AddAs(const char* parentPath, const char* name)
    {
        KestUI::Component* parent = parentPath != nullptr ? ui.FindComponent(parentPath) : ui.GetRoot();
        T* component = new T();
        component->SetName(Pelvane::AsciiString(name));
        parent->AddChild(component);
        return component;
    }

    // An animation of the component lasting ms.
    static KestUI::UIAnimation* AddAnimation(KestUI::Component* component, const char* name, uint32_t ms)
    {
        KestUI::UIAnimation* animation =
            component->AddAnimation(Pelvane::AsciiString(name), 0, Pelvane::AsciiString());
        animation->ExtendDuration(ms);
        return animation;
    }

    static bool Playing(KestUI::Component* component, const char* name)
    {
        return component->IsAnimationPlaying(Pelvane::AsciiString(name), false);
    }

    static bool Logged(const std::string& call)
    {
        const std::vector<std::string>& calls = GetMenuCalls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    static size_t CountLogged(const std::string& prefix)
    {
        const std::vector<std::string>& calls = GetMenuCalls();
        return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](const std::string& call) {
            return call.compare(0, prefix.size(), prefix) == 0;
        }));
    }

    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    Host host;

private:
    KestUI::Component* Attach(KestUI::Component* parent, const char* name)
    {
        KestUI::Component* made = parent == ui.GetRoot() ? new KestUI::ComponentScreen() : new KestUI::Component();
        made->SetName(Pelvane::AsciiString(name));
        parent->AddChild(made);
        return made;
    }
};

} // namespace MenusTest

// What the list data source tests share: the menus fixture with the UI's
// component classes, a swipe list built under a screen as a screen file
// would build it, and a host with texts and launch parameters the test
// sets.
#pragma once

#include "Game/Menus/Lists/ListDataSource.h"
#include "Game/Menus/Lists/ListDataSourceHost.h"
#include "Game/Menus/Results/MenusTestSupport.h"
#include "Game/Session/Core/TextHelpers.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Components/Scrolling/ComponentSwipie.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Definitions/ComponentType.h"

#include <tinyxml.h>

#include <map>
#include <memory>
#include <string>

namespace MenusTest
{

// Texts by key and by entry number, and launch parameters, as a test sets
// them.
class ListHost : public ListDataSourceHost
{
public:
    const char* FindText(const char* key) override
    {
        const auto found = texts.find(key);
        return found != texts.end() ? found->second.c_str() : nullptr;
    }
    const char* GetTextByNumber(int32_t number) override
    {
        const auto found = numbered.find(number);
        return found != numbered.end() ? found->second.c_str() : nullptr;
    }
    std::string FormatText(const char* key, const char* argument) override
    {
        const char* text = FindText(key);
        return ReplaceMarker(text != nullptr ? text : "STRING NOT FOUND", "{0}", argument, false);
    }
    Pelvane::AsciiString GetLaunchParam(const char* key) override
    {
        const auto found = launch.find(key);
        return Pelvane::AsciiString(found != launch.end() ? found->second.c_str() : "");
    }
    void SetLaunchParam(const char* key, const char* value) override { launch[key] = value; }

    std::map<std::string, std::string> texts;
    std::map<int32_t, std::string> numbered;
    std::map<std::string, std::string> launch;
};

class ListFixture : public Fixture
{
protected:
    void SetUp() override
    {
        KestUI::UIManager::AddComponentRegistrar(KestUI::RegisterComponentCreators);
        Fixture::SetUp();
        SetListDataSourceHost(&texts);
    }

    void TearDown() override
    {
        DestroyAllDataSources();
        SetListDataSourceHost(nullptr);
        Fixture::TearDown();
    }

    // A horizontal swipe list named name, 400 wide, under the component at
    // parentPath (screens made where missing); pageXml goes inside its page
    // template.
    KestUI::ComponentSwipie* AddList(const char* parentPath, const char* name, const std::string& pageXml = "")
    {
        KestUI::Component* parent = ui.FindComponent(parentPath);
        if (parent == nullptr)
            parent = Add(parentPath);
        const std::string xml = std::string("<component type=\"ComponentSwipie\" Id=\"") + name +
                                "\"><property name=\"width\" value=\"400\"/>"
                                "<property name=\"height\" value=\"120\"/>"
                                "<component type=\"ComponentSwipiePage\" Id=\"SwipiePageTemplate\">"
                                "<property name=\"width\" value=\"400\"/>"
                                "<property name=\"height\" value=\"120\"/>" +
                                pageXml + "</component></component>";
        TiXmlDocument document;
        document.Parse(xml.c_str());
        EXPECT_FALSE(document.Error()) << document.ErrorDesc();
        auto description = std::make_unique<KestUI::ComponentDescription>();
        EXPECT_EQ(description->ReadXml(document.FirstChildElement(), 0), 1);
        KestUI::Component* built = ui.CreateFromDescription(parent, description.get());
        EXPECT_NE(built, nullptr);
        if (built == nullptr || !built->IsOfType(&KestUI::ComponentTypes::ComponentSwipie))
            return nullptr;
        built->FinishLoading();
        return static_cast<KestUI::ComponentSwipie*>(built);
    }

    // One frame as the game runs it, of dt game seconds: the UI's update
    // pass, then the task list.
    void Frame(float dt = 1.0f / 60.0f)
    {
        ui.Update(dt);
        TaskList::GetInstance().Update(dt);
    }

    ListHost texts;
};

} // namespace MenusTest

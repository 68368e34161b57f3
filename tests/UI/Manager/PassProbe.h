// Components for the pass and input tests: a probe that writes what the
// passes do to it into a shared journal, optionally typed as a visual with a
// screen rectangle (its clip polygon and local rectangle, under identity
// transforms), a screen that takes the manager's default layer, and a
// fixture with the manager started and the journal empty.
#pragma once

#include "UIManagerFixture.h"

#include "UI/ComponentBase/Component.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Values/UIPolygon.h"
#include "UI/Values/UIValue.h"

#include <string>
#include <utility>
#include <vector>

namespace PassTest
{

inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> lines;
    return lines;
}

// The journal's entries that start with prefix, without it.
inline std::vector<std::string> Entries(const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : Journal())
    {
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line.substr(prefix.size()));
    }
    return out;
}

class Probe : public KestUI::Component
{
public:
    explicit Probe(const char* name) { SetName(name); }

    // A visual covering rect on screen; "clipsChildren" as given.
    Probe(const char* name, const KestUI::UIRect& rect, bool clipsChildren = false) : Probe(name)
    {
        SetComponentType(&KestUI::ComponentTypes::ComponentVisual);
        GetPropertyList(KestUI::UIPT_bool).GetOrAdd<bool>("clipsChildren", clipsChildren);
        SetRect(rect);
    }

    ~Probe() override { Journal().push_back("destroy:" + std::string(GetName().CStr())); }

    void SetRect(const KestUI::UIRect& rect)
    {
        screenRect = rect;
        KestUI::UIPolygon::SetRect(rect, polygon);
    }

    void Update(float dt) override
    {
        Journal().push_back("update:" + std::string(GetName().CStr()));
        Component::Update(dt);
        for (Component* doomed : std::exchange(destroyOnUpdate, {}))
            doomed->RequestDestroy();
    }
    void UpdateLayout() override { Journal().push_back("layout:" + std::string(GetName().CStr())); }
    void Draw(KestUI::UIDrawBatch batch) override
    {
        Journal().push_back("draw:" + std::string(GetName().CStr()) + "/" + std::to_string(batch));
    }
    int32_t GetLayer() const override
    {
        Journal().push_back("layer:" + std::string(GetName().CStr()));
        return Component::GetLayer();
    }
    void OnChildAdded(Component* child) override
    {
        Journal().push_back("added:" + std::string(child->GetName().CStr()));
    }

    bool TakesHits() override { return takesHits; }
    bool WantsInputEvent(const Pelvane::InputEvent&) override { return wantsInput; }
    const KestUI::UIPolygon& GetOwnClipPolygon() override
    {
        return polygon.IsEmpty() ? Component::GetOwnClipPolygon() : polygon;
    }
    // The own polygon when it has one, else the parent's: enough for
    // children that lie inside their parents.
    const KestUI::UIPolygon& GetClipPolygon() override
    {
        return polygon.IsEmpty() ? Component::GetClipPolygon() : polygon;
    }
    void GetLocalRect(KestUI::UIRect& out) override { out = screenRect; }

    bool takesHits = false;
    bool wantsInput = false;
    // Asked to be destroyed (in this order) by the next update.
    std::vector<Component*> destroyOnUpdate;

private:
    KestUI::UIRect screenRect{};
    KestUI::UIPolygon polygon;
};

// A screen: its layer is the manager's default layer while its own is -1.
class Screen : public Probe
{
public:
    explicit Screen(const char* name) : Probe(name) { SetComponentType(&KestUI::ComponentTypes::ComponentScreen); }

    int32_t GetLayer() const override
    {
        const int32_t own = Probe::GetLayer();
        return own == -1 ? KestUI::UIManager::GetInstance().GetDefaultLayer() : own;
    }
};

class PassFixture : public UIManagerFixture
{
protected:
    void SetUp() override
    {
        UIManagerFixture::SetUp();
        if (HasFatalFailure())
            return;
        manager = &Init();
        root = manager->GetRoot();
        ASSERT_NE(root, nullptr);
        Journal().clear();
    }

    void TearDown() override
    {
        if (manager != nullptr)
            manager->SetActiveMask(0xFFFFFFFFu);
        UIManagerFixture::TearDown();
    }

    KestUI::UIManager* manager = nullptr;
    KestUI::Component* root = nullptr;
};

} // namespace PassTest

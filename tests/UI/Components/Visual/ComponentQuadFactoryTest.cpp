// Quads made by the UI manager's factory: every one is a clone of the one
// prototype, and no clone shares state with another or with the prototype.
#include "UI/Manager/UIManagerFixture.h"

#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Components/Visual/ComponentQuad.h"
#include "UI/Definitions/ComponentType.h"

#include <algorithm>

using namespace KestUI;

namespace
{

// Each test starts with the component creators registered and a live root to parent its quads to.
class ComponentQuadFactoryTest : public UIManagerFixture
{
protected:
    void SetUp() override
    {
        UIManagerFixture::SetUp();
        // The registrar goes in ahead of Init(), so the manager already has the creators when it
        // starts.
        UIManager::AddComponentRegistrar(RegisterComponentCreators);
        manager = &Init();
        // A fatal failure in SetUp makes gtest skip the test body, so the body can use the manager
        // and its root without checking them again.
        ASSERT_NE(manager->GetRoot(), nullptr);
    }

    UIManager* manager = nullptr;
};

TEST_F(ComponentQuadFactoryTest, QuadsClonedFromOnePrototypeStayIndependent)
{
    Component* first = manager->CreateComponent(manager->GetRoot(), ComponentTypes::ComponentQuad, "first");
    Component* second = manager->CreateComponent(manager->GetRoot(), ComponentTypes::ComponentQuad, "second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The cast keeps a null result null, so the assertion after it still catches a missing
    // prototype.
    auto* prototype = static_cast<ComponentQuad*>(manager->FindPrototype("ComponentQuad"));
    ASSERT_NE(prototype, nullptr);
    for (Component* quad : {first, second})
    {
        EXPECT_EQ(quad->GetComponentType(), &ComponentTypes::ComponentQuad);
        EXPECT_TRUE(quad->IsOfType(&ComponentTypes::ComponentVisual));
        EXPECT_NE(quad, prototype);
    }

    auto* a = static_cast<ComponentQuad*>(first);
    auto* b = static_cast<ComponentQuad*>(second);
    // Read before the first quad changes, so the later checks need no knowledge of the default
    // width or colour.
    const float widthBefore = b->GetWidth();
    const Pelvane::Colour colourBefore = b->GetColour();
    a->SetPosition(Pelvane::Vector3{100, 50, 0});
    a->SetSize(40, 30);
    a->SetColour(Pelvane::Colour{1, 2, 3, 4});
    EXPECT_EQ(a->GetWidth(), 40.0f);
    EXPECT_EQ(b->GetWidth(), widthBefore);
    EXPECT_EQ(b->GetPosition().x, prototype->GetPosition().x);
    EXPECT_EQ(a->GetPosition().x, 100.0f);
    EXPECT_EQ(b->GetColour().GetPacked(), colourBefore.GetPacked());
    // Fails if the resize to 40 reached the prototype, or if the second clone began with a width
    // other than the prototype's.
    EXPECT_EQ(prototype->GetWidth(), widthBefore);

    // Their geometry is their own too.
    b->SetSize(10, 10);
    // Both quads update before either list is read: with shared storage the second update would
    // show in both.
    a->Update(0.0f);
    b->Update(0.0f);
    ASSERT_FALSE(a->GetQuadVertices().empty());
    ASSERT_FALSE(b->GetQuadVertices().empty());
    // Maxima start at 0, so an empty list would pass unnoticed without the assertions above.
    float aMaxX = 0, bMaxX = 0;
    for (const auto& v : a->GetQuadVertices())
        aMaxX = std::max(aMaxX, v.position[0]);
    for (const auto& v : b->GetQuadVertices())
        bMaxX = std::max(bMaxX, v.position[0]);
    // Widths of 40 and 10 set the right edges apart, while one shared list would give equal
    // maxima.
    EXPECT_NE(aMaxX, bMaxX);
}

} // namespace

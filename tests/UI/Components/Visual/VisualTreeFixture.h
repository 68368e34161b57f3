// A visual tree under a plain root in a 1024 x 768 viewport, updated the way
// the manager's walk does it: pre-order, each component prepared, loaded on
// its first update, updated.
#pragma once

#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"
#include "Render/Models/MeshVertex.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Manager/UIManager.h"
#include "UI/Values/UIPolygon.h"
#include "UI/Values/UIRect.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace PelvaneTest
{

class VisualTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KestUI::UIManager::GetInstance().SetProjection(1024, 768);
        // As the manager's root: stamps that have started counting, so that
        // a still tree sees no change.
        root->SetTransformStamp(2);
        root->SetClipStamp(2);
    }

    template <typename T>
    T* Add(KestUI::Component* parent, Pelvane::Vector3 position, float width, float height)
    {
        auto* component = new T();
        component->SetPosition(position);
        component->SetSize(width, height);
        parent->AddChild(component);
        return component;
    }

    void UpdateAll() { UpdateSubtree(root.get()); }

    static void UpdateSubtree(KestUI::Component* component)
    {
        component->PrepareUpdate();
        component->RunPendingUpdates();
        component->Update(1.0f / 60.0f);
        for (KestUI::Component* child : component->GetChildren())
            UpdateSubtree(child);
    }

    static std::vector<Pelvane::Vector2> Points(const std::vector<Pelvane::MeshVertex>& vertices)
    {
        std::vector<Pelvane::Vector2> points;
        for (const Pelvane::MeshVertex& v : vertices)
            points.push_back({v.position[0], v.position[1]});
        return points;
    }

    static KestUI::UIRect BoundsOf(const std::vector<Pelvane::MeshVertex>& vertices)
    {
        KestUI::UIPolygon polygon(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i)
            polygon.GetMutableVertices()[i] = vertices[i];
        return polygon.GetBoundingRect();
    }

    static void ExpectRect(const KestUI::UIRect& actual, const KestUI::UIRect& expected)
    {
        EXPECT_NEAR(actual.left, expected.left, 1e-4f);
        EXPECT_NEAR(actual.top, expected.top, 1e-4f);
        EXPECT_NEAR(actual.right, expected.right, 1e-4f);
        EXPECT_NEAR(actual.bottom, expected.bottom, 1e-4f);
    }

    std::unique_ptr<KestUI::Component> root = std::make_unique<KestUI::Component>();
};

} // namespace PelvaneTest

// The conveyor belt on the running UI manager: its type and definition file,
// the meshes it builds (radii, sides, top strip, rollers, the roller angle
// held within asin's range), the texture scrolled by "conveyorSpeed", the
// rebuilds and texture look-ups that property changes cause, and what it
// draws, through a sink that records the calls.
#include "Game/Toy/BeltDrawSink.h"
#include "Game/Toy/ComponentConveyorBelt.h"

#include "Core/Vars/RegisteredVarHandle.h"
#include "UI/Components/DefinitionCheck.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManagerFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Pelvane::AsciiString;
using Pelvane::MeshVertex;

namespace
{

constexpr float kPi = 3.14159265358979f;
constexpr const char* kTexture = "textures/kestui/kudefault.tex";
constexpr const char* kOtherTexture = "textures/kestui/kudefaultbox.tex";

// What a draw call was: its name, the texture it bound or drew with, its
// vertices and, for the world, the matrix.
struct DrawCall
{
    std::string what;
    const Pelvane::Texture* texture = nullptr;
    std::vector<MeshVertex> vertices;
    Pelvane::Matrix4 world = Pelvane::Matrix4::Identity();
};

class RecordingSink final : public BeltDrawSink
{
public:
    void SetWorld(const Pelvane::Matrix4& matrix) override
    {
        DrawCall call{"world"};
        call.world = matrix;
        calls.push_back(call);
    }
    void Bind(const Pelvane::SmartPtr<Pelvane::Texture>& texture) override
    {
        calls.push_back({"bind", texture.Get()});
    }
    void Unbind() override { calls.push_back({"unbind"}); }
    void SetWrap(uint32_t mode) override { calls.push_back({mode == WrapRepeat ? "repeat" : "clamp"}); }
    void DrawTriangleStrip(const MeshVertex* vertices, uint32_t count,
                           const Pelvane::SmartPtr<Pelvane::Texture>& texture) override
    {
        calls.push_back({"strip", texture.Get(), std::vector<MeshVertex>(vertices, vertices + count)});
    }
    void DrawTriangles(const MeshVertex* vertices, uint32_t count,
                       const Pelvane::SmartPtr<Pelvane::Texture>& texture) override
    {
        calls.push_back({"triangles", texture.Get(), std::vector<MeshVertex>(vertices, vertices + count)});
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const DrawCall& call : calls)
            names.push_back(call.what);
        return names;
    }

    std::vector<DrawCall> calls;
};

float Radius(const MeshVertex& v, float xShift = 0.0f)
{
    return std::hypot(v.position[0] - xShift, v.position[1]);
}

float Angle(const MeshVertex& v, float xShift = 0.0f)
{
    return std::atan2(v.position[1], v.position[0] - xShift);
}

// The difference of two angles brought into -pi..pi.
float AngleBetween(float a, float b)
{
    return std::remainder(a - b, 2.0f * kPi);
}

void ExpectColour(const MeshVertex& v, float r, float g, float b, float a, const std::string& where)
{
    EXPECT_FLOAT_EQ(v.colour[0], r) << where;
    EXPECT_FLOAT_EQ(v.colour[1], g) << where;
    EXPECT_FLOAT_EQ(v.colour[2], b) << where;
    EXPECT_FLOAT_EQ(v.colour[3], a) << where;
}

class ComponentConveyorBeltTest : public UIManagerFixture
{
protected:
    void SetUp() override
    {
        KestUI::UIManager::AddComponentRegistrar(KestUI::RegisterComponentCreators);
        KestUI::UIManager::AddComponentRegistrar(RegisterConveyorBeltCreator);
        UIManagerFixture::SetUp();
        manager = &Init();
        holder = manager->CreateByType("Component");
        manager->GetRoot()->AddChild(holder);
    }

    // A belt under the holder, not loaded yet, drawing into the sink.
    ComponentConveyorBelt* Belt()
    {
        KestUI::Component* made = manager->CreateByType("ComponentConveyorBelt");
        EXPECT_NE(made, nullptr);
        auto* belt = static_cast<ComponentConveyorBelt*>(made);
        belt->SetDrawSink(&sink);
        holder->AddChild(belt);
        return belt;
    }

    ComponentConveyorBelt* LoadedBelt()
    {
        ComponentConveyorBelt* belt = Belt();
        belt->FinishLoading();
        Frame();
        return belt;
    }

    void Frame(float dt = 1.0f / 60.0f) { manager->Update(dt); }

    KestUI::UIManager* manager = nullptr;
    KestUI::Component* holder = nullptr;
    RecordingSink sink;
};

TEST_F(ComponentConveyorBeltTest, IsMadeByItsTypeNameWithItsDefaultsAndMatchesItsDefinitionFile)
{
    ComponentConveyorBelt* belt = Belt();
    EXPECT_EQ(belt->GetComponentType(), &KestUI::ComponentTypes::ComponentConveyorBelt);
    EXPECT_EQ(KestUI::ComponentTypes::ComponentConveyorBelt.GetId(), 1058u);
    EXPECT_TRUE(belt->IsOfType(&KestUI::ComponentTypes::ComponentVisual));
    EXPECT_TRUE(belt->IsRightSide());
    EXPECT_EQ(belt->GetBeltTextureName(), AsciiString(""));
    EXPECT_EQ(belt->GetRollerTextureName(), AsciiString(""));
    EXPECT_FLOAT_EQ(belt->GetBeltRadius(), 375.0f);
    EXPECT_FLOAT_EQ(belt->GetBeltThickness(), 75.0f);
    EXPECT_FLOAT_EQ(belt->GetShadowThickness(), 15.0f);
    EXPECT_FLOAT_EQ(belt->GetLowerOffset(), 12.0f);
    EXPECT_TRUE(belt->IsMeshDirty());
    EXPECT_FLOAT_EQ(belt->GetScroll(), 0.0f);
    EXPECT_EQ(belt->GetBeltStrip().size(), 66u);
    EXPECT_EQ(belt->GetTopStrip().size(), 66u);
    EXPECT_EQ(belt->GetRollers().size(), 54u);
    EXPECT_EQ(belt->GetShadowStrip().size(), 66u);
    EXPECT_FALSE(belt->GetBeltTexture());
    EXPECT_FALSE(belt->GetRollerTexture());

    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentConveyorBelt");
}

// Radii and placement of every strip vertex on both sides, with the defaults:
// belt 337.5 .. 412.5, shadow 337.5 .. 322.5, shifted by -12 (right) or +12
// (left) in x, steps of pi/64 from -pi/4 (+pi on the left).
TEST_F(ComponentConveyorBeltTest, StripsRunAlongTheQuarterRingOnEitherSide)
{
    struct Case
    {
        bool rightSide;
        float shift;
        float firstAngle;
    };
    for (const Case& c : {Case{true, -12.0f, -kPi / 4}, Case{false, 12.0f, 3 * kPi / 4}})
    {
        ComponentConveyorBelt* belt = Belt();
        belt->SetRightSide(c.rightSide);
        belt->FinishLoading();
        Frame();
        const std::string side = c.rightSide ? "right" : "left";
        ASSERT_FALSE(belt->IsMeshDirty());
        EXPECT_FLOAT_EQ(belt->GetInnerRadius(), 337.5f);
        EXPECT_FLOAT_EQ(belt->GetOuterRadius(), 412.5f);
        EXPECT_FLOAT_EQ(belt->GetShadowRadius(), 322.5f);

        const std::vector<MeshVertex>& strip = belt->GetBeltStrip();
        const std::vector<MeshVertex>& shadow = belt->GetShadowStrip();
        for (uint32_t i = 0; i <= 32; ++i)
        {
            const std::string where = side + " step " + std::to_string(i);
            const float angle = c.firstAngle + static_cast<float>(i) * kPi / 64;
            const MeshVertex& inner = strip[2 * i];
            const MeshVertex& outer = strip[2 * i + 1];
            EXPECT_NEAR(Radius(inner, c.shift), 337.5f, 1e-3f) << where;
            EXPECT_NEAR(Radius(outer, c.shift), 412.5f, 1e-3f) << where;
            EXPECT_NEAR(AngleBetween(Angle(inner, c.shift), angle), 0.0f, 1e-5f) << where;
            EXPECT_NEAR(AngleBetween(Angle(outer, c.shift), angle), 0.0f, 1e-5f) << where;
            EXPECT_FLOAT_EQ(inner.uv[1], 0.0f) << where;
            EXPECT_FLOAT_EQ(outer.uv[1], 1.0f) << where;
            EXPECT_FLOAT_EQ(inner.normal[2], 1.0f) << where;
            ExpectColour(inner, 120, 70, 49, 255, where);
            ExpectColour(outer, 120, 70, 49, 255, where);

            // The shadow from the belt's inner edge inwards, fading out.
            EXPECT_NEAR(Radius(shadow[2 * i], c.shift), 337.5f, 1e-3f) << where;
            EXPECT_NEAR(Radius(shadow[2 * i + 1], c.shift), 322.5f, 1e-3f) << where;
            EXPECT_NEAR(AngleBetween(Angle(shadow[2 * i + 1], c.shift), angle), 0.0f, 1e-5f) << where;
            EXPECT_FLOAT_EQ(shadow[2 * i].uv[1], 0.0f) << where;
            EXPECT_FLOAT_EQ(shadow[2 * i + 1].uv[1], 1.0f) << where;
            ExpectColour(shadow[2 * i], 0, 0, 0, 128, where);
            ExpectColour(shadow[2 * i + 1], 0, 0, 0, 0, where);
        }
        // The arc's middle lies on the x axis, on its side.
        EXPECT_NEAR(strip[32].position[0], c.rightSide ? 325.5f : -325.5f, 1e-3f);
        EXPECT_NEAR(strip[32].position[1], 0.0f, 1e-3f);
    }
}

// The top strip: the belt's positions shifted by a tenth of the belt's
// offset, but not on every fourth step, with the colour cycle of four.
TEST_F(ComponentConveyorBeltTest, TopStripShiftsAndShadesByStepModFour)
{
    ComponentConveyorBelt* belt = LoadedBelt();
    const std::vector<MeshVertex>& strip = belt->GetBeltStrip();
    const std::vector<MeshVertex>& top = belt->GetTopStrip();
    struct Shade
    {
        float shift; // x of the top strip less x of the belt
        float r, g, b;
    };
    const Shade shades[4] = {{12.0f, 255, 255, 255}, {10.8f, 228, 218, 214}, {10.8f, 242, 237, 235},
                             {10.8f, 242, 237, 235}};
    for (uint32_t i = 0; i <= 32; ++i)
    {
        const Shade& shade = shades[i % 4];
        for (uint32_t k = 2 * i; k <= 2 * i + 1; ++k)
        {
            const std::string where = "vertex " + std::to_string(k);
            EXPECT_NEAR(top[k].position[0] - strip[k].position[0], shade.shift, 1e-3f) << where;
            EXPECT_FLOAT_EQ(top[k].position[1], strip[k].position[1]) << where;
            EXPECT_FLOAT_EQ(top[k].uv[1], strip[k].uv[1]) << where;
            ExpectColour(top[k], shade.r, shade.g, shade.b, 255, where);
        }
    }
}

// Nine rollers every pi/16 from -pi/4, each two triangles from radius 325.5
// to 337.5 spanning asin(12 / 337.5) either side, unshifted.
TEST_F(ComponentConveyorBeltTest, RollersSitUnderTheInnerEdge)
{
    ComponentConveyorBelt* belt = LoadedBelt();
    const std::vector<MeshVertex>& rollers = belt->GetRollers();
    const float phi = std::asin(12.0f / 337.5f);
    // Per corner of a roller: radius, side of the centre (-1 at a - phi) and u, v.
    struct Corner
    {
        float radius;
        float side;
        float u, v;
    };
    const Corner corners[6] = {{325.5f, 1, 0, 1},   {325.5f, -1, 1, 1}, {337.5f, 1, 0, 0},
                               {325.5f, -1, 1, 1},  {337.5f, 1, 0, 0},  {337.5f, -1, 1, 0}};
    for (uint32_t j = 0; j <= 8; ++j)
    {
        const float centre = -kPi / 4 + static_cast<float>(j) * kPi / 16;
        for (uint32_t k = 0; k < 6; ++k)
        {
            const MeshVertex& v = rollers[6 * j + k];
            const std::string where = "roller " + std::to_string(j) + " corner " + std::to_string(k);
            EXPECT_NEAR(Radius(v), corners[k].radius, 1e-3f) << where;
            EXPECT_NEAR(AngleBetween(Angle(v), centre + corners[k].side * phi), 0.0f, 1e-5f) << where;
            EXPECT_FLOAT_EQ(v.uv[0], corners[k].u) << where;
            EXPECT_FLOAT_EQ(v.uv[1], corners[k].v) << where;
            EXPECT_FLOAT_EQ(v.normal[2], 0.0f) << where;
            ExpectColour(v, 255, 255, 255, 255, where);
        }
    }
}

// asin's argument is held within -1..1: rollers deeper than the belt's inner
// radius (or a belt of no inner radius) get finite corners, not NaN.
TEST_F(ComponentConveyorBeltTest, RollerAngleArgumentIsClamped)
{
    struct Case
    {
        float lowerOffset, innerRadius, angle;
        bool clamped;
    };
    const Case cases[] = {
        {12.0f, 337.5f, std::asin(12.0f / 337.5f), false},
        {337.5f, 337.5f, kPi / 2, false},
        {400.0f, 337.5f, kPi / 2, true},
        {-400.0f, 337.5f, -kPi / 2, true},
        {5.0f, 0.0f, kPi / 2, true},
        {0.0f, 0.0f, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        bool clamped = false;
        const float angle = ComponentConveyorBelt::RollerHalfAngle(c.lowerOffset, c.innerRadius, clamped);
        EXPECT_NEAR(angle, c.angle, 1e-6f) << c.lowerOffset << " / " << c.innerRadius;
        EXPECT_EQ(clamped, c.clamped) << c.lowerOffset << " / " << c.innerRadius;
    }

    PelvaneTest::LogCapture log;
    ComponentConveyorBelt* belt = Belt();
    belt->SetBeltRadius(100.0f); // inner radius 62.5
    belt->SetLowerOffset(80.0f);
    belt->FinishLoading();
    Frame();
    for (const MeshVertex& v : belt->GetRollers())
    {
        ASSERT_TRUE(std::isfinite(v.position[0]) && std::isfinite(v.position[1]));
        // Radii 62.5 - 80 (through the centre) and 62.5.
        EXPECT_TRUE(std::fabs(Radius(v) - 17.5f) < 1e-3f || std::fabs(Radius(v) - 62.5f) < 1e-3f) << Radius(v);
    }
    // The first roller spans a quarter turn either side of -pi/4.
    EXPECT_NEAR(AngleBetween(Angle(belt->GetRollers()[2]), -kPi / 4 + kPi / 2), 0.0f, 1e-5f);
    EXPECT_TRUE(log.Contains("rollers 80 deep")) << log.Last();
}

// The texture runs at 7.68 widths a unit of speed a second and drops back by
// one once it is ahead; without the variable, or at speed 0, it stands still.
TEST_F(ComponentConveyorBeltTest, TextureScrollsWithTheBeltSpeed)
{
    ComponentConveyorBelt* belt = LoadedBelt();
    const auto expectU = [&](float scroll, const std::string& where) {
        for (uint32_t i = 0; i <= 32; ++i)
        {
            const float step = static_cast<float>(i);
            for (uint32_t k = 2 * i; k <= 2 * i + 1; ++k)
            {
                EXPECT_NEAR(belt->GetBeltStrip()[k].uv[0], scroll + 1.92f - 0.06f * step, 1e-5f) << where << k;
                EXPECT_NEAR(belt->GetTopStrip()[k].uv[0], scroll + 0.06f * step, 1e-5f) << where << k;
            }
        }
    };
    expectU(0.0f, "not registered, vertex ");
    Frame(0.1f);
    EXPECT_FLOAT_EQ(belt->GetScroll(), 0.0f);

    Pelvane::RegisteredVarHandle<float> speed;
    speed.Init(AsciiString("conveyorSpeed"), 0.0f);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(belt->GetScroll(), 0.0f);

    speed.Set(1.0f);
    Frame(0.1f);
    EXPECT_NEAR(belt->GetScroll(), 0.768f, 1e-5f);
    expectU(0.768f, "speed 1, vertex ");
    Frame(0.1f); // ahead of 0: back by one, then on by 0.768
    EXPECT_NEAR(belt->GetScroll(), 0.536f, 1e-5f);
    speed.Set(0.5f);
    Frame(0.25f);
    EXPECT_NEAR(belt->GetScroll(), 0.536f - 1.0f + 0.96f, 1e-5f);

    speed.Set(0.0f);
    const float still = belt->GetScroll() - 1.0f;
    Frame(0.1f);
    EXPECT_NEAR(belt->GetScroll(), still, 1e-5f);
    Frame(0.1f);
    EXPECT_NEAR(belt->GetScroll(), still, 1e-5f);
    expectU(still, "speed 0, vertex ");
}

// Geometry set before loading counts at the first build; once loaded, a
// geometry change rebuilds on the next update and other changes do not.
TEST_F(ComponentConveyorBeltTest, GeometryChangesRebuildTheMeshes)
{
    ComponentConveyorBelt* belt = Belt();
    belt->SetBeltRadius(200.0f);
    belt->SetBeltThickness(40.0f);
    belt->FinishLoading();
    Frame();
    EXPECT_FLOAT_EQ(belt->GetInnerRadius(), 180.0f);
    EXPECT_FLOAT_EQ(belt->GetOuterRadius(), 220.0f);
    EXPECT_FLOAT_EQ(belt->GetShadowRadius(), 165.0f);
    EXPECT_NEAR(Radius(belt->GetBeltStrip()[1], -12.0f), 220.0f, 1e-3f);

    struct Change
    {
        const char* property;
        const char* value;
        bool rebuilds;
    };
    const Change changes[] = {
        {"rightSide", "False", true},      {"beltRadius", "300", true},  {"beltThickness", "50", true},
        {"shadowThickness", "20", true},   {"lowerOffset", "6", true},   {"width", "250", false},
        {"beltTexture", kTexture, false},
    };
    for (const Change& change : changes)
    {
        ASSERT_FALSE(belt->IsMeshDirty());
        belt->FindProperty(AsciiString(change.property))->FromString(change.value);
        EXPECT_EQ(belt->IsMeshDirty(), change.rebuilds) << change.property;
        Frame();
    }
    // The last geometry: left side, radius 300, thickness 50, shadow 20, rollers 6 deep.
    EXPECT_FLOAT_EQ(belt->GetInnerRadius(), 275.0f);
    EXPECT_FLOAT_EQ(belt->GetShadowRadius(), 255.0f);
    EXPECT_NEAR(belt->GetBeltStrip()[32].position[0], -275.0f + 6.0f, 1e-3f);
    EXPECT_NEAR(Radius(belt->GetRollers()[0]), 269.0f, 1e-3f);
}

// Textures are looked up once loaded and on every change while loaded; an
// empty name at loading keeps what is there, an empty name set later drops
// it, and a name the texture manager cannot supply gives none.
TEST_F(ComponentConveyorBeltTest, TexturesFollowTheirProperties)
{
    ComponentConveyorBelt* belt = Belt();
    belt->SetBeltTextureName(AsciiString(kTexture));
    EXPECT_FALSE(belt->GetBeltTexture()); // not loaded yet
    belt->FinishLoading();
    ASSERT_TRUE(belt->GetBeltTexture());
    EXPECT_FALSE(belt->GetRollerTexture());

    belt->SetRollerTextureName(AsciiString(kOtherTexture));
    ASSERT_TRUE(belt->GetRollerTexture());
    EXPECT_NE(belt->GetRollerTexture().Get(), belt->GetBeltTexture().Get());

    belt->SetBeltTextureName(AsciiString(""));
    EXPECT_FALSE(belt->GetBeltTexture());
    belt->SetRollerTextureName(AsciiString("textures/no_such_texture.tex"));
    EXPECT_FALSE(belt->GetRollerTexture());
}

// What is drawn, in order: the world at the pivot, the belt strip with its
// texture repeating, the rollers, the top strip, the shadow with the blank
// texture, and the world back to the identity. Without a belt texture
// neither strip of the belt is drawn; without a roller texture no rollers.
TEST_F(ComponentConveyorBeltTest, DrawsItsMeshesInOrder)
{
    ComponentConveyorBelt* belt = Belt();
    belt->SetPosition(Pelvane::Vector3{300.0f, 200.0f, 0.0f});
    belt->SetOrigin(Pelvane::Vector3{10.0f, 20.0f, 0.0f});
    belt->SetScale(Pelvane::Vector3{2.0f, 0.5f, 1.0f});
    belt->SetBeltTextureName(AsciiString(kTexture));
    belt->SetRollerTextureName(AsciiString(kOtherTexture));
    belt->FinishLoading();
    Frame();
    Pelvane::SmartPtr<Pelvane::Texture> blank;
    manager->GetDefaultTexture(blank, KestUI::UIDefaultTextureBlank);
    ASSERT_TRUE(blank);
    const Pelvane::Texture* beltTexture = belt->GetBeltTexture().Get();
    const Pelvane::Texture* rollerTexture = belt->GetRollerTexture().Get();

    belt->Draw(0);
    const std::vector<std::string> all = {"world",  "bind",   "repeat", "strip",     "unbind", "clamp",
                                          "bind",   "triangles", "unbind", "bind",   "repeat", "strip",
                                          "unbind", "clamp",  "bind",   "strip",     "unbind", "world"};
    ASSERT_EQ(sink.Names(), all);
    const std::vector<DrawCall>& calls = sink.calls;
    // Scale, then the pivot: the position, where the origin sits.
    const Pelvane::Matrix4& world = calls[0].world;
    EXPECT_FLOAT_EQ(world.m[0], 2.0f);
    EXPECT_FLOAT_EQ(world.m[5], 0.5f);
    EXPECT_FLOAT_EQ(world.m[10], 1.0f);
    EXPECT_FLOAT_EQ(world.m[12], 300.0f);
    EXPECT_FLOAT_EQ(world.m[13], 200.0f);
    EXPECT_FLOAT_EQ(world.m[1], 0.0f);
    EXPECT_FLOAT_EQ(world.m[4], 0.0f);
    const Pelvane::Matrix4 identity = Pelvane::Matrix4::Identity();
    for (int k = 0; k < 16; ++k)
        EXPECT_FLOAT_EQ(calls.back().world.m[k], identity.m[k]) << k;

    struct Drawn
    {
        size_t call;
        const Pelvane::Texture* texture;
        const std::vector<MeshVertex>* mesh;
    };
    const Drawn drawn[] = {
        {1, beltTexture, nullptr},          {3, beltTexture, &belt->GetBeltStrip()},
        {6, rollerTexture, nullptr},        {7, rollerTexture, &belt->GetRollers()},
        {9, beltTexture, nullptr},          {11, beltTexture, &belt->GetTopStrip()},
        {14, blank.Get(), nullptr},         {15, blank.Get(), &belt->GetShadowStrip()},
    };
    for (const Drawn& d : drawn)
    {
        EXPECT_EQ(calls[d.call].texture, d.texture) << "call " << d.call;
        if (d.mesh == nullptr)
            continue;
        ASSERT_EQ(calls[d.call].vertices.size(), d.mesh->size()) << "call " << d.call;
        for (size_t k = 0; k < d.mesh->size(); ++k)
        {
            EXPECT_FLOAT_EQ(calls[d.call].vertices[k].position[0], (*d.mesh)[k].position[0]) << d.call << "/" << k;
            EXPECT_FLOAT_EQ(calls[d.call].vertices[k].uv[0], (*d.mesh)[k].uv[0]) << d.call << "/" << k;
            EXPECT_FLOAT_EQ(calls[d.call].vertices[k].colour[3], (*d.mesh)[k].colour[3]) << d.call << "/" << k;
        }
    }

    sink.calls.clear();
    belt->SetBeltTextureName(AsciiString(""));
    belt->Draw(0);
    EXPECT_EQ(sink.Names(),
              (std::vector<std::string>{"world", "bind", "triangles", "unbind", "bind", "strip", "unbind", "world"}));

    sink.calls.clear();
    belt->SetRollerTextureName(AsciiString(""));
    belt->Draw(0);
    EXPECT_EQ(sink.Names(), (std::vector<std::string>{"world", "bind", "strip", "unbind", "world"}));
}

} // namespace

// Drawing the fruit: the whole fruit or its two halves as models, and the
// soft shadows of all fruit in one strip; and the installation of the
// fruit's drawing in the scene passes.
//
// Sections: Fruit::Draw; the shadow batch; installation.
#include "Game/Session/Objects/Fruit.h"

#include "Game/Session/Blades/SliceFlashes.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectManager.h"

#include "Core/Math/Matrix3.h"
#include "Core/Math/Matrix4.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/ParameterTable.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Models/MeshVertex.h"
#include "Render/Models/Model.h"

#include <algorithm>
#include <cstdint>

using Pelvane::Colour;
using Pelvane::Matrix4;
using Pelvane::MeshVertex;
using Pelvane::SmartPtr;
using Pelvane::Texture;
using Pelvane::Vector3;

namespace
{

// The one type whose halves both use its second piece.
constexpr int32_t kSecondPieceBothHalves = 19;
// Online versus: the second player's fruit wears the red atlas.
constexpr int32_t kRedOwner = 2;

// Shadow sizes per unit of fruit scale, opacities at full strength, and how
// far a shadow lies from its fruit, in shadow sizes.
constexpr float kWholeShadowSize = 82.0f;
constexpr float kHalfShadowSize = 50.0f;
constexpr float kWholeShadowOpacity = 230.0f;
constexpr float kHalfShadowOpacity = 100.0f;
constexpr float kWholeShadowOffset = 0.65f;
constexpr float kHalfShadowOffset = 0.45f;
// Half 0's shadow lies half a size along the half's turned z axis.
constexpr float kHalfShadowLean = 0.5f;
// Local versus: fruit this far from the middle cast their shadows fully
// outwards.
constexpr float kVersusShadowReach = 20.0f;
// The toy versus mode.
constexpr int32_t kToyVersusMode = 7;
constexpr float kShadowDepth = -5000.0f;

void SetDiffuse(Pelvane::ParameterTableEntry* entry, const SmartPtr<Texture>& texture)
{
    if (entry != nullptr && entry->block != nullptr)
        entry->block->SetTextureParameter(entry->def.type, entry->index, texture);
}

// The fruit's scale times the rotation of q, translated to at.
Matrix4 FruitMatrix(const Vector3& scale, const Pelvane::Quaternion& q, const Vector3& at)
{
    Matrix4 m;
    Matrix4::FromQuaternion(m, q);
    const float s[3] = {scale.x, scale.y, scale.z};
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            m.At(row, column) *= s[row];
    }
    m.m[12] = at.x;
    m.m[13] = at.y;
    m.m[14] = at.z;
    return m;
}

// Draws the model, in online versus with the red atlas for the second
// player's fruit.
void RenderWithAtlas(Pelvane::Model& model, Pelvane::ParameterTableEntry* diffuse, bool red, const Matrix4& m)
{
    const FruitSharedResources& shared = Fruit::GetSharedResources();
    if (red)
        SetDiffuse(diffuse, shared.redFruitAtlas);
    model.Render(m);
    if (red)
        SetDiffuse(diffuse, shared.fruitAtlas);
}

uint8_t Opacity(float value)
{
    return static_cast<uint8_t>(std::clamp(static_cast<int32_t>(value), 0, 255));
}

} // namespace

// --- Fruit::Draw

void Fruit::Draw()
{
    GetShared().throwSoundPlayed = false;
    if (launchDelay > 0.0f)
        return;
    const FruitInfo* info = GetInfo();
    const FruitModelSet* set = GetModelSet(typeIndex);
    if (info == nullptr || set == nullptr)
        return;
    const bool online = IsOnlineVersusMode();
    const bool red = online && owner == kRedOwner;

    if (sliced != 0)
    {
        if (info->scoreless != 0)
            return;
        for (int h = 0; h < 2; ++h)
        {
            int slot = h == 0 ? FruitModelSet::Piece1 : FruitModelSet::Piece2;
            if (typeIndex == kSecondPieceBothHalves)
                slot = FruitModelSet::Piece2;
            Pelvane::Model* model = set->models[slot].Get();
            if (model == nullptr)
                continue;
            const Vector3& p = h == 0 ? position : half1Position;
            RenderWithAtlas(*model, set->diffuseMap[slot], red,
                            FruitMatrix(scale, orientation[h], Vector3{p.x, p.y, p.z + depth}));
        }
        return;
    }

    Pelvane::Model* whole = set->models[FruitModelSet::Whole].Get();
    if (whole == nullptr)
        return;
    const Matrix4 m = FruitMatrix(scale, orientation[0], Vector3{position.x, position.y, position.z + depth});
    Pelvane::Model* outline = set->models[FruitModelSet::Outline].Get();
    if (online && game_work.isGamePlaying.Get() && owner >= 0 && outline != nullptr)
    {
        const int32_t index = std::min(owner, FruitSharedResources::OutlineCount - 1);
        SetDiffuse(set->diffuseMap[FruitModelSet::Outline], GetSharedResources().outlines[index]);
        outline->Render(m);
    }
    RenderWithAtlas(*whole, set->diffuseMap[FruitModelSet::Whole], red, m);
}

// --- The shadow batch

void Fruit::DrawShadows()
{
    const FruitSharedResources& shared = GetSharedResources();
    if (!shared.shadow)
        return;

    MeshVertex batch[kShadowBatchVertices];
    MeshVertex* cursor = batch;
    int32_t quadCount = 0;
    ObjectManager& objects = ObjectManager::GetInstance();
    ObjectManager::Cursor at;
    for (GameObject* object = objects.GetFirstObject(kObjectFruit, at); object != nullptr;
         object = objects.GetNextObject(kObjectFruit, at))
    {
        if (object->scale.x > 0.0f && (object->flags & kFlagInactive) == 0)
            AddShadow(static_cast<const Fruit*>(object), cursor, &quadCount);
    }

    Pelvane::RenderTransforms& transforms = Pelvane::RenderTransforms::GetInstance();
    transforms.LoadIdentity(Pelvane::RenderTransforms::WorldSlot);
    transforms.Apply(true);
    if (quadCount < 1)
        return;
    shared.shadow->Bind();
    // The strip's last vertex only repeats the one before it.
    Pelvane::DrawHelpers::DrawTriangleStrip(batch, static_cast<uint32_t>(quadCount * 6 - 1), 1, nullptr,
                                            shared.shadow);
    Texture::Unbind(0);
}

void Fruit::AddShadow(const Fruit* fruit, MeshVertex*& cursor, int32_t* quadCount)
{
    const float x = fruit->position.x;
    const float y = fruit->position.y;
    // The direction the shadows lie in: (k, m) = (0, 1) below the fruit, or
    // in local versus towards the outer side.
    float k = 0.0f;
    float m = 1.0f;
    if (IsLocalVersusMode() && fruit->owner >= 1)
    {
        k = std::clamp(x, -kVersusShadowReach, kVersusShadowReach) / -kVersusShadowReach;
        if (k != 0.0f)
            m = 0.0f;
    }
    if (game_work.gameMode == kToyVersusMode &&
        ((x > 0.0f && game_work.toyVersusState == 1) || (x < 0.0f && game_work.toyVersusState == 2)))
    {
        k = 0.0f;
    }

    const auto append = [&](float cx, float cy, float half, uint8_t opacity) {
        if (*quadCount >= kShadowBatchQuads)
            return;
        AppendShadowQuad(cursor, cx, cy, half, half, Colour{255, 255, 255, opacity});
        ++*quadCount;
    };

    const float alpha = fruit->alpha;
    if (alpha < 1.0f)
    {
        const float s = fruit->scale.x * kWholeShadowSize;
        append(x - kWholeShadowOffset * k * s, y - kWholeShadowOffset * m * s, s,
               Opacity((1.0f - alpha) * kWholeShadowOpacity));
    }
    if (alpha > 0.0f)
    {
        const float s = fruit->scale.x * kHalfShadowSize;
        const uint8_t opacity = Opacity(alpha * kHalfShadowOpacity);
        for (int h = 0; h < 2; ++h)
        {
            const Vector3& p = h == 0 ? fruit->position : fruit->half1Position;
            Pelvane::Matrix3 r;
            Pelvane::Matrix3::FromQuaternion(r, fruit->orientation[h]);
            append(p.x + kHalfShadowLean * s * r.At(2, 0) - kHalfShadowOffset * k * s,
                   p.y + kHalfShadowLean * s * r.At(2, 1) - kHalfShadowOffset * m * s, s, opacity);
        }
    }
}

void Fruit::AppendShadowQuad(MeshVertex*& cursor, float x, float y, float halfWidth, float halfHeight,
                             const Colour& colour)
{
    const float rgba[4] = {static_cast<float>(colour.r), static_cast<float>(colour.g), static_cast<float>(colour.b),
                           static_cast<float>(colour.a)};
    const auto vertex = [&](float vx, float vy, float u, float v) {
        return MeshVertex{{vx, vy, kShadowDepth}, {0.0f, 0.0f, 1.0f}, {rgba[0], rgba[1], rgba[2], rgba[3]}, {u, v}};
    };
    const float left = x - halfWidth;
    const float right = x + halfWidth;
    const float bottom = y - halfHeight;
    const float top = y + halfHeight;
    cursor[0] = vertex(left, bottom, 0.0f, 1.0f);
    cursor[1] = cursor[0];
    cursor[2] = vertex(left, top, 0.0f, 0.0f);
    cursor[3] = vertex(right, bottom, 1.0f, 1.0f);
    cursor[4] = vertex(right, top, 1.0f, 0.0f);
    cursor[5] = cursor[4];
    cursor += 6;
}

// --- Installation

namespace
{

void DrawFruitBatch()
{
    Fruit::DrawShadows();
}

void DrawSliceFlashes(int32_t pass)
{
    // While the scene is drawn the frame time is the render time.
    Fruit::UpdateAndDrawSliceFlashes(game_work.frameTime, pass);
}

} // namespace

void InstallFruitDrawing()
{
    GameHooks& hooks = GetGameHooks();
    hooks.drawFruitBatch = DrawFruitBatch;
    hooks.drawSliceFlashes = DrawSliceFlashes;
    SliceFlashes::InstallEffects();
}

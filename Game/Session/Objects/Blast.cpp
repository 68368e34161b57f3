// Blast rays: set-up at a random angle, growth and ageing, and the one
// batch they are all drawn from.
#include "Game/Session/Objects/Blast.h"

#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectManager.h"

#include "Core/Math/BinaryAngle.h"
#include "Core/Math/RandomGenerator.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"

using Pelvane::MeshVertex;
using Pelvane::Vector3;

namespace
{

// The length runs a quarter turn on from the angle, less four units.
constexpr uint32_t kLengthTurn = 16380;
// The near end spans this share of the far end's width.
constexpr float kNearWidth = 0.25f;
constexpr float kWhite = 255.0f;

// Room for 3072 vertices, reused for each batch; only the first g_blastCount * 6 belong to the
// current one.
MeshVertex g_batch[Blast::kBatchBlasts * Blast::kVerticesPerBlast];
int32_t g_blastCount = 0;

void SetVertex(MeshVertex& vertex, float x, float y, float u, float v)
{
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = 0.0f;
    vertex.normal[0] = 0.0f;
    vertex.normal[1] = 0.0f;
    vertex.normal[2] = 1.0f;
    for (float& channel : vertex.colour)
        channel = kWhite;
    vertex.uv[0] = u;
    vertex.uv[1] = v;
}

} // namespace

Blast::Blast()
{
    flags &= ~(kFlagInactive | kFlagRemove);
}

void Blast::Init(uint32_t, int32_t, const Vector3*)
{
    age = 0.0f;
    const float f = static_cast<float>(Pelvane::RandomGenerator::Global().Below(524287)) / 524287.0f;
    // The angle is in binary units, 182 to a degree: f = 0.5 gives 32760. Even a full turn is
    // 65520, which fits 16 bits.
    rotation = static_cast<uint16_t>(static_cast<uint32_t>(f * 360.0f * 182.0f));
    sideUnit = Vector3{0.5f * Pelvane::AngleCos(rotation), 0.5f * Pelvane::AngleSin(rotation), 0.0f};
    // The sum can pass 16 bits and is wrapped: 60000 + 16380 = 76380 becomes 10844.
    const uint32_t along = (rotation + kLengthTurn) & 0xFFFFu;
    lengthUnit = Vector3{Pelvane::AngleCos(along), Pelvane::AngleSin(along), 0.0f};
    // Both vectors stay at unit size until the first Update multiplies them by the scale.
    side = sideUnit;
    reach = lengthUnit;
    scale = Vector3{kStartWidth, kStartLength, 1.0f};
    flags &= ~(kFlagInactive | kFlagRemove);
}

void Blast::Update(float)
{
    const float t = game_work.frameTime;
    age += t;
    scale.x += kWidthRate * t;
    // Worked out afresh from the unit vectors each time, so rounding does not pile up in the
    // direction. After a first step of 0.05 s the width is 10 and the length 175.
    side = Vector3{scale.x * sideUnit.x, scale.x * sideUnit.y, scale.x * sideUnit.z};
    scale.y += kLengthRate * t;
    reach = Vector3{scale.y * lengthUnit.x, scale.y * lengthUnit.y, scale.y * lengthUnit.z};
    // The blast is only marked here; DrawAll skips marked blasts from then on.
    if (age > kLifetime)
        flags |= kFlagRemove;
}

void Blast::FillVertices()
{
    // Keeps the write inside g_batch. The count is not raised here, so a second call without
    // raising it overwrites the same six vertices.
    if (g_blastCount < 0 || g_blastCount >= kBatchBlasts)
        return;
    MeshVertex* out = &g_batch[g_blastCount * kVerticesPerBlast];
    const float px = position.x;
    const float py = position.y;
    const float sx = side.x;
    const float sy = side.y;
    const float rx = reach.x;
    const float ry = reach.y;
    // Two triangles share the diagonal from far left to near right, so vertices 1 and 4 match, as
    // do 2 and 3. sideUnit is half a unit long, so at scale.x = 100 the far end is 100 wide and
    // the near end 25. Texture v runs from 0 at the far end to 1 at the near end.
    SetVertex(out[0], px + sx + rx, py + sy + ry, 1.0f, 0.0f);
    SetVertex(out[1], px + rx - sx, py + ry - sy, 0.0f, 0.0f);
    SetVertex(out[2], px + kNearWidth * sx, py + kNearWidth * sy, 1.0f, 1.0f);
    SetVertex(out[3], px + kNearWidth * sx, py + kNearWidth * sy, 1.0f, 1.0f);
    SetVertex(out[4], px + rx - sx, py + ry - sy, 0.0f, 0.0f);
    SetVertex(out[5], px - kNearWidth * sx, py - kNearWidth * sy, 0.0f, 1.0f);
}

void Blast::DrawAll()
{
    if (!Bomb::IsBlastTextureLoaded())
        return;
    // Must come before the fill loop, as FillVertices takes its place in the batch from the count.
    BeginBatch();
    ObjectManager& objects = ObjectManager::GetInstance();
    if (!objects.IsSetUp())
        return;
    ObjectManager::Cursor cursor;
    for (GameObject* obj = objects.GetFirstObject(kObjectBlast, cursor); obj != nullptr;
         obj = objects.GetNextObject(kObjectBlast, cursor))
    {
        // The batch is full: the blasts after it are left out of this frame.
        if (g_blastCount >= kBatchBlasts)
            break;
        // Skipped blasts take no place, so the batch has no gaps and can be drawn as one run.
        if ((obj->flags & (kFlagInactive | kFlagRemove)) != 0)
            continue;
        static_cast<Blast*>(obj)->FillVertices();
        ++g_blastCount;
    }
    if (g_blastCount == 0)
        return;

    Bomb::BindBlastTexture();
    Pelvane::RenderTransforms& transforms = Pelvane::RenderTransforms::GetInstance();
    // The vertices already hold world positions, so a matrix left by an earlier draw would move
    // them a second time.
    transforms.LoadIdentity(Pelvane::RenderTransforms::WorldSlot);
    transforms.LoadIdentity(Pelvane::RenderTransforms::TextureSlot);
    transforms.Apply(true);
    // The texture argument is empty because the blast texture was bound above.
    Pelvane::DrawHelpers::DrawTriangles(g_batch, static_cast<uint32_t>(g_blastCount * kVerticesPerBlast), 0, nullptr,
                                        Pelvane::SmartPtr<Pelvane::Texture>());
    Bomb::UnbindBlastTexture();
}

void Blast::BeginBatch()
{
    g_blastCount = 0;
}

const MeshVertex* Blast::GetBatch()
{
    return g_batch;
}

int32_t Blast::GetBlastCount()
{
    return g_blastCount;
}

void InstallBlast()
{
    // Ties the object type to this class, so that Bomb::ThrowBlast can ask the object manager for
    // a blast by type alone.
    RegisterGameObjectKind<Blast>(kObjectBlast);
    GetGameHooks().drawBlasts = Blast::DrawAll;
}

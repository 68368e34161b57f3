// The blade trail: samples into points, the per-update shaping of the
// ribbon, the slow-stop glide, drawing, and the shared trail flashes.
//
// Sections: shared state; set-up; samples and points; update; colours;
// drawing; flashes.
#include "Game/Session/Blades/BladeTrail.h"

#include "Core/Math/BinaryAngle.h"
#include "Core/Math/Matrix4.h"
#include "Game/Session/Blades/BladeStyle.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameTexture.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Render/Collision/CollisionSegment.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Models/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using Pelvane::Colour;
using Pelvane::MeshVertex;
using Pelvane::Vector3;

// ---------------------------------------------------------------------------
// Shared state

namespace
{

// These textures and the flashes below are shared by all trails. Draw uses this one only when the
// style has no trail texture of its own.
Pelvane::SmartPtr<Pelvane::Texture> defaultTexture; // "blade.tex"
Pelvane::SmartPtr<Pelvane::Texture> flashTexture;   // "rave_blade_glow.tex"
bool texturesLoaded = false;

// A ring of flash slots, with lastFlash the slot started most recently. Each slot holds its own
// copy of the vertices, so a flash goes on after the trail it came from has thinned out or been
// reset.
BladeTrail::Flash flashes[BladeTrail::kFlashCount];
int32_t lastFlash = 0;

// The glide and sample thresholds in virtual units.
constexpr float kIdleStep = 50.0f * BladeTrail::kTouchScale;  // 25
// AddSample uses the small step while a finger is down or the trail glides, and the larger idle
// one otherwise.
constexpr float kStrokeStep = 5.0f * BladeTrail::kTouchScale; // 2.5
// The longest piece between two subdivided trail points.
constexpr float kPieceLength = 16.0f;
// The u of the newest points; the tip has 1.
constexpr float kHeadU = 0.98f;
// Above this squared distance between a new direction and the mean of the
// recent ones (about 80 degrees apart) the running combo closes.
constexpr float kSharpTurnSq = 1.69f;
constexpr float kFlashDepth = -5400.0f;

bool IsZero(const Vector3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

float Length(const Vector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Vector3 Sub(const Vector3& a, const Vector3& b)
{
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}

float Sign(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

bool LocalVersusAfterIntro()
{
    return IsLocalVersusMode() && game_work.introTimer >= 0.0f;
}

// The trail's full half-width at thickness 1: wider in the halves of a local
// versus screen once the intro is over.
float ThicknessFactor()
{
    if (LocalVersusAfterIntro())
    {
        const float height = GetVirtualScreenHeight();
        if (height > 0.0f)
            return BladeTrail::kThickness * (GetVirtualScreenWidth() * 0.5f) / height;
    }
    return BladeTrail::kThickness;
}

// Vertices hold colour channels as floats on the 0 to 255 scale, not 0 to 1, so the bytes are only
// widened here.
void SetVertexColour(MeshVertex& vertex, const Colour& colour)
{
    vertex.colour[0] = colour.r;
    vertex.colour[1] = colour.g;
    vertex.colour[2] = colour.b;
    vertex.colour[3] = colour.a;
}

// The camera's screen projection of a point (the point itself without a
// camera).
Vector3 Project(const Vector3& point)
{
    Vector3 in = point;
    Vector3 out = point;
    if (game_work.camera != nullptr)
        game_work.camera->TransformPoint(&out, &in, 1, false);
    return out;
}

// The head angle of a direction, in degrees.
float DirectionDegrees(const Vector3& direction)
{
    return std::atan2(direction.x, -direction.y) * 57.0f + 90.0f;
}

bool InHeadBand(float degrees)
{
    return degrees > 90.0f && degrees < 270.0f;
}

// World and texture transforms to the identity, the world moved to depth z.
void ApplyDepth(float z)
{
    Pelvane::RenderTransforms& transforms = Pelvane::RenderTransforms::GetInstance();
    Pelvane::Matrix4 world = Pelvane::Matrix4::Identity();
    world.m[14] = z;
    transforms.SetMatrix(Pelvane::RenderTransforms::WorldSlot, world);
    transforms.LoadIdentity(Pelvane::RenderTransforms::TextureSlot);
    transforms.Apply(true);
}

void DrawStrips(const MeshVertex* left, const MeshVertex* right, int32_t count,
                const Pelvane::SmartPtr<Pelvane::Texture>& texture)
{
    texture->Bind();
    // The count leaves out the tip, which sits at index count just after the last point, so one
    // more vertex is drawn.
    const uint32_t vertices = static_cast<uint32_t>(count + 1);
    Pelvane::DrawHelpers::DrawTriangleStrip(left, vertices, 1, nullptr, texture);
    Pelvane::DrawHelpers::DrawTriangleStrip(right, vertices, 1, nullptr, texture);
    Pelvane::Texture::Unbind(0);
}

} // namespace

// Catmull-Rom interpolation between p1 (t = 0) and p2 (t = 1).
static Vector3 CatmullRom(float t, const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    // The four weights add up to 2 for every t, which the 0.5 below brings back to 1. At t = 0.5
    // the points count -0.0625, 0.5625, 0.5625 and -0.0625. At t = 0 only p1 is left and at t = 1
    // only p2, so successive pieces meet on the samples.
    const float a = -t3 + 2.0f * t2 - t;
    const float b = 3.0f * t3 - 5.0f * t2 + 2.0f;
    const float c = -3.0f * t3 + 4.0f * t2 + t;
    const float d = t3 - t2;
    return Vector3{0.5f * (a * p0.x + b * p1.x + c * p2.x + d * p3.x),
                   0.5f * (a * p0.y + b * p1.y + c * p2.y + d * p3.y),
                   0.5f * (a * p0.z + b * p1.z + c * p2.z + d * p3.z)};
}

// ---------------------------------------------------------------------------
// Set-up

void BladeTrail::Init(int32_t newCapacity)
{
    // The flashes and the shaping hold at most kCapacity vertices a strip.
    newCapacity = std::clamp(newCapacity, 8, kCapacity) & ~1;
    // One block holds both strips back to back. Each has two vertices beyond the capacity, and the
    // capacity is even because a point takes two vertices in each strip.
    storage = std::make_unique<MeshVertex[]>(static_cast<size_t>(2 * (newCapacity + 2)));
    capacity = newCapacity;
    leftStrip = storage.get();
    rightStrip = storage.get() + (newCapacity + 2);
    trailColour = Colour::White;
    styleColour = Colour::White;
    glow = 0.0f;
    speed = 0.0f;
    touchState = 0;
    hitLengthSq = -1.0f;
    tailMark = -1;
    headMark = -1;
    Reset();
}

void BladeTrail::Release()
{
    storage.reset();
    leftStrip = nullptr;
    rightStrip = nullptr;
    capacity = 0;
    vertexCount = 0;
    ringCount = 0;
}

// Empties the trail but leaves touchState, speed and glow as they are; Init sets those itself
// before it calls this.
void BladeTrail::Reset()
{
    if (IsReady())
    {
        for (MeshVertex* strip : {leftStrip, rightStrip})
        {
            for (int32_t i = 0; i < capacity + 2; ++i)
            {
                strip[i] = MeshVertex{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {255.0f, 255.0f, 255.0f, 255.0f},
                                      {0.0f, 0.0f}};
            }
        }
    }
    vertexCount = 0;
    hitPathCount = 0;
    direction = Vector3{};
    bombStruck = 0;
    // This value marks an empty history. AddSample recognises it by an x of -65520 or less, so
    // real positions must stay above that.
    for (Vector3& sample : history)
        sample = Vector3{kEmptyHistory, kEmptyHistory, kEmptyHistory};
    wavePhase = 0.0f;
    ringIndex = 0;
    ringCount = 0;
    for (TrailDirection& record : ring)
    {
        record.angle = 0;
        record.dir = Vector3{};
        record.pos = Vector3{};
    }
    sharpTurn = false;
}

// Drops the points but keeps the sample history. With no vertices AddSample skips its distance
// test, so the next sample is taken however near it is, and the trail goes on from the last known
// position.
void BladeTrail::Cut()
{
    vertexCount = 0;
    ringCount = 0;
    hitPathCount = 0;
}

// ---------------------------------------------------------------------------
// Samples and points

void BladeTrail::AddSample(const Vector3& position, bool glide, ParticleEffectInstance* effect)
{
    if (!IsReady())
        return;
    Vector3 d = Sub(position, history[0]);
    // Only x and y count, and squares are compared to save the root: a stroke step of 2.5 needs at
    // least 6.25 here.
    const float distSq = d.x * d.x + d.y * d.y;
    const float step = (glide || touchState != 0) ? kStrokeStep : kIdleStep;
    const bool emptyHistory = history[0].x <= -65520.0f;
    if (distSq < step * step && !emptyHistory && vertexCount > 0)
    {
        // A finger that holds still adds no point, yet the bit must be set again each time, since
        // Draw takes a missing bit as the end of the touch.
        if (!glide)
            touchState |= 1;
        return;
    }
    if (emptyHistory)
    {
        history[0] = history[1] = history[2] = position;
        // With no earlier sample there is no stroke direction, so the one from the position
        // towards the origin stands in. It turns the effect below and makes the length 1.
        d = Vector3{-position.x, -position.y, -position.z};
        Vector3::Normalise(d);
    }

    // Index of the newest centre vertex before this sample adds anything; it is -2 on an empty
    // trail.
    tailMark = vertexCount - 2;
    const float length = Length(d);
    speed = length;
    const float startFraction = GetEndWidthFraction();

    // The curve starts at history[1], so the first step is measured from there and each later one
    // from the point just added.
    Vector3 previous = history[1];
    if (!emptyHistory && length > kPieceLength)
    {
        // The fewest pieces of at most 16 units between the last two samples,
        // the next sample looking ahead; they widen from the newest point's
        // width to the full width.
        const int32_t pieces = static_cast<int32_t>(std::ceil(length / kPieceLength));
        const float piece = length / static_cast<float>(pieces);
        for (int32_t k = 1; k < pieces; ++k)
        {
            // A length of 40 gives three pieces, so two points are added here, at 1/3 and 2/3 of
            // the curve. If the newest point had width fraction 0.4 they get 0.6 and 0.8, and the
            // call after the loop adds the end at 1.
            const float t = piece * static_cast<float>(k);
            const Vector3 q = CatmullRom(t / length, history[2], history[1], history[0], position);
            AddTrailPoint(q, Sub(q, previous), startFraction + (1.0f - startFraction) * t / length);
            previous = q;
        }
    }

    const BladeStyle::Values& style = BladeStyle::Get();
    if (effect != nullptr && style.particleMode == BladeStyle::kParticlesDirectional)
    {
        // Turned against the stroke: cos(-a) and -sin(-a).
        const Pelvane::BinaryAngle angle = Pelvane::VectorToAngle(d.x, d.y);
        const Pelvane::BinaryAngle back = (Pelvane::FullTurn - angle) & 0xFFFF;
        effect->cosine = Pelvane::AngleCos(back);
        effect->sine = -Pelvane::AngleSin(back);
    }

    AddTrailPoint(history[0], Sub(history[0], previous), 1.0f);
    history[2] = history[1];
    history[1] = history[0];
    history[0] = position;
    // After the shift history[1] is the sample before this one. Starting the path there joins the
    // first step of this update to the last step of the one before.
    if (hitPathCount == 0)
        hitPath[hitPathCount++] = history[1];
    // When the path is full its last slot is overwritten, so it still ends at the newest sample
    // and only a corner in between is lost.
    hitPath[hitPathCount < kHitPathCapacity ? hitPathCount++ : kHitPathCapacity - 1] = position;
    headMark = vertexCount - 2;
    if (!glide)
        touchState |= 1;
}

// Records the point in the direction ring, makes room, writes the vertices at vertexCount and only
// then raises vertexCount by 2. SetPointVertices and ApplyWave both rely on the count still being
// the old one.
void BladeTrail::AddTrailPoint(const Vector3& pos, Vector3 step, float widthFraction)
{
    if (!IsReady())
        return;
    const BladeStyle::Values& style = BladeStyle::Get();
    float length = 0.0f;
    Vector3 unit{};
    // A repeated position takes over the last direction so that its edges can still be placed. Its
    // length and recorded unit direction stay zero, so the wave does not advance. Without any
    // earlier direction the point is dropped.
    if (IsZero(step))
    {
        if (IsZero(direction))
            return;
        step = direction;
    }
    else
    {
        unit = step;
        length = Vector3::Normalise(unit);
        if (ringCount == 0)
            unit = Vector3{};
    }

    wavePhase += length * style.waveSpeed;
    direction = step;
    trailAngle = static_cast<uint16_t>(Pelvane::VectorToAngle(-step.x, step.y));
    rotation = trailAngle;
    TrailDirection& record = ring[ringIndex];
    record.angle = trailAngle;
    record.pos = pos;
    record.phase = wavePhase;
    record.dir = unit;

    meanDirection = Vector3{};
    if (ringCount > 1)
    {
        // The loop stops short of ringCount because, in a full ring, going back kRingSize slots
        // would land on the record just written and compare the direction with itself.
        for (int32_t k = 1; k < ringCount; ++k)
        {
            const Vector3& dir = ring[(ringIndex - k + kRingSize) % kRingSize].dir;
            meanDirection.x += dir.x;
            meanDirection.y += dir.y;
            meanDirection.z += dir.z;
        }
        const float n = static_cast<float>(ringCount - 1);
        meanDirection = Vector3{meanDirection.x / n, meanDirection.y / n, meanDirection.z / n};
        // Between unit vectors the squared distance is 2 - 2 cos(angle). A steady run along (1, 0)
        // followed by (0, 1) gives 2 and counts as a sharp turn, while a bend of 60 degrees gives
        // 1 and does not.
        const Vector3 change = Sub(meanDirection, unit);
        if (change.x * change.x + change.y * change.y + change.z * change.z > kSharpTurnSq)
            sharpTurn = true;
    }

    // Records are never counted beyond the points on the trail, this one included. With 6 vertices
    // left after thinning and 9 records, the count becomes 4.
    ringCount = std::clamp(std::min(vertexCount / 2 + 1, ringCount + 1), 0, kRingSize);
    ringIndex = (ringIndex + 1) % kRingSize;

    // The last pair of the capacity is kept free for the tip. With a capacity of 8, six vertices
    // are full: the shift leaves 4, the new point brings 6 again, and the tip goes to index 6.
    if (vertexCount >= capacity - 2)
    {
        // Full: the oldest point goes.
        for (MeshVertex* strip : {leftStrip, rightStrip})
        {
            for (int32_t i = 2; i < vertexCount; ++i)
            {
                // Moving x and y is enough for the look of the ribbon, since UpdateTrail writes
                // the texture coordinates and colours again for each point it keeps.
                strip[i - 2].position[0] = strip[i].position[0];
                strip[i - 2].position[1] = strip[i].position[1];
            }
        }
        // The mark is a vertex index, so it has to move down with the points it refers to.
        tailMark -= 2;
        vertexCount = capacity - 4;
    }

    trailFade = 1.0f;
    SetPointVertices(pos, ThicknessFactor() * widthFraction * style.startThickness);
    if (style.waveEnabled != 0 && ringCount > 1)
        ApplyWave();
    vertexCount += 2;
}

// In both strips even indices hold the centre line and odd ones the outer edge, so the two ribbons
// meet along the centre. This writes the pair at vertexCount and leaves raising the count to the
// caller.
void BladeTrail::SetPointVertices(const Vector3& pos, float halfWidth)
{
    const Vector3 offset{halfWidth * Pelvane::AngleCos(trailAngle), halfWidth * Pelvane::AngleSin(trailAngle), 0.0f};
    const bool flip = FlipEdges(pos.x, offset.x, offset.y);
    MeshVertex* strips[2] = {leftStrip, rightStrip};
    for (int side = 0; side < 2; ++side)
    {
        MeshVertex& centre = strips[side][vertexCount];
        centre.position[0] = pos.x;
        centre.position[1] = pos.y;
        centre.position[2] = pos.z;
        centre.uv[0] = 0.5f;
        centre.uv[1] = 0.5f;
        SetVertexColour(centre, trailColour);

        const float s = side == 0 ? -1.0f : 1.0f;
        MeshVertex& edge = strips[side][vertexCount + 1];
        edge.position[0] = pos.x + s * offset.x;
        edge.position[1] = pos.y + s * offset.y;
        edge.position[2] = pos.z;
        edge.uv[0] = 0.5f;
        // Without a flip the left edge gets v 0 and the right edge 1; a flip swaps them.
        edge.uv[1] = (side == 0) != flip ? 0.0f : 1.0f;
        SetVertexColour(edge, trailColour);
    }
}

// Shifts recent points sideways, along the same angle their edges were placed on. The reach grows
// with distance from the head: the third record back moves by up to half of waveStrength.
void BladeTrail::ApplyWave()
{
    const BladeStyle::Values& style = BladeStyle::Get();
    for (int32_t j = 1; j < ringCount; ++j)
    {
        const int32_t index = vertexCount - 2 * j;
        if (index < 0)
            break;
        const TrailDirection& record = ring[(ringIndex - j + kRingSize) % kRingSize];
        const float amplitude = (static_cast<float>(j) / 6.0f) * style.waveStrength * std::cos(record.phase);
        // Starting from the recorded position rather than the vertex's present one keeps repeated
        // calls from adding up.
        const float x = record.pos.x + amplitude * Pelvane::AngleCos(record.angle);
        const float y = record.pos.y + amplitude * Pelvane::AngleSin(record.angle);
        for (MeshVertex* strip : {leftStrip, rightStrip})
        {
            const float dx = x - strip[index].position[0];
            const float dy = y - strip[index].position[1];
            strip[index].position[0] = x;
            strip[index].position[1] = y;
            // The edge moves by the same amount as its centre, which keeps the width unchanged.
            strip[index + 1].position[0] += dx;
            strip[index + 1].position[1] += dy;
        }
    }
}

// Whether the edges' v is swapped so that the texture never shows upside
// down; rightOffset is the right edge's offset from the centre.
bool BladeTrail::FlipEdges(float pointX, float rightOffsetX, float rightOffsetY) const
{
    if (BladeStyle::Get().flipForUpsideDown == 0)
        return false;
    // The point's side of x = 0 is compared with the way its right edge points. At x = 100 a right
    // offset of -8 flips the texture and one of 8 does not.
    if (IsLocalVersusMode())
        return Sign(pointX) != Sign(rightOffsetX);
    return rightOffsetY > 0.0f;
}

// Turns AddTrailPoint's width formula round for the newest point. If the full half-width is 16 and
// the outer edges lie 12.8 apart, the half-width is 6.4 and the result 0.4. AddSample must ask
// before it adds points, so that the new ones widen from there.
float BladeTrail::GetEndWidthFraction() const
{
    if (!IsReady() || vertexCount <= 0)
        return 0.0f;
    const float startThickness = BladeStyle::Get().startThickness;
    // Written as a negated test so that a NaN is turned away along with zero, before the division
    // below.
    if (!(startThickness > 0.0f))
        return 0.0f;
    const MeshVertex& left = leftStrip[vertexCount - 1];
    const MeshVertex& right = rightStrip[vertexCount - 1];
    const float dx = left.position[0] - right.position[0];
    const float dy = left.position[1] - right.position[1];
    const float distSq = dx * dx + dy * dy;
    const float w = distSq <= 0.01f ? 0.0f : 0.5f * std::sqrt(distSq);
    return std::min(w / (ThicknessFactor() * startThickness), 1.0f);
}

// Reading clears the flag, so one turn is reported once. Until then it stays set, even if later
// points run straight.
bool BladeTrail::TakeSharpTurn()
{
    const bool turned = sharpTurn;
    sharpTurn = false;
    return turned;
}

// ---------------------------------------------------------------------------
// Update

bool BladeTrail::UpdateSlowStop(Vector3& position)
{
    const BladeStyle::Values& style = BladeStyle::Get();
    if (style.slowStop == 0)
    {
        speed = 0.0f;
        return false;
    }
    const float unit = 5.0f * kTouchScale;
    if (touchState != 0)
    {
        // While the finger is down the speed is held at the minimum or above, so that even a slow
        // stroke has some speed to glide with on release.
        speed = std::max(speed, unit * style.slowStopMinSpeed);
        return false;
    }
    speed = std::min(speed * style.slowStopDecay, style.slowStopMaxSpeed);
    const float fade = style.slowStopFade - style.slowStopFadePerSpeed * speed / unit;
    // The fade multiplies what is left of the alpha: at a fade of 0.9, 200 becomes 180 and then
    // 162. The clamp comes before the cast because a value outside 0 to 255 would not fit the
    // byte.
    trailColour.a = static_cast<uint8_t>(std::clamp(std::trunc(static_cast<float>(trailColour.a) * fade), 0.0f, 255.0f));
    // The limit equals kStrokeStep, the shortest step AddSample accepts from a glide.
    if (speed < unit || ringCount <= 0)
        return false;
    const Vector3& dir = ring[ringIndex].dir;
    position.x += speed * dir.x;
    position.y += speed * dir.y;
    position.z += speed * dir.z;
    return true;
}

int32_t BladeTrail::HitStepCount() const
{
    return hitSteps;
}

void BladeTrail::HitStep(int32_t i, Pelvane::CollisionSegment& segment)
{
    // The index is kept in range, but with no steps this still reads the first two stored points,
    // whatever they hold. Callers should go by HitStepCount.
    const int32_t k = std::clamp(i, 0, std::max(hitSteps - 1, 0));
    segment.position = Project(hitStepPoints[k]);
    segment.second = Project(hitStepPoints[k + 1]);
    const float dx = segment.second.x - segment.position.x;
    const float dy = segment.second.y - segment.position.y;
    // Each call replaces the stored length, so it belongs to the step asked for last and is
    // measured after the camera projection.
    hitLengthSq = dx * dx + dy * dy;
}

void BladeTrail::UpdateTrail(float dt, Pelvane::CollisionSegment* segment)
{
    if (!IsReady())
        return;
    BladeStyle::Values& style = BladeStyle::Get();

    // While the game stands still for an explosion nothing is thinned and the trail keeps its
    // shape. Hits are cleared, so a frozen blade cuts nothing.
    if (game_work.updateTime == 0.0f && game_work.explosionTimer > 0.0f)
    {
        if (bombStruck != 0)
        {
            for (MeshVertex* strip : {leftStrip, rightStrip})
            {
                for (int32_t i = 0; i < capacity + 2; ++i)
                    SetVertexColour(strip[i], Colour::Red);
            }
        }
        hitLengthSq = -1.0f;
        hitPathCount = 0;
        hitSteps = 0;
        return;
    }

    rotation = trailAngle;
    // The whole step between the two newest samples: the strokes of
    // consecutive updates join end to end, so that nothing the finger passed
    // over slips between them however fast it moves. The first step of a
    // stroke counts too, though the thinning may already have taken the
    // point of the first sample off the trail (the tail mark is then below
    // 0): the history still holds that sample.
    // Samples taken in one update (a fast stroke packed into one frame) are
    // each a step of their own: HitStep gives them all, this the newest.
    if (vertexCount >= 4 && touchState != 0 && headMark >= 0)
    {
        // No sample was accepted in this update, as when the finger rests, so the last step is
        // used again.
        if (hitPathCount < 2)
        {
            hitPath[0] = history[1];
            hitPath[1] = history[0];
            hitPathCount = 2;
        }
        // HitStep reads from this copy because hitPath is emptied below to collect the samples of
        // the next update.
        std::copy(hitPath, hitPath + hitPathCount, hitStepPoints);
        hitSteps = hitPathCount - 1;
        Pelvane::CollisionSegment newest;
        HitStep(hitSteps - 1, segment != nullptr ? *segment : newest);
    }
    else
    {
        hitSteps = 0;
        hitLengthSq = -1.0f;
        tailMark = -1;
        headMark = -1;
    }
    hitPathCount = 0;

    if (vertexCount < 4)
    {
        headAngle = DirectionDegrees(direction);
        direction = Vector3{};
    }
    if (style.colourMode == BladeStyle::kColourNone)
        style.colourPhase = 0.0f;

    // A touched trail with a single point is left alone, so that the start of a stroke is not
    // thinned away before its second point arrives.
    if (!(touchState != 0 && vertexCount < 3))
    {
        const float k = ThicknessFactor();
        const int32_t points = vertexCount / 2;
        // A trail that lasts no time at all loses every point at once.
        const bool vanish = !(style.trailLength > 0.0f);
        // The half-width goes from start to end thickness in 0.2 times trailLength. With a
        // trailLength of 1 and a dt of 0.02, each update takes a tenth of the difference. An end
        // thicker than the start makes this negative, and the points grow instead.
        const float shrink =
            vanish ? 0.0f : dt * (k / 0.2f) * (style.startThickness - style.endThickness) / style.trailLength;
        const float floor = k * style.endThickness;
        // Steps along the whole trail add up to -1 when no point is dropped: 20 vertices are ten
        // points of -0.1 each.
        const float colourStep = vertexCount > 0 ? -2.0f / static_cast<float>(vertexCount) : 0.0f;

        // Centre-line lengths from the tail, for the texture u.
        float lengths[kCapacity / 2 + 1];
        const bool lengthsFit = points <= kCapacity / 2;
        float running = 0.0f;
        int32_t kept = 0;
        for (int32_t i = 0; i < points && !vanish; ++i)
        {
            const int32_t from = 2 * i;
            const Vector3 centre{leftStrip[from].position[0], leftStrip[from].position[1],
                                 leftStrip[from].position[2]};
            const float ex = centre.x - leftStrip[from + 1].position[0];
            const float ey = centre.y - leftStrip[from + 1].position[1];
            const float h = std::sqrt(ex * ex + ey * ey) - shrink;
            // A shrinking point goes once it is down to the end thickness, a growing one once it
            // has reached it. With equal thicknesses neither test holds and thinning removes
            // nothing.
            if ((style.startThickness > style.endThickness && h <= floor * trailFade) ||
                (style.startThickness < style.endThickness && h >= floor))
            {
                continue;
            }

            Vector3 offset{};
            // The two newest points take the stroke's angle; the older ones are turned to face the
            // point after them, so the ribbon follows its own bends.
            const bool newest = i >= points - 2 || vertexCount < 3;
            float u = kHeadU;
            if (newest)
            {
                offset = Vector3{h * Pelvane::AngleCos(rotation), h * Pelvane::AngleSin(rotation), 0.0f};
            }
            else
            {
                float nx = leftStrip[from + 2].position[0] - centre.x;
                float ny = leftStrip[from + 2].position[1] - centre.y;
                const float along = std::sqrt(nx * nx + ny * ny);
                // Two points on the same spot leave the normal at zero, which puts both edges on
                // the centre instead of dividing by zero.
                if (along > 0.0f)
                {
                    nx /= along;
                    ny /= along;
                }
                // The right edge lies to the right of the way to the next point.
                offset = Vector3{h * ny, -h * nx, 0.0f};
                if (lengthsFit)
                    lengths[kept] = running;
                running += along;
                u = -1.0f; // set below, once the whole length is known
            }

            if (style.colourMode == BladeStyle::kColourNone)
            {
                BladeStyle::AdvanceColour(&styleColour, colourStep);
                FollowStyleColour();
            }
            const bool flip = FlipEdges(centre.x, offset.x, offset.y);
            // Kept points close up in place. The target index never passes the source index, so no
            // point is overwritten before it has been read.
            const int32_t to = 2 * kept;
            MeshVertex* strips[2] = {leftStrip, rightStrip};
            for (int side = 0; side < 2; ++side)
            {
                MeshVertex* strip = strips[side];
                const float s = side == 0 ? -1.0f : 1.0f;
                strip[to] = leftStrip[from];
                strip[to].uv[0] = u;
                strip[to].uv[1] = 0.5f;
                MeshVertex& edge = strip[to + 1];
                edge = strip[to];
                edge.position[0] = centre.x + s * offset.x;
                edge.position[1] = centre.y + s * offset.y;
                edge.uv[1] = (side == 0) != flip ? 0.0f : 1.0f;
                SetVertexColour(strip[to], trailColour);
                SetVertexColour(edge, trailColour);
            }
            ++kept;
        }

        // Texture u: the tail starts near 0 and the newest points sit at
        // 0.98; a trail longer than uvLength repeats the texture.
        const float total = running;
        const float scale = (style.uvLength > 0.0f && total > style.uvLength) ? total / style.uvLength : 1.0f;
        for (int32_t p = 0; p < kept; ++p)
        {
            if (leftStrip[2 * p].uv[0] >= 0.0f)
                continue;
            const float along = (lengthsFit && total > 0.0f) ? lengths[p] / total : 0.0f;
            // For a trail within uvLength the tail gets -0.02 and the middle 0.47, and the values
            // approach 0.96 before the newest points at 0.98. At three times uvLength the scale is
            // 3 and the tail starts at -2.02, so the texture repeats.
            const float u = kHeadU - scale * (1.0f - kHeadU * along);
            for (MeshVertex* strip : {leftStrip, rightStrip})
            {
                strip[2 * p].uv[0] = u;
                strip[2 * p + 1].uv[0] = u;
            }
        }
        if (kept > 0)
        {
            for (MeshVertex* strip : {leftStrip, rightStrip})
            {
                // The flip was decided point by point, so neighbours may disagree, and the texture
                // would twist between them. The newest point's choice is used for the whole edge,
                // and the tip takes it too.
                const float v = strip[2 * kept - 1].uv[1];
                for (int32_t p = 0; p < kept; ++p)
                    strip[2 * p + 1].uv[1] = v;
            }
        }
        vertexCount = 2 * kept;
        ringCount = std::clamp(vertexCount / 2 + 1, 0, kRingSize);
    }

    if (vertexCount >= 3)
    {
        const float pointScale = style.pointScale;
        for (MeshVertex* strip : {leftStrip, rightStrip})
        {
            // Both strips work from the left one, so they end in the same tip. Turning the
            // edge-to-centre vector by a quarter points it forward: with a half-width of 8 and a
            // pointScale of 1 the tip lies 20 units ahead. It is not counted in vertexCount, so
            // the next point overwrites it.
            const MeshVertex& centre = leftStrip[vertexCount - 2];
            const MeshVertex& edge = leftStrip[vertexCount - 1];
            const float cx = centre.position[0] - edge.position[0];
            const float cy = centre.position[1] - edge.position[1];
            MeshVertex& tip = strip[vertexCount];
            tip.position[0] = centre.position[0] - 2.5f * pointScale * cy;
            tip.position[1] = centre.position[1] + 2.5f * pointScale * cx;
            tip.position[2] = centre.position[2];
            tip.normal[0] = 0.0f;
            tip.normal[1] = 0.0f;
            tip.normal[2] = 1.0f;
            tip.uv[0] = 1.0f;
            tip.uv[1] = strip[vertexCount - 1].uv[1];
            SetVertexColour(tip, trailColour);
        }
    }

    const float target = DirectionDegrees(direction);
    // Crossing into or out of the band jumps at once instead of turning through it. Outside local
    // versus this is the range in which Draw mirrors the head, so the jump and the mirroring fall
    // together.
    if (InHeadBand(target) != InHeadBand(headAngle))
    {
        headAngle = target;
    }
    else
    {
        float difference = target - headAngle;
        if (difference > 360.0f)
            difference -= 360.0f;
        else if (difference < -360.0f)
            difference += 360.0f;
        // The turn is limited per update: from 10 towards 40 with a limit of 5, the head goes to
        // 15. It must not be negative, as std::clamp needs its lower bound to be no greater than
        // its upper one.
        const float turn = std::max(style.headTween * dt, 0.0f);
        headAngle += std::clamp(difference, -turn, turn);
    }
}

// ---------------------------------------------------------------------------
// Colours

void BladeTrail::FollowStyleColour()
{
    const BladeStyle::Values& style = BladeStyle::Get();
    // In the other modes the trail keeps a colour of its own, which NextStyleColour moves on.
    if (style.colourMode == BladeStyle::kColourNone || style.colourMode == BladeStyle::kColourLerp)
        styleColour = style.currentColour;
    if (glow > 0.0f)
    {
        const float keep = 1.0f - glow;
        // At glow 1 the critical colour shows alone. At 0.25, a critical channel of 200 and a
        // style channel of 100 give 125.
        auto mix = [keep](uint8_t c, uint8_t s) {
            return static_cast<uint8_t>(std::trunc(static_cast<float>(c) +
                                                   (static_cast<float>(s) - static_cast<float>(c)) * keep));
        };
        trailColour = Colour{mix(criticalColour.b, styleColour.b), mix(criticalColour.g, styleColour.g),
                             mix(criticalColour.r, styleColour.r), 255};
    }
    else if (touchState != 0)
    {
        trailColour = styleColour;
    }
}

void BladeTrail::NextStyleColour()
{
    BladeStyle::AdvanceColour(&styleColour, 1.0f);
}

// ---------------------------------------------------------------------------
// Drawing

bool BladeTrail::Draw(const Vector3& bladePosition)
{
    const BladeStyle::Values& style = BladeStyle::Get();
    bool ended = false;
    if (touchState != 0)
    {
        // Bit 1 means a sample came since the last Draw, bit 2 that one came before it. A touch
        // goes 1, then 2 after drawing, and 3 with the next sample. If none comes, Draw finds 2,
        // reports the end once and leaves 0. Drawing twice in one update would end a stroke early.
        ended = (touchState & 1) == 0;
        touchState = static_cast<uint8_t>((touchState & 1) << 1);
        if (ended)
        {
            if (style.flashOnCut != 0)
                StartFlash();
            if (style.releaseEffect != 0)
            {
                ParticleEffectInstance* effect =
                    ParticleManager::GetInstance().SpawnEffect(style.releaseEffect, nullptr, true);
                if (effect != nullptr)
                {
                    effect->position[0] = bladePosition.x;
                    effect->position[1] = bladePosition.y;
                    effect->position[2] = bladePosition.z;
                }
            }
        }
    }
    // The touch is dealt with first, so a release is reported even when the trail is too short to
    // draw.
    if (!IsReady() || vertexCount < 4)
        return ended;

    const Pelvane::SmartPtr<Pelvane::Texture>& texture = style.trailTexture ? style.trailTexture : defaultTexture;
    if (texture)
    {
        ApplyDepth(1.0f);
        DrawStrips(leftStrip, rightStrip, vertexCount, texture);
    }

    if (style.headTexture)
    {
        float width = style.headWidth;
        float height = style.headHeight;
        if (LocalVersusAfterIntro() && GetVirtualScreenHeight() > 0.0f)
        {
            const float factor = (GetVirtualScreenWidth() * 0.5f) / GetVirtualScreenHeight();
            width *= factor;
            height *= factor;
        }
        bool mirror;
        if (IsLocalVersusMode())
        {
            const bool turned = headAngle > 180.0f || headAngle < 0.0f;
            // The right half mirrors the head when it is turned and the left half when it is not;
            // at exactly x = 0 it is never mirrored.
            mirror = bladePosition.x > 0.0f ? turned : !turned && bladePosition.x < 0.0f;
        }
        else
        {
            mirror = headAngle > 90.0f && headAngle < 270.0f;
        }
        const MeshVertex& tip = leftStrip[vertexCount];
        const float position[3] = {tip.position[0], tip.position[1], tip.position[2]};
        const float size[3] = {width, height, 1.0f};
        // The head takes the trail's alpha, so the two fade out together.
        const Colour colour{255, 255, 255, trailColour.a};
        Pelvane::RenderTransforms::GetInstance().LoadIdentity(Pelvane::RenderTransforms::TextureSlot);
        Pelvane::DrawSpriteQuad(colour, style.headTexture, position, size, headAngle, mirror ? 1.0f : 0.0f,
                                mirror ? 0.0f : 1.0f, 0.0f, 1.0f, nullptr);
    }
    return ended;
}

// ---------------------------------------------------------------------------
// Flashes

void BladeTrail::StartFlash() const
{
    if (!IsReady())
        return;
    // Moves on to the next slot and replaces whatever flash it held, even one still fading.
    lastFlash = (lastFlash + 1) % kFlashCount;
    Flash& flash = flashes[lastFlash];
    flash.alpha = 1.0f;
    flash.count = vertexCount;
    const MeshVertex* strips[2] = {leftStrip, rightStrip};
    for (int side = 0; side < 2; ++side)
    {
        // The tip is copied too, hence the extra vertex. The slot is large enough because Init
        // limits the capacity to kCapacity.
        std::memcpy(flash.strips[side], strips[side], sizeof(MeshVertex) * static_cast<size_t>(vertexCount + 1));
        // The copy starts out invisible and gets its alpha from the first AgeFlashes.
        for (int32_t i = 0; i <= vertexCount; ++i)
            SetVertexColour(flash.strips[side][i], Colour{255, 255, 255, 0});
    }
}

void BladeTrail::AgeFlashes(float dt)
{
    for (Flash& flash : flashes)
    {
        if (!(flash.alpha > 0.0f))
            continue;
        // A flash lasts 2 units of dt. The last step may take alpha below zero; the clamp then
        // writes 0 and DrawFlashes skips the slot.
        flash.alpha -= 0.5f * dt;
        if (flash.count <= 0)
            continue;
        for (int32_t i = 0; i <= flash.count; ++i)
        {
            // Brightest at the head.
            const float alpha = std::clamp(200.0f * flash.alpha * static_cast<float>(i / 2) /
                                               static_cast<float>(flash.count),
                                           0.0f, 255.0f);
            for (auto& strip : flash.strips)
                SetVertexColour(strip[i], Colour{255, 255, 255, static_cast<uint8_t>(alpha)});
        }
    }
}

void BladeTrail::DrawFlashes()
{
    if (!flashTexture)
        return;
    for (const Flash& flash : flashes)
    {
        if (!(flash.alpha > 0.0f) || flash.count < 2)
            continue;
        ApplyDepth(kFlashDepth);
        DrawStrips(flash.strips[0], flash.strips[1], flash.count, flashTexture);
    }
}

void BladeTrail::LoadTextures()
{
    LoadGameTexture(defaultTexture, "blade.tex");
    LoadGameTexture(flashTexture, "rave_blade_glow.tex");
    texturesLoaded = true;
}

void BladeTrail::ReleaseTextures()
{
    defaultTexture = nullptr;
    flashTexture = nullptr;
    // The shared style has its own texture pointer, which Draw prefers to the default, so it has
    // to be cleared as well.
    BladeStyle::Get().trailTexture = nullptr;
    texturesLoaded = false;
    ResetFlashes();
}

bool BladeTrail::TexturesLoaded()
{
    return texturesLoaded;
}

const BladeTrail::Flash& BladeTrail::GetFlash(int32_t index)
{
    // The second modulo brings negative indices into range, so -1 gives the last slot and a caller
    // can count back from the newest flash.
    return flashes[((index % kFlashCount) + kFlashCount) % kFlashCount];
}

int32_t BladeTrail::GetLastFlashIndex()
{
    return lastFlash;
}

void BladeTrail::ResetFlashes()
{
    for (Flash& flash : flashes)
    {
        flash.alpha = 0.0f;
        flash.count = 0;
    }
    lastFlash = 0;
}

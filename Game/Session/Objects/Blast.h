// A blast ray (object type 4, "blast"): while a cut bomb explodes it makes
// one every 0.05 s at its centre. A blast is a flat textured wedge at a
// random angle, a quarter as wide at the bomb as at its far end, that grows
// very fast and is gone after three seconds. It has no collider and is
// never cut.
//
// Blasts do not draw themselves: once a frame the scene calls DrawAll,
// which writes every blast's two triangles into one file-level batch (room
// for kBatchBlasts; any further blasts are left out of that frame) and
// draws it in a single call with "bomb_explode.tex". Main thread only.
#pragma once

#include "Core/Math/Vector3.h"
#include "Game/Session/Objects/GameObject.h"
#include "Render/Models/MeshVertex.h"

#include <cstdint>

class Blast : public GameObject
{
public:
    static constexpr int32_t kBatchBlasts = 512;
    static constexpr int32_t kVerticesPerBlast = 6;
    // A blast lives this many seconds.
    static constexpr float kLifetime = 3.0f;
    // Start width and length, and their growth per second.
    static constexpr float kStartWidth = 5.0f;
    static constexpr float kStartLength = 50.0f;
    static constexpr float kWidthRate = 100.0f;
    static constexpr float kLengthRate = 2500.0f;

    Blast();

    // Starts the blast at a random angle; the arguments are ignored.
    void Init(uint32_t a, int32_t b, const Pelvane::Vector3* v) override;
    // Grows and ages the blast by the game's frame time (dt is ignored).
    void Update(float dt) override;
    void Draw() override {}
    void PostUpdate(float) override {}
    // Writes the blast's six vertices at place blastCount of the batch;
    // blastCount is left as it is.
    virtual void FillVertices();

    // Fills and draws the batch of all blasts: one texture bind, one draw.
    static void DrawAll();
    // Starts the batch afresh: the next FillVertices writes at place 0.
    static void BeginBatch();
    // The batch and the number of blasts written into it this frame.
    static const Pelvane::MeshVertex* GetBatch();
    static int32_t GetBlastCount();

    // The far end's current half-width vector and the current length vector.
    Pelvane::Vector3 side{};
    Pelvane::Vector3 reach{};
    // Half the unit vector at `rotation`, and the unit vector a quarter turn
    // on (16380 units).
    Pelvane::Vector3 sideUnit{};
    Pelvane::Vector3 lengthUnit{};
    // Seconds since Init.
    float age = 0.0f;
};

// Registers the blast kind (object type 4) and installs the scene's blast
// pass (drawBlasts).
void InstallBlast();

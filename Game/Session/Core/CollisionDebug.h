// The collision debug drawing, a development switch ("drawCollision" in the
// debug settings):
//   0  off (the default);
//   1  the object manager's collision debug switch: blade segments as lines
//      and fruit and bomb spheres as wire spheres, coloured by their hit flag;
//   2  as 1, and each fruit's and bomb's sphere shown as a shaded sphere in
//      the session's scene, drawn right after the game objects with the
//      playfield camera.
// Main thread only.
#pragma once

#include <cstdint>

namespace Pelvane
{
class Scene;
struct SceneDrawContext;
}

class GameCamera;

// Levels outside 0 to 2 count as 0.
void SetCollisionDebugLevel(int32_t level);
int32_t GetCollisionDebugLevel();

// The scene of the session's debug spheres. Made on first use and kept for
// the whole run: spheres leave it when they go, however late.
Pelvane::Scene& GetSessionScene();

// The draw context of the current camera: the view and projection the
// render transforms hold (the camera has applied its mode), the camera
// looking down -z from its view position, and the debug light.
void FillSceneDrawContext(Pelvane::SceneDrawContext& context, const GameCamera* camera);

// Draws the session's scene at level 2; nothing otherwise. Leaves the depth,
// cull and blend switches of the render device as it found them.
void DrawCollisionDebugScene();

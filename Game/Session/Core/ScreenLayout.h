// The game's virtual screen and the easing curves of its camera and effects.
//
// Everything in the game is laid out in a virtual screen of 480 x 320 units,
// widened (or heightened) to the display's aspect ratio, with the origin at
// the screen centre and y up. The sizes follow the render device's viewport
// and are read afresh on every call, so they follow a resized window.
//
// Angles here are binary angles, 65536 units a turn, with a degree taken as
// 182 units; sines come from the engine's table (Pelvane::AngleSin).
#pragma once

#include "Core/Math/Vector3.h"

// --- Virtual screen

float GetBaseVirtualWidth();  // 480
float GetBaseVirtualHeight(); // 320

// The viewport's width over its height. An empty viewport (a window not
// laid out yet) has no shape of its own and answers the base aspect, 1.5.
float GetDisplayAspect();

// 320 x aspect on displays wider than 3:2, else 480.
float GetVirtualScreenWidth();
// 480 / aspect on displays narrower than 3:2, else 320.
float GetVirtualScreenHeight();

// The viewport's size in pixels.
float GetViewportWidth();
float GetViewportHeight();

// Scales viewport pixels to virtual units (z is copied). An axis along
// which the viewport is empty gives 0. out may be in.
void ViewportToVirtual(Pelvane::Vector3* out, const Pelvane::Vector3* in);

// The span of texture coordinates, centred on a picture of the given pixel
// size, that covers a screen of the given size at one scale in x and y: u
// across and v down, each 1 along the axis that fits exactly and less along
// the one where the picture is cut. A size that is not positive gives 1, 1.
void GetCoverSpan(float screenWidth, float screenHeight, float pictureWidth, float pictureHeight, float& u, float& v);

// --- Device constants of the layout

// Texture pixels to virtual units, for the blades and the HUD controls.
float GetTextureScale();
// The particle system's size factor.
float GetParticleScale();
bool IsRetinaDisplay();
// The file-name suffix of artwork made for tablets.
const char* GetIPadFileSuffix();

// --- Easing

// sin(A t) / sin(A) with A = degrees as a binary angle: an ease that runs
// from 0 at t = 0 to 1 at t = 1 (with 90 degrees, sin(t x 90 degrees)).
// Where the table's sine of A is 0 (A near a multiple of a half turn) the
// curve degenerates to the straight line, t.
float SinEase(float t, float degrees);
// 1 - (1 - t)^2.
float EaseOutQuad(float t);
// sin(pi t b).
float SinWave(float t, float b);
// (1 - t) sin(pi x) with x = b^2 ((t + 1)^3 - 1) / 14: a wobble that dies
// away and is 0 at t = 1.
float DampedWobble(float t, float b);

// One vector image on screen as a textured quad. The sprite works out how
// many screen pixels the image covers at its position, scale and angle,
// renders the document at exactly that size with its corners on whole
// pixels, and draws the quad through the render device. It lays out only
// when created; later moves, scales and turns transform the snapped quad.
//
// Rules: main thread, with the render device set up; the owner's transform
// record outlives the sprite.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Image/Texture2D.h"
#include "Image/UITransformRecord.h"
#include "Picture/Svg/VectorImageTextureSource.h"
#include "Render/Models/MeshVertex.h"

namespace Pelvane
{

// Brings an angle into about -pi .. pi: above 3.14159 it loses 6.28318, below
// -3.14159 it gains 6.28318 (pi itself comes out as -3.1415875). Non-finite
// angles come back unchanged.
float WrapAngle(float angle);

class VectorImageSprite
{
public:
    VectorImageSprite() { Reset(); }

    void Reset();
    void Create(const SmartPtr<SvgDocument>& document, const float position[3], const float scale[2], float angle,
                const UITransformRecord* owner);
    // Records the layout, sizes and places the render, builds the quad.
    void Layout();
    void Draw();

    // Whether the last layout covers at least one pixel (else nothing is
    // rendered or drawn).
    bool HasArea() const { return hasArea; }
    const MeshVertex* GetVertices() const { return vertices; }
    Texture2D* GetTexture() const { return texture.Get(); }
    VectorImageTextureSource* GetSource() const { return source.Get(); }

    float x, y, z;
    float scaleX, scaleY;
    float angle;
    float snapX, snapY, snapZ;
    float layoutScaleX, layoutScaleY;
    float layoutAngle;

private:
    SmartPtr<VectorImageTextureSource> source;
    SmartPtr<Texture2D> texture;
    const UITransformRecord* owner;
    MeshVertex vertices[4];
    bool hasArea;
};

} // namespace Pelvane

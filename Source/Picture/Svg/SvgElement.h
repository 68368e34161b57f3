// The element tree of a vector image: styles and paints, gradients and their
// stops, the element classes with their bounds, the links by which groups
// refer to children (possibly by an id read later), the path command store,
// and the resolution of gradient references.
//
// Rules: the document element owns every other element (through its list of
// all elements) and every gradient (through its gradient table); group
// children and id-table entries are non-owning links. A tree is built once by
// the reader and only read afterwards, on one thread at a time.
#pragma once

#include "Core/Math/Vector2.h"
#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace Pelvane
{

class SvgRootElement;
class SvgRenderTarget;
struct SvgRenderState;

// A rectangle x0, y0, x1, y1; all four 0 counts as empty.
struct SvgBox
{
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;

    bool IsEmpty() const { return x0 == 0.0f && y0 == 0.0f && x1 == 0.0f && y1 == 0.0f; }
    // Empty takes the other rect; else the union.
    void Unite(const SvgBox& other);
};

enum SvgPaintKind : uint32_t
{
    SvgPaintNone = 0,
    SvgPaintColour = 1,
    SvgPaintUrl = 2,
};

struct SvgGradient;

// Colours are bytes B, G, R, A.
struct SvgPaint
{
    uint32_t kind = SvgPaintColour;
    uint8_t colour[4] = {0, 0, 0, 255};
    AsciiString id;                    // the gradient id of a url paint, without '#'
    SvgGradient* gradient = nullptr;   // bound on first resolution, not owned
};

// The affine matrix a, b, c, d, e, f: (x, y) -> (a x + c y + e, b x + d y + f).
struct SvgMatrix
{
    float m[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

    // this x other: other applies to coordinates first.
    SvgMatrix Multiply(const SvgMatrix& other) const;
    Vector2 Apply(Vector2 p) const { return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]}; }
};

struct SvgStyle
{
    float strokeWidth = 0.0f;
    bool hasStrokeWidth = false;
    SvgPaint stroke;
    bool hasStroke = false;
    SvgPaint fill;
    bool hasFill = false;
    float fillOpacity = 1.0f;
    bool hasFillOpacity = false;
    uint32_t fillRule = 0; // 0 nonzero, 1 evenodd
    bool hasFillRule = false;
    SvgMatrix transform;
    bool hasTransform = false;
};

struct SvgGradientStop
{
    float offset = -1e38f;
    uint8_t colour[4] = {255, 255, 255, 255}; // B, G, R, A
};

enum SvgGradientKind : uint32_t
{
    SvgGradientLinear = 0,
    SvgGradientRadial = 1,
};

struct SvgGradient
{
    uint32_t kind = SvgGradientLinear;
    std::vector<SvgGradientStop> stops;
    uint32_t units = 0;  // 0 not given, 1 objectBoundingBox, 2 userSpaceOnUse
    SvgMatrix transform;
    uint32_t spread = 0; // 0 not given, 1 pad, 2 reflect, 3 repeat
    AsciiString href;
    float geometry[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}; // x1 y1 x2 y2 | cx cy r fx fy
};

// A length of the document element: pixels, or a percentage of the picture.
struct SvgLength
{
    float value = 100.0f;
    bool percent = true;
    bool given = false;
};

// How a viewBox is fitted into the viewport: the alignment on each axis (0 at
// the minimum, 1 in the middle, 2 at the maximum), `none` to stretch, and
// `slice` to cover the viewport instead of meeting its nearer sides.
struct SvgAspectRatio
{
    int alignX = 1;
    int alignY = 1;
    bool none = false;
    bool slice = false;
};

enum SvgElementKind : int
{
    SvgKindRoot = 0,
    SvgKindGroup = 1,
    SvgKindEllipse = 2,
    SvgKindLine = 3,
    SvgKindPath = 4,
    SvgKindPolygon = 5,
    SvgKindPolyline = 6,
    SvgKindRect = 7,
};

class SvgElement
{
public:
    explicit SvgElement(SvgRootElement* documentElement);
    virtual ~SvgElement() = default;

    SvgElement(const SvgElement&) = delete;
    SvgElement& operator=(const SvgElement&) = delete;

    // The element's own bounds, in its own coordinates.
    virtual void GetBounds(SvgBox& out) const = 0;
    // GetBounds mapped through the style's transform (an axis-aligned box).
    virtual void GetTransformedBounds(SvgBox& out) const;
    virtual SvgStyle* GetStyle() { return &style; }
    const SvgStyle* GetStyle() const { return &style; }
    virtual SvgRootElement* GetDocumentElement() const { return documentElement; }
    virtual bool IsKind(int kind) const = 0;
    virtual void Draw(const SvgRenderState& inherited, SvgRenderTarget& target) const = 0;

    SvgStyle style;

protected:
    // For the document element, which is its own and is not listed.
    struct RootTag
    {
    };
    SvgElement(RootTag) {}

    SvgRootElement* documentElement = nullptr;
};

// How a group refers to a child, and what the id table stores. A direct link
// holds its element; an indirect one sees whatever element its target (an
// id-table entry) holds, also one registered after the link was made.
class SvgElementLink
{
public:
    SvgElementLink() = default;
    static SvgElementLink Direct(SvgElement* element);
    static SvgElementLink To(SvgElementLink* entry);

    SvgElementLink(const SvgElementLink& other) { *this = other; }
    SvgElementLink& operator=(const SvgElementLink& other);

    // The linked element, or null when the target holds none.
    SvgElement* Get() const { return indirect ? target->element : element; }

    bool indirect = false;
    SvgElement* element = nullptr;
    SvgElementLink* target = nullptr; // meaningful when indirect
};

class SvgGroup : public SvgElement
{
public:
    explicit SvgGroup(SvgRootElement* documentElement) : SvgElement(documentElement) {}

    void GetBounds(SvgBox& out) const override;
    bool IsKind(int kind) const override { return kind == SvgKindGroup; }
    void Draw(const SvgRenderState& inherited, SvgRenderTarget& target) const override;

    void AddChild(const SvgElementLink& link) { children.push_back(link); }

    std::vector<SvgElementLink> children;

protected:
    SvgGroup(RootTag tag) : SvgElement(tag) {}

    // Set while the group's children are being walked, so that a `use` that
    // leads back to an ancestor is cut instead of followed forever.
    mutable bool walking = false;
};

class SvgRootElement : public SvgGroup
{
public:
    SvgRootElement();
    ~SvgRootElement() override;

    bool IsKind(int kind) const override { return kind == SvgKindRoot || kind == SvgKindGroup; }

    // The first element registered under an id keeps it.
    void RegisterElementId(const AsciiString& id, SvgElement* element);
    // The id's entry (made unresolved when new); links copied from it see the
    // element registered later.
    SvgElementLink* GetElementLink(const AsciiString& id);
    // Called by the element constructor.
    void AddElement(SvgElement* element) { elements.push_back(element); }

    // The rectangle of user space that a picture of the given size shows,
    // stretched over it: the viewport is `width` x `height` (lengths in
    // pixels, or percentages of the picture; without them the viewBox's size,
    // else the whole picture), and the viewBox is fitted into it as
    // `preserveAspectRatio` says. An empty viewBox or viewport gives a box of
    // no area.
    SvgBox GetViewport(float pictureWidth, float pictureHeight) const;

    std::map<AsciiString, std::unique_ptr<SvgGradient>> gradients;
    std::map<AsciiString, std::unique_ptr<SvgElementLink>> elementIds;
    std::list<SvgElement*> elements;
    SvgBox viewBox;
    bool hasViewBox = false;
    SvgLength width;
    SvgLength height;
    SvgAspectRatio aspectRatio;
};

class SvgEllipse : public SvgElement
{
public:
    using SvgElement::SvgElement;
    void GetBounds(SvgBox& out) const override { out = {cx - rx, cy - ry, cx + rx, cy + ry}; }
    bool IsKind(int kind) const override { return kind == SvgKindEllipse; }
    void Draw(const SvgRenderState& inherited, SvgRenderTarget& target) const override;

    float cx = 0.0f, cy = 0.0f, rx = 0.0f, ry = 0.0f;
};

class SvgLine : public SvgElement
{
public:
    using SvgElement::SvgElement;
    void GetBounds(SvgBox& out) const override;
    bool IsKind(int kind) const override { return kind == SvgKindLine; }
    void Draw(const SvgRenderState& inherited, SvgRenderTarget& target) const override;

    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
};

enum SvgPathCommand : uint8_t
{
    SvgPathMove = 0,
    SvgPathLine = 1,
    SvgPathQuad = 2,
    SvgPathCubic = 3,
    SvgPathArc = 4,
    SvgPathClose = 5,
    SvgPathEnd = 6,
};

// The receiver of path commands: the path element's store records them, the
// render target draws them.
class SvgPathReceiver
{
public:
    virtual ~SvgPathReceiver() = default;
    virtual void MoveTo(const Vector2& p) = 0;
    virtual void LineTo(const Vector2& p) = 0;
    virtual void QuadTo(const Vector2& control, const Vector2& end) = 0;
    virtual void CubicTo(const Vector2& control1, const Vector2& control2, const Vector2& end) = 0;
    virtual void ArcTo(const Vector2& radii, float angle, bool largeArc, bool sweep, const Vector2& end) = 0;
    virtual void Close() = 0;
    virtual void End() = 0;
};

// The command store of a path: codes, their floats, and the bounds of the
// segments recorded so far.
class SvgPathSink : public SvgPathReceiver
{
public:
    void MoveTo(const Vector2& p) override;
    void LineTo(const Vector2& p) override;
    void QuadTo(const Vector2& control, const Vector2& end) override;
    void CubicTo(const Vector2& control1, const Vector2& control2, const Vector2& end) override;
    void ArcTo(const Vector2& radii, float angle, bool largeArc, bool sweep, const Vector2& end) override;
    void Close() override { commands.push_back(SvgPathClose); }
    void End() override { commands.push_back(SvgPathEnd); }

    // Feeds the recorded commands to a receiver, in order.
    void Replay(SvgPathReceiver& receiver) const;

    std::vector<uint8_t> commands;
    std::vector<float> coordinates;
    SvgBox bounds;

private:
    Vector2 Start() const;
    void Grow(const SvgBox& segment) { bounds.Unite(segment); }
};

// The bounds of one elliptical arc segment from p0 to p1 (radii and angle as
// in path data, the angle in radians).
SvgBox SvgArcBounds(Vector2 p0, Vector2 p1, float rx, float ry, float angle, bool largeArc, bool sweep);

class SvgPath : public SvgElement, public SvgPathSink
{
public:
    using SvgElement::SvgElement;
    void GetBounds(SvgBox& out) const override { out = bounds; }
    bool IsKind(int kind) const override { return kind == SvgKindPath; }
    void Draw(const SvgRenderState& inherited, SvgRenderTarget& target) const override;
};

class SvgPolyline : public SvgElement
{
public:
    using SvgElement::SvgElement;
    void GetBounds(SvgBox& out) const override { out = bounds; }
    bool IsKind(int kind) const override { return kind == SvgKindPolyline; }
    void Draw(const SvgRenderState& inherited, SvgRenderTarget& target) const override;

    // Computes `bounds` from `points`.
    void ComputeBounds();

    SvgBox bounds;
    std::vector<Vector2> points;

protected:
    void DrawPoints(const SvgRenderState& inherited, SvgRenderTarget& target, bool closed) const;
};

class SvgPolygon : public SvgPolyline
{
public:
    using SvgPolyline::SvgPolyline;
    bool IsKind(int kind) const override { return kind == SvgKindPolygon || kind == SvgKindPolyline; }
    void Draw(const SvgRenderState& inherited, SvgRenderTarget& target) const override;
};

class SvgRect : public SvgElement
{
public:
    using SvgElement::SvgElement;
    void GetBounds(SvgBox& out) const override { out = {x0, y0, x1, y1}; }
    bool IsKind(int kind) const override { return kind == SvgKindRect; }
    void Draw(const SvgRenderState& inherited, SvgRenderTarget& target) const override;

    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f, rx = 0.0f, ry = 0.0f;
};

// Stores the gradient under the id, replacing (and freeing) an earlier one.
void RegisterSvgGradientId(SvgRootElement& documentElement, const AsciiString& id, std::unique_ptr<SvgGradient> gradient);
// Follows the gradient's href once (a chain is followed once, a cycle ends),
// inheriting stops, units and spread; then defaults units and spread.
void ResolveSvgGradientHref(SvgGradient& gradient, SvgRootElement& documentElement);
// Binds a url paint to its gradient and resolves the gradient's references.
void ResolveSvgPaint(SvgPaint& paint, SvgRootElement& documentElement);

} // namespace Pelvane

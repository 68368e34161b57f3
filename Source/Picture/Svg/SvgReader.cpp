// The vector-image reader. Sections: presentation attributes and `style`,
// shapes, containers, gradients, the document and paint binding.
#include "Picture/Svg/SvgReader.h"

#include "Picture/Svg/SvgValues.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <strings.h>

namespace Pelvane
{

// ---------------------------------------------------------------- attributes

namespace
{

using AttributeHandler = void (*)(const char* value, SvgStyle& style);

// Parses into a local paint, so text that cannot be read leaves the style as it was. The flag is
// set together with the value, and SvgRenderState::Merge copies a field only when its flag is set;
// an element without a readable fill keeps the inherited one.
void ReadFill(const char* value, SvgStyle& style)
{
    SvgPaint paint;
    if (ParseSvgPaint(value, paint))
    {
        style.fill = paint;
        style.hasFill = true;
    }
}

void ReadStroke(const char* value, SvgStyle& style)
{
    SvgPaint paint;
    if (ParseSvgPaint(value, paint))
    {
        style.stroke = paint;
        style.hasStroke = true;
    }
}

void ReadFillOpacity(const char* value, SvgStyle& style)
{
    // The number may land in the style before the outcome is known; it is the flag that makes it
    // count, since Merge looks at nothing else.
    if (ReadSvgNumberPercent(value, style.fillOpacity))
        style.hasFillOpacity = true;
}

void ReadStrokeWidth(const char* value, SvgStyle& style)
{
    if (ReadSvgNumberPercent(value, style.strokeWidth))
        style.hasStrokeWidth = true;
}

void ReadFillRule(const char* value, SvgStyle& style)
{
    // Keywords match in either case. 1 is the value FillThenStroke tests for even-odd, and 0 leads
    // to non-zero. Other text changes neither field, so an earlier or inherited rule stays in
    // force.
    if (strcasecmp(value, "nonzero") == 0)
    {
        style.fillRule = 0;
        style.hasFillRule = true;
    }
    else if (strcasecmp(value, "evenodd") == 0)
    {
        style.fillRule = 1;
        style.hasFillRule = true;
    }
}

// One row of the lookup table. Names are compared with strcmp, so "Fill" does not match "fill".
struct Attribute
{
    const char* name;
    AttributeHandler handler; // null: accepted and ignored
};

// The presentation attributes, sorted by name once, on first use.
const std::vector<Attribute>& AttributeTable()
{
    // A function-local static is built on the first call and shared afterwards. The rows are
    // written in no particular order, so a new one can go anywhere in the list.
    static const std::vector<Attribute> table = [] {
        std::vector<Attribute> t = {
            {"fill", ReadFill},
            {"fill-opacity", ReadFillOpacity},
            {"fill-rule", ReadFillRule},
            {"stroke", ReadStroke},
            {"stroke-width", ReadStrokeWidth},
            {"clip", nullptr},
            {"color", nullptr},
            {"cursor", nullptr},
            {"display", nullptr},
            {"overflow", nullptr},
            {"visibility", nullptr},
            {"clip-path", nullptr},
            {"clip-rule", nullptr},
            {"mask", nullptr},
            {"opacity", nullptr},
            {"enable-background", nullptr},
            {"filter", nullptr},
            {"flood-color", nullptr},
            {"flood-opacity", nullptr},
            {"lighting-color", nullptr},
            {"stop-color", nullptr},
            {"stop-opacity", nullptr},
            {"pointer-events", nullptr},
            {"color-interpolation", nullptr},
            {"color-interpolation-filters", nullptr},
            {"color-profile", nullptr},
            {"color-rendering", nullptr},
            {"image-rendering", nullptr},
            {"marker", nullptr},
            {"marker-end", nullptr},
            {"marker-mid", nullptr},
            {"marker-start", nullptr},
            {"shape-rendering", nullptr},
            {"stroke-dasharray", nullptr},
            {"stroke-dashoffset", nullptr},
            {"stroke-linecap", nullptr},
            {"stroke-linejoin", nullptr},
            {"stroke-miterlimit", nullptr},
            {"stroke-opacity", nullptr},
        };
        // The order must be the one the binary search in ApplySvgPresentationAttribute uses,
        // strcmp on the name; a different comparison in either place would make lookups miss.
        std::sort(t.begin(), t.end(), [](const Attribute& a, const Attribute& b) { return std::strcmp(a.name, b.name) < 0; });
        return t;
    }();
    return table;
}

// Tests the ASCII ranges directly, so the result does not depend on the locale, and bytes above
// 127 simply end a name.
bool IsDeclarationNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Splits a `style` text into declarations and passes each that is short
// enough (name under 32 characters, value under 256) to apply(name, value).
template <typename Apply>
void ForEachDeclaration(const char* text, Apply apply)
{
    // For "fill:red;stroke:blue" the first pass finds the name "fill" and the value "red", then
    // continues after the semicolon; the second finds "stroke" and "blue", stops on the
    // terminator, and the next pass returns.
    const char* p = text;
    while (true)
    {
        p = SkipSvgBlanks(p);
        if (*p == 0)
            return;
        const char* name = p;
        while (IsDeclarationNameCharacter(*p))
            ++p;
        const size_t nameLength = size_t(p - name);
        p = SkipSvgBlanks(p);
        // Without a colon this is no declaration, so reading resumes after the next semicolon:
        // "foo bar;fill:red" still yields fill. A stray semicolon also lands here with an empty
        // name and is stepped over, so the loop moves forward on each pass.
        if (*p != ':')
        {
            p = std::strchr(p, ';');
            if (!p)
                return;
            ++p;
            continue;
        }
        const char* value = SkipSvgBlanks(p + 1);
        // The value runs to the next semicolon whatever stands between, quotes and brackets
        // included, and blanks before that semicolon remain part of it.
        const char* end = std::strchr(value, ';');
        if (!end)
            end = value + std::strlen(value);
        const size_t valueLength = size_t(end - value);
        // The pieces are not terminated inside the text, so they are copied first. The copies die
        // at the end of this statement: apply must not keep the pointers.
        if (nameLength < 32 && valueLength < 256)
            apply(std::string(name, nameLength).c_str(), std::string(value, valueLength).c_str());
        p = *end == ';' ? end + 1 : end;
    }
}

// The attribute as a number, when present and starting with one (units after
// it are ignored).
bool QueryNumber(const TiXmlElement& xml, const char* name, float& out)
{
    const char* text = xml.Attribute(name);
    if (!text)
        return false;
    const char* end = nullptr;
    const double value = ParseSvgDouble(text, &end);
    // An end pointer that has not moved means no number was read. The output is written only after
    // this test, so callers keep their own value on failure.
    if (end == text)
        return false;
    out = float(value);
    return true;
}

// Covers a missing attribute and an unreadable one alike: width="abc" with a fallback of 0 gives
// 0, the same as no width at all.
float NumberOr(const TiXmlElement& xml, const char* name, float fallback)
{
    float value = fallback;
    return QueryNumber(xml, name, value) ? value : fallback;
}

} // namespace

bool ApplySvgPresentationAttribute(const char* name, const char* value, SvgStyle& style)
{
    const std::vector<Attribute>& table = AttributeTable();
    // The search gives the first name not less than the wanted one, which need not be equal:
    // "fill-x" lands on "filter". The strcmp below turns that into a miss.
    auto it = std::lower_bound(table.begin(), table.end(), name,
                               [](const Attribute& a, const char* n) { return std::strcmp(a.name, n) < 0; });
    if (it == table.end() || std::strcmp(it->name, name) != 0)
        return false;
    // Names with a null handler still return true, which tells the caller that the name is known
    // and needs no further test.
    if (it->handler)
        it->handler(value, style);
    return true;
}

void ReadSvgPresentationAttributes(const TiXmlElement& xml, SvgElement& element)
{
    SvgStyle& style = *element.GetStyle();
    for (const TiXmlAttribute* a = xml.FirstAttribute(); a; a = a->Next())
    {
        // "transform" is not in the table, so it falls through to the test below. For the same
        // reason a transform written inside `style` has no effect, because ReadSvgStyleAttribute
        // goes through the table alone.
        if (ApplySvgPresentationAttribute(a->Name(), a->Value(), style))
            continue;
        if (std::strcmp(a->Name(), "transform") == 0)
        {
            // A separate matrix keeps a transform that fails to parse from disturbing the one in
            // the style.
            SvgMatrix matrix;
            if (ParseSvgTransform(a->Value(), matrix))
            {
                style.transform = matrix;
                style.hasTransform = true;
            }
        }
    }
}

void ReadSvgStyleAttribute(const TiXmlElement& xml, SvgElement& element)
{
    const char* text = xml.Attribute("style");
    if (!text)
        return;
    SvgStyle& style = *element.GetStyle();
    // Declarations are applied in the order written, so the last readable one for a name wins.
    // Unknown names return false, which is ignored here.
    ForEachDeclaration(text, [&](const char* name, const char* value) { ApplySvgPresentationAttribute(name, value, style); });
}

void RegisterSvgElementId(const TiXmlElement& xml, SvgElement& element)
{
    const char* id = xml.Attribute("id");
    // An empty id is treated as none. The registry belongs to the document element, so ids share
    // one namespace across all nested groups.
    if (id && *id)
        element.GetDocumentElement()->RegisterElementId(AsciiString(id), &element);
}

void ApplySvgStopAttribute(const char* name, const char* value, SvgGradientStop& stop)
{
    if (strcasecmp(name, "stop-color") == 0)
    {
        ParseSvgColour(value, stop.colour); // a colour sets alpha 255
    }
    else if (strcasecmp(name, "stop-opacity") == 0)
    {
        float opacity = 0.0f;
        const float alpha = ReadSvgNumberPercent(value, opacity) ? opacity * 255.0f : 0.0f;
        // Clamps before the cast, as converting an out-of-range float to uint8_t is undefined. An
        // opacity of 0.5 gives 127.5 and is cut to 127; 1.5 gives 255. The negated comparison also
        // sends NaN to 0.
        stop.colour[3] = !(alpha > 0.0f) ? 0 : alpha >= 255.0f ? 255 : uint8_t(alpha);
    }
    else if (strcasecmp(name, "offset") == 0)
    {
        float offset = 0.0f;
        stop.offset = ReadSvgNumberPercent(value, offset) ? offset : 0.0f;
    }
}

// ---------------------------------------------------------------- shapes

namespace
{

// Registers the id, then reads the attributes and `style` (style wins).
void ReadShapeStyle(const TiXmlElement& xml, SvgElement& element)
{
    // Callers create the element only after their size checks, so a shape that was rejected never
    // registers its id.
    RegisterSvgElementId(xml, element);
    ReadSvgPresentationAttributes(xml, element);
    ReadSvgStyleAttribute(xml, element);
}

void ReadGroupStyle(const TiXmlElement& xml, SvgElement& element)
{
    RegisterSvgElementId(xml, element);
    ReadSvgStyleAttribute(xml, element);
    ReadSvgPresentationAttributes(xml, element);
}

// Creates an element tied to the same document element as its parent and appends it to the
// parent's children. The returned pointer lets the caller fill in the fields afterwards.
template <typename T>
T* AddElement(SvgGroup& parent)
{
    T* element = new T(parent.GetDocumentElement());
    parent.AddChild(SvgElementLink::Direct(element));
    return element;
}

void ReadChildren(const TiXmlElement& xml, SvgGroup& group)
{
    for (const TiXmlElement* child = xml.FirstChildElement(); child; child = child->NextSiblingElement())
    {
        // The first reader that claims the name ends the search. The gradient reader's result is
        // dropped, so an unknown element is passed over together with everything inside it. Groups
        // come back here through ReadSvgContainer, so the recursion is as deep as the nesting.
        if (!ReadSvgShape(*child, group) && !ReadSvgContainer(*child, group))
            ReadSvgGradient(*child, group);
    }
}

} // namespace

bool ReadSvgShape(const TiXmlElement& xml, SvgGroup& parent)
{
    const std::string& name = xml.ValueStr();
    if (name == "rect")
    {
        const float x = NumberOr(xml, "x", 0.0f);
        const float y = NumberOr(xml, "y", 0.0f);
        const float width = NumberOr(xml, "width", 0.0f);
        const float height = NumberOr(xml, "height", 0.0f);
        // Written as a negated test so that NaN is rejected along with zero and negative sizes.
        // True is still returned, because the name was recognised and no other reader should try
        // it.
        if (!(width > 0.0f && height > 0.0f))
            return true;
        SvgRect* rect = AddElement<SvgRect>(parent);
        rect->x0 = x;
        rect->y0 = y;
        // Stored as corners rather than a size: x 10 with width 30 becomes 10 to 40.
        rect->x1 = x + width;
        rect->y1 = y + height;
        rect->rx = NumberOr(xml, "rx", 0.0f);
        rect->ry = NumberOr(xml, "ry", 0.0f);
        ReadShapeStyle(xml, *rect);
        return true;
    }
    if (name == "circle" || name == "ellipse")
    {
        float rx = 0.0f;
        float ry = 0.0f;
        if (name == "circle")
        {
            // A circle is kept as an ellipse with equal radii, so there is a single element kind
            // to draw. Without a readable r no element is made.
            if (!QueryNumber(xml, "r", rx))
                return true;
            ry = rx;
        }
        else
        {
            rx = NumberOr(xml, "rx", 0.0f);
            ry = NumberOr(xml, "ry", 0.0f);
        }
        if (!(rx > 0.0f && ry > 0.0f))
            return true;
        SvgEllipse* ellipse = AddElement<SvgEllipse>(parent);
        ellipse->cx = NumberOr(xml, "cx", 0.0f);
        ellipse->cy = NumberOr(xml, "cy", 0.0f);
        ellipse->rx = rx;
        ellipse->ry = ry;
        ReadShapeStyle(xml, *ellipse);
        return true;
    }
    if (name == "line")
    {
        SvgLine* line = AddElement<SvgLine>(parent);
        line->x1 = NumberOr(xml, "x1", 0.0f);
        line->y1 = NumberOr(xml, "y1", 0.0f);
        line->x2 = NumberOr(xml, "x2", 0.0f);
        line->y2 = NumberOr(xml, "y2", 0.0f);
        ReadShapeStyle(xml, *line);
        return true;
    }
    if (name == "polyline" || name == "polygon")
    {
        // A polygon differs from a polyline only in its class, whose Draw closes the outline. The
        // element exists even when `points` is missing; DrawPoints skips it if it has fewer than
        // two points.
        SvgPolyline* poly = name == "polygon" ? AddElement<SvgPolygon>(parent) : AddElement<SvgPolyline>(parent);
        ReadShapeStyle(xml, *poly);
        if (const char* points = xml.Attribute("points"))
            ReadSvgPoints(points, poly->points);
        // Must follow the reading of the points, since the bounds are taken from them and later
        // passed to BeginShape.
        poly->ComputeBounds();
        return true;
    }
    if (name == "path")
    {
        const char* d = xml.Attribute("d");
        // A path without data creates no element at all, so it leaves neither a child nor an id.
        if (!d || !*d)
            return true;
        SvgPath* path = AddElement<SvgPath>(parent);
        ReadShapeStyle(xml, *path);
        ReadSvgPathData(d, *path);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- containers

bool ReadSvgContainer(const TiXmlElement& xml, SvgGroup& parent)
{
    const std::string& name = xml.ValueStr();
    if (name == "g" || name == "defs")
    {
        SvgGroup* group = new SvgGroup(parent.GetDocumentElement());
        // Only a `g` joins the parent's children and is drawn in place. A `defs` group is read the
        // same way so that its content registers ids, but it stays out of the tree.
        if (name == "g")
            parent.AddChild(SvgElementLink::Direct(group));
        ReadGroupStyle(xml, *group);
        ReadChildren(xml, *group);
        if (name == "defs")
            group->children.clear(); // reachable by id only
        return true;
    }
    if (name == "use")
    {
        const char* href = xml.Attribute("xlink:href");
        // Only references within the same document, written "#name", are followed; others are
        // accepted and produce nothing.
        if (!href || href[0] != '#')
            return true;
        SvgRootElement* root = parent.GetDocumentElement();
        // The `use` becomes a group of its own around a link to the target. Its style and position
        // live on that group, so several `use` elements can share one target without changing it.
        SvgGroup* group = AddElement<SvgGroup>(parent);
        group->AddChild(SvgElementLink::To(root->GetElementLink(AsciiString(href + 1))));
        ReadGroupStyle(xml, *group);
        SvgMatrix move;
        move.m[4] = NumberOr(xml, "x", 0.0f);
        move.m[5] = NumberOr(xml, "y", 0.0f);
        SvgStyle& style = *group->GetStyle();
        // Has to come after ReadGroupStyle, which would otherwise overwrite the combined matrix.
        // The move is the right-hand factor, as a child's transform is in Merge, so it acts inside
        // the element's own transform.
        style.transform = (style.hasTransform ? style.transform : SvgMatrix()).Multiply(move);
        // Set even if no transform attribute was given, because Merge would skip the x and y
        // offset without it.
        style.hasTransform = true;
        return true;
    }
    // Nested `symbol` and `svg` elements are claimed but not entered, so their content is left
    // out.
    return name == "symbol" || name == "svg";
}

// ---------------------------------------------------------------- gradients

bool ReadSvgGradient(const TiXmlElement& xml, SvgGroup& parent)
{
    const std::string& name = xml.ValueStr();
    const bool linear = name == "linearGradient";
    if (!linear && name != "radialGradient")
        return false;

    // Held by a unique_ptr until it is registered; a gradient without an id cannot be referenced
    // and is freed on return.
    auto gradient = std::make_unique<SvgGradient>();
    gradient->kind = linear ? SvgGradientLinear : SvgGradientRadial;
    for (const TiXmlElement* child = xml.FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (child->ValueStr() != "stop")
            continue;
        SvgGradientStop stop;
        for (const TiXmlAttribute* a = child->FirstAttribute(); a; a = a->Next())
        {
            if (std::strcmp(a->Name(), "style") == 0)
                ForEachDeclaration(a->Value(), [&](const char* n, const char* v) { ApplySvgStopAttribute(n, v, stop); });
            else
                ApplySvgStopAttribute(a->Name(), a->Value(), stop);
        }
        gradient->stops.push_back(stop);
    }

    // A missing attribute leaves the field's default alone, whereas a value that matches no
    // keyword stores 0. The spread method below works the same way.
    if (const char* units = xml.Attribute("gradientUnits"))
        gradient->units = strcasecmp(units, "objectBoundingBox") == 0 ? 1 : strcasecmp(units, "userSpaceOnUse") == 0 ? 2 : 0;
    if (const char* spread = xml.Attribute("spreadMethod"))
        gradient->spread = strcasecmp(spread, "pad") == 0       ? 1
                           : strcasecmp(spread, "reflect") == 0 ? 2
                           : strcasecmp(spread, "repeat") == 0  ? 3
                                                                : 0;
    if (const char* transform = xml.Attribute("gradientTransform"))
        ParseSvgTransform(transform, gradient->transform);
    if (const char* href = xml.Attribute("xlink:href"))
    {
        href = SkipSvgBlanks(href);
        // Drops the leading character, so "#base" is stored as "base", the form in which ids are
        // registered.
        if (*href)
            gradient->href = AsciiString(href + 1);
    }

    // Keeps apart two cases: an absent attribute leaves the default already in place, while a
    // present but unreadable one becomes 0. With no x2 the value stays 1; with x2="abc" it is 0.
    auto number = [&](const char* attribute, float& out) {
        if (const char* text = xml.Attribute(attribute))
        {
            if (!ReadSvgNumberPercent(text, out))
                out = 0.0f;
        }
    };
    float* g = gradient->geometry;
    if (linear)
    {
        g[0] = 0.0f;
        g[1] = 0.0f;
        g[2] = 1.0f;
        g[3] = 0.0f;
        number("x1", g[0]);
        number("y1", g[1]);
        number("x2", g[2]);
        number("y2", g[3]);
    }
    else
    {
        g[0] = 0.5f;
        g[1] = 0.5f;
        g[2] = 0.5f;
        number("cx", g[0]);
        number("cy", g[1]);
        number("r", g[2]);
        // The focal point defaults to the centre, so this copy must come after cx and cy are read
        // and before fx and fy: cx 0.3 without an fx gives a focus at 0.3.
        g[3] = g[0];
        g[4] = g[1];
        number("fx", g[3]);
        number("fy", g[4]);
    }

    const char* id = xml.Attribute("id");
    // The parent serves only to reach the document element. A gradient never becomes a child, so
    // it is not drawn by itself.
    if (id)
        RegisterSvgGradientId(*parent.GetDocumentElement(), AsciiString(id), std::move(gradient));
    return true;
}

// ---------------------------------------------------------------- document

SvgRootElement* ReadSvgDocument(const TiXmlElement& xml)
{
    if (xml.ValueStr() != "svg")
        return nullptr;
    // The root has to exist before any child is read, because each element is constructed with a
    // pointer to it and ids are registered there.
    SvgRootElement* root = new SvgRootElement();
    ReadChildren(xml, *root);
    ReadSvgPresentationAttributes(xml, *root);
    ReadSvgStyleAttribute(xml, *root);
    // A negative size is an error that leaves the attribute out; a size of
    // zero draws nothing.
    float box[4];
    if (const char* viewBox = xml.Attribute("viewBox");
        viewBox && ParseSvgViewBox(viewBox, box) && box[2] >= 0.0f && box[3] >= 0.0f)
    {
        // The attribute gives an origin and a size, the field holds corners: "10 20 100 50"
        // becomes 10, 20, 110, 70.
        root->viewBox = {box[0], box[1], box[0] + box[2], box[1] + box[3]};
        root->hasViewBox = true;
    }
    // Each length is parsed into a local first, so unreadable or negative text leaves the root's
    // default in place.
    for (auto [name, length] : {std::pair{"width", &root->width}, {"height", &root->height}})
    {
        SvgLength value;
        if (const char* text = xml.Attribute(name); text && ParseSvgLength(text, value) && value.value >= 0.0f)
            *length = value;
    }
    if (const char* text = xml.Attribute("preserveAspectRatio"))
        ParseSvgAspectRatio(text, root->aspectRatio);

    // Bind paints breadth first over what is drawn; each group is walked
    // once, so a `use` that leads back to an ancestor ends the walk.
    std::deque<const SvgGroup*> queue{root};
    // Binding waits until the whole tree is read, so a shape may name a gradient that is defined
    // further down.
    std::set<const SvgElement*> walked{root};
    while (!queue.empty())
    {
        const SvgGroup* group = queue.front();
        queue.pop_front();
        for (const SvgElementLink& link : group->children)
        {
            SvgElement* child = link.Get();
            if (!child)
                continue;
            SvgStyle& style = *child->GetStyle();
            // Only paints set on the element itself are looked up. An inherited paint is bound on
            // the group that set it and reaches the shape through Merge.
            if (style.hasStroke)
                ResolveSvgPaint(style.stroke, *root);
            if (style.hasFill)
                ResolveSvgPaint(style.fill, *root);
            // insert reports false for a group already seen, which keeps it out of the queue. The
            // kind test is what makes the cast below valid.
            if (child->IsKind(SvgKindGroup) && walked.insert(child).second)
                queue.push_back(static_cast<const SvgGroup*>(child));
        }
    }
    return root;
}

} // namespace Pelvane

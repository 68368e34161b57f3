/*
 * Shows text in the UI as a flat layout of lines or, when the radius is not zero, as one curved
 * line; the component owns whichever object exists and deletes it before building another.
 * Property changes set dirty flags, which Update works off in a fixed order while the component is
 * visible: rebuild, text, colours, clipping, auto-size. Clipping decides whether the text can be
 * seen at all, and Render relies on that result when it places and draws the object. A build
 * without a usable font leaves the rebuild flag set, so it is tried again on a later update.
 */
#include "UI/Components/Text/ComponentText.h"

#include "IO/Documents/StringTable.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Text/ColourMarkup.h"
#include "Text/FontFace.h"
#include "Text/FontManager.h"
#include "Text/LineBreak.h"
#include "Text/StyledTextLine.h"
#include "Text/TextLayout.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace KestUI
{

using Pelvane::AsciiString;
using Pelvane::Colour;
using Pelvane::Vector3;

// GetDisplayText returns these in place of the text, so a bad key is visible on screen.
const char* const TextWrongTableMessage = "!! WRONG TABLE !!";
const char* const TextStringNotFoundMessage = "STRING NOT FOUND";

namespace
{

// Arc length per degree of radius.
constexpr float kRadiansPerDegree = 0.017453292f;
// Box size of a text that sizes itself along that axis.
constexpr int32_t kAutoSizeBox = 2048;
// Tolerance of the pixel-snap test on rotation and scale.
constexpr float kSnapTolerance = 0.0001f;
// Text height assumed for curved text when aligning vertically.
constexpr float kCurvedTextHeight = 30.0f;

// Whether the word starts at text, ASCII case ignored.
bool MatchWord(const char* text, const char* word, size_t& length)
{
    // Set even when the match fails. After a chain of attempts it holds the length of the last
    // word tried, so it is meaningful only after a success.
    length = std::strlen(word);
    return strncasecmp(text, word, length) == 0;
}

uint8_t Channel(uint8_t a, uint8_t b)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(a) * b / 255u);
}

bool AboutOne(float value)
{
    return std::fabs(value - 1.0f) <= kSnapTolerance;
}

} // namespace

// ----- UITextClipPolygon -----

void UITextClipPolygon::GetBoundingBox(float& minX, float& minY, float& maxX, float& maxY) const
{
    Pelvane::Vector2 min, max;
    polygon.GetBounds(min, max);
    minX = min.x;
    minY = min.y;
    maxX = max.x;
    maxY = max.y;
}

uint32_t UITextClipPolygon::GetEdgeCount() const
{
    return static_cast<uint32_t>(polygon.GetEdgeCount());
}

// The edge index is not checked here: it must be below GetEdgeCount().
void UITextClipPolygon::GetEdgeLine(uint32_t edge, float& nx, float& ny, float& d) const
{
    const UIPolygonEdge& e = polygon.GetEdges()[edge];
    nx = e.normalX;
    ny = e.normalY;
    d = e.distance;
}

float UITextClipPolygon::SignedDistance(uint32_t edge, float x, float y) const
{
    return UIPolygon::EdgeDistance(polygon.GetEdges()[edge], Pelvane::Vector2{x, y});
}

// ----- ComponentText -----

ComponentText::ComponentText()
{
    SetComponentType(&ComponentTypes::ComponentText);
    ComponentPropertyList& strings = GetPropertyList(UIPT_string);
    ComponentPropertyList& floats = GetPropertyList(UIPT_float);
    ComponentPropertyList& ints = GetPropertyList(UIPT_int);
    ComponentPropertyList& colours = GetPropertyList(UIPT_colour);
    ComponentPropertyList& bools = GetPropertyList(UIPT_bool);
    ComponentPropertyList& vectors = GetPropertyList(UIPT_vector3);
    const Colour white = Colour::White;

    textProperty = strings.GetOrAdd<AsciiString>("text", AsciiString());
    radiusProperty = floats.GetOrAdd<float>("radius", 0.0f);
    fontNameProperty = strings.GetOrAdd<AsciiString>("fontName", AsciiString());
    fontSizeProperty = floats.GetOrAdd<float>("fontSize", 1.0f);
    maxLinesProperty = ints.GetOrAdd<int32_t>("maxLines", 1);
    insideColourProperty = colours.GetOrAdd<Colour>("insideColour", white);
    outsideColourProperty = colours.GetOrAdd<Colour>("outsideColour", white);
    verticalSpacingProperty = ints.GetOrAdd<int32_t>("verticalSpacing", 1);
    horizontalSpacingProperty = ints.GetOrAdd<int32_t>("horizontalSpacing", 1);
    dropShadowStyleProperty = ints.GetOrAdd<int32_t>("dropShadowStyle", 0);
    strokeSizeProperty = floats.GetOrAdd<float>("strokeSize", 1.0f);
    strokeColourProperty = colours.GetOrAdd<Colour>("strokeColour", white);
    softShadowSizeProperty = floats.GetOrAdd<float>("softShadowSize", 1.0f);
    softShadowColourProperty = colours.GetOrAdd<Colour>("softShadowColour", white);
    softShadowOffsetProperty = vectors.GetOrAdd<Vector3>("softShadowOffset", Vector3{0, 0, 0});
    innerGlowSizeProperty = floats.GetOrAdd<float>("innerGlowSize", 0.0f);
    innerGlowColourProperty = colours.GetOrAdd<Colour>("innerGlowColour", white);
    bevelEnabledProperty = bools.GetOrAdd<bool>("bevelEnabled", false);
    bevelSizeProperty = floats.GetOrAdd<float>("bevelSize", 0.0f);
    bevelDepthProperty = floats.GetOrAdd<float>("bevelDepth", 0.0f);
    bevelAzimuthProperty = floats.GetOrAdd<float>("bevelAzimuth", 0.0f);
    bevelZenithProperty = floats.GetOrAdd<float>("bevelZenith", 0.0f);
    bevelColourAProperty = colours.GetOrAdd<Colour>("bevelColourA", white);
    bevelColourBProperty = colours.GetOrAdd<Colour>("bevelColourB", white);
    alignmentProperty = strings.GetOrAdd<AsciiString>("alignment", AsciiString());
    localiseTextProperty = bools.GetOrAdd<bool>("localiseText", false);
    useGradientProperty = bools.GetOrAdd<bool>("useGradient", false);
    clipProperty = strings.GetOrAdd<AsciiString>("clip", AsciiString());
    confineToHeightProperty = bools.GetOrAdd<bool>("confineToHeight", false);
    maxArcDegreesProperty = ints.GetOrAdd<int32_t>("MaxArcDegrees", 153);
    useMetallicGradientProperty = bools.GetOrAdd<bool>("useMetallicGradient", false);
    metallicColourProperty[0] = colours.GetOrAdd<Colour>("metallicColourA", white);
    metallicColourProperty[1] = colours.GetOrAdd<Colour>("metallicColourB", white);
    metallicColourProperty[2] = colours.GetOrAdd<Colour>("metallicColourC", white);
    metallicColourProperty[3] = colours.GetOrAdd<Colour>("metallicColourD", white);
    marginsTopProperty = ints.GetOrAdd<int32_t>("marginsTop", 0);
    marginsBottomProperty = ints.GetOrAdd<int32_t>("marginsBottom", 0);
    marginsLeftProperty = ints.GetOrAdd<int32_t>("marginsLeft", 0);
    marginsRightProperty = ints.GetOrAdd<int32_t>("marginsRight", 0);
    alignToFontMeshBoundsProperty = bools.GetOrAdd<bool>("alignToFontMeshBounds", false);
    colourisationProperty = strings.GetOrAdd<AsciiString>("colourisation", AsciiString());
    autoSizeWidthProperty = bools.GetOrAdd<bool>("autoSizeWidthToText", false);
    autoSizeHeightProperty = bools.GetOrAdd<bool>("autoSizeHeightToText", false);
    snapTextToPixelProperty = bools.GetOrAdd<bool>("snapTextToPixel", false);
    // These three are looked up rather than added. The pointers are kept so that OnPropertyChanged
    // can recognise the properties by address.
    colourProperty = colours.Find("colour");
    widthProperty = floats.Find("width");
    heightProperty = floats.Find("height");

    onBeforeResetEvent.Register({this, &ComponentText::OnBeforeResetNothing});
    onResetEvent.Register({this, &ComponentText::OnResetRebuild});
}

ComponentText::~ComponentText()
{
    // The same pairs of object and method as in the constructor, so that neither event can call
    // into a destroyed component.
    onBeforeResetEvent.UnRegister({this, &ComponentText::OnBeforeResetNothing});
    onResetEvent.UnRegister({this, &ComponentText::OnResetRebuild});
    DeleteTextObjects();
}

// Nothing needs doing before a reset, since the rebuild is requested by the handler below.
void ComponentText::OnBeforeResetNothing(Component*, bool&)
{
}

void ComponentText::OnResetRebuild(Component*, bool&)
{
    // Only a flag: the work waits for the next Update in which the component is on screen and
    // visible.
    rebuildDirty = true;
}

// The pointers are set to null because the other methods tell flat from curved text by which one
// is set, and a build may stop before creating a new object.
void ComponentText::DeleteTextObjects()
{
    delete layout;
    layout = nullptr;
    delete line;
    line = nullptr;
}

// ----- Display text and font -----

std::string ComponentText::GetDisplayText()
{
    // The override is returned as it stands, without any table lookup, even when localiseText is
    // on.
    if (!overrideText.empty())
        return overrideText;
    const AsciiString& value = textProperty->GetValue();
    // An empty text is returned here too, so it stays empty instead of becoming the not-found
    // message.
    if (!localiseTextProperty->GetValue() || value.IsEmpty())
        return std::string(value.CStr(), value.Length());

    UIManager& ui = UIManager::GetInstance();
    Pelvane::StringTable* defaultTable = ui.GetDefaultStringTable();
    Pelvane::StringTable* table = nullptr;
    if (Component* screen = GetParentScreen())
    {
        // The parent screen can name its own table in its "stringtable" property. A missing or
        // empty name, or a table that is not found, falls back to the default one.
        const ComponentProperty* name = screen->GetPropertyList(UIPT_string).Find("stringtable");
        if (name != nullptr)
        {
            const AsciiString& tableName = static_cast<const StringProperty*>(name)->GetValue();
            if (!tableName.IsEmpty())
                table = ui.GetStringTable(tableName.CStr());
        }
    }
    if (table == nullptr)
        table = defaultTable;
    // With no table at all the key itself is shown.
    if (table == nullptr)
        return std::string(value.CStr(), value.Length());
    if (const Pelvane::StringTableKey* entry = table->FindKey(value.CStr()))
    {
        // A key that exists without text gives an empty string, which differs from a key that is
        // not found.
        const char* text = table->GetText(entry->textIndex);
        return text != nullptr ? std::string(text) : std::string();
    }
    // The key is missing from the screen's table but present in the default one, so the message
    // points at the choice of table and not at the key.
    if (table != defaultTable && defaultTable != nullptr && defaultTable->FindKey(value.CStr()) != nullptr)
        return TextWrongTableMessage;
    return TextStringNotFoundMessage;
}

// The manager's override font wins, then the component's own font if it can be loaded, then the
// default. The override and the default are not tested here; GetUsableFace does that before a
// build.
AsciiString ComponentText::ResolveFontName() const
{
    UIManager& ui = UIManager::GetInstance();
    if (!ui.GetOverrideFont().IsEmpty())
        return ui.GetOverrideFont();
    Pelvane::FontManager& fonts = Pelvane::FontManager::GetInstance();
    const AsciiString own = fontNameProperty->GetValue().Trim();
    if (!own.IsEmpty() && fonts.IsInitialised() && fonts.CanLoadFont(own.CStr()))
        return own;
    return ui.GetDefaultFont();
}

namespace
{

// The face of the font when it can be drawn with, else null.
Pelvane::FontFace* GetUsableFace(const AsciiString& name)
{
    Pelvane::FontManager& fonts = Pelvane::FontManager::GetInstance();
    if (name.IsEmpty() || !fonts.IsInitialised() || !fonts.CanLoadFont(name.CStr()))
        return nullptr;
    Pelvane::FontFace* face = fonts.GetFont(name.CStr());
    // A face that is not loaded yet counts as unusable. The build then stops and Rebuild leaves
    // its flag set for another attempt.
    return face != nullptr && face->IsLoaded() ? face : nullptr;
}

} // namespace

// ----- Alignment -----

uint32_t ComponentText::ParseAlignmentWords(const char* words, bool autoSizeWidth, bool autoSizeHeight)
{
    // A box that fits the text on both axes leaves no room to align in, so the words are ignored.
    if (autoSizeWidth && autoSizeHeight)
        return TextAlignLeft | TextAlignTop;
    if (words == nullptr)
        words = "";
    size_t length = 0;
    const char* at = words;
    uint32_t vertical = 0;
    // The words are read as one run, vertical part first and with no separator: "topright" matches
    // "top", moves on by three characters and then matches "right".
    if (MatchWord(at, "top", length))
        vertical = TextAlignTop;
    else if (MatchWord(at, "bottom", length))
        vertical = TextAlignBottom;
    else if (MatchWord(at, "center", length) || MatchWord(at, "centre", length))
        vertical = TextAlignVCentre;
    // Without a vertical word the position stays at the start, so "right" alone is still read as
    // the horizontal part.
    if (vertical != 0)
        at += length;

    uint32_t horizontal = 0;
    if (MatchWord(at, "left", length))
        horizontal = TextAlignLeft;
    else if (MatchWord(at, "right", length))
        horizontal = TextAlignRight;
    else if (MatchWord(at, "center", length) || MatchWord(at, "centre", length))
        horizontal = TextAlignHCentre;
    else if (MatchWord(at, "textbo", length))
        horizontal = TextAlignTextBox;

    const uint32_t result = vertical | horizontal;
    // TextAlignVCentre also serves as the mask for the vertical bits. The vertical choice survives
    // and the horizontal one is forced to the left; the next case does the reverse for height.
    if (autoSizeWidth)
        return (result & TextAlignVCentre) | TextAlignLeft;
    if (autoSizeHeight)
        return (result & TextAlignHCentre) | TextAlignTop;
    // Empty or unrecognised words give centred text.
    return result != 0 ? result : TextAlignCentre;
}

void ComponentText::ParseAlignment()
{
    // The auto-size switches take part because they override the words, so a change of either one
    // must come through here as well.
    const bool autoWidth = autoSizeWidthProperty->GetValue();
    const bool autoHeight = autoSizeHeightProperty->GetValue();
    alignmentFlags = ParseAlignmentWords(alignmentProperty->GetValue().CStr(), autoWidth, autoHeight);
    // With both auto-sizes the flags no longer depend on the words.
    if (!(autoWidth && autoHeight))
        rebuildDirty = true;
}

// ----- Building -----

void ComponentText::GetAvailableSize(float& width, float& height) const
{
    // An axis that sizes itself reports -1; the other keeps at least 1. A width of 200 with
    // margins of 10 and 10 gives 180, while a width of 15 with the same margins gives 1.
    const float marginsX = static_cast<float>(marginsLeftProperty->GetValue() + marginsRightProperty->GetValue());
    const float marginsY = static_cast<float>(marginsTopProperty->GetValue() + marginsBottomProperty->GetValue());
    width = autoSizeWidthProperty->GetValue() ? -1.0f : std::max(1.0f, GetWidth() - marginsX);
    height = autoSizeHeightProperty->GetValue() ? -1.0f : std::max(1.0f, GetHeight() - marginsY);
}

void ComponentText::Rebuild()
{
    // The radius alone decides between curved and flat text, so changing it to or from zero needs
    // a full rebuild.
    if (radiusProperty->GetValue() != 0.0f)
        BuildLine();
    else
        BuildLayout();
    if (layout != nullptr)
        layout->Rebuild();
    // Without a usable font the flag stays, so the next update tries again.
    rebuildDirty = layout == nullptr && line == nullptr;
}

void ComponentText::BuildLayout()
{
    // Removes a curved line as well, in case the radius has just become zero.
    DeleteTextObjects();
    fontName = ResolveFontName();
    Pelvane::FontFace* face = GetUsableFace(fontName);
    if (face == nullptr)
        return;

    float availableWidth = 0.0f, availableHeight = 0.0f;
    GetAvailableSize(availableWidth, availableHeight);
    const int32_t boxWidth =
        autoSizeWidthProperty->GetValue() ? kAutoSizeBox : static_cast<int32_t>(availableWidth);
    const int32_t boxHeight =
        autoSizeHeightProperty->GetValue() ? kAutoSizeBox : static_cast<int32_t>(availableHeight);
    // A copy is changed below. The member alignmentFlags keeps its vertical bits, which
    // GetTextOffset needs to do the vertical alignment.
    uint32_t flags = alignmentFlags;
    // Vertical alignment is then done here, through the text offset.
    if (!alignToFontMeshBoundsProperty->GetValue())
        flags = (flags & ~(TextAlignVCentre | TextAlignBaseline)) | TextAlignBaseline;

    UIManager& ui = UIManager::GetInstance();
    const std::vector<float>& sizes = ui.GetPreferredFontSizes();
    builtFontSize = fontSizeProperty->GetValue();
    builtWidth = boxWidth;
    builtHeight = boxHeight;
    // Recorded before TextAlignTextBox may be added for a single line, so it does not contain that
    // addition.
    builtFlags = flags;
    builtMaxLines = maxLinesProperty->GetValue();
    builtVerticalSpacing = verticalSpacingProperty->GetValue();
    const bool oneLine = KeepsOneLine();
    if (oneLine)
        flags |= TextAlignTextBox;
    layout = new Pelvane::TextLayout(face, builtFontSize, boxWidth, boxHeight, flags, builtMaxLines,
                                     builtVerticalSpacing, sizes.empty() ? nullptr : &sizes);
    ++rebuildCount;
    if (oneLine)
    {
        layout->SetSingleLine(true);
        layout->clipToBox = true;
    }
    layout->SetVertexModifier(vertexModifier);
    layout->firstLineTop = true;

    // Markup and letter spacing are set before RefreshText hands over the text and possibly
    // shrinks it to the box height.
    markupMode = Pelvane::ParseTextColourisationMode(colourisationProperty->GetValue());
    layout->SetColourMarkup(markupMode);
    if (markupMode == 1 && layout->GetMarkup() != nullptr)
    {
        // The names in the manager's colour table become usable in this text's markup. The new
        // layout starts without them, so they are defined on every build.
        for (const auto& [name, colour] : ui.GetConfig().colourTable)
            layout->GetMarkup()->DefineColour(name, colour);
    }
    layout->SetLetterSpacing(horizontalSpacingProperty->GetValue());

    // These calls read the current properties and clear the text and colour flags, so Update does
    // not repeat the work after a rebuild.
    RefreshText();
    ApplyColours();
    ApplyEffects();
    layout->Rebuild();
    // Markup colours carry their own alpha; the opacity comes back on top.
    if (markupMode != 0)
        layout->SetAlpha(GetInheritedColour().a);
    // The new layout has not been clipped yet, so the next clipping step must run even if the
    // component has not moved.
    repositionDirty = true;
}

void ComponentText::BuildLine()
{
    DeleteTextObjects();
    fontName = ResolveFontName();
    Pelvane::FontFace* face = GetUsableFace(fontName);
    if (face == nullptr)
        return;

    const std::string text = GetDisplayText();
    const float fontSize = fontSizeProperty->GetValue();
    const int32_t spacing = horizontalSpacingProperty->GetValue();
    float size = fontSize;
    float radius = radiusProperty->GetValue();
    // The length of the permitted arc: a radius of 100 and 153 degrees give about 267. The sign of
    // the radius does not affect it.
    const float arc = std::fabs(radius) * static_cast<float>(maxArcDegreesProperty->GetValue()) * kRadiansPerDegree;
    float width = 0.0f;
    std::string first, rest;
    Pelvane::FitLine(face, text, first, rest, fontSize, spacing, -1, &width, nullptr, nullptr);
    // With an arc of 267, a width of 534 at font size 20 halves the size to 10. The 10 lost is
    // added to the radius, so 100 becomes 110.
    if (width > arc)
    {
        // Too long for the arc: smaller, and moved outward by the size lost.
        size = fontSize * arc / width;
        const float lost = std::fabs(fontSize - size);
        // The sign is kept and the magnitude grows, so -100 becomes -110.
        radius = radius > 0.0f ? radius + lost : radius - lost;
    }

    Pelvane::StyledTextStyle style;
    // White is a placeholder: ApplyColours sets the real fill once the line exists.
    style.fillColour = Colour::White;
    style.letterSpacing = spacing;
    style.curveRadius = radius;
    // Stroke, shadow and glow reach a curved line only through this style, as ApplyEffects handles
    // just the flat layout. That is why changing them requires a rebuild.
    style.strokeSize = strokeSizeProperty->GetValue();
    style.strokeColour = strokeColourProperty->GetValue();
    style.shadowSize = softShadowSizeProperty->GetValue();
    style.shadowColour = softShadowColourProperty->GetValue();
    style.innerGlowSize = innerGlowSizeProperty->GetValue();
    style.innerGlowColour = innerGlowColourProperty->GetValue();
    style.shadowMode = static_cast<uint32_t>(dropShadowStyleProperty->GetValue());
    style.bevelLight = Colour::White;
    style.bevelShade = Colour::White;
    line = new Pelvane::StyledTextLine(face, text.c_str(), size, style);
    ++rebuildCount;
    lineFontSize = size;
    lineRadius = radius;
    line->SetVertexModifier(vertexModifier);
    ApplyColours();
    repositionDirty = true;
}

void ComponentText::RefreshText()
{
    displayScratch = GetDisplayText();
    ++textRefreshCount;
    if (layout != nullptr)
    {
        layout->SetText(displayScratch.c_str());
        // The full size is set again before any shrinking, so a short text is not held at the size
        // a longer one needed.
        layout->SetFontSize(fontSizeProperty->GetValue());
        // With automatic height there is no fixed height to fit into, so nothing is shrunk.
        if (confineToHeightProperty->GetValue() && !autoSizeHeightProperty->GetValue())
            layout->ShrinkToFitHeight();
        repositionDirty = true;
    }
    else if (line != nullptr)
    {
        line->SetText(displayScratch.c_str());
    }
    textDirty = false;
}

void ComponentText::RebuildTextNow()
{
    // Curved text has no such step, and with no text object at all the call does nothing.
    if (layout != nullptr)
        layout->Rebuild();
}

// Multiplies each channel by the inherited one, with 255 as the neutral value: an alpha of 128
// under an inherited 128 gives 64, rounded down.
Colour ComponentText::Modulate(const Colour& colour) const
{
    const Colour inherited = GetInheritedColour();
    Colour out;
    out.r = Channel(colour.r, inherited.r);
    out.g = Channel(colour.g, inherited.g);
    out.b = Channel(colour.b, inherited.b);
    out.a = Channel(colour.a, inherited.a);
    return out;
}

void ComponentText::ApplyColours()
{
    const Colour inherited = GetInheritedColour();
    // Remembered so that Update can notice a colour change that comes from a parent without any
    // property change here.
    appliedColour = inherited;
    const bool gradient = useGradientProperty->GetValue();
    // The plain gradient wins when both switches are on.
    const bool metallic = !gradient && useMetallicGradientProperty->GetValue();
    if (layout != nullptr)
    {
        if (gradient)
        {
            Colour outside = Modulate(outsideColourProperty->GetValue());
            Colour inside = Modulate(insideColourProperty->GetValue());
            // The layout gets its opacity through SetAlpha below. Leaving the inherited alpha in
            // these two colours as well would bring it in twice.
            outside.a = 255;
            inside.a = 255;
            layout->SetFillGradient(outside, inside);
        }
        else if (metallic)
        {
            layout->SetMetallicGradient(Modulate(metallicColourProperty[0]->GetValue()),
                                        Modulate(metallicColourProperty[1]->GetValue()),
                                        Modulate(metallicColourProperty[2]->GetValue()),
                                        Modulate(metallicColourProperty[3]->GetValue()));
        }
        else
        {
            layout->SetFillColour(inherited);
        }
        layout->SetAlpha(inherited.a);
    }
    if (line != nullptr)
    {
        if (gradient)
            line->SetFillGradient(Modulate(outsideColourProperty->GetValue()),
                                  Modulate(insideColourProperty->GetValue()));
        else if (metallic)
            line->SetMetallicGradient(Modulate(metallicColourProperty[0]->GetValue()),
                                      Modulate(metallicColourProperty[1]->GetValue()),
                                      Modulate(metallicColourProperty[2]->GetValue()),
                                      Modulate(metallicColourProperty[3]->GetValue()));
        else
            line->SetFillColour(inherited);
        line->SetAlpha(inherited.a);
    }
    coloursDirty = false;
}

void ComponentText::ApplyEffects()
{
    // Curved text received its effects in BuildLine.
    if (layout == nullptr)
        return;
    layout->SetStroke(strokeSizeProperty->GetValue(), strokeColourProperty->GetValue());
    const Vector3 offset = softShadowOffsetProperty->GetValue();
    const float shadowOffset[3] = {offset.x, offset.y, offset.z};
    layout->SetShadow(softShadowSizeProperty->GetValue(), softShadowColourProperty->GetValue(), shadowOffset, 0);
    layout->SetInnerGlow(innerGlowSizeProperty->GetValue(), innerGlowColourProperty->GetValue());
    if (bevelEnabledProperty->GetValue())
    {
        const float zenith = bevelZenithProperty->GetValue();
        // Negative angles become 0 and large ones stop at TextMaxBevelZenith. The value actually
        // used is kept in appliedZenith.
        appliedZenith = zenith <= 0.0f ? 0.0f : std::min(zenith, TextMaxBevelZenith);
        layout->SetBevel(bevelSizeProperty->GetValue(), bevelDepthProperty->GetValue(),
                         bevelAzimuthProperty->GetValue(), appliedZenith, bevelColourAProperty->GetValue(),
                         bevelColourBProperty->GetValue());
    }
    else
    {
        appliedZenith = 0.0f;
        layout->SetBevel(0.0f, 0.0f, 0.0f, 0.0f, Colour::White, Colour::White);
    }
}

// ----- Placement and clipping -----

Vector3 ComponentText::GetTextOffset()
{
    // Stays 0 when alignToFontMeshBounds is on, because BuildLayout then leaves the vertical flags
    // to the layout. Aligning here too would shift the text twice.
    float vertical = 0.0f;
    if (!alignToFontMeshBoundsProperty->GetValue())
    {
        float height = kCurvedTextHeight;
        if (layout != nullptr)
        {
            const auto lines = static_cast<int32_t>(layout->GetLines().size());
            // The first line counts as the font size and each further one as a line height. Size
            // 20, line height 24 and three lines give 68; in a height of 100 the centred text
            // starts at 16 and the bottom-aligned text at 32.
            height = static_cast<float>(layout->GetEffectiveFontSize() +
                                        std::max(0, lines - 1) * layout->GetLineHeight());
        }
        // TextAlignTextBox on its own is treated as vertically centred. Otherwise the mask leaves
        // just the vertical bits to compare.
        const uint32_t bits = alignmentFlags == TextAlignTextBox ? TextAlignVCentre : alignmentFlags & TextAlignVCentre;
        float availableWidth = 0.0f, availableHeight = 0.0f;
        GetAvailableSize(availableWidth, availableHeight);
        if (bits == TextAlignVCentre)
            vertical = (availableHeight - height) * 0.5f;
        else if (bits == TextAlignBottom)
            vertical = availableHeight - height;
    }
    // Positions inside the component are relative to its origin, so the origin is subtracted to
    // measure the margins from the box's corner.
    const Vector3 origin = GetOrigin();
    return Vector3{static_cast<float>(marginsLeftProperty->GetValue()) - origin.x,
                   static_cast<float>(marginsTopProperty->GetValue()) + vertical - origin.y, -origin.z};
}

void ComponentText::UpdateClipping()
{
    if (layout != nullptr)
    {
        // The lines and bounds read below must belong to the current text.
        layout->Rebuild();
        // Returning here leaves repositionDirty set, so the clipping is tried again on the next
        // update.
        if (layout->GetLines().empty())
            return;
    }
    else if (line == nullptr)
    {
        return;
    }

    const UIPolygon& clip = GetClipPolygon();
    // Fewer than three corners enclose no area, so nothing can be seen.
    if (clip.GetVertexCount() < 3)
    {
        clipVisible = false;
        return;
    }
    UITransform toText;
    // A transform without an inverse, such as one with a scale of zero, cannot map the clip into
    // text space, and the text is not drawn.
    if (!UITransform::Invert(toText, GetAbsoluteTransform()))
    {
        clipVisible = false;
        return;
    }
    const Vector3 offset = GetTextOffset();
    // Row 3 holds the translation. Subtracting the text offset takes the result from the
    // component's space to the space the text is laid out in.
    float* translation = UITransform::GetRow(toText, 3);
    translation[0] -= offset.x;
    translation[1] -= offset.y;
    translation[2] -= offset.z;
    UITransform::TransformPolygon(toText, clip, textClip.polygon);
    const Vector3 shadowOffset = softShadowOffsetProperty->GetValue();
    shadowScratch = clip;
    // Moving the clip against the shadow's offset has the same effect as moving the shadow. The y
    // sign differs because the text's y axis points up and the component's points down.
    shadowScratch.Translate(-shadowOffset.x, shadowOffset.y);
    UITransform::TransformPolygon(toText, shadowScratch, shadowClip.polygon);

    if (layout != nullptr)
    {
        auto classify = [](const UIPolygon& polygon, float l, float t, float r, float b) {
            // The bounds may come with top above bottom in value, so each pair is put in order
            // first.
            const UIRect rect{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
            return UIPolygon::ClassifyRect(polygon, rect);
        };
        float l, t, r, b;
        layout->GetBounds(l, t, r, b);
        int result = classify(textClip.polygon, l, t, r, b);
        // A result of 0 means the text crosses the clip's edge and must be cut in any case.
        // Otherwise a visible shadow is tested against its own shifted polygon, and its result
        // decides.
        if (result != 0 && softShadowSizeProperty->GetValue() >= 0.0001f)
        {
            layout->GetShadowBounds(l, t, r, b);
            result = classify(shadowClip.polygon, l, t, r, b);
        }
        if (result == 0)
        {
            clipVisible = true;
            layout->SetClipPolygons(&textClip, &shadowClip);
        }
        else if (result == 1)
        {
            clipVisible = true;
            // Dropping the polygons re-places the lines: only when they were
            // set.
            if (clipClass != 1)
                layout->SetClipPolygons(nullptr, nullptr);
        }
        else
        {
            clipVisible = false;
        }
        clipClass = result;
    }
    else
    {
        // Curved text is not classified: it counts as visible, and Render cuts it against
        // textClip.
        clipVisible = true;
    }
    // Reached only after a complete pass; the early returns above leave the flag as it was.
    repositionDirty = false;
}

void ComponentText::ApplyAutoSize()
{
    const bool autoWidth = autoSizeWidthProperty->GetValue();
    const bool autoHeight = autoSizeHeightProperty->GetValue();
    if ((!autoWidth && !autoHeight) || layout == nullptr)
        return;
    // The bounds must reflect the latest text before the size is taken from them.
    layout->Rebuild();
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    layout->GetLineBounds(left, top, right, bottom);
    float width = GetWidth();
    float height = GetHeight();
    // Bounds from 0 to 120 with margins of 5 and 5 give a width of 130. The minimum of 1 keeps an
    // empty text from collapsing the box to nothing.
    if (autoWidth)
        width = static_cast<float>(
            std::max(1, right - left + marginsLeftProperty->GetValue() + marginsRightProperty->GetValue()));
    // Top minus bottom, because y points up in the layout.
    if (autoHeight)
        height = static_cast<float>(
            std::max(1, top - bottom + marginsTopProperty->GetValue() + marginsBottomProperty->GetValue()));
    // Width and height are rebuild properties, but an automatic axis is laid out in a box of 2048
    // and not in its own size. The measured size therefore does not feed back into the next
    // measurement.
    SetSize(width, height);
}

// ----- Update and drawing -----

void ComponentText::Update(float dt)
{
    ComponentVisual::Update(dt);
    // The dirty flags stay set while the component is hidden or off screen and are dealt with once
    // it shows again.
    if (!IsOnScreen() || !IsVisible())
        return;
    // Comes first because a flat rebuild refreshes the text and colours itself and clears their
    // flags.
    if (rebuildDirty)
        Rebuild();
    if (textDirty)
        RefreshText();
    // A colour inherited from above changes without a property change here.
    if (coloursDirty || (markupMode == 0 && GetInheritedColour() != appliedColour))
        ApplyColours();

    const uint32_t stamp = GetTransformStamp();
    // A stamp of 1, old or new, counts as a change even when both are equal. Any other stamp has
    // to differ from the last one.
    if (lastTransformStamp == 1 || stamp == 1 || stamp != lastTransformStamp)
    {
        lastTransformStamp = stamp;
        repositionDirty = true;
        UpdateClipping();
    }
    else if (repositionDirty)
    {
        // The component has not moved, but its text or box has changed, so the clipping must still
        // be worked out again.
        UpdateClipping();
    }
    // Runs on every visible update and returns at once unless an automatic size is switched on.
    ApplyAutoSize();
}

void ComponentText::Draw(UIDrawBatch batch)
{
    ComponentVisual::Draw(batch);
    Render();
}

void ComponentText::Render()
{
    // The opacity tested is the inherited one. The clipVisible flag comes from the last
    // UpdateClipping, so Update must have run for it to match the current position.
    if (!IsOnScreen() || !clipVisible || (layout == nullptr && line == nullptr) ||
        GetInheritedColour().a < TextMinDrawAlpha)
        return;

    const UITransform& absolute = GetAbsoluteTransform();
    const Vector3 scale = GetScaleVector();
    // Snapping applies just to upright text at its natural scale, where rounding the position
    // lines its pixels up with the screen.
    const bool snap = snapTextToPixelProperty->GetValue() && std::fabs(GetAbsoluteRotation()) <= kSnapTolerance &&
                      AboutOne(scale.x) && AboutOne(scale.y);
    auto place = [snap](float value) { return snap ? std::round(value) : value; };

    if (layout != nullptr)
    {
        const Vector3 position = UITransform::TransformPoint(absolute, GetTextOffset());
        // The layout draws with y upward.
        Pelvane::Matrix4 matrix = absolute.matrix;
        // Flipping y on both the input and the output side changes the sign of the terms that mix
        // y with x or z. The term m[5] would flip twice, so it is left alone.
        matrix.m[1] = -matrix.m[1];
        matrix.m[4] = -matrix.m[4];
        matrix.m[6] = -matrix.m[6];
        matrix.m[9] = -matrix.m[9];
        // The translation is replaced by the transformed text offset. With snapping on, 12.6
        // becomes 13.
        matrix.m[12] = place(position.x);
        matrix.m[13] = place(-position.y);
        matrix.m[14] = place(position.z);
        lastDrawPosition = Vector3{matrix.m[12], matrix.m[13], matrix.m[14]};
        layout->Draw(matrix);
    }
    else
    {
        const Vector3 origin = GetOrigin();
        // Curved text is placed by the middle of the box: a size of 200 by 100 with its origin at
        // the corner gives the local point (100, 50).
        const Pelvane::Vector2 centre = UITransform::TransformPoint2D(
            absolute, Pelvane::Vector2{GetWidth() * 0.5f - origin.x, GetHeight() * 0.5f - origin.y});
        const float position[3] = {place(centre.x), place(-centre.y), place(absolute.matrix.m[14])};
        lastDrawPosition = Vector3{position[0], position[1], position[2]};
        // Uses the polygon that the last UpdateClipping brought into text space.
        if (GetClipsChildren())
            line->ClipToPolygon(&textClip);
        const float lineScale[2] = {scale.x, scale.y};
        // The angle is negated because y points up when the text is drawn.
        line->Draw(position, lineScale, -GetAbsoluteRotation(), TextAlignLeft | TextAlignTop);
    }
    ++drawCount;
    Pelvane::RenderTransforms& transforms = Pelvane::RenderTransforms::GetInstance();
    // Leaves the world transform at identity, so that this text's placement does not carry over to
    // whatever is drawn next.
    transforms.LoadIdentity(Pelvane::RenderTransforms::WorldSlot);
}

// ----- Component operations -----

void ComponentText::SetVertexModifier(const Pelvane::VertexModifier& modifier)
{
    // Kept as well as passed on, because each rebuild creates a new object that has to be given
    // the modifier again.
    vertexModifier = modifier;
    if (line != nullptr)
        line->SetVertexModifier(modifier);
    if (layout != nullptr)
        layout->SetVertexModifier(modifier);
}

Component* ComponentText::Clone()
{
    Component* copy = ComponentVisual::Clone();
    if (copy != nullptr && copy->IsOfType(&ComponentTypes::ComponentText))
    {
        auto* text = static_cast<ComponentText*>(copy);
        // The values derived from the last build are copied, but not the layout or line pointers:
        // each component deletes its own, and sharing them would delete them twice.
        text->alignmentFlags = alignmentFlags;
        text->fontName = fontName;
        text->builtFontSize = builtFontSize;
        text->builtWidth = builtWidth;
        text->builtHeight = builtHeight;
        text->builtFlags = builtFlags;
        text->builtMaxLines = builtMaxLines;
        text->builtVerticalSpacing = builtVerticalSpacing;
    }
    return copy;
}

void ComponentText::CollectLoadedValues(PropertyValueMap& values)
{
    ComponentVisual::CollectLoadedValues(values);
    // The names are spelt as in the constructor, including the capital in "MaxArcDegrees". A name
    // without a matching property would not find its value.
    static const char* const kNames[] = {
        "radius", "fontName", "fontSize", "maxLines", "insideColour", "outsideColour", "verticalSpacing",
        "horizontalSpacing", "dropShadowStyle", "strokeSize", "strokeColour", "softShadowSize", "softShadowColour",
        "softShadowOffset", "innerGlowSize", "innerGlowColour", "bevelEnabled", "bevelSize", "bevelDepth",
        "bevelAzimuth", "bevelZenith", "bevelColourA", "bevelColourB", "alignment", "useGradient", "clip",
        "confineToHeight", "MaxArcDegrees", "useMetallicGradient", "metallicColourA", "metallicColourB",
        "metallicColourC", "metallicColourD", "marginsTop", "marginsBottom", "marginsLeft", "marginsRight",
        "alignToFontMeshBounds", "colourisation", "autoSizeWidthToText", "autoSizeHeightToText"};
    for (const char* name : kNames)
        GetLoadedPropertyValue(AsciiString(name), values);
}

void ComponentText::OnLoaded()
{
    ComponentVisual::OnLoaded();
    // Unless the manager asks for text to be laid out on load, the first visible Update does the
    // build.
    rebuildDirty = true;
    if (UIManager::GetInstance().GetLayoutTextOnLoad())
        Rebuild();
}

bool ComponentText::IsRebuildProperty(const ComponentProperty* property) const
{
    // Must match the list below: a larger number would pad the array with null pointers, and a
    // smaller one would not compile.
    static constexpr size_t kCount = 41;
    const ComponentProperty* const rebuilders[kCount] = {
        fontSizeProperty, marginsTopProperty, marginsBottomProperty, marginsLeftProperty, marginsRightProperty,
        dropShadowStyleProperty, softShadowOffsetProperty, strokeSizeProperty, strokeColourProperty,
        softShadowSizeProperty, softShadowColourProperty, innerGlowSizeProperty, innerGlowColourProperty,
        horizontalSpacingProperty, fontNameProperty, useGradientProperty, insideColourProperty,
        outsideColourProperty, useMetallicGradientProperty, metallicColourProperty[0], metallicColourProperty[1],
        metallicColourProperty[2], metallicColourProperty[3], maxLinesProperty, bevelEnabledProperty,
        bevelSizeProperty, bevelDepthProperty, bevelAzimuthProperty, bevelZenithProperty, bevelColourAProperty,
        bevelColourBProperty, radiusProperty, confineToHeightProperty, clipProperty, verticalSpacingProperty,
        colourisationProperty, alignToFontMeshBoundsProperty, autoSizeWidthProperty, autoSizeHeightProperty,
        widthProperty, heightProperty};
    // Compares addresses, not names, so the pointers stored in the constructor must stay valid for
    // the component's lifetime.
    return std::find(rebuilders, rebuilders + kCount, property) != rebuilders + kCount;
}

void ComponentText::OnPropertyChanged(ComponentProperty* property)
{
    ComponentVisual::OnPropertyChanged(property);
    // Done before the loaded test below, so that the alignment flags already match the properties
    // when the first build runs.
    if (property == alignmentProperty || property == autoSizeWidthProperty || property == autoSizeHeightProperty)
        ParseAlignment();
    if (property == autoSizeWidthProperty || property == autoSizeHeightProperty)
    {
        InvalidateLayout();
        // The parent may place its children by their size, so it is asked to lay out again when
        // the way this one is sized changes.
        if (IsLoaded() && GetParent() != nullptr)
            GetParent()->InvalidateLayout();
    }
    // A pending rebuild reads all current values anyway, so no finer flag is needed.
    if (!IsLoaded() || rebuildDirty)
        return;
    // Enabling or disabling requires no new text object, just a fresh clipping pass.
    if (property == GetEnabledProperty())
        repositionDirty = true;
    else if (property == textProperty || property == localiseTextProperty)
        textDirty = true;
    else if (property == colourProperty)
    {
        // Markup colours are resolved in the build.
        if (markupMode == 0)
            coloursDirty = true;
        else
            rebuildDirty = true;
    }
    else if (IsRebuildProperty(property))
        rebuildDirty = true;
}

} // namespace KestUI

// A piece of text drawn inside the component's rectangle.
//
// The text shown is "text" itself, or, with "localiseText" set, the entry of
// that key in the screen's string table (else the UI manager's default one);
// a non-empty override text wins over both. Straight text is laid out in
// lines by a TextLayout; a non-zero "radius" bends one StyledTextLine along a
// circle instead. Stroke, soft shadow, inner glow, bevel, the two-colour and
// the four-colour metallic fills and colour markup are handed to the layout.
//
// Everything is lazy: property changes only set dirty flags, and the update
// rebuilds, re-texts, re-colours and re-clips once, and only while the
// component is on screen and visible. The text can size its own rectangle,
// is cut by the clip polygon it inherits (whole, partly or not at all) and
// snaps to whole pixels on request.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Math/Vector3.h"
#include "Core/Strings/AsciiString.h"
#include "Text/TextBlock.h"
#include "Text/TextClipPolygon.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Values/UIPolygon.h"

#include <cstdint>
#include <string>

namespace Pelvane
{
class StyledTextLine;
class TextLayout;
} // namespace Pelvane

namespace KestUI
{

// Alignment flags of a text: bits 0-1 horizontal, bits 2-3 vertical, 32 the
// text box, 64 stacking from the origin without vertical alignment.
enum : uint32_t
{
    TextAlignLeft = 1,
    TextAlignRight = 2,
    TextAlignHCentre = 3,
    TextAlignTop = 4,
    TextAlignBottom = 8,
    TextAlignVCentre = 12,
    TextAlignTextBox = 32,
    TextAlignBaseline = 64,
    TextAlignCentre = TextAlignHCentre | TextAlignVCentre,
};

// A UI polygon as the text layer sees clip polygons.
class UITextClipPolygon final : public Pelvane::TextClipPolygon
{
public:
    UIPolygon polygon{4};

    void GetBoundingBox(float& minX, float& minY, float& maxX, float& maxY) const override;
    uint32_t GetEdgeCount() const override;
    void GetEdgeLine(uint32_t edge, float& nx, float& ny, float& d) const override;
    float SignedDistance(uint32_t edge, float x, float y) const override;
};

// Shown for a localised key missing from the screen's table but held by the
// default one, and for a key neither holds.
extern const char* const TextWrongTableMessage;
extern const char* const TextStringNotFoundMessage;

// The largest bevel elevation handed to the layout.
constexpr float TextMaxBevelZenith = 1.570795f;
// Below this inherited alpha a text is not drawn.
constexpr uint8_t TextMinDrawAlpha = 14;

class ComponentText : public ComponentVisual
{
public:
    ComponentText();
    ~ComponentText() override;

    // ----- Component operations -----

    // Renders the text.
    void Draw(UIDrawBatch batch) override;
    // The visual update; then, on screen and visible, the pending rebuild,
    // text, colours, clipping and auto-size.
    void Update(float dt) override;
    // The visual clone, the alignment flags, the font name and the values
    // the layout was built with.
    Component* Clone() override;
    // The visual's loaded values, then those of the text properties except
    // "text", "localiseText" and "snapTextToPixel".
    void CollectLoadedValues(PropertyValueMap& values) override;
    void OnLoaded() override;
    void OnPropertyChanged(ComponentProperty* property) override;

    // ----- Operations of texts -----

    // The value of "text".
    const Pelvane::AsciiString& GetLabel() const { return textProperty->GetValue(); }
    // Draws the layout or the line; nothing off screen, clipped away, or
    // with an inherited alpha below 14.
    virtual void Render();
    const Pelvane::VertexModifier& GetVertexModifier() const { return vertexModifier; }
    // Copied, and handed to the layout or line when there is one.
    virtual void SetVertexModifier(const Pelvane::VertexModifier& modifier);
    // What is laid out: the override text, else the localised or literal
    // "text".
    virtual std::string GetDisplayText();

    // Hands the display text and the font size to the layout or the line.
    void RefreshText();
    // Lays the current layout out at once, so sizes and bounds are valid.
    void RebuildTextNow();
    // A new layout or curved line from the properties.
    void Rebuild();
    void ApplyColours();
    void ApplyEffects();
    void UpdateClipping();
    void ApplyAutoSize();
    // Where the layout origin sits in the component's space.
    Pelvane::Vector3 GetTextOffset();
    // The box the text is laid out in: the rectangle inside the margins, at
    // least 1 x 1; -1 for a side that sizes itself to the text.
    void GetAvailableSize(float& width, float& height) const;

    // The alignment flags for the words and auto-size switches.
    static uint32_t ParseAlignmentWords(const char* words, bool autoSizeWidth, bool autoSizeHeight);
    // "textbox" and the vertical words included: 15 for no match.
    void ParseAlignment();
    uint32_t GetAlignmentFlags() const { return alignmentFlags; }

    // Shown instead of "text" while non-empty.
    void SetOverrideText(const std::string& text) { overrideText = text; textDirty = true; }
    const std::string& GetOverrideText() const { return overrideText; }

    // The font the text uses: the manager's override, else "fontName" when
    // it can be loaded, else the manager's default font.
    Pelvane::AsciiString ResolveFontName() const;
    const Pelvane::AsciiString& GetResolvedFontName() const { return fontName; }

    Pelvane::TextLayout* GetTextLayout() const { return layout; }
    Pelvane::StyledTextLine* GetTextLine() const { return line; }
    bool IsClipVisible() const { return clipVisible; }
    const UIPolygon& GetTextClipPolygon() const { return textClip.polygon; }
    const UIPolygon& GetShadowClipPolygon() const { return shadowClip.polygon; }
    // The last classification of the bounds against the clip polygon: 1
    // inside, 2 outside, 0 cut per glyph; -1 before the first.
    int GetClipClass() const { return clipClass; }
    bool IsRebuildPending() const { return rebuildDirty; }
    bool IsTextPending() const { return textDirty; }
    bool IsColourPending() const { return coloursDirty; }
    bool IsRepositionPending() const { return repositionDirty; }
    // The size and radius the curved line was built with.
    float GetLineFontSize() const { return lineFontSize; }
    float GetLineRadius() const { return lineRadius; }
    // The bevel elevation last handed to the layout.
    float GetAppliedBevelZenith() const { return appliedZenith; }
    // The translation of the last draw (after snapping), y upward.
    const Pelvane::Vector3& GetLastDrawPosition() const { return lastDrawPosition; }
    // Draws that reached the layout or line.
    uint32_t GetDrawCount() const { return drawCount; }
    // Layouts and lines built since construction.
    uint32_t GetRebuildCount() const { return rebuildCount; }
    // Texts handed to the layout or line since construction.
    uint32_t GetTextRefreshCount() const { return textRefreshCount; }

    // Property values.
    void SetText(const Pelvane::AsciiString& text) { textProperty->SetValue(text); }
    const Pelvane::AsciiString& GetText() const { return textProperty->GetValue(); }
    float GetFontSize() const { return fontSizeProperty->GetValue(); }
    bool GetLocaliseText() const { return localiseTextProperty->GetValue(); }
    StringProperty* GetTextProperty() const { return textProperty; }
    BoolProperty* GetLocaliseTextProperty() const { return localiseTextProperty; }

protected:
    // Set by the owners that write "text" themselves (the timer).
    void MarkRebuild() { rebuildDirty = true; }
    // A text that stays on one line at its size, never wrapped nor shrunk:
    // a line longer than the box shows its end, cut at the box's edges.
    virtual bool KeepsOneLine() const { return false; }
    int32_t GetMaxLines() const { return maxLinesProperty->GetValue(); }

private:
    void DeleteTextObjects();
    void BuildLayout();
    void BuildLine();
    Pelvane::Colour Modulate(const Pelvane::Colour& colour) const;
    bool IsRebuildProperty(const ComponentProperty* property) const;
    void OnResetRebuild(Component* component, bool& handled);
    void OnBeforeResetNothing(Component* component, bool& handled);

    StringProperty* textProperty = nullptr;
    FloatProperty* radiusProperty = nullptr;
    StringProperty* fontNameProperty = nullptr;
    FloatProperty* fontSizeProperty = nullptr;
    IntProperty* maxLinesProperty = nullptr;
    ColourProperty* insideColourProperty = nullptr;
    ColourProperty* outsideColourProperty = nullptr;
    IntProperty* verticalSpacingProperty = nullptr;
    IntProperty* horizontalSpacingProperty = nullptr;
    IntProperty* dropShadowStyleProperty = nullptr;
    FloatProperty* strokeSizeProperty = nullptr;
    ColourProperty* strokeColourProperty = nullptr;
    FloatProperty* softShadowSizeProperty = nullptr;
    ColourProperty* softShadowColourProperty = nullptr;
    Vector3Property* softShadowOffsetProperty = nullptr;
    FloatProperty* innerGlowSizeProperty = nullptr;
    ColourProperty* innerGlowColourProperty = nullptr;
    BoolProperty* bevelEnabledProperty = nullptr;
    FloatProperty* bevelSizeProperty = nullptr;
    FloatProperty* bevelDepthProperty = nullptr;
    FloatProperty* bevelAzimuthProperty = nullptr;
    FloatProperty* bevelZenithProperty = nullptr;
    ColourProperty* bevelColourAProperty = nullptr;
    ColourProperty* bevelColourBProperty = nullptr;
    StringProperty* alignmentProperty = nullptr;
    BoolProperty* localiseTextProperty = nullptr;
    BoolProperty* useGradientProperty = nullptr;
    StringProperty* clipProperty = nullptr;
    BoolProperty* confineToHeightProperty = nullptr;
    IntProperty* maxArcDegreesProperty = nullptr;
    BoolProperty* useMetallicGradientProperty = nullptr;
    ColourProperty* metallicColourProperty[4] = {};
    IntProperty* marginsTopProperty = nullptr;
    IntProperty* marginsBottomProperty = nullptr;
    IntProperty* marginsLeftProperty = nullptr;
    IntProperty* marginsRightProperty = nullptr;
    BoolProperty* alignToFontMeshBoundsProperty = nullptr;
    StringProperty* colourisationProperty = nullptr;
    BoolProperty* autoSizeWidthProperty = nullptr;
    BoolProperty* autoSizeHeightProperty = nullptr;
    BoolProperty* snapTextToPixelProperty = nullptr;
    // The visual's "colour", "width" and "height".
    ComponentProperty* colourProperty = nullptr;
    ComponentProperty* widthProperty = nullptr;
    ComponentProperty* heightProperty = nullptr;

    uint32_t alignmentFlags = 15;
    Pelvane::AsciiString fontName;
    // The values the layout was last built with.
    float builtFontSize = 0.0f;
    int32_t builtWidth = 0;
    int32_t builtHeight = 0;
    uint32_t builtFlags = 0;
    int32_t builtMaxLines = 0;
    int32_t builtVerticalSpacing = 0;
    uint32_t markupMode = 0;

    Pelvane::TextLayout* layout = nullptr;
    Pelvane::StyledTextLine* line = nullptr;
    float lineFontSize = 0.0f;
    float lineRadius = 0.0f;
    std::string overrideText;
    std::string displayScratch;
    Pelvane::VertexModifier vertexModifier;

    bool rebuildDirty = true;
    bool textDirty = false;
    bool coloursDirty = false;
    bool repositionDirty = true;
    uint32_t lastTransformStamp = 1;
    bool clipVisible = false;
    UITextClipPolygon textClip;
    UITextClipPolygon shadowClip;
    UIPolygon shadowScratch{4};
    // The inherited colour the fill was last set from.
    Pelvane::Colour appliedColour = Pelvane::Colour::White;
    int clipClass = -1;

    float appliedZenith = 0.0f;
    Pelvane::Vector3 lastDrawPosition{0, 0, 0};
    uint32_t drawCount = 0;
    uint32_t rebuildCount = 0;
    uint32_t textRefreshCount = 0;
};

} // namespace KestUI

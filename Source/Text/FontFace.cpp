/*
 * Opens font files through FreeType and turns code points into glyphs kept in an atlas. GetGlyph
 * builds a key from everything requested, looks it up and, on a miss, has RasteriseGlyph draw the
 * picture, apply the effect and store it; faces in the fallback list step in for missing
 * characters. WrapNode then makes a Glyph from the atlas node. The manager lends the FreeType
 * library, its lock, the atlas and a scratch buffer. Glyphs are rendered enlarged by the face's
 * scale, and lengths are multiplied by its inverse on the way out.
 */
#include "Text/FontFace.h"

#include "Core/Log.h"
#include "IO/Files/File.h"
#include "IO/Files/FileSystem.h"
#include "Picture/Atlas/AtlasKeyBuilder.h"
#include "Text/FontManager.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYSTEM_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Pelvane
{

// The font file as a FreeType stream: the file stays open while the face
// lives, and every read (under the FreeType lock) seeks and reads from it,
// so that a large face costs only the tables and glyphs that are used.
struct FontFileSource
{
    explicit FontFileSource(const char* name) : file(name) {}

    // FreeType's read callback. A count of 0 asks for a seek and 0 means success; otherwise the
    // answer is the number of bytes read and 0 means failure.
    static unsigned long Read(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
    {
        auto* self = static_cast<FontFileSource*>(stream->descriptor.pointer);
        IFileStream* open = self->file.GetStream();
        const unsigned long size = stream->size;
        if (offset > size || !open->Seek(SeekFromStart, static_cast<int32_t>(offset)))
            return count == 0 ? 1 : 0; // a failed seek (count 0) answers non-zero
        if (count == 0)
            return 0;
        // Shortens a read that runs past the end: at offset 90 of 100, a request for 20 bytes
        // reads 10. The subtraction cannot wrap, since larger offsets were turned away above.
        const unsigned long n = std::min(count, size - offset);
        return n != 0 && open->Read(buffer, static_cast<uint32_t>(n)) ? n : 0;
    }

    File file;
    // FreeType keeps a pointer to this record while the face is open, so this object must outlive
    // the face.
    FT_StreamRec stream{};
};

namespace
{

// Not a number and infinity fail as well; the upper limit itself is excluded.
bool IsFontSize(float size)
{
    return std::isfinite(size) && size > 0.0f && size < FontFace::MaxFontSize;
}

// A key field in steps of a unit: 0 at or below 0 (and for not a number),
// else min(value / unit, 1) x steps, rounded.
uint32_t Quantise(float value, float unit, float steps)
{
    // A depth of 5 with unit 10 and 63 steps gives 0.5 x 63 + 0.5 = 32. The cap keeps the result
    // within the bits BuildKey reserves for it.
    return value > 0.0f ? static_cast<uint32_t>(std::min(value / unit, 1.0f) * steps + 0.5f) : 0;
}

} // namespace

// A failure on the way leaves loaded false, and requests for glyphs, metrics or kerning then
// answer null or 0. The id is taken before the checks, so a face that fails still uses one up.
FontFace::FontFace(const char* name, FontManager* owner) : manager(owner)
{
    id = manager->TakeFaceId();
    if (!manager->IsInitialised())
    {
        return;
    }
    if (id >= FontManager::MaxFaces)
    {
        // Glyph keys hold 8 bits of the face id: this face would share the
        // glyphs of an earlier one.
        PELVANE_LOG_ERROR("Font face %s refused: no more than %u faces", name, FontManager::MaxFaces);
        return;
    }
    ScopedLock guard(manager->GetFreeTypeLock());
    std::snprintf(fileName, sizeof(fileName), "%s", name);
    source = std::make_unique<FontFileSource>(fileName);
    // Offsets are handed to the stream's 32-bit seek.
    if (!source->file.Open() || source->file.GetSize() == 0 || source->file.GetSize() > 0x7FFFFFFFu)
    {
        PELVANE_LOG_WARNING("Font file %s could not be read", fileName);
        source.reset();
        return;
    }
    // The stream must be complete before FT_Open_Face, which already reads from it.
    source->stream.size = source->file.GetSize();
    source->stream.descriptor.pointer = source.get();
    source->stream.read = &FontFileSource::Read;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &source->stream;
    if (FT_Open_Face(manager->GetLibrary(), &args, 0, &face) != 0)
    {
        PELVANE_LOG_WARNING("Font file %s is not a font FreeType reads", fileName);
        // Keeps the destructor from closing a face that was not opened.
        face = nullptr;
        source.reset();
        return;
    }
    // A map with platform 3 and encoding 1 is preferred wherever it stands in the list; failing
    // that, the first map is used.
    FT_CharMap chosen = face->num_charmaps > 0 ? face->charmaps[0] : nullptr;
    for (FT_Int i = 0; i < face->num_charmaps; ++i)
    {
        if (face->charmaps[i]->platform_id == 3 && face->charmaps[i]->encoding_id == 1)
        {
            chosen = face->charmaps[i];
            break;
        }
    }
    if (chosen != nullptr)
    {
        FT_Set_Charmap(face, chosen);
    }
    loaded = true;
    // Takes over a text scale already set on the manager; otherwise the face keeps its initial
    // scale.
    if (manager->GetTextScale() > 0.0f)
    {
        SetScale(manager->GetTextScale());
    }
}

FontFace::~FontFace()
{
    // Has to happen in the destructor body: the members, among them the stream FreeType still
    // uses, are destroyed after it.
    if (face != nullptr)
    {
        ScopedLock guard(manager->GetFreeTypeLock());
        FT_Done_Face(face);
    }
}

void FontFace::SetScale(float value)
{
    // Written as a negated range so that not a number is refused too. A refused value leaves both
    // scale and inverseScale unchanged.
    if (!(value > 0.0f && value < MaxScale))
    {
        PELVANE_LOG_ERROR("Font face %s: scale %g refused; the face keeps %g", fileName, static_cast<double>(value),
                          static_cast<double>(scale));
        return;
    }
    // FreeType's size follows the scale: set it again on the next use.
    if (value != scale)
    {
        InvalidateSize();
    }
    scale = value;
    inverseScale = 1.0f / value;
}

void FontFace::InvalidateSize()
{
    // Accepted sizes are above 0, so this value matches none of them and the next SetSize has to
    // call FreeType.
    cachedSize = -100.0f;
    cachedResolution = -100;
}

// FreeType answers index 0 for a character the font does not have.
bool FontFace::HasCodePoint(uint32_t codePoint) const
{
    return face != nullptr && FT_Get_Char_Index(face, codePoint) >= 1;
}

void FontFace::SetSize(float size)
{
    if (size == cachedSize && static_cast<int32_t>(manager->resolution) == cachedResolution)
    {
        return;
    }
    cachedSize = size;
    cachedResolution = static_cast<int32_t>(manager->resolution);
    // FreeType takes sizes in 64ths of a point: size 12 at scale 1.5 gives 1152, or 18 points,
    // which at 100 dots per inch are 25 pixels. The zero width and zero horizontal resolution mean
    // the same as the vertical ones.
    const float height = std::max(0.0f, scale * size * 64.0f);
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(static_cast<uint32_t>(height)), 0, 100);
}

// Packs the request into the 96 bits of an atlas key; requests with equal keys share one picture.
// The longest form is 21 + 8 + 16 + 3 bits, 32 for an effect size and 16 for the scale, which
// fills the 12 bytes exactly. A new field would need room taken from another.
void FontFace::BuildKey(uint32_t codePoint, float size, const GlyphEffect* effect, uint8_t key[12]) const
{
    AtlasKeyBuilder builder;
    builder.Reset();
    builder.AppendBits(&codePoint, 21);
    const uint32_t faceId = id & 0xFF;
    builder.AppendBits(&faceId, 8);
    // Sizes out of range are never rendered (CheckRequest); their keys only
    // have to be computed without overflow.
    const int32_t size64 = IsFontSize(size) ? static_cast<int32_t>(size * 64.0f) : 0;
    builder.AppendBits(&size64, 16);
    const uint32_t type = effect != nullptr ? effect->type : GlyphEffect::None;
    builder.AppendBits(&type, 3);
    if (type >= GlyphEffect::Outline && type <= GlyphEffect::InnerGlow)
    {
        const float scaled = effect->size * scale;
        // The cap is the largest float below 2 to the power of 32, so the conversion cannot
        // overflow.
        const uint32_t effectSize = scaled > 0.0f ? static_cast<uint32_t>(std::min(scaled, 4294967040.0f)) : 0;
        builder.AppendBits(&effectSize, 32);
    }
    else if (type == GlyphEffect::Bevel)
    {
        const float scaled = effect->size * scale;
        const uint32_t bevelSize = scaled >= 1.0f ? static_cast<uint32_t>(std::min(63.0f, scaled)) : 0;
        builder.AppendBits(&bevelSize, 6);
        const uint32_t depth = Quantise(effect->depth, 10.0f, 63.0f);
        builder.AppendBits(&depth, 6);
        // A quarter turn, 1.570795, gives 0.25 x 15 + 0.5 = 4.25 and is stored as 4. Bevels whose
        // values round to the same steps share a picture.
        const uint32_t angle = Quantise(effect->angle, 6.28318f, 15.0f);
        builder.AppendBits(&angle, 4);
        const uint32_t elevation = Quantise(effect->elevation, 1.570795f, 3.0f);
        builder.AppendBits(&elevation, 2);
    }
    // The scale is part of the key, so glyphs rendered before a change of scale are not mistaken
    // for new ones. Scale 1.5 is stored as 96.
    const int32_t scale64 = static_cast<int32_t>(scale * 64.0f);
    builder.AppendBits(&scale64, 16);
    std::memcpy(key, builder.key, 12);
}

// Reads back what RasteriseGlyph left in the node: ink width and baseline in extra[0], padding in
// extra[1], bearings in extra[2]. The two must agree on these slots. A new Glyph is allocated per
// call, also when the node was already in the atlas.
Glyph* FontFace::WrapNode(AtlasNode* node, uint32_t codePoint, float size) const
{
    Glyph* glyph = new Glyph;
    glyph->codePoint = codePoint;
    glyph->size = size;
    glyph->width = node->extra[0].x * inverseScale;
    glyph->baselineOffset = node->extra[0].y * inverseScale;
    glyph->padX = node->extra[1].x * inverseScale;
    glyph->padY = node->extra[1].y * inverseScale;
    glyph->leftBearing = node->extra[2].x * inverseScale;
    glyph->rightBearing = node->extra[2].y * inverseScale;
    glyph->quadWidth = static_cast<float>(node->width) * inverseScale;
    glyph->quadHeight = static_cast<float>(node->height) * inverseScale;
    glyph->page = node->page;
    glyph->node = node;
    glyph->u0 = node->uMin;
    glyph->v0 = node->vMin;
    glyph->u1 = node->uMax;
    glyph->v1 = node->vMax;
    // This is the face that was asked, even when a fallback drew the picture, so neighbours from
    // one request face still compare equal in Glyph::GetKerning.
    glyph->face = const_cast<FontFace*>(this);
    return glyph;
}

bool FontFace::CheckRequest(float size, const GlyphEffect* effect)
{
    // GetGlyph calls this with the lock already held, so the lock has to be one that a thread can
    // take again.
    ScopedLock guard(manager->GetFreeTypeLock());
    if (!IsFontSize(size))
    {
        LogRefusal("font size", size);
        return false;
    }
    if (effect == nullptr || effect->type == GlyphEffect::None)
    {
        return true;
    }
    const bool bevel = effect->type == GlyphEffect::Bevel;
    // A bevel's size is held to 63 by its key; the radii of the others are
    // used as they are.
    if (!std::isfinite(effect->size) || effect->size < 0.0f ||
        (!bevel && effect->size > static_cast<float>(MaxEffectSize)))
    {
        LogRefusal("effect size", effect->size);
        return false;
    }
    // Infinite values pass, as Quantise holds them to the top step.
    if (bevel && (std::isnan(effect->depth) || std::isnan(effect->angle) || std::isnan(effect->elevation)))
    {
        LogRefusal("bevel depth, angle or elevation", std::numeric_limits<float>::quiet_NaN());
        return false;
    }
    return true;
}

void FontFace::LogRefusal(const char* what, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Drops a message that repeats the previous one, so that drawing the same text again does not
    // flood the log. The bits are compared because not a number is unequal to itself; what is
    // compared by address, which suits the string literals passed in.
    if (what == lastRefusal && bits == lastRefusedBits)
    {
        return;
    }
    lastRefusal = what;
    lastRefusedBits = bits;
    PELVANE_LOG_ERROR("Font face %s: %s %g refused; no glyph is drawn with it", fileName, what,
                      static_cast<double>(value));
}

// Tries this face first, then the fallbacks in list order, and at last this face's picture for a
// missing character. Fallbacks of a fallback are not followed.
Glyph* FontFace::GetGlyph(uint32_t codePoint, float size, const GlyphEffect* effect)
{
    if (!manager->IsInitialised() || !loaded)
    {
        return nullptr;
    }
    ScopedLock guard(manager->GetFreeTypeLock());
    TextureAtlas* atlas = manager->GetGlyphAtlas();
    if (atlas == nullptr || !CheckRequest(size, effect))
    {
        return nullptr;
    }
    uint8_t key[12];
    BuildKey(codePoint, size, effect, key);
    AtlasNode* node = atlas->Find(key);
    // Remembers a failed attempt, so that the last step does not repeat it.
    bool triedHere = false;
    if (node == nullptr && HasCodePoint(codePoint))
    {
        triedHere = true;
        node = RasteriseGlyph(codePoint, size, effect, key);
    }
    for (size_t i = 0; node == nullptr && i < fallbacks.size(); ++i)
    {
        FontFace* fallback = fallbacks[i];
        if (!fallback->loaded)
        {
            continue;
        }
        uint8_t fallbackKey[12];
        // Built by the fallback with its own id and scale, so the picture is shared with direct
        // requests to that face.
        fallback->BuildKey(codePoint, size, effect, fallbackKey);
        node = atlas->Find(fallbackKey);
        if (node == nullptr && fallback->HasCodePoint(codePoint))
        {
            node = fallback->RasteriseGlyph(codePoint, size, effect, fallbackKey);
        }
    }
    // No face has the character: FreeType's index 0 is drawn and stored under this face's key, and
    // later requests find it in the atlas.
    if (node == nullptr && !triedHere)
    {
        node = RasteriseGlyph(codePoint, size, effect, key);
    }
    return node != nullptr ? WrapNode(node, codePoint, size) : nullptr;
}

// Measures without drawing: the result has no atlas node and takes no atlas space. The face is
// chosen from this one and its direct fallbacks; when none has the character, this face's missing
// glyph is measured.
Glyph* FontFace::GetGlyphMetrics(uint32_t codePoint, float size)
{
    if (!manager->IsInitialised() || !loaded)
    {
        return nullptr;
    }
    if (!CheckRequest(size, nullptr))
    {
        return nullptr;
    }
    FontFace* chosen = this;
    if (!HasCodePoint(codePoint))
    {
        for (FontFace* fallback : fallbacks)
        {
            if (fallback->loaded && fallback->HasCodePoint(codePoint))
            {
                chosen = fallback;
                break;
            }
        }
    }
    ScopedLock guard(manager->GetFreeTypeLock());
    chosen->SetSize(size);
    // FreeType matrices are 16.16 fixed point, so 0x10000 is 1.
    FT_Matrix identity = {0x10000, 0, 0, 0x10000};
    FT_Vector delta = {0, 0};
    FT_Set_Transform(chosen->face, &identity, &delta);
    // Measuring renders nothing: the metrics of a loaded glyph are those of
    // its rendering, and an outline with extent renders to a bitmap.
    if (FT_Load_Glyph(chosen->face, FT_Get_Char_Index(chosen->face, codePoint), FT_LOAD_DEFAULT) != 0)
    {
        return nullptr;
    }
    const FT_GlyphSlot slot = chosen->face->glyph;
    const FT_Glyph_Metrics& metrics = slot->metrics;
    Glyph* glyph = new Glyph;
    glyph->codePoint = codePoint;
    glyph->size = size;
    // Metrics come in 64ths of a pixel. The shift drops the fraction, so 650 becomes 10, while the
    // baseline below keeps it: a bearing of 640 less a height of 768 gives -2.
    glyph->width = static_cast<float>(metrics.width >> 6) * inverseScale;
    glyph->baselineOffset = static_cast<float>(metrics.horiBearingY - metrics.height) / 64.0f * inverseScale;
    glyph->leftBearing = static_cast<float>(metrics.horiBearingX >> 6) * inverseScale;
    glyph->rightBearing =
        static_cast<float>((metrics.horiAdvance - (metrics.horiBearingX + metrics.width)) >> 6) * inverseScale;
    // Matches the single row of padding RasteriseGlyph adds to a glyph with ink and no effect.
    glyph->padY = metrics.width > 0 && metrics.height > 0 ? inverseScale : 0.0f;
    glyph->face = this;
    return glyph;
}

// The lock is held throughout because the glyph slot is overwritten by the next load on this face
// and the scratch buffer belongs to the manager. Null means that FreeType failed, the picture
// exceeds a page or the atlas gave no node.
AtlasNode* FontFace::RasteriseGlyph(uint32_t codePoint, float size, const GlyphEffect* effect, const uint8_t key[12])
{
    ScopedLock guard(manager->GetFreeTypeLock());
    TextureAtlas* atlas = manager->GetGlyphAtlas();
    SetSize(size);
    FT_Matrix identity = {0x10000, 0, 0, 0x10000};
    FT_Vector delta = {0, 0};
    FT_Set_Transform(face, &identity, &delta);
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, codePoint), FT_LOAD_RENDER) != 0)
    {
        return nullptr;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Glyph_Metrics& metrics = slot->metrics;
    const FT_Bitmap& bitmap = slot->bitmap;
    const float left = static_cast<float>(metrics.horiBearingX >> 6);
    const float right = static_cast<float>((metrics.horiAdvance - (metrics.horiBearingX + metrics.width)) >> 6);
    const float inkWidth = static_cast<float>(metrics.width >> 6);
    const float baseline = static_cast<float>(metrics.horiBearingY - metrics.height) / 64.0f;
    const uint32_t format = manager->GetGlyphPixelFormat();
    const uint32_t bytesPerPixel = TextureAtlas::GetBytesPerPixel(format);

    if (bitmap.width == 0 || bitmap.rows == 0)
    {
        // A glyph without ink, such as a space, still gets one transparent pixel, so that its
        // bearings are cached like those of other glyphs.
        const uint8_t clear[4] = {};
        AtlasNode* node = atlas->Allocate(clear, 1, 1, key);
        if (node != nullptr)
        {
            node->extra[0] = {inkWidth, baseline};
            node->extra[1] = {0.0f, 0.0f};
            node->extra[2] = {left, right};
        }
        return node;
    }

    const uint32_t type = effect != nullptr ? effect->type : GlyphEffect::None;
    const float effectSize = effect != nullptr ? effect->size : 0.0f;
    int32_t padX = 0;
    int32_t padY = 1;
    if (type == GlyphEffect::Outline || type == GlyphEffect::Blur)
    {
        // Makes room for the effect around the ink. Size 3 gives 4 columns and 5 rows on each
        // side, so a 10 by 12 bitmap becomes 18 by 22.
        padX = static_cast<int32_t>(std::max(0.0f, effectSize) + 1.0f);
        padY = static_cast<int32_t>(std::max(0.0f, effectSize) + 2.0f);
    }
    else if (type == GlyphEffect::Bevel)
    {
        padX = 1;
        padY = 1;
    }
    const int32_t w = static_cast<int32_t>(bitmap.width) + 2 * padX;
    const int32_t h = static_cast<int32_t>(bitmap.rows) + 2 * padY;
    if (w > atlas->GetPageWidth() || h > atlas->GetPageHeight())
    {
        return nullptr;
    }
    const size_t pixelCount = static_cast<size_t>(w) * static_cast<size_t>(h);
    uint16_t* image = reinterpret_cast<uint16_t*>(manager->GetScratchBuffer(static_cast<uint32_t>(pixelCount * 2)));
    // Pixels are 16 bits with coverage in the high byte and 255 in the low one; this value is an
    // empty pixel.
    std::fill(image, image + pixelCount, static_cast<uint16_t>(0x00FF));
    CopyGlyphCoverage(bitmap.buffer, bitmap.width, bitmap.rows, bitmap.pitch, bitmap.pixel_mode == FT_PIXEL_MODE_MONO,
                      image, w, padX, padY);

    if (type == GlyphEffect::Outline && effectSize > 0.0f)
    {
        ApplyOutline(image, w, h, static_cast<uint32_t>(effectSize));
    }
    else if (type == GlyphEffect::Blur && effectSize > 0.0f)
    {
        ApplyBlur(image, w, h, static_cast<int32_t>(effectSize));
    }
    else if (type == GlyphEffect::InnerGlow && effectSize > 0.0f)
    {
        ApplyInnerGlow(image, w, h, static_cast<int32_t>(effectSize));
    }
    else if (type == GlyphEffect::Bevel)
    {
        ApplyBevel(image, w, h, *effect);
    }

    AtlasNode* node = nullptr;
    if (bytesPerPixel == 2)
    {
        node = atlas->Allocate(reinterpret_cast<const uint8_t*>(image), w, h, key);
    }
    else
    {
        std::vector<uint8_t> converted(pixelCount * bytesPerPixel);
        for (size_t i = 0; i < pixelCount; ++i)
        {
            // One-byte pages receive the coverage alone. Wider pixels become white with the
            // coverage in their last byte: 0x80FF turns into 255, 255, 255, 128 at four bytes.
            const uint8_t alpha = static_cast<uint8_t>(image[i] >> 8);
            if (bytesPerPixel == 1)
            {
                converted[i] = alpha;
            }
            else
            {
                uint8_t* p = &converted[i * bytesPerPixel];
                std::fill(p, p + bytesPerPixel, uint8_t{255});
                p[bytesPerPixel - 1] = alpha;
            }
        }
        node = atlas->Allocate(converted.data(), w, h, key);
    }
    if (node == nullptr)
    {
        return nullptr;
    }
    node->extra[0] = {inkWidth, baseline};
    node->extra[1] = {static_cast<float>(padX), static_cast<float>(padY)};
    node->extra[2] = {left, right};
    return node;
}

float FontFace::GetKerning(uint32_t left, uint32_t right, float size)
{
    if (!manager->IsInitialised() || !loaded || !CheckRequest(size, nullptr))
    {
        return 0.0f;
    }
    ScopedLock guard(manager->GetFreeTypeLock());
    SetSize(size);
    FT_Vector kerning = {0, 0};
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT,
                       &kerning) != 0)
    {
        // Reached when FreeType reports an error; a pair that merely has no kerning answers 0 from
        // this face. The call is recursive, so the fallbacks of a fallback are asked as well.
        for (FontFace* fallback : fallbacks)
        {
            const float answer = fallback->GetKerning(left, right, size);
            if (answer != 0.0f)
            {
                return answer;
            }
        }
        return 0.0f;
    }
    return static_cast<float>(kerning.x) / 64.0f * inverseScale;
}

// Writes the FreeType bitmap into the padded image and leaves the padding alone. The image must
// have room for the bitmap plus the padding.
void CopyGlyphCoverage(const uint8_t* buffer, uint32_t width, uint32_t rows, int32_t pitch, bool mono,
                       uint16_t* image, int32_t imageWidth, int32_t padX, int32_t padY)
{
    const size_t stride = static_cast<size_t>(pitch < 0 ? -static_cast<int64_t>(pitch) : pitch);
    for (uint32_t y = 0; y < rows; ++y)
    {
        // With a negative pitch the rows are read from the far end: of three rows, the first one
        // written is row 2.
        const uint8_t* row = buffer + static_cast<size_t>(pitch < 0 ? rows - 1 - y : y) * stride;
        uint16_t* target = image + (static_cast<size_t>(y) + static_cast<size_t>(padY)) * static_cast<size_t>(imageWidth) +
                           static_cast<size_t>(padX);
        for (uint32_t x = 0; x < width; ++x)
        {
            // One-bit bitmaps hold eight pixels per byte, highest bit first: x = 10 is byte 1,
            // mask 0x20.
            const uint8_t coverage = mono ? ((row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0) : row[x];
            target[x] = static_cast<uint16_t>(coverage << 8 | 0xFF);
        }
    }
}

float Glyph::GetKerning(const Glyph* next) const
{
    // Kerning applies within one face and one size; other pairs get 0.
    if (next == nullptr || next->size != size || next->face != face || face == nullptr)
    {
        return 0.0f;
    }
    return face->GetKerning(codePoint, next->codePoint, size);
}

void GlyphEffect::SetOutline(float value)
{
    type = Outline;
    size = value;
}

void GlyphEffect::SetBlur(float value)
{
    type = Blur;
    size = value;
}

void GlyphEffect::SetInnerGlow(float value)
{
    type = InnerGlow;
    size = value;
}

namespace
{

float WrapAngle(float angle)
{
    constexpr float turn = 6.28318f;
    // Far-off values are reduced at once; the loops then settle the rest.
    if (!std::isfinite(angle))
    {
        return 0.0f;
    }
    // Keeps the sign of the angle, so a negative remainder needs one turn added: -1.570795 becomes
    // 4.712385.
    angle = std::fmod(angle, turn);
    while (angle < 0.0f)
    {
        angle += turn;
    }
    while (angle >= turn)
    {
        angle -= turn;
    }
    return angle;
}

} // namespace

// Both angles are brought into one turn, and non-finite ones become 0. The depth is stored as
// given, so CheckRequest has to catch a depth that is not a number.
void GlyphEffect::SetBevel(float value, float bevelDepth, float bevelAngle, float bevelElevation)
{
    type = Bevel;
    size = value;
    depth = bevelDepth;
    angle = WrapAngle(bevelAngle);
    elevation = WrapAngle(bevelElevation);
}

// Compares addresses in this face's own list; fallbacks of fallbacks do not count.
bool FontFace::HasFallback(const FontFace* face) const
{
    return std::find(fallbacks.begin(), fallbacks.end(), face) != fallbacks.end();
}

} // namespace Pelvane

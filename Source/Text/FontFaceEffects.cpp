// The glyph effect filters of FontFace: outline, blur, inner glow and bevel.
#include "Text/FontFace.h"

#include <algorithm>
#include <cmath>

namespace Pelvane
{

namespace
{

// Depends on the packing of alpha in the high byte: 0x80FF gives 128.
inline uint8_t AlphaOf(uint16_t pixel)
{
    return static_cast<uint8_t>(pixel >> 8);
}

// Clamps before shifting, so an alpha of 300 becomes 0xFFFF and cannot spill past 16 bits.
// Luminance is forced to 255 whatever the pixel held before.
inline uint16_t WithAlpha(int32_t alpha)
{
    return static_cast<uint16_t>(std::clamp(alpha, 0, 255) << 8 | 0xFF);
}

} // namespace

// Gathers covered pixels that are partly transparent or touch a fully transparent pixel above,
// below, left or right. The list is shared by the face, so ApplyOutline and ApplyBevel hold
// filterLock from this call until they have finished reading it.
void FontFace::CollectEdgePixels(const uint16_t* image, int32_t w, int32_t h)
{
    edgePixels.clear();
    if (edgePixels.capacity() < 1024)
    {
        edgePixels.reserve(1024);
    }
    // The scan leaves out the outermost rows and columns so that all four neighbours exist; an
    // image under 3 pixels either way has no inner pixel, and the list stays empty.
    if (w < 3 || h < 3)
    {
        return;
    }
    for (int32_t y = 1; y <= h - 2; ++y)
    {
        for (int32_t x = 1; x <= w - 2; ++x)
        {
            const uint16_t pixel = image[y * w + x];
            const uint8_t alpha = AlphaOf(pixel);
            if (alpha == 0)
            {
                continue;
            }
            // A solid pixel with four covered neighbours is interior. One with alpha 254 is listed
            // even when surrounded, because partial coverage alone marks an edge.
            if (alpha == 255 && AlphaOf(image[y * w + x - 1]) > 0 && AlphaOf(image[y * w + x + 1]) > 0 &&
                AlphaOf(image[(y - 1) * w + x]) > 0 && AlphaOf(image[(y + 1) * w + x]) > 0)
            {
                continue;
            }
            if (edgePixels.size() == edgePixels.capacity())
            {
                edgePixels.reserve(edgePixels.capacity() + 512);
            }
            edgePixels.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(y), pixel});
        }
    }
}

// Stamps a soft disc on each edge pixel and keeps the larger alpha. Discs are cached per coverage
// level for the last radius used, so glyphs sharing an outline radius skip the square roots and
// powers.
bool FontFace::ApplyOutline(uint16_t* image, int32_t w, int32_t h, uint32_t radius)
{
    if (radius > static_cast<uint32_t>(MaxEffectSize))
    {
        LogRefusal("outline radius", static_cast<float>(radius));
        return false;
    }
    ScopedLock guard(filterLock);
    CollectEdgePixels(image, w, h);
    // One more than the radius, because coverage can push the outline out by almost a pixel.
    // Offsets run from -r to r - 1; nothing is lost at +r, where the distance less an inset below
    // 1 still exceeds the radius.
    const int32_t r = static_cast<int32_t>(radius) + 1;
    if (r != discRadius)
    {
        if (r > discCapacity)
        {
            // Room for 64 discs of (2r) x (2r) bytes, which is 256 * r * r: with r = 4, 64 discs
            // of 64 bytes make 4096. The buffer only grows, so smaller radii reuse it.
            discCapacity = std::max(r, 4);
            discs.assign(static_cast<size_t>(discCapacity) * static_cast<size_t>(discCapacity) * 256, 0);
        }
        // Both the falloff and the disc stride depend on r, so every cached disc is stale once it
        // changes.
        discsComputed = 0;
        discRadius = r;
    }
    const int32_t side = 2 * r;
    const float fr = static_cast<float>(radius);
    for (const EdgePixel& edge : edgePixels)
    {
        // The top 6 bits of alpha pick one of 64 discs, matching the 64 bits of discsComputed.
        const uint32_t k = edge.value >> 10;
        uint8_t* disc = discs.data() + static_cast<size_t>(k) * static_cast<size_t>(side * side);
        if ((discsComputed & (uint64_t{1} << k)) == 0)
        {
            discsComputed |= uint64_t{1} << k;
            // The mask keeps 5 bits of alpha, fewer than the 6 in the disc index, so all pixels
            // sharing a disc have the same inset and it does not matter which of them fills it
            // first.
            const float inset = static_cast<float>(AlphaOf(edge.value) & 248) / 255.0f;
            for (int32_t py = -r; py < r; ++py)
            {
                for (int32_t px = -r; px < r; ++px)
                {
                    const float d = std::sqrt(static_cast<float>(px * px + py * py)) - inset;
                    uint8_t value = 0;
                    // With radius 2 and alpha 255, the pixel two to the side has d = 2 - 0.973 =
                    // 1.027, and 1 - (1.027 / 2)^3 = 0.864 gives 220. With radius 0 only a
                    // negative d gets in here, which takes the 255 branch and never divides by fr.
                    if (d < fr)
                    {
                        value = d < 0.01f ? 255
                                          : static_cast<uint8_t>(
                                                std::clamp(1.0f - std::pow(d / fr, static_cast<float>(r)), 0.0f, 1.0f) *
                                                255.0f);
                    }
                    disc[(py + r) * side + (px + r)] = value;
                }
            }
        }
        for (int32_t py = -r; py < r; ++py)
        {
            const int32_t y = edge.y + py;
            if (y < 0 || y >= h)
            {
                continue;
            }
            for (int32_t px = -r; px < r; ++px)
            {
                const int32_t x = edge.x + px;
                if (x < 0 || x >= w)
                {
                    continue;
                }
                uint16_t& pixel = image[y * w + x];
                // Taking the maximum lets discs overlap without darkening each other or the glyph.
                // Later stamps are unaffected by this write, since the edge list holds copies of
                // the original pixels.
                pixel = WithAlpha(std::max<int32_t>(AlphaOf(pixel), disc[(py + r) * side + (px + r)]));
            }
        }
    }
    return true;
}

// Builds, once per radius, a table of alpha times normalised weight, indexed by tap * 256 + alpha,
// so the blur loops only add. The radius must be at least 1, as it is a divisor. The returned
// reference survives later insertions, because std::map does not move its elements.
const std::vector<float>& FontFace::GetBlurKernel(int32_t radius)
{
    auto found = blurKernels.find(radius);
    if (found != blurKernels.end())
    {
        return found->second;
    }
    const int32_t taps = 2 * radius + 1;
    std::vector<float> weights(static_cast<size_t>(taps));
    float sum = 0.0f;
    for (int32_t k = 0; k < taps; ++k)
    {
        // The added 0.2 keeps the outermost taps above zero. For radius 2 the squared weights are
        // 0.04, 0.49, 1, 0.49 and 0.04, with a sum of 2.06.
        const float w = std::clamp(1.0f - static_cast<float>(std::abs(radius - k)) / static_cast<float>(radius) + 0.2f,
                                   0.0f, 1.0f);
        weights[static_cast<size_t>(k)] = w * w;
        sum += w * w;
    }
    std::vector<float> table(static_cast<size_t>(taps) * 256);
    for (int32_t k = 0; k < taps; ++k)
    {
        for (int32_t v = 0; v < 256; ++v)
        {
            table[static_cast<size_t>(k) * 256 + static_cast<size_t>(v)] =
                static_cast<float>(v) * weights[static_cast<size_t>(k)] / sum;
        }
    }
    return blurKernels.emplace(radius, std::move(table)).first->second;
}

// Blurs in two passes, columns into a byte buffer and then rows back into the image, so the cost
// per pixel grows with the radius and not with its square.
bool FontFace::ApplyBlur(uint16_t* image, int32_t w, int32_t h, int32_t radius)
{
    if (radius > MaxEffectSize)
    {
        LogRefusal("blur radius", static_cast<float>(radius));
        return false;
    }
    // A radius below 1 has no kernel: the image stays as it is.
    if (radius < 1 || w < 1 || h < 1)
    {
        return true;
    }
    const std::vector<float>& table = GetBlurKernel(radius);
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<uint8_t> alpha(count);
    for (size_t i = 0; i < count; ++i)
    {
        alpha[i] = AlphaOf(image[i]);
    }
    std::vector<uint8_t> buffer(count);
    for (int32_t y = 0; y < h; ++y)
    {
        for (int32_t x = 0; x < w; ++x)
        {
            float sum = 0.0f;
            // Taps outside the image are skipped without rescaling the rest, so they count as
            // alpha 0 and coverage fades towards the borders.
            for (int32_t j = std::max(0, y - radius); j <= std::min(h - 1, y + radius); ++j)
            {
                sum += table[static_cast<size_t>(j - y + radius) * 256 + alpha[static_cast<size_t>(j * w + x)]];
            }
            buffer[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(std::min(255, static_cast<int32_t>(sum)));
        }
    }
    for (int32_t y = 0; y < h; ++y)
    {
        for (int32_t x = 0; x < w; ++x)
        {
            float sum = 0.0f;
            for (int32_t i = std::max(0, x - radius); i <= std::min(w - 1, x + radius); ++i)
            {
                sum += table[static_cast<size_t>(i - x + radius) * 256 + buffer[static_cast<size_t>(y * w + i)]];
            }
            image[y * w + x] = WithAlpha(static_cast<int32_t>(sum));
        }
    }
    return true;
}

// Blurs the inverse of the glyph's alpha and multiplies it by the original alpha, which leaves a
// glow that is strongest just inside the contour. A solid pixel with no partly or fully
// transparent pixel in reach of the kernel ends at 0.
bool FontFace::ApplyInnerGlow(uint16_t* image, int32_t w, int32_t h, int32_t radius)
{
    if (radius > MaxEffectSize)
    {
        LogRefusal("inner glow radius", static_cast<float>(radius));
        return false;
    }
    if (radius < 1 || w < 1 || h < 1)
    {
        return true;
    }
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    // The blur overwrites the image, so the original is kept for its alpha as the mask and for its
    // luminance.
    std::vector<uint16_t> copy(image, image + count);
    for (size_t i = 0; i < count; ++i)
    {
        image[i] = WithAlpha(255 - AlphaOf(image[i]));
    }
    // The result needs no check, since the radius has already passed the same limit. Taps beyond
    // the image add nothing, so the image border itself gives off no glow.
    ApplyBlur(image, w, h, radius);
    for (size_t i = 0; i < count; ++i)
    {
        // Original alpha 128 with blurred inverse 100 gives 128 * 100 / 255 = 50.
        const float a = static_cast<float>(AlphaOf(copy[i])) / 255.0f * static_cast<float>(AlphaOf(image[i])) / 255.0f;
        image[i] = static_cast<uint16_t>(std::clamp(static_cast<int32_t>(a * 255.0f), 0, 255) << 8 | (copy[i] & 0xFF));
    }
    return true;
}

// Works in two stages: edge pixels first spread distance and inward direction over the covered
// pixels near them, then each pixel is lit from that field. The image is only read in the first
// stage, which needs the original coverage.
void FontFace::ApplyBevel(uint16_t* image, int32_t w, int32_t h, const GlyphEffect& effect)
{
    // The same size the glyph key records, so that one key is one bitmap.
    const float scaled = effect.size * scale;
    // Capping before the cast keeps a huge value in integer range: size 40 at scale 2 gives 80,
    // then 63. Below 1, or not a number, gives 0, and the bevel comes out fully transparent.
    const int32_t s = scaled >= 1.0f ? static_cast<int32_t>(std::min(63.0f, scaled)) : 0;
    if (s < 1 || w < 1 || h < 1)
    {
        for (int32_t i = 0; i < w * h; ++i)
        {
            image[i] = WithAlpha(0);
        }
        return;
    }
    struct Cell
    {
        float gx = 0.0f;
        float gy = 0.0f;
        // Larger than any bevel width, so a pixel no edge reaches is cleared in the lighting pass.
        float dist = 10000000.0f;
    };
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<Cell> field(count);
    {
        // Guards the shared edge list; the lighting after this block uses only the local field and
        // needs no lock.
        ScopedLock guard(filterLock);
        CollectEdgePixels(image, w, h);
        const float fs = static_cast<float>(s);
        for (const EdgePixel& edge : edgePixels)
        {
            const float ae = static_cast<float>(AlphaOf(edge.value)) / 255.0f;
            for (int32_t dy = -s; dy < s; ++dy)
            {
                const int32_t y = edge.y + dy;
                if (y < 0 || y >= h)
                {
                    continue;
                }
                for (int32_t dx = -s; dx < s; ++dx)
                {
                    const int32_t x = edge.x + dx;
                    if (x < 0 || x >= w || AlphaOf(image[y * w + x]) == 0)
                    {
                        continue;
                    }
                    Cell& cell = field[static_cast<size_t>(y * w + x)];
                    const float r = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                    // The edge pixel's own coverage counts as distance: at alpha 51 it lies 0.2
                    // deep itself and its direct neighbour 1.2.
                    const float d = ae + r;
                    cell.dist = std::min(cell.dist, d);
                    // Drops the direction gathered from edge pixels earlier in the list; later
                    // ones still add to it, so the result depends on the scan order of
                    // CollectEdgePixels.
                    if (dx == 0 && dy == 0)
                    {
                        cell.gx = 0.0f;
                        cell.gy = 0.0f;
                    }
                    if (r > 0.01f)
                    {
                        cell.gx += static_cast<float>(dx) / r * (fs - d);
                        cell.gy += static_cast<float>(dy) / r * (fs - d);
                    }
                }
            }
        }
    }

    constexpr float twoPi = 6.28318f;
    constexpr float halfPi = 1.570795f;
    // Not a number counts as 0, as in the glyph key.
    const float theta =
        !(effect.angle > 0.0f) ? 0.0f
                               : static_cast<float>(static_cast<int32_t>(std::min(effect.angle / twoPi, 1.0f) * 15.0f + 0.5f)) /
                                     15.0f * twoPi;
    // Rounded to thirds of a quarter turn: 0.5 radians becomes step 1, about 0.524.
    const float phi =
        !(effect.elevation > 0.0f)
            ? 0.0f
            : static_cast<float>(static_cast<int32_t>(std::min(effect.elevation / halfPi, 1.0f) * 3.0f + 0.5f)) / 3.0f *
                  halfPi;
    // Rounded to 63 steps over 0 to 10: a depth of 2 becomes step 13, about 2.06.
    const float depthFactor =
        !(effect.depth > 0.0f)
            ? 0.0f
            : static_cast<float>(static_cast<int32_t>(std::min(effect.depth / 10.0f, 1.0f) * 63.0f + 0.5f)) / 63.0f *
                  10.0f;
    const float sinT = std::sin(theta), cosT = std::cos(theta);
    const float sinP = std::sin(phi), cosP = std::cos(phi);
    const float fs = static_cast<float>(s);
    for (int32_t y = 0; y < h; ++y)
    {
        for (int32_t x = 0; x < w; ++x)
        {
            uint16_t& pixel = image[y * w + x];
            const int32_t before = AlphaOf(pixel);
            const Cell& cell = field[static_cast<size_t>(y * w + x)];
            if (cell.dist >= fs)
            {
                pixel = WithAlpha(0);
                continue;
            }
            // Summing the 3 x 3 neighbourhood smooths the direction. No average is needed, as only
            // the direction survives the normalising below.
            float gx = 0.0f, gy = 0.0f;
            for (int32_t ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny)
            {
                for (int32_t nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx)
                {
                    gx += field[static_cast<size_t>(ny * w + nx)].gx;
                    gy += field[static_cast<size_t>(ny * w + nx)].gy;
                }
            }
            const float length = std::sqrt(gx * gx + gy * gy);
            if (length > 0.0f)
            {
                gx /= length;
                gy /= length;
            }
            // At angle 0 a pixel inside a right-hand edge (gx = -1) gets 0.875 and is lit; one
            // inside a left-hand edge gets -1.125 and is cleared. Directions that cancel to zero
            // give -0.125 and are cleared too.
            const float facing = sinT * gy - cosT * gx - 0.125f;
            if (facing <= 0.0f)
            {
                pixel = WithAlpha(0);
                continue;
            }
            const float t = std::max(cell.dist / fs, 0.0f);
            const float u = 1.0f - t;
            // Rounded profile: the normal lies nearly flat at the contour and turns upright
            // towards the inner end of the bevel, with depth scaling the upright part.
            float nx = u * gx, ny = u * gy, nz = depthFactor * std::sqrt(std::max(0.0f, 1.0f - u * u));
            const float n = std::sqrt(nx * nx + ny * ny + nz * nz);
            if (n > 0.0f)
            {
                nx /= n;
                ny /= n;
                nz /= n;
            }
            const float light = std::min(255.0f, (1.0f - (cosP * cosT * nx - cosP * sinT * ny + sinP * nz)) * 255.0f);
            // Fades the innermost 1.5 pixels: with s = 4 and a distance of 3.25 this is 0.5,
            // squared to 0.25 below.
            const float fall = std::min(1.5f, fs - cell.dist) / 1.5f;
            const int32_t alpha = static_cast<int32_t>(fall * fall * std::min(1.0f, 2.0f * facing) * light);
            // Limited to the original alpha, so the bevel never covers more than the glyph did.
            pixel = WithAlpha(std::min(alpha, before));
        }
    }
}

} // namespace Pelvane

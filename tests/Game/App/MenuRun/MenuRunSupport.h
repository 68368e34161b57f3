// What the menu runs share: the data folder with the test wave list laid
// over it, the game trace read as lines (from support/Runs/GameRun.h), the
// buttons' rectangles of a "show" line, the saved classic best, and the
// checks of each stage's picture, which the headless run and the run in a
// window both make.
#pragma once

#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Progress/SaveDocument.h"
#include "IO/Files/ContainerFileSystem.h"
#include "Picture/Formats/PngFile.h"
#include "support/Runs/DataOverlay.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace MenuRun
{

inline const std::string kFixtures = KIVASTOREL_FIXTURES_DIR;
inline const std::string kGolden = kFixtures + "/menu-run.trace";
inline const std::string kTouchScript = kFixtures + "/menu-run.touch";
inline constexpr const char* kSeed = "20261216";
// The menu fruit the runs cut: the title menu's classic game and the
// results' way back to the title menu.
inline const std::string kClassicFruit = "classicMode.menuButton";
inline const std::string kQuitFruit = "quit.menuButton";

inline void MakeDataFolder(const std::filesystem::path& out)
{
    OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/menu-run-data", out);
}

using PelvaneTest::Find;
using PelvaneTest::ParseAll;
using PelvaneTest::ParseLine;
using PelvaneTest::ReadLines;
using PelvaneTest::TraceLine;

// The run ended with status 0 and wrote its game trace.
inline void ExpectRanToTheEnd(const PelvaneTest::GameRun& run, const std::vector<std::string>& lines)
{
    ASSERT_TRUE(run.RanToTheEnd()) << "the run ended with wait status " << run.status << ":\n"
                                   << PelvaneTest::Joined(run.output);
    ASSERT_FALSE(lines.empty()) << "the run wrote no game trace:\n" << PelvaneTest::Joined(run.output);
}

// A button's rectangle in UI units (the window's pixels at 480 x 320).
struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    float CentreX() const { return 0.5f * static_cast<float>(left + right); }
    float CentreY() const { return 0.5f * static_cast<float>(top + bottom); }
};

// One "KIND:NAME=L,T,R,B" word of a show line.
struct Shown
{
    std::string kind;
    std::string name;
    Rect rect;
};

// The words of a show line, in their order; with kind, those of that kind.
inline std::vector<Shown> Buttons(const TraceLine& show, const std::string& kind = "")
{
    std::vector<Shown> found;
    for (size_t w = 1; w < show.words.size(); ++w)
    {
        const std::string& word = show.words[w];
        const size_t colon = word.find(':');
        const size_t equals = word.rfind('=');
        if (colon == std::string::npos || equals == std::string::npos || equals < colon)
            continue;
        Shown s;
        s.kind = word.substr(0, colon);
        s.name = word.substr(colon + 1, equals - colon - 1);
        Rect& r = s.rect;
        if (std::sscanf(word.c_str() + equals + 1, "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom) == 4 &&
            (kind.empty() || s.kind == kind))
            found.push_back(s);
    }
    return found;
}

// The classic best the save folder's document holds; nullopt when the
// container or the document is missing or cannot be read.
inline std::optional<int32_t> SavedClassicBest(const std::filesystem::path& saveFolder)
{
    if (!std::filesystem::exists(saveFolder / "save2.bin"))
        return std::nullopt;
    Pelvane::ContainerFileSystem container;
    if (!container.OpenImage(saveFolder.c_str(), "save2.bin", 102400))
        return std::nullopt;
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    bool owns = false;
    if (!container.LoadFile(kSaveFileName, bytes, size, owns))
        return std::nullopt;
    SaveData data;
    const int32_t read = ReadSaveDocument(bytes, size, data);
    if (owns)
        delete[] bytes;
    if (read != 0)
        return std::nullopt;
    return data.modeHighScores[0];
}

// A picture, RGBA top row first.
struct Picture
{
    int frame = -1;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    bool Empty() const { return pixels.empty(); }
};

// Keeps a stage's picture as a PNG beside the run's files, for a person to
// look at when a check fails.
inline void KeepPicture(const Picture& p, const std::filesystem::path& folder, const std::string& stage)
{
    if (p.Empty())
        return;
    std::string name = stage;
    std::replace(name.begin(), name.end(), ' ', '-');
    Pelvane::PngFile::WriteRGBA8((folder / (name + ".png")).c_str(), p.pixels.data(), static_cast<uint32_t>(p.width),
                                 static_cast<uint32_t>(p.height));
}

struct Mean
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    int count = 0;
};

// The mean colour of the pixels of the rectangle (clipped to the picture);
// with ring > 0, of the band ring pixels wide just outside it instead.
inline Mean MeanColour(const Picture& p, const Rect& r, int ring = 0)
{
    Mean m;
    const int l = std::max(r.left - ring, 0), t = std::max(r.top - ring, 0);
    const int rt = std::min(r.right + ring, p.width), bt = std::min(r.bottom + ring, p.height);
    for (int y = t; y < bt; ++y)
        for (int x = l; x < rt; ++x)
        {
            const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            if (ring > 0 && inside)
                continue;
            const size_t i = (static_cast<size_t>(y) * p.width + x) * 4;
            m.r += p.pixels[i];
            m.g += p.pixels[i + 1];
            m.b += p.pixels[i + 2];
            ++m.count;
        }
    if (m.count > 0)
    {
        m.r /= static_cast<float>(m.count);
        m.g /= static_cast<float>(m.count);
        m.b /= static_cast<float>(m.count);
    }
    return m;
}

// The middle half of a rectangle (where a button's fruit is, away from its
// ring and the rectangle's corners).
inline Rect Middle(const Rect& r)
{
    return Rect{r.left + r.Width() / 4, r.top + r.Height() / 4, r.right - r.Width() / 4, r.bottom - r.Height() / 4};
}

// The share of the rectangle's pixels that differ from the other picture's
// by more than threshold (channel differences summed).
inline float ChangedShare(const Picture& a, const Picture& b, const Rect& r, int threshold)
{
    int changed = 0;
    int all = 0;
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, a.height); ++y)
        for (int x = std::max(r.left, 0); x < std::min(r.right, a.width); ++x)
        {
            const size_t i = (static_cast<size_t>(y) * a.width + x) * 4;
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d += std::abs(static_cast<int>(a.pixels[i + c]) - static_cast<int>(b.pixels[i + c]));
            changed += d > threshold ? 1 : 0;
            ++all;
        }
    return all > 0 ? static_cast<float>(changed) / static_cast<float>(all) : 0.0f;
}

// The skin colour of each menu fruit the screens give (their fruitType):
// a fruit shows when a good part of the middle of its rectangle has that
// colour. The thresholds keep out the dark wood of the playfield and the
// light wood of the rings, which have none of these colours.
enum class Skin
{
    Green,  // watermelon
    Yellow, // lemon
    Red,    // apple
    Orange, // orange
};

inline bool HasSkin(const uint8_t* px, Skin skin)
{
    const int r = px[0], g = px[1], b = px[2];
    switch (skin)
    {
    case Skin::Green:
        return g > r + 25 && g > b + 25;
    case Skin::Yellow:
        return r > 140 && g > 120 && b * 10 < g * 6;
    case Skin::Red:
        return r > 140 && g * 10 < r * 6 && b * 10 < r * 6;
    case Skin::Orange:
        return r > 160 && g * 10 > r * 3 && g * 10 < r * 8 && b * 10 < r * 4;
    }
    return false;
}

inline const std::map<std::string, Skin>& FruitSkins()
{
    static const std::map<std::string, Skin> skins = {
        {"classicMode.menuButton", Skin::Green}, {"arcadeMode.menuButton", Skin::Yellow},
        {"zenMode.menuButton", Skin::Red},       {"retry.menuButton", Skin::Green},
        {"quit.menuButton", Skin::Orange},       {"versusMode.menuButton", Skin::Orange},
    };
    return skins;
}

// Where the pixels of the skin colour gather inside the rectangle: their
// centre, when at least minimum of them are there.
inline std::optional<std::pair<int, int>> SkinCentre(const Picture& p, const Rect& r, Skin skin, int minimum)
{
    long sumX = 0;
    long sumY = 0;
    int hits = 0;
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, p.height); ++y)
        for (int x = std::max(r.left, 0); x < std::min(r.right, p.width); ++x)
            if (HasSkin(&p.pixels[(static_cast<size_t>(y) * p.width + x) * 4], skin))
            {
                sumX += x;
                sumY += y;
                ++hits;
            }
    if (hits < minimum)
        return std::nullopt;
    return std::make_pair(static_cast<int>(sumX / hits), static_cast<int>(sumY / hits));
}

// The share of the rectangle's pixels that have the skin colour.
inline float SkinShare(const Picture& p, const Rect& r, Skin skin)
{
    int hits = 0;
    int all = 0;
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, p.height); ++y)
        for (int x = std::max(r.left, 0); x < std::min(r.right, p.width); ++x)
        {
            hits += HasSkin(&p.pixels[(static_cast<size_t>(y) * p.width + x) * 4], skin) ? 1 : 0;
            ++all;
        }
    return all > 0 ? static_cast<float>(hits) / static_cast<float>(all) : 0.0f;
}

// A third of the middle of the rectangle in the fruit's colour: the fruit
// stands where the trace says its button is.
inline constexpr float kSkinShare = 0.3f;

inline void ExpectFruitShown(const Picture& p, const std::string& stage, const std::string& name, const Rect& r)
{
    ASSERT_GT(r.Width(), 8) << stage << ": " << name << " has no size";
    const auto skin = FruitSkins().find(name);
    ASSERT_NE(skin, FruitSkins().end()) << "no fruit colour known for " << name;
    const float share = SkinShare(p, Middle(r), skin->second);
    const Mean mean = MeanColour(p, Middle(r));
    EXPECT_GE(share, kSkinShare) << stage << " (frame " << p.frame << "): no fruit of its colour at " << name
                                 << " [" << r.left << "," << r.top << "," << r.right << "," << r.bottom
                                 << "]: mean " << mean.r << "," << mean.g << "," << mean.b;
}

} // namespace MenuRun

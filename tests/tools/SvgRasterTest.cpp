// svgraster as the build runs it: outputs, refusals, and the corpus and the
// game's own art compared with the peer renderer (rsvg-convert).
#include "Picture/Formats/PngFile.h"
#include "Picture/Formats/TexContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

class SvgRasterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("pelvane-svgraster-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Runs a command line; its exit status, and what it wrote to stderr.
    int Run(const std::string& command, std::string* errors = nullptr)
    {
        const fs::path log = folder / "stderr.txt";
        const int status = std::system((command + " 2>'" + log.string() + "'").c_str());
        if (errors)
        {
            std::ifstream in(log);
            errors->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int Raster(const fs::path& in, const fs::path& out, const std::string& size, std::string* errors = nullptr)
    {
        return Run(std::string(SVGRASTER_PATH) + " '" + in.string() + "' '" + out.string() + "' " + size, errors);
    }

    fs::path Write(const std::string& name, const std::string& text)
    {
        const fs::path path = folder / name;
        std::ofstream(path) << text;
        return path;
    }

    fs::path folder;
};

struct Rgba
{
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
};

Rgba ReadPng(const fs::path& path)
{
    Rgba out;
    EXPECT_TRUE(Pelvane::PngFile::ReadRGBA8(path.c_str(), out.pixels, out.width, out.height)) << path;
    return out;
}

} // namespace

TEST_F(SvgRasterTest, WritesPngAndTex)
{
    const fs::path in = Write("red.svg", R"svg(<svg viewBox="0 0 10 10"><rect width="5" height="10" fill="red"/></svg>)svg");
    ASSERT_EQ(Raster(in, folder / "out.png", "20x8"), 0);
    const Rgba png = ReadPng(folder / "out.png");
    ASSERT_EQ(png.width, 20u);
    ASSERT_EQ(png.height, 8u);
    EXPECT_EQ(std::vector<uint8_t>(png.pixels.begin(), png.pixels.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(png.pixels[(4 * 20 + 15) * 4 + 3], 0); // the right half is empty

    ASSERT_EQ(Raster(in, folder / "out.tex", "20x8"), 0);
    std::ifstream tex(folder / "out.tex", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(tex)), std::istreambuf_iterator<char>());
    EXPECT_GT(bytes.size(), 20u * 8u * 4u);
    EXPECT_FALSE(fs::exists(folder / "out.tex.partial"));
}

// PNG holds straight colour; the ".tex" keeps the renderer's pixels, colour
// multiplied by alpha, as the game uploads them.
TEST_F(SvgRasterTest, PngAlphaIsStraight)
{
    const fs::path in = Write("half.svg", R"svg(<svg viewBox="0 0 4 4"><rect width="4" height="4" fill="white"
        fill-opacity="0.5"/><rect width="2" height="2" fill="#4080c0" fill-opacity="0.25"/></svg>)svg");
    ASSERT_EQ(Raster(in, folder / "out.png", "4x4"), 0);
    const Rgba png = ReadPng(folder / "out.png");
    auto near = [](const uint8_t* p, std::vector<int> expected) {
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(p[c]) - expected[size_t(c)]) > 2)
                return false;
        return true;
    };
    const uint8_t* white = &png.pixels[(3 * 4 + 3) * 4];
    EXPECT_TRUE(near(white, {255, 255, 255, 128})) << int(white[0]) << " " << int(white[3]);
    // A quarter of the blue over the half white: (0.25 blue + 0.375 white) / 0.625.
    const uint8_t* mixed = png.pixels.data();
    EXPECT_TRUE(near(mixed, {179, 204, 230, 160})) << int(mixed[0]) << " " << int(mixed[1]) << " " << int(mixed[2])
                                                   << " " << int(mixed[3]);

    ASSERT_EQ(Raster(in, folder / "out.tex", "4x4"), 0);
    std::ifstream file(folder / "out.tex", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::unique_ptr<Pelvane::ImageData> tex(Pelvane::ReadTexContainer(bytes.data(), uint32_t(bytes.size())));
    ASSERT_TRUE(tex);
    uint32_t size = 0;
    const uint8_t* pixels = tex->GetLevel(0, 0, size);
    ASSERT_GE(size, 64u);
    const uint8_t* texWhite = pixels + (3 * 4 + 3) * 4; // R, G, B, A
    EXPECT_EQ(std::vector<int>(texWhite, texWhite + 4), (std::vector<int>{126, 126, 126, 127}));
}

// The ".tex" holds its pixels in the layout the texture upload takes, bytes
// R, G, B, A: loading it converts nothing.
TEST_F(SvgRasterTest, TexHoldsTheUploadLayout)
{
    const fs::path in =
        Write("orange.svg", R"svg(<svg viewBox="0 0 10 10"><rect width="5" height="10" fill="#ff8000"/></svg>)svg");
    ASSERT_EQ(Raster(in, folder / "out.tex", "20x8"), 0);
    std::ifstream tex(folder / "out.tex", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(tex)), std::istreambuf_iterator<char>());
    std::unique_ptr<Pelvane::ImageData> image(Pelvane::ReadTexContainer(bytes.data(), uint32_t(bytes.size())));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format, Pelvane::PixelFormatRGBA8);
    uint32_t size = 0;
    const uint8_t* pixels = image->GetLevel(0, 0, size);
    ASSERT_EQ(size, 20u * 8u * 4u);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 4), (std::vector<uint8_t>{255, 128, 0, 255}));
    EXPECT_EQ(pixels[(4 * 20 + 15) * 4 + 3], 0); // the right half is empty
}

TEST_F(SvgRasterTest, RefusalsNameTheFileAndWriteNothing)
{
    const fs::path broken = Write("broken.svg", "<svg><rect width=\"5\"</svg>");
    const fs::path other = Write("other.svg", "<html><body/></html>");
    const fs::path good = Write("good.svg", "<svg viewBox=\"0 0 1 1\"/>");
    const struct
    {
        fs::path in;
        std::string out;
        std::string size;
        std::string mentions;
    } cases[] = {
        {broken, "a.png", "8x8", "malformed XML"},
        {other, "b.png", "8x8", "\"html\", not \"svg\""},
        {folder / "missing.svg", "c.png", "8x8", "cannot open"},
        {good, "d.png", "0x8", "WIDTHxHEIGHT"},
        {good, "e.png", "70000x8", "WIDTHxHEIGHT"},
        {good, "f.png", "8", "WIDTHxHEIGHT"},
        {good, "g.bmp", "8x8", ".png or .tex"},
    };
    for (const auto& c : cases)
    {
        std::string errors;
        EXPECT_NE(Raster(c.in, folder / c.out, c.size, &errors), 0) << c.out;
        EXPECT_NE(errors.find(c.mentions), std::string::npos) << errors;
        EXPECT_FALSE(fs::exists(folder / c.out)) << c.out;
    }
    std::string errors;
    Raster(broken, folder / "h.png", "8x8", &errors);
    EXPECT_NE(errors.find("broken.svg"), std::string::npos) << errors;

    // A list renders what it can and names what it cannot.
    const fs::path list = Write("list.txt", good.string() + "\t" + (folder / "i.png").string() + "\t8x8\n" +
                                                broken.string() + "\t" + (folder / "j.png").string() + "\t8x8\n" +
                                                "no tabs here\n");
    errors.clear();
    EXPECT_EQ(Run(std::string(SVGRASTER_PATH) + " --list '" + list.string() + "'", &errors), 1);
    EXPECT_TRUE(fs::exists(folder / "i.png"));
    EXPECT_FALSE(fs::exists(folder / "j.png"));
    EXPECT_NE(errors.find("broken.svg"), std::string::npos) << errors;
    EXPECT_NE(errors.find("no tabs here"), std::string::npos) << errors;
}

namespace
{

// How far two pictures of one size are apart: the mean difference of each
// premultiplied channel, and the largest one outside a one-pixel band along
// edges (partly covered pixels of either picture, and sharp colour steps,
// also those antialiasing spreads over two pixels), with where it is.
struct Difference
{
    double mean[4] = {};
    int worst = 0;
    int worstX = 0;
    int worstY = 0;

    // Under the mean levels a channel on average, and no pixel off by more
    // than the worst away from edges (2 and 8 for the corpus).
    bool WithinBound(double levels = 2.0, int most = 8) const
    {
        return std::all_of(std::begin(mean), std::end(mean), [levels](double m) { return m < levels; }) &&
               worst <= most;
    }
};

std::ostream& operator<<(std::ostream& out, const Difference& d)
{
    return out << "mean " << d.mean[0] << " " << d.mean[1] << " " << d.mean[2] << " " << d.mean[3] << ", worst "
               << d.worst << " at " << d.worstX << ", " << d.worstY;
}

Difference Compare(const Rgba& a, const Rgba& b)
{
    const int width = int(a.width);
    const int height = int(a.height);
    auto premultiplied = [width](const Rgba& image, int x, int y, int c) {
        const uint8_t* p = &image.pixels[(size_t(y) * width + x) * 4];
        return c == 3 ? int(p[3]) : int(p[c]) * p[3] / 255;
    };
    std::vector<uint8_t> edge(size_t(width) * height, 0);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            bool isEdge = false;
            for (const Rgba* image : {&a, &b})
            {
                const int alpha = premultiplied(*image, x, y, 3);
                isEdge = isEdge || (alpha != 0 && alpha != 255);
                // A step split by antialiasing over the pixel between
                // counts as well.
                for (auto [dx, dy] : {std::pair{1, 0}, {0, 1}, {2, 0}, {0, 2}})
                {
                    if (x + dx >= width || y + dy >= height)
                        continue;
                    for (int c = 0; c < 4; ++c)
                        isEdge = isEdge ||
                                 std::abs(premultiplied(*image, x, y, c) - premultiplied(*image, x + dx, y + dy, c)) > 48;
                }
            }
            if (!isEdge)
                continue;
            for (int ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny)
                for (int nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx)
                    edge[size_t(ny) * width + nx] = 1;
        }
    }
    Difference d;
    double total[4] = {};
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            for (int c = 0; c < 4; ++c)
            {
                const int difference = std::abs(premultiplied(a, x, y, c) - premultiplied(b, x, y, c));
                total[c] += difference;
                if (!edge[size_t(y) * width + x] && difference > d.worst)
                {
                    d.worst = difference;
                    d.worstX = x;
                    d.worstY = y;
                }
            }
        }
    }
    for (int c = 0; c < 4; ++c)
        d.mean[c] = total[c] / (double(width) * height);
    return d;
}

// A command line's exit status; what it wrote to stderr goes to the log.
int RunLogged(const std::string& command, const fs::path& log)
{
    const int status = std::system((command + " 2>'" + log.string() + "'").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Every corpus file marked "peer" against rsvg-convert at two sizes, within
// the bound.
TEST_F(SvgRasterTest, CorpusMatchesThePeer)
{
    ASSERT_EQ(Run("command -v rsvg-convert >/dev/null"), 0) << "rsvg-convert is missing (scripts/install-deps.sh)";
    int compared = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(PELVANE_SOURCE_DIR "/tests/fixtures/svg"))
    {
        if (entry.path().extension() != ".svg")
            continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("<!-- peer -->") == std::string::npos)
            continue;
        for (int side : {64, 512})
        {
            const std::string size = std::to_string(side) + "x" + std::to_string(side);
            const std::string stem = entry.path().stem().string() + "-" + std::to_string(side);
            const fs::path ours = folder / (stem + "-ours.png");
            const fs::path peer = folder / (stem + "-peer.png");
            ASSERT_EQ(Raster(entry.path(), ours, size), 0) << stem;
            ASSERT_EQ(Run("rsvg-convert -w " + std::to_string(side) + " -h " + std::to_string(side) + " '" +
                          entry.path().string() + "' -o '" + peer.string() + "'"),
                      0)
                << stem;
            const Rgba a = ReadPng(ours);
            const Rgba b = ReadPng(peer);
            ASSERT_EQ(a.width, uint32_t(side));
            ASSERT_EQ(b.width, uint32_t(side));
            ASSERT_EQ(b.height, uint32_t(side));
            const Difference d = Compare(a, b);
            EXPECT_TRUE(d.WithinBound()) << stem << ": " << d;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 2 * 19);
}

// The game's own art: every picture of Data/art that the build rasterises,
// each file once at the first size Data/art/sizes.txt gives it (as the game
// shows it), by svgraster and by rsvg-convert. The bound is the corpus's,
// widened where the art shows two of the renderer's documented ways more
// than the corpus does: a mean under 3 levels a channel (the trails and glows
// are large translucent gradients, where the blend's round-down, up to two
// levels darker, shows on most pixels), and no pixel off by more than 12
// away from edges (curves are flattened to chords, a fraction of a pixel
// inside the curve, and a soft edge between two close colours is no edge to
// the comparison).
// One run of svgraster for them all, and about 175 short runs of
// rsvg-convert two at a time: some ten seconds of a 2-core machine.
TEST_F(SvgRasterTest, ShippedArtMatchesThePeer)
{
    constexpr double kArtMeanLevels = 3.0;
    constexpr int kArtWorstLevels = 12;
    ASSERT_EQ(Run("command -v rsvg-convert >/dev/null"), 0) << "rsvg-convert is missing (scripts/install-deps.sh)";
    const fs::path art = PELVANE_SOURCE_DIR "/Data/art";
    struct Picture
    {
        std::string name;
        int width = 0;
        int height = 0;
        std::string failure;
    };
    std::vector<Picture> pictures;
    std::set<std::string> seen;
    std::ifstream sizes(art / "sizes.txt");
    ASSERT_TRUE(sizes);
    for (std::string line; std::getline(sizes, line);)
    {
        std::istringstream words(line);
        std::string name;
        std::string size;
        if (!(words >> name >> size) || name[0] == '#' || !seen.insert(name).second)
            continue;
        Picture picture;
        picture.name = name;
        ASSERT_EQ(std::sscanf(size.c_str(), "%dx%d", &picture.width, &picture.height), 2) << line;
        pictures.push_back(picture);
    }
    ASSERT_GT(pictures.size(), 150u);

    // Ours in one run of svgraster over a list; the peer's two at a time.
    {
        std::ofstream list(folder / "pictures.txt");
        for (size_t i = 0; i < pictures.size(); ++i)
            list << (art / pictures[i].name).string() << "\t" << (folder / (std::to_string(i) + "-ours.png")).string()
                 << "\t" << pictures[i].width << "x" << pictures[i].height << "\n";
    }
    std::string errors;
    EXPECT_EQ(Run(std::string(SVGRASTER_PATH) + " --list '" + (folder / "pictures.txt").string() + "'", &errors), 0)
        << errors;
    std::atomic<size_t> next{0};
    auto work = [&](int worker) {
        const fs::path log = folder / ("stderr-" + std::to_string(worker) + ".txt");
        for (size_t i = next++; i < pictures.size(); i = next++)
        {
            Picture& picture = pictures[i];
            const fs::path ours = folder / (std::to_string(i) + "-ours.png");
            const fs::path peer = folder / (std::to_string(i) + "-peer.png");
            if (RunLogged("rsvg-convert -w " + std::to_string(picture.width) + " -h " +
                              std::to_string(picture.height) + " '" + (art / picture.name).string() + "' -o '" +
                              peer.string() + "'",
                          log) != 0)
            {
                picture.failure = "not rendered";
                continue;
            }
            Rgba a;
            Rgba b;
            if (!Pelvane::PngFile::ReadRGBA8(ours.c_str(), a.pixels, a.width, a.height) ||
                !Pelvane::PngFile::ReadRGBA8(peer.c_str(), b.pixels, b.width, b.height) ||
                a.width != b.width || a.height != b.height)
            {
                picture.failure = "not rendered at one size by both";
                continue;
            }
            const Difference d = Compare(a, b);
            if (!d.WithinBound(kArtMeanLevels, kArtWorstLevels))
            {
                std::ostringstream text;
                text << d;
                picture.failure = text.str();
            }
        }
    };
    std::thread other(work, 1);
    work(0);
    other.join();
    for (const Picture& picture : pictures)
        EXPECT_TRUE(picture.failure.empty()) << picture.name << " at " << picture.width << "x" << picture.height
                                             << ": " << picture.failure;
}

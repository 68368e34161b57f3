// svgraster as the build runs it: outputs, refusals, and the corpus compared
// with the peer renderer (rsvg-convert) at two sizes.
#include "Picture/PngFile.h"
#include "Picture/TexContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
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
}

// Every corpus file marked "peer" against rsvg-convert: premultiplied mean
// difference under 2 levels a channel, and no pixel off by more than 8
// outside a one-pixel band along edges.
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

            auto premultiplied = [side](const Rgba& image, int x, int y, int c) {
                const uint8_t* p = &image.pixels[(size_t(y) * side + x) * 4];
                return c == 3 ? int(p[3]) : int(p[c]) * p[3] / 255;
            };
            // Edges: partly covered pixels of either picture, and sharp colour steps.
            std::vector<uint8_t> edge(size_t(side) * side, 0);
            for (int y = 0; y < side; ++y)
            {
                for (int x = 0; x < side; ++x)
                {
                    bool isEdge = false;
                    for (const Rgba* image : {&a, &b})
                    {
                        const int alpha = premultiplied(*image, x, y, 3);
                        isEdge = isEdge || (alpha != 0 && alpha != 255);
                        for (auto [dx, dy] : {std::pair{1, 0}, {0, 1}})
                        {
                            if (x + dx >= side || y + dy >= side)
                                continue;
                            for (int c = 0; c < 4; ++c)
                                isEdge = isEdge || std::abs(premultiplied(*image, x, y, c) -
                                                            premultiplied(*image, x + dx, y + dy, c)) > 48;
                        }
                    }
                    if (!isEdge)
                        continue;
                    for (int ny = std::max(0, y - 1); ny <= std::min(side - 1, y + 1); ++ny)
                        for (int nx = std::max(0, x - 1); nx <= std::min(side - 1, x + 1); ++nx)
                            edge[size_t(ny) * side + nx] = 1;
                }
            }
            double total[4] = {};
            int worst = 0;
            int worstX = 0, worstY = 0;
            for (int y = 0; y < side; ++y)
            {
                for (int x = 0; x < side; ++x)
                {
                    for (int c = 0; c < 4; ++c)
                    {
                        const int difference = std::abs(premultiplied(a, x, y, c) - premultiplied(b, x, y, c));
                        total[c] += difference;
                        if (!edge[size_t(y) * side + x] && difference > worst)
                        {
                            worst = difference;
                            worstX = x;
                            worstY = y;
                        }
                    }
                }
            }
            for (int c = 0; c < 4; ++c)
                EXPECT_LT(total[c] / (double(side) * side), 2.0) << stem << " channel " << c;
            EXPECT_LE(worst, 8) << stem << " at " << worstX << ", " << worstY;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 2 * 19);
}

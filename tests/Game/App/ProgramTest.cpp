// The `kivastorel` program, run headless as people run it (no --data): its
// picture after the splash is the playfield background the build generated,
// with the title menu over it; and neither it nor a run that opens no view
// loads the media back ends.
#include "Picture/Formats/PngFile.h"
#include "Picture/Formats/TexContainer.h"
#include "Picture/Pixels/PixelFormatConverter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Pelvane;

namespace
{

struct Picture
{
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
};

// The ".tex" file's level 0 as RGBA bytes, first row first.
bool ReadTexRGBA8(const std::string& path, Picture& out)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::unique_ptr<ImageData> image(ReadTexContainer(bytes.data(), static_cast<uint32_t>(bytes.size())));
    if (!image)
        return false;
    std::unique_ptr<ImageData> converted;
    ImageData* rgba = image.get();
    if (!(image->format == PixelFormatRGBA8))
    {
        converted.reset(ConvertPixelFormat(*image, PixelFormatRGBA8));
        rgba = converted.get();
    }
    if (rgba == nullptr)
        return false;
    uint32_t size = 0;
    const uint8_t* level = rgba->GetLevel(0, 0, size);
    out.width = rgba->GetLevelWidth(0);
    out.height = rgba->GetLevelHeight(0);
    if (level == nullptr || size < out.width * out.height * 4)
        return false;
    out.rgba.assign(level, level + out.width * out.height * 4);
    return true;
}

// The mean colour of each cell of an n x n grid over the picture, rows from
// the first (flipped: from the last).
std::vector<double> CellMeans(const Picture& p, int n, bool flipped)
{
    std::vector<double> means;
    for (int cy = 0; cy < n; ++cy)
        for (int cx = 0; cx < n; ++cx)
        {
            double sum[3] = {};
            const uint32_t x0 = p.width * cx / n, x1 = p.width * (cx + 1) / n;
            const uint32_t y0 = p.height * cy / n, y1 = p.height * (cy + 1) / n;
            for (uint32_t y = y0; y < y1; ++y)
                for (uint32_t x = x0; x < x1; ++x)
                {
                    const uint32_t row = flipped ? p.height - 1 - y : y;
                    const uint8_t* px = &p.rgba[(row * p.width + x) * 4];
                    for (int c = 0; c < 3; ++c)
                        sum[c] += px[c];
                }
            const double count = double(x1 - x0) * double(y1 - y0);
            for (double s : sum)
                means.push_back(s / count);
        }
    return means;
}

double MeanDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double total = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        total += std::fabs(a[i] - b[i]);
    return total / double(a.size());
}

// The mean difference over the given cells (column, row) of an n x n grid
// of CellMeans.
double MeanDifferenceOver(const std::vector<double>& a, const std::vector<double>& b, int n,
                          const std::vector<std::pair<int, int>>& cells)
{
    double total = 0.0;
    for (const auto& [cx, cy] : cells)
        for (int c = 0; c < 3; ++c)
        {
            const size_t i = static_cast<size_t>((cy * n + cx) * 3 + c);
            total += std::fabs(a[i] - b[i]);
        }
    return total / double(cells.size() * 3);
}

double Spread(const std::vector<double>& v)
{
    double mean = 0.0;
    for (double x : v)
        mean += x;
    mean /= double(v.size());
    double squares = 0.0;
    for (double x : v)
        squares += (x - mean) * (x - mean);
    return std::sqrt(squares / double(v.size()));
}

TEST(KivastorelProgram, AHeadlessRunWithoutDataOptionShowsTheGeneratedBackgroundBehindTheTitleMenu)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kivastorel-run-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string shot = (folder / "frame100.png").string();
    const std::string command = std::string(KIVASTOREL_PROGRAM) +
                                " --headless --fixed-step --frames 120 --screenshot 100:" + shot + " --save " +
                                (folder / "save").string() + " > " + (folder / "log.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "see " << (folder / "log.txt");
    // No view opened: the media views' module stayed where it was.
    std::ifstream log(folder / "log.txt");
    const std::string logText((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(logText.find("media views:"), std::string::npos) << logText;

    Picture screen;
    ASSERT_TRUE(PngFile::ReadRGBA8(shot.c_str(), screen.rgba, screen.width, screen.height));
    Picture texture;
    ASSERT_TRUE(ReadTexRGBA8(std::string(KIVASTOREL_DATA_DIR) + "/textures/gb_game.tex", texture));

    // The background is stretched over the whole screen: in the cells the
    // title menu leaves bare (the corners but the top left, where the toy's
    // button lies, the top edge beside it, the left edge under the extras
    // button, the right edge beside the zen fruit's name and the bottom row
    // right of the sound switches, but for the versus fruit and its name)
    // the screen's colours are the texture's, whichever way up the texture's
    // rows are stored. Over the whole screen the menu makes the picture
    // differ.
    constexpr int Cells = 8;
    const std::vector<std::pair<int, int>> bare = {{1, 0}, {7, 0}, {0, 3}, {7, 6}, {2, 7}, {6, 7}, {7, 7}};
    const std::vector<double> seen = CellMeans(screen, Cells, false);
    const std::vector<double> upright = CellMeans(texture, Cells, false);
    const std::vector<double> flipped = CellMeans(texture, Cells, true);
    const double bareUpright = MeanDifferenceOver(seen, upright, Cells, bare);
    const double bareFlipped = MeanDifferenceOver(seen, flipped, Cells, bare);
    EXPECT_LT(std::min(bareUpright, bareFlipped), 12.0) << "upright " << bareUpright << ", flipped " << bareFlipped;
    const double textureSpread = Spread(upright);
    ASSERT_GT(textureSpread, 3.0) << "the background texture is one flat colour";
    EXPECT_GT(std::min(MeanDifference(seen, upright), MeanDifference(seen, flipped)),
              std::min(bareUpright, bareFlipped) + 5.0)
        << "no menu over the background";

    std::filesystem::remove_all(folder);
}

// The program links neither media back end (WebKitGTK, libmpv and what they
// bring): those come with the media views' module when the first web or
// video view opens, as the movie and news page runs show.
TEST(KivastorelProgram, LinksNeitherMediaBackEnd)
{
    const std::filesystem::path list =
        std::filesystem::temp_directory_path() / ("kivastorel-libraries-" + std::to_string(getpid()) + ".txt");
    const std::string command = std::string("ldd ") + KIVASTOREL_PROGRAM + " > " + list.string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(list);
    const std::string libraries((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(list);
    ASSERT_NE(libraries.find("libSDL2"), std::string::npos) << "not the loader's list:\n" << libraries;
    for (const char* backEnd : {"libwebkit2gtk", "libjavascriptcoregtk", "libgtk-3", "libmpv"})
        EXPECT_EQ(libraries.find(backEnd), std::string::npos) << backEnd << " in\n" << libraries;
}

} // namespace

// The model writer run as the build runs it: a folder's unit scales every
// length in it, and a unit that is not above 0 is refused. Its burst pieces
// are closed eighths of the fruit, each towards its own corner.
#include "tools/modelwrite/Shapes.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <tuple>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ModelWriteTest : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("pelvane-modelwrite-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Writes the description and runs the tool into out; its exit status and
    // what it wrote to stderr.
    int Write(const std::string& description, const fs::path& out, std::string* errors = nullptr)
    {
        const fs::path xml = folder / "models.xml";
        std::ofstream(xml) << description;
        const fs::path log = folder / "stderr.txt";
        const std::string command =
            std::string(MODELWRITE_PATH) + " '" + xml.string() + "' '" + out.string() + "' 2>'" + log.string() + "'";
        const int status = std::system(command.c_str());
        if (errors != nullptr)
        {
            std::ifstream in(log);
            errors->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path folder;
};

TEST_F(ModelWriteTest, AFoldersUnitScalesEveryLength)
{
    // Half the sizes in a folder of unit 2 give the very same files.
    ASSERT_EQ(Write(R"(<models><folder path="a" texture="t.tex" unit="2">
        <fruit name="plum" radius="0.5 0.25 0.5"/><quad name="streak" size="3 0.5"/></folder></models>)",
                    folder / "halved"),
              0);
    ASSERT_EQ(Write(R"(<models><folder path="a" texture="t.tex">
        <fruit name="plum" radius="1 0.5 1"/><quad name="streak" size="6 1"/></folder></models>)",
                    folder / "plain"),
              0);
    int compared = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / "plain" / "a"))
    {
        const std::vector<uint8_t> plain = ReadBytes(entry.path());
        EXPECT_FALSE(plain.empty());
        EXPECT_TRUE(plain == ReadBytes(folder / "halved" / "a" / entry.path().filename()))
            << entry.path().filename();
        ++compared;
    }
    EXPECT_EQ(compared, 2 * 5) << "whole, two halves, outline and the quad, each in both formats";
}

TEST_F(ModelWriteTest, AUnitNotAboveZeroIsRefused)
{
    for (const char* unit : {"0", "-52", "large"})
    {
        SCOPED_TRACE(unit);
        std::string errors;
        const fs::path out = folder / "out";
        EXPECT_EQ(Write(std::string(R"(<models><folder path="fruit" texture="t.tex" unit=")") + unit +
                            R"("><fruit name="plum"/></folder></models>)",
                        out, &errors),
                  1);
        EXPECT_NE(errors.find("unit"), std::string::npos) << errors;
        EXPECT_FALSE(fs::exists(out / "fruit" / "plum_single.mmd"));
    }
}

using Point = std::tuple<float, float, float>;

Point At(const Shape& shape, uint32_t index)
{
    const float* p = shape.vertices[index].position;
    return {p[0], p[1], p[2]};
}

TEST(ModelWriteShapes, BurstPiecesThreeToEightAreClosedEighthsTowardsTheirCorners)
{
    const float radius[3] = {1.3f, 1.1f, 0.9f};
    const float skin[3] = {1, 0, 0}, flesh[3] = {0, 1, 0};
    const float volume = 4.0f / 3.0f * 3.14159265f * radius[0] * radius[1] * radius[2] / 8.0f;
    for (int n = 3; n <= 8; ++n)
    {
        SCOPED_TRACE("piece " + std::to_string(n));
        int corner[3];
        PieceCorner(n, corner);
        const int i = n - 1;
        EXPECT_EQ(corner[0], (i == 0 || i == 1 || i == 4 || i == 5) ? 1 : -1);
        EXPECT_EQ(corner[1], i % 2 == 0 ? -1 : 1);
        EXPECT_EQ(corner[2], i < 4 ? 1 : -1);
        const Shape shape = MakeOctant(radius, corner, skin, flesh, Region{}, Region{});
        ASSERT_FALSE(shape.indexes.empty());
        ASSERT_EQ(shape.indexes.size() % 3, 0u);

        // Every point on the corner's side of the three planes, and the chunk
        // reaching out to the radius along each axis.
        float reach[3] = {};
        for (const ShapeVertex& v : shape.vertices)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_GE(v.position[axis] * static_cast<float>(corner[axis]), 0.0f);
                reach[axis] = std::max(reach[axis], v.position[axis] * static_cast<float>(corner[axis]));
            }
        }
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_FLOAT_EQ(reach[axis], radius[axis]);

        // Closed and consistently wound: every edge, by position, is walked
        // once each way; the enclosed volume is positive (faces outward) and
        // close to the eighth of the ellipsoid.
        std::map<std::pair<Point, Point>, int> walked;
        double signedVolume = 0.0;
        for (size_t t = 0; t < shape.indexes.size(); t += 3)
        {
            const Point p[3] = {At(shape, shape.indexes[t]), At(shape, shape.indexes[t + 1]),
                                At(shape, shape.indexes[t + 2])};
            ASSERT_FALSE(p[0] == p[1] || p[1] == p[2] || p[0] == p[2]) << "a degenerate triangle";
            for (int e = 0; e < 3; ++e)
                ++walked[{p[e], p[(e + 1) % 3]}];
            const auto [ax, ay, az] = p[0];
            const auto [bx, by, bz] = p[1];
            const auto [cx, cy, cz] = p[2];
            signedVolume += (ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx)) / 6.0;
        }
        int open = 0;
        for (const auto& [edge, count] : walked)
        {
            const auto reverse = walked.find({edge.second, edge.first});
            if (count != 1 || reverse == walked.end() || reverse->second != 1)
                ++open;
        }
        EXPECT_EQ(open, 0);
        EXPECT_GT(signedVolume, 0.9 * volume);
        EXPECT_LT(signedVolume, 1.0 * volume);
    }
}

} // namespace


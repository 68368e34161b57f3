// The model writer run as the build runs it: a folder's unit scales every
// length in it, and a unit that is not above 0 is refused.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

} // namespace

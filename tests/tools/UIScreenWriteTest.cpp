// The screen compiler run as the build runs it, on a data folder of the
// test's own: a screen compiles into a file that reads back, and what a
// screen file cannot hold fails with the file and line of its element and
// leaves the output as it was.
#include "UI/Screens/UIScreenFile.h"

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

// primarySku is the project's primary SKU, defined or not.
std::string Project(const char* primarySku)
{
    return std::string("<UIProject><projectinfo><name>t</name><rootPath>ui</rootPath></projectinfo>"
                       "<skulayout><skuDefinition><name>~base</name><fallback>~default</fallback>"
                       "<viewportWidth>480</viewportWidth><viewportHeight>320</viewportHeight></skuDefinition>"
                       "<primarySku>") +
           primarySku + "</primarySku></skulayout></UIProject>";
}

const char kScreen[] = "<screen version=\"1\">\n"
                       "  <component type=\"Box\" Id=\"box\">\n"
                       "    <property name=\"size\" value=\"4\"/>\n"
                       "  </component>\n"
                       "</screen>\n";

class UIScreenWriteTest : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("pelvane-uiscreenwrite-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder / "ui" / "components");
        std::ofstream(folder / "ui" / "components" / "box.xml")
            << "<componentDefinition><propertyDefinition name=\"size\" type=\"float\"/></componentDefinition>";
        std::ofstream(folder / "screen.xml") << kScreen;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Runs the tool on screen.xml with a project of that primary SKU; its
    // exit status and what it wrote to stderr.
    int Compile(const char* primarySku, const fs::path& out, std::string& errors)
    {
        std::ofstream(folder / "project.xml") << Project(primarySku);
        const fs::path log = folder / "stderr.txt";
        const std::string command = std::string(UISCREENWRITE_PATH) + " --data '" + folder.string() +
                                    "' --project project.xml '" + (folder / "screen.xml").string() + "' '" +
                                    out.string() + "' 2>'" + log.string() + "'";
        const int status = std::system(command.c_str());
        std::ifstream in(log);
        errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path folder;
};

} // namespace

TEST_F(UIScreenWriteTest, CompilesAScreenAndRefusesAValueWithoutASkuName)
{
    const fs::path out = folder / "out" / "screen.uiscreen";
    std::string errors;
    ASSERT_EQ(Compile("~base", out, errors), 0) << errors;
    std::ifstream in(out, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    KestUI::UIScreenFile file;
    ASSERT_TRUE(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), "screen.uiscreen"));
    ASSERT_EQ(file.components.size(), 2u);
    EXPECT_EQ(file.GetTypeName(static_cast<uint32_t>(file.components[1]->typeIndex)), Pelvane::AsciiString("Box"));
    EXPECT_EQ(file.components[1]->GetBlock<float>().properties.at(0).skuValues.at(0).value, 4.0f);

    // Without a defined primary SKU the value has no SKU name to go under.
    EXPECT_EQ(Compile("~nowhere", out, errors), 1);
    EXPECT_NE(errors.find((folder / "screen.xml").string() + ":3:"), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"size\""), std::string::npos) << errors;
    std::ifstream kept(out, std::ios::binary);
    EXPECT_EQ((std::vector<uint8_t>{std::istreambuf_iterator<char>(kept), {}}), bytes);

    EXPECT_EQ(std::system((std::string(UISCREENWRITE_PATH) + " 2>/dev/null").c_str()) >> 8, 2);
}

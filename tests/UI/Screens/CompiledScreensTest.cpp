// The build compiles every screen written in XML (the game's and the tests')
// into a binary screen file; each must read back into the tree that the
// description reader makes of its XML.
#include "IO/Documents/XmlFile.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/ScreenFileConversion.h"
#include "UI/Screens/UIProjectConfig.h"
#include "UI/Screens/UIProjectReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Runs the UI manager on the game's own project file. The order matters: the Data folder is
// mounted, the project is read from it, then the manager starts; TearDown goes the opposite way.
class CompiledScreensTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data = new Pelvane::NativeFileSystem();
        data->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(data, 0, 0);
        KestUI::UIProjectConfig config;
        ASSERT_EQ(KestUI::UIProjectReader::Read("UserInterface/Kivastorel_SkuLayout.xml", config), 0);
        // Comparing descriptions needs neither the 2D renderer nor textures, so both are left out
        // of the start.
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        KestUI::UIManager::GetInstance().Init(config, config.primarySkuName.CStr());
    }

    void TearDown() override
    {
        KestUI::UIManager::GetInstance().Shutdown();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(data);
    }

    // Compares every XML screen of the source folder with its compiled file;
    // the number of screens compared.
    static int CompareFolder(const std::filesystem::path& sources, const std::filesystem::path& compiled)
    {
        int compared = 0;
        // directory_iterator would throw on an absent folder. It counts as 0 instead, and the
        // caller decides whether that is acceptable.
        if (!std::filesystem::exists(sources))
            return 0;
        for (const auto& entry : std::filesystem::directory_iterator(sources))
        {
            if (entry.path().extension() != ".xml")
                continue;
            // The stem pairs the files: "a.xml" is compared with "a.uiscreen".
            const std::string name = entry.path().stem().string();
            std::ifstream textFile(entry.path(), std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(textFile), {}};
            TiXmlDocument document;
            EXPECT_TRUE(Pelvane::XmlFile::LoadFromMemory(document, reinterpret_cast<const uint8_t*>(text.data()),
                                                         static_cast<uint32_t>(text.size())))
                << name;
            KestUI::ComponentDescription xml;
            EXPECT_EQ(xml.ReadXml(document.FirstChildElement(), 0), 1) << name;

            // If the compiled file does not exist the stream yields no bytes, and the null check
            // below is what reports it.
            std::ifstream binaryFile(compiled / (name + ".uiscreen"), std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(binaryFile), {}};
            std::unique_ptr<KestUI::ComponentDescription> converted(
                KestUI::ReadScreenDescription(bytes.data(), static_cast<uint32_t>(bytes.size()), name.c_str()));
            EXPECT_NE(converted, nullptr) << name << " is not compiled";
            std::string difference;
            // EXPECT_NE does not leave the function, so null must be kept from the dereference.
            // The loop then goes on, and one run names every screen that differs.
            if (converted != nullptr)
            {
                EXPECT_TRUE(KestUI::SameDescriptionTrees(xml, *converted, &difference)) << name << ": " << difference;
            }
            ++compared;
        }
        return compared;
    }

    Pelvane::NativeFileSystem* data = nullptr;
};

} // namespace

TEST_F(CompiledScreensTest, EveryScreenReadsBackAsItsXml)
{
    const int fixtures = CompareFolder(PELVANE_SOURCE_DIR "/tests/fixtures/screens",
                                       PELVANE_BINARY_DIR "/fixtures/ui/screens");
    // Without this a wrong path would compare nothing and still pass. The count for the game's own
    // folder is not checked, so that folder may be empty or absent.
    EXPECT_GT(fixtures, 0);
    CompareFolder(PELVANE_SOURCE_DIR "/Data/screens", PELVANE_BINARY_DIR "/data/ui/screens");
}

/*
 * Runs the font writing tool as a separate process and loads what it wrote through BitmapFont,
 * page textures included. The first test compares a measured word with the advances FreeType
 * itself reports for the same font file and pixel size. The second puts one of the tool's page
 * pictures beside a hand-written description to see how page names are resolved. Both need the
 * tool to exit with 0 before anything is loaded.
 */
#include "TextGLFixture.h"

#include "Text/BitmapFont.h"

#include <cstdlib>
#include <ft2build.h>
#include FT_FREETYPE_H

using namespace Pelvane;

namespace
{

constexpr const char* DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

} // namespace

TEST_F(TextGLTest, ToolFontMeasuresAsFreeTypeAdvancesOverLineHeight)
{
    const std::string command =
        std::string(BMFONTWRITE) + " " + DejaVu + " 32 " + (folder / "fonts/tool.fnt").string() + " --page 256";
    ASSERT_EQ(std::system(command.c_str()), 0);
    BitmapFont font;
    ASSERT_TRUE(font.Load("fonts/tool.fnt"));
    ASSERT_GE(font.GetPageCount(), 1);
    EXPECT_EQ(font.GetPage(0).fileName, "tool_0.tex");
    EXPECT_NE(font.GetPage(0).texture.Get(), nullptr);
    // The command names no characters; 95 equals the number of printable ASCII codes, 32 to 126.
    EXPECT_EQ(font.GetGlyphCount(), 95);
    EXPECT_GT(font.GetKerningCount(), 0);

    FT_Library library;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, DejaVu, 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, 32);
    long advances = 0;
    for (const char* c = "Hello"; *c != '\0'; ++c)
    {
        ASSERT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(*c), FT_LOAD_DEFAULT), 0);
        // FreeType gives advances in 64ths of a pixel, so the shift by 6 leaves whole pixels.
        advances += face->glyph->advance.x >> 6;
    }
    // Has to be read before FT_Done_Face, which frees the size metrics along with the face.
    const float lineHeight = static_cast<float>(face->size->metrics.height >> 6);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    EXPECT_EQ(font.GetLineHeight(), lineHeight);
    Utf8Text hello("Hello");
    EXPECT_FLOAT_EQ(font.MeasureText(hello.Begin()), static_cast<float>(advances) / lineHeight);
}

TEST_F(TextGLTest, PagePictureNameLoadsTheTexOfTheSameBaseName)
{
    const std::string command =
        std::string(BMFONTWRITE) + " " + DejaVu + " 16 " + (folder / "made/font.fnt").string() + " --chars 65-70";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::filesystem::create_directories(folder / "fonts");
    // The description names font_0.png, but this folder receives font_0.tex, so page 0 gets its
    // texture through the changed extension.
    std::filesystem::copy_file(folder / "made/font_0.tex", folder / "fonts/font_0.tex");
    WriteFile("fonts/described.fnt", "common lineHeight=20 base=15 scaleW=256 scaleH=256 pages=2\n"
                                     "page id=0 file=\"font_0.png\"\n"
                                     "page id=1 file=\"absent_1.png\"\n"
                                     "chars count=1\n"
                                     "char id=65 x=0 y=0 width=10 height=12 xoffset=0 yoffset=0 xadvance=11 page=0\n");
    BitmapFont font;
    ASSERT_TRUE(font.Load("fonts/described.fnt"));
    ASSERT_EQ(font.GetPageCount(), 2);
    EXPECT_EQ(font.GetPage(0).fileName, "font_0.tex");
    EXPECT_NE(font.GetPage(0).texture.Get(), nullptr);
    EXPECT_EQ(font.GetPage(1).texture.Get(), nullptr); // a missing page picture leaves its texture null
    // Each page has its own vertex list, even the one whose texture is null.
    EXPECT_EQ(font.GetPageVertices().size(), 2u);
    EXPECT_EQ(font.GetPageVertices()[0].size(), 1536u);
}

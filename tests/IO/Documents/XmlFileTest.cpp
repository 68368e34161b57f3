/*
 * Checks that XML reaches the same TinyXML document whether it comes from text in memory, a text
 * file or the binary form, and that failed loads and saves are reported. Trees are compared by
 * their printed form, which covers nodes, attributes and text in one comparison. The file tests
 * work in a temporary folder mounted as the only file system, while the line end test parses from
 * memory alone.
 */
#include "IO/Documents/BinaryXmlReader.h"
#include "IO/Documents/BinaryXmlWriter.h"
#include "IO/Documents/XmlFile.h"
#include "XmlTestUtil.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

// Holds what a conversion could lose: a declaration, comments, a DOCTYPE, escaped characters, an
// empty element, nesting, and attributes that are not in alphabetical order.
const char* const SampleXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<!-- fruit list -->\n"
    "<!DOCTYPE fruits>\n"
    "<fruits count=\"2\" zeta=\"last\" alpha=\"&quot;first&amp;\">\n"
    "    <fruit name=\"apple\" score=\"10\">Crisp &lt;red&gt; apple</fruit>\n"
    "    <fruit name=\"pear\"/>\n"
    "    <group><inner><leaf deep=\"yes\">x</leaf></inner></group>\n"
    "    <!-- trailing -->\n"
    "</fruits>\n";

// The size is passed along with the bytes, so a text with a NUL inside reaches the loader whole.
bool ParseText(TiXmlDocument& document, const std::string& text)
{
    return XmlFile::LoadFromMemory(document, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
}

// Lists the names in the order in which the element holds them, so that a reordering shows.
std::vector<std::string> AttributeNames(const TiXmlElement* element)
{
    std::vector<std::string> names;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next())
        names.push_back(a->Name());
    return names;
}

using XmlFileTest = MountedFolderTest;

TEST_F(XmlFileTest, BinaryFileLoadsIntoTheSameDocumentAsItsText)
{
    TiXmlDocument text;
    ASSERT_TRUE(ParseText(text, SampleXml));
    std::filesystem::create_directories(folder / "data");
    ASSERT_TRUE(BinaryXmlWriter::Save(text, "data/fruits.bxml"));
    // The tag at the start shows that the binary form was written; with plain text on disk the
    // comparison below would prove nothing.
    ASSERT_EQ(ReadText("data/fruits.bxml").substr(0, 4), "bxml");

    TiXmlDocument binary;
    ASSERT_TRUE(XmlFile::Load(binary, "data/fruits.bxml")) << binary.ErrorDesc();
    // The document takes the path it was loaded from as its value.
    EXPECT_STREQ(binary.Value(), "data/fruits.bxml");
    EXPECT_EQ(Printed(binary), Printed(text));

    // The parts a reader of game data leans on, checked directly as well.
    const TiXmlDeclaration* declaration = binary.FirstChild()->ToDeclaration();
    ASSERT_NE(declaration, nullptr);
    EXPECT_STREQ(declaration->Version(), "1.0");
    EXPECT_STREQ(declaration->Encoding(), "UTF-8");
    EXPECT_STREQ(declaration->Standalone(), "yes");
    const TiXmlElement* root = binary.RootElement();
    ASSERT_NE(root, nullptr);
    // The order of the source, in which "zeta" comes before "alpha": attributes are not sorted on
    // the way through the binary form.
    EXPECT_EQ(AttributeNames(root), (std::vector<std::string>{"count", "zeta", "alpha"}));
    EXPECT_STREQ(root->Attribute("alpha"), "\"first&");
    EXPECT_STREQ(root->FirstChildElement("fruit")->GetText(), "Crisp <red> apple");
    EXPECT_STREQ(root->FirstChildElement("fruit")->NextSiblingElement("fruit")->Attribute("name"), "pear");
}

TEST_F(XmlFileTest, SavedDocumentIsTextAndLoadsBack)
{
    TiXmlDocument original;
    ASSERT_TRUE(ParseText(original, SampleXml));
    ASSERT_TRUE(XmlFile::Save(original, "saved.xml"));
    const std::string onDisk = ReadText("saved.xml");
    EXPECT_EQ(onDisk.substr(0, 5), "<?xml");
    // The line break and four spaces show that the file is written indented.
    EXPECT_NE(onDisk.find("\n    <fruit name=\"apple\""), std::string::npos) << onDisk;

    TiXmlDocument loaded;
    ASSERT_TRUE(XmlFile::Load(loaded, "saved.xml"));
    EXPECT_EQ(Printed(loaded), Printed(original));
}

TEST_F(XmlFileTest, FailedSaveIsReportedAndKeepsTheOldFile)
{
    WriteText("kept.xml", "<old/>");
    TiXmlDocument document;
    ASSERT_TRUE(ParseText(document, "<new/>"));

    // Mounts the same folder again as read-only, so the save cannot write while the old file can
    // still be read from the host.
    Mount(true);
    EXPECT_FALSE(XmlFile::Save(document, "kept.xml"));
    EXPECT_EQ(ReadText("kept.xml"), "<old/>");

    // The temporary file is written but cannot replace a folder: Close fails.
    Mount(false);
    // The folder inside keeps blocked.xml from being empty, so it cannot simply be replaced by the
    // file.
    std::filesystem::create_directories(folder / "blocked.xml" / "inside");
    EXPECT_FALSE(XmlFile::Save(document, "blocked.xml"));
    EXPECT_FALSE(BinaryXmlWriter::Save(document, "blocked.xml"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "blocked.xml"));
}

TEST_F(XmlFileTest, LoadFailuresSetTheirErrors)
{
    TiXmlDocument document;
    EXPECT_FALSE(XmlFile::Load(document, "missing.xml"));
    EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
    EXPECT_STREQ(document.ErrorDesc(), "Failed to open file");

    WriteText("empty.xml", "");
    EXPECT_FALSE(XmlFile::Load(document, "empty.xml"));
    EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);

    // Four bytes are too few for a binary image: the text parser refuses them.
    WriteText("tag.xml", "bxml");
    EXPECT_FALSE(XmlFile::Load(document, "tag.xml"));
    EXPECT_TRUE(document.Error());
    // After a refused text no partly built tree is left behind.
    EXPECT_EQ(document.FirstChild(), nullptr);
}

TEST_F(XmlFileTest, LoadingReplacesTheDocument)
{
    TiXmlDocument document;
    ASSERT_TRUE(ParseText(document, "<first/>"));
    // The second load has to clear the document first, or its root would end up as a sibling of
    // the first one.
    ASSERT_TRUE(ParseText(document, "<second/>"));
    EXPECT_STREQ(document.RootElement()->Value(), "second");
    EXPECT_EQ(document.RootElement()->NextSibling(), nullptr);
    EXPECT_FALSE(XmlFile::Load(document, "missing.xml"));
    // Even a file that cannot be opened empties the document, so callers cannot go on using the
    // old tree by mistake.
    EXPECT_EQ(document.FirstChild(), nullptr);
}

// The text parser stops quietly at markup it does not know; a load that did
// not reach the end of the text, or found no root element, has failed, and
// says which file.
TEST_F(XmlFileTest, TextThatYieldsNoRootOrIsNotReadToTheEndFails)
{
    struct Case
    {
        const char* text;
        bool loads;
    };
    // In the second case the ">" of the ENTITY already ends the DOCTYPE for the parser, and the
    // "]>" left over stops it before the root. The third is read to its end but has no root. The
    // last two differ in what follows the root: blank lines are fine, words are not.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE r>\n<r><c/></r>\n", true},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n  <!ENTITY e \"x\">\n]>\n<r><c/></r>\n", false},
        {"<?xml version=\"1.0\"?>\n<!-- nothing else -->\n", false},
        {"<r/>\n  trailing words\n", false},
        {"<r/>\n\n", true},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so the file name found in the log belongs to this load and
        // not to an earlier one.
        PelvaneTest::LogCapture capture;
        WriteText("case.xml", c.text);
        TiXmlDocument document;
        const bool loaded = XmlFile::Load(document, "case.xml");
        EXPECT_EQ(loaded, c.loads) << c.text;
        // The error state must agree with the returned value, since a caller may look at either.
        EXPECT_EQ(document.Error(), !c.loads) << c.text;
        if (loaded)
        {
            EXPECT_STREQ(document.RootElement()->Value(), "r");
        }
        else
        {
            EXPECT_TRUE(capture.Contains("case.xml")) << c.text;
        }
    }
}

TEST(XmlTextTest, LineEndsAreNormalisedAndTextEndsAtNul)
{
    TiXmlDocument lf;
    ASSERT_TRUE(ParseText(lf, "<a>\n<b x=\"1\"/>\n<c>t</c>\n</a>\n"));
    const std::string expected = Printed(lf);
    // The bytes after the NUL are broken markup, so the parse succeeds only if it stops there. The
    // explicit length below keeps them in the string, where a plain pointer would cut it at the
    // NUL; the minus one drops the terminator that the compiler adds.
    static const char withNul[] = "<a>\n<b x=\"1\"/>\n<c>t</c>\n</a>\n\0<<broken";
    // CR LF, a lone CR and the text with the NUL must all print like the LF version.
    for (const std::string& text : std::vector<std::string>{"<a>\r\n<b x=\"1\"/>\r\n<c>t</c>\r\n</a>\r\n", "<a>\r<b x=\"1\"/>\r<c>t</c>\r</a>\r",
                                   std::string(withNul, sizeof(withNul) - 1)})
    {
        TiXmlDocument document;
        EXPECT_TRUE(ParseText(document, text)) << document.ErrorDesc();
        EXPECT_EQ(Printed(document), expected);
    }

    // Rows count from the normalised text: a CR LF file reports the same
    // line as its LF twin.
    TiXmlDocument crlf;
    // The unclosed "b" makes both parses fail, which gives each document an error row to compare.
    EXPECT_FALSE(ParseText(crlf, "<a>\r\n<b>\r\n</a>"));
    TiXmlDocument plain;
    EXPECT_FALSE(ParseText(plain, "<a>\n<b>\n</a>"));
    EXPECT_EQ(crlf.ErrorRow(), plain.ErrorRow());
}

} // namespace

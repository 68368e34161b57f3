// The component base's text dumps, byte for byte.
#include "UI/ComponentBase/Component.h"

#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace KestUI
{
namespace
{

using Pelvane::AsciiString;

// The base properties as a dump lists them, each line indented by indent.
std::string BaseProperties(const std::string& indent, const char* layer)
{
    // The order is part of the expected text, since dumps are compared whole. Only the layer
    // differs between the components tested; the empty layerName leaves nothing between the equals
    // sign and the comma.
    const std::string lines[] = {
        "\"enabled\"<bool> = True,",
        "\"visible\"<bool> = True,",
        "\"inputEnabled\"<bool> = False,",
        "\"layerName\"<string> = ,",
        std::string("\"layer\"<int> = ") + layer + ",",
        "\"layerOffset\"<int> = 0,",
        "\"updateMask\"<int> = -1,",
        "\"animationUpdateMask\"<int> = -1,",
    };
    std::string text;
    // Each line ends in a line break, so the caller's closing brace can follow directly. The
    // indent grows by four per level of the tree: 4 spaces for Menu, 8 for OK and Back, 12 for
    // Label.
    for (const std::string& line : lines)
    {
        text += indent + line + "\n";
    }
    return text;
}

// Builds a three-level tree and compares its whole dump. Children are labelled with the parent's
// name and their index under that parent, so OK is Menu[0], while Label starts again at OK[0].
TEST(ComponentDumpTest, DebugDumpNestsChildrenUnderTheParentsName)
{
    // Menu - OK - Label
    //      - Back (layer 2)
    auto* menu = new Component();
    menu->SetName(AsciiString("Menu"));
    auto* ok = new Component();
    ok->SetName(AsciiString("OK"));
    // Added before Back, which makes OK index 0 and Back index 1 in the dump.
    menu->AddChild(ok);
    auto* label = new Component();
    label->SetName(AsciiString("Label"));
    ok->AddChild(label);
    auto* back = new Component();
    back->SetName(AsciiString("Back"));
    // Gives one component a layer of its own; the others print -1, so a layer taken from the wrong
    // component would show.
    back->SetLayer(2);
    menu->AddChild(back);

    // A nested component closes with a comma, its label repeated as a comment and a line break,
    // but the root ends in a bare brace with nothing after it. A component without children still
    // prints an empty Children block.
    const std::string expected = "Component\n"
                                 "{\n"
                                 "  id: \"Menu\",\n"
                                 "  Properties:\n"
                                 "  {\n" +
                                 BaseProperties("    ", "-1") +
                                 "  },\n"
                                 "  Children:\n"
                                 "  {\n"
                                 "    Menu[0] = Component\n"
                                 "    {\n"
                                 "      id: \"OK\",\n"
                                 "      Properties:\n"
                                 "      {\n" +
                                 BaseProperties("        ", "-1") +
                                 "      },\n"
                                 "      Children:\n"
                                 "      {\n"
                                 "        OK[0] = Component\n"
                                 "        {\n"
                                 "          id: \"Label\",\n"
                                 "          Properties:\n"
                                 "          {\n" +
                                 BaseProperties("            ", "-1") +
                                 "          },\n"
                                 "          Children:\n"
                                 "          {\n"
                                 "          },\n"
                                 "        }, // OK[0]\n"
                                 "      },\n"
                                 "    }, // Menu[0]\n"
                                 "    Menu[1] = Component\n"
                                 "    {\n"
                                 "      id: \"Back\",\n"
                                 "      Properties:\n"
                                 "      {\n" +
                                 BaseProperties("        ", "2") +
                                 "      },\n"
                                 "      Children:\n"
                                 "      {\n"
                                 "      },\n"
                                 "    }, // Menu[1]\n"
                                 "  },\n"
                                 "}";
    AsciiString dump;
    menu->DebugDump(dump);
    // Built from pointer and length, so the comparison covers the full string instead of ending at
    // the first null character. As an EXPECT, a mismatch still lets the delete below run.
    EXPECT_EQ(std::string(dump.CStr(), dump.Length()), expected);
    // Only the root is deleted here; OK, Label and Back are left to the parents they were added
    // to.
    delete menu;
}

// Checks the short state text, the same text wrapped in a block, and the animation dump of a
// component that has no animations.
TEST(ComponentDumpTest, StateDumpsShowNameAndFocus)
{
    Component menu;
    menu.SetName(AsciiString("Menu"));

    AsciiString state;
    // The state text begins with a line break and has none at its end.
    menu.DumpState(state);
    EXPECT_STREQ(state.CStr(), "\nm_id = Menu\nm_bHasFocus = false");

    AsciiString described;
    menu.DescribeState(described);
    // The same two state lines, indented by two spaces inside braces under the type name. The
    // spaces right after the opening brace are the indent of the empty line that the state text
    // begins with.
    EXPECT_STREQ(described.CStr(), "Component\n{  \n  m_id = Menu\n  m_bHasFocus = false\n}");

    // Called directly, without a manager moving the focus; the flag in the next dump follows from
    // this call alone.
    menu.OnFocusGained();
    // Emptied first, so that the expected text is that of one dump by itself.
    state = AsciiString();
    menu.DumpState(state);
    EXPECT_STREQ(state.CStr(), "\nm_id = Menu\nm_bHasFocus = true");

    AsciiString animations;
    // A name asks for one animation and reports when there is none. The empty name further down
    // asks for the list, which is just its heading here.
    menu.DumpAnimations(animations, AsciiString("Intro"));
    EXPECT_STREQ(animations.CStr(), "Animation \"Intro\"\nNot found.");
    animations = AsciiString();
    menu.DumpAnimations(animations, AsciiString());
    EXPECT_STREQ(animations.CStr(), "Animation List\n");
}

} // namespace
} // namespace KestUI

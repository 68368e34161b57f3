/*
 * Checks description nodes by themselves, without building components from them: how they are
 * copied, detached, found by path and read from XML, and how they keep values and animations per
 * SKU. Each test starts the manager through the fixture before it makes nodes, because a node's
 * type name is tied to a definition held by the manager. Nodes link to one another through raw
 * pointers, so a tree is held by a unique_ptr to its top node, and only detached nodes need an
 * owner of their own.
 */
#include "UI/Definitions/ComponentDescription.h"

#include "UI/Definitions/ComponentDefinition.h"
#include "UIDefinitionFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using KestUI::ComponentDescription;
using Pelvane::AsciiString;

namespace
{

class ComponentDescriptionTest : public PelvaneTest::UIDefinitionFixture
{
protected:
    // Returns a raw pointer because AppendChild takes one. The tests either wrap the result in a
    // unique_ptr at once or append it to a parent and then leave its deletion to that parent.
    static ComponentDescription* Node(const char* type, const char* name)
    {
        auto* node = new ComponentDescription();
        node->SetTypeName(type);
        node->SetName(name);
        return node;
    }

    // Follows the sibling links from the first child, so the result shows both which children
    // there are and their order. Grandchildren are not included.
    static std::vector<std::string> ChildNames(const ComponentDescription& node)
    {
        std::vector<std::string> names;
        for (const ComponentDescription* child = node.GetFirstChild(); child != nullptr;
             child = child->GetNextSibling())
            names.push_back(child->GetName().CStr());
        return names;
    }

    // The text of the value stored under exactly that SKU; "<none>" when
    // there is none.
    static std::string ValueFor(const ComponentDescription& node, const char* property, const KestUI::SkuRecord* sku)
    {
        const KestUI::SkuPropertyValue* value = node.GetPropertyValues().Find(property);
        // A missing property and a property without an entry for this SKU give the same answer. No
        // fallback SKU is tried, so a test sees exactly what was stored.
        if (value == nullptr || !value->HasSkuValue(sku))
            return "<none>";
        AsciiString text;
        value->FormatSkuValue(text, sku);
        return text.CStr();
    }
};

// The screen test compares the whole name with case, so neither another casing nor a trailing "s"
// passes.
TEST_F(ComponentDescriptionTest, ScreenFlagOnlyForTheExactTypeName)
{
    Start();
    const struct
    {
        const char* type;
        bool screen;
    } cases[] = {{"ComponentScreen", true}, {"componentscreen", false}, {"COMPONENTSCREEN", false},
                 {"ComponentScreens", false}, {"", false}};
    for (const auto& c : cases)
    {
        ComponentDescription node;
        node.SetTypeName(c.type);
        EXPECT_EQ(node.IsScreen(), c.screen) << c.type;
        // Any non-empty type name gets a definition, even one such as "ComponentScreens" that no
        // class has. Only the empty name leaves the node without one.
        EXPECT_EQ(node.GetDefinition() != nullptr, c.type[0] != '\0') << c.type;
    }
    std::unique_ptr<ComponentDescription> screen(ComponentDescription::CreateScreen());
    EXPECT_TRUE(screen->IsScreen());
    EXPECT_EQ(screen->GetDefinition(), KestUI::UIManager::GetInstance().GetComponentDefinition("ComponentScreen"));
}

// Copy duplicates a node's own data and leaves the children behind; Clone also duplicates all
// levels below it.
TEST_F(ComponentDescriptionTest, CopyTakesTheNodeAloneAndCloneTheSubtree)
{
    KestUI::UIManager& manager = Start();
    std::unique_ptr<ComponentDescription> root(Node("Panel", "root"));
    ComponentDescription* a = Node("Leaf", "a");
    ComponentDescription* b = Node("Leaf", "b");
    ComponentDescription::AppendChild(root.get(), a);
    ComponentDescription::AppendChild(root.get(), b);
    // The grandchild makes the tree two levels deep, so a clone that stopped at the direct
    // children would fail on "b1".
    ComponentDescription::AppendChild(b, Node("Leaf", "b1"));
    root->SetFloatValue("width", 5.0f, manager.GetPrimarySku());
    root->AddAnimation("spin", "~base");
    root->GetEvents()["OnTap"].emplace_back("Hide", std::vector<AsciiString>{"this"});
    root->SetBuiltIn(true);
    root->SetSerialisable(false);

    std::unique_ptr<ComponentDescription> copy(root->Copy());
    EXPECT_EQ(copy->GetFirstChild(), nullptr);
    EXPECT_EQ(copy->GetTypeName(), AsciiString("Panel"));
    EXPECT_EQ(copy->GetName(), AsciiString("root"));
    EXPECT_EQ(copy->GetDefinition(), root->GetDefinition());
    EXPECT_TRUE(copy->IsBuiltIn());
    EXPECT_FALSE(copy->IsSerialisable());
    EXPECT_NE(copy->FindAnimation("spin", "~base"), nullptr);
    ASSERT_NE(copy->FindEvent("OnTap"), nullptr);
    EXPECT_EQ(copy->FindEvent("OnTap")->at(0).GetName(), AsciiString("Hide"));
    // The values are copies: changing the copy leaves the original alone.
    EXPECT_NE(copy->GetPropertyValues().Find("width"), root->GetPropertyValues().Find("width"));
    // The copy gets 9 while the original must still read "5"; a shared value object would show the
    // new number in both.
    copy->SetFloatValue("width", 9.0f, manager.GetPrimarySku());
    EXPECT_EQ(ValueFor(*root, "width", manager.GetPrimarySku()), "5");

    std::unique_ptr<ComponentDescription> clone(root->Clone());
    EXPECT_EQ(ChildNames(*clone), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ChildNames(*clone->GetLastChild()), (std::vector<std::string>{"b1"}));
    // The cloned children must point up to the clone, not to the original root, or walking up from
    // them would leave the new tree.
    EXPECT_EQ(clone->GetLastChild()->GetParent(), clone.get());
    EXPECT_NE(clone->GetFirstChild(), a);
    EXPECT_EQ(ValueFor(*clone, "width", manager.GetPrimarySku()), "5");
}

// CopyFrom replaces what the target holds, including its child list, but does not delete the nodes
// that were in it.
TEST_F(ComponentDescriptionTest, CopyFromLeavesFormerChildrenAsSeparateTrees)
{
    Start();
    std::unique_ptr<ComponentDescription> source(Node("Leaf", "source"));
    std::unique_ptr<ComponentDescription> target(Node("Panel", "target"));
    ComponentDescription* first = Node("Leaf", "first");
    ComponentDescription* second = Node("Leaf", "second");
    ComponentDescription::AppendChild(target.get(), first);
    ComponentDescription::AppendChild(target.get(), second);
    ComponentDescription::AppendChild(second, Node("Leaf", "kept"));

    target->CopyFrom(*source);
    // The detached children belong to nobody after CopyFrom, so the test takes them over here.
    // Doing this before the call would give them two owners, as the target still held them.
    std::unique_ptr<ComponentDescription> ownFirst(first), ownSecond(second);
    EXPECT_EQ(target->GetFirstChild(), nullptr);
    EXPECT_EQ(target->GetLastChild(), nullptr);
    EXPECT_EQ(target->GetName(), AsciiString("source"));
    // All three links must be cleared: the two nodes were neighbours, and a leftover sibling
    // pointer would dangle once one of them is deleted.
    for (const ComponentDescription* loose : {first, second})
    {
        EXPECT_EQ(loose->GetParent(), nullptr);
        EXPECT_EQ(loose->GetPreviousSibling(), nullptr);
        EXPECT_EQ(loose->GetNextSibling(), nullptr);
    }
    // Only the link to the target is cut; a detached node keeps its own subtree.
    EXPECT_EQ(ChildNames(*second), (std::vector<std::string>{"kept"}));
}

TEST_F(ComponentDescriptionTest, PathsMatchWithoutCaseAndTheLastMatchWins)
{
    Start();
    // The names differ only in case, so "a" matches both top nodes and the later one in the list
    // is expected.
    std::unique_ptr<ComponentDescription> first(Node("Leaf", "a"));
    std::unique_ptr<ComponentDescription> second(Node("Leaf", "A"));
    ComponentDescription* x1 = Node("Leaf", "x");
    ComponentDescription* x2 = Node("Leaf", "X");
    ComponentDescription* y = Node("Leaf", "y");
    ComponentDescription::AppendChild(first.get(), x1);
    ComponentDescription::AppendChild(second.get(), x2);
    ComponentDescription::AppendChild(x2, y);
    const std::vector<ComponentDescription*> list{first.get(), second.get()};

    const struct
    {
        const char* path;
        // Empty segments are skipped, so ".A.X" and "a..x" mean the same as "a.x". That path fits
        // x1 and x2, and x2 wins as the later match. A path with no segment at all finds nothing,
        // and "a.x.y.z" fails because y has no child.
        const ComponentDescription* expected;
    } cases[] = {
        {"a", second.get()}, {"a.x", x2}, {".A.X", x2}, {"a..x", x2}, {"A.x.Y", y},
        {"a.z", nullptr},    {"b", nullptr}, {"a.x.y.z", nullptr}, {"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KestUI::FindDescriptionByPath(c.path, list), c.expected) << c.path;
}

// The variant of the current SKU, else of its nearest fallback; the walk
// stops before the root SKU, whose own variant only the root itself finds.
TEST_F(ComponentDescriptionTest, AnimationFallbackStopsBeforeTheRootSku)
{
    // These two SKUs fall back to each other and never reach a root, so the "~x" case checks that
    // the walk ends with null and does not loop for ever.
    AddSku("~x", "~y");
    AddSku("~y", "~x");
    const struct
    {
        const char* current;
        std::vector<const char*> stored;
        // From "~phone" the walk meets "~iPad" before "~base", so with both stored "~iPad" is
        // expected. It never goes the other way: "~base" does not find a variant stored for
        // "~iPad".
        const char* expected;
    } cases[] = {
        {"~default", {"~default"}, "~default"},
        {"~base", {"~default"}, nullptr},
        {"~phone", {"~default"}, nullptr},
        {"~phone", {"~base"}, "~base"},
        {"~phone", {"~base", "~iPad"}, "~iPad"},
        {"~phone", {"~phone", "~iPad"}, "~phone"},
        {"~base", {"~iPad"}, nullptr},
        {"~x", {"~base"}, nullptr},
        {"~phone", {}, nullptr},
    };
    for (const auto& c : cases)
    {
        // The current SKU is chosen at start, so the manager is started anew for each case and the
        // node is made only afterwards.
        Start(c.current);
        ComponentDescription node;
        node.SetTypeName("Leaf");
        for (const char* sku : c.stored)
            node.AddAnimation("spin", sku);
        // Indexing creates the entry without adding a variant, so the lookup meets an empty set
        // and not a missing name.
        if (c.stored.empty())
            node.GetAnimations()["spin"];
        const KestUI::UIAnimationDefinition* found = node.FindAnimationForCurrentSku("spin");
        if (c.expected == nullptr)
        {
            EXPECT_EQ(found, nullptr) << c.current;
        }
        else
        {
            ASSERT_NE(found, nullptr) << c.current;
            EXPECT_EQ(found->skuName, AsciiString(c.expected)) << c.current;
            EXPECT_EQ(found->name, AsciiString("spin"));
        }
    }
}

TEST_F(ComponentDescriptionTest, AddAnimationKeepsAnExistingVariant)
{
    Start();
    ComponentDescription node;
    node.SetTypeName("Leaf");
    node.AddAnimation("spin", "~base");
    // The changed loop count marks this variant; if the second AddAnimation replaced it, the 3
    // would be lost.
    node.FindAnimation("spin", "~base")->loops = 3;
    node.AddAnimation("spin", "~base");
    node.AddAnimation("spin", "~iPad");
    EXPECT_EQ(node.FindAnimation("spin", "~base")->loops, 3);
    EXPECT_EQ(node.FindAnimationSet("spin")->size(), 2u);
    // Animation names and SKU names are matched with case, unlike property names and node paths.
    EXPECT_EQ(node.FindAnimation("spin", "~BASE"), nullptr);
    EXPECT_EQ(node.FindAnimation("SPIN", "~base"), nullptr);
    EXPECT_EQ(node.FindAnimation("spin", "~base")->GetComponentDefinition(), node.GetDefinition());
}

TEST_F(ComponentDescriptionTest, TypedValuesAreSetOnlyOnTheirOwnType)
{
    KestUI::UIManager& manager = Start();
    KestUI::SkuRecord* base = manager.GetSkuRecord("~base");
    KestUI::SkuRecord* ipad = manager.GetSkuRecord("~iPad");
    ComponentDescription node;
    node.SetFloatValue("width", 3.0f, base);
    // "Width" reaches the property first stored as "width", so one value object holds 3 for
    // "~base" and 4 for "~iPad".
    node.SetFloatValue("Width", 4.0f, ipad);
    node.SetBoolValue("shown", true, base);
    // The first setter fixes the property's type. A setter of another type, here and on the next
    // line, changes nothing, so "shown" stays True and "WIDTH" adds no third property.
    node.SetFloatValue("shown", 7.0f, base);
    node.SetBoolValue("WIDTH", true, base);
    EXPECT_EQ(ValueFor(node, "width", base), "3");
    EXPECT_EQ(ValueFor(node, "width", ipad), "4");
    EXPECT_EQ(node.GetPropertyValues().Find("width")->GetType(), KestUI::UIPT_float);
    EXPECT_EQ(ValueFor(node, "shown", base), "True");
    EXPECT_EQ(node.GetPropertyValues().Find("shown")->GetType(), KestUI::UIPT_bool);
    EXPECT_EQ(node.GetPropertyValues().Size(), 2u);
}

TEST_F(ComponentDescriptionTest, FileChangeIndicesFromTheReaderAndTheNearestScreen)
{
    Start();
    const struct
    {
        const char* attribute;
        // Leading blanks are skipped and text without a number gives 0. A number too large for 32
        // bits keeps its low part: 4294967297 is 2^32 + 1, which leaves 1.
        int32_t index;
    } cases[] = {{"7", 7}, {" \t-5", -5}, {"4294967297", 1}, {"", 0}, {"x", 0}};
    for (const auto& c : cases)
    {
        std::unique_ptr<ComponentDescription> screen(ComponentDescription::CreateScreen());
        const std::string text = std::string("<screen FileChangeIdx=\"") + c.attribute +
                                 "\"><component type=\"Leaf\" Id=\"a\"/></screen>";
        TiXmlDocument document;
        ASSERT_EQ(screen->ReadXml(Parse(document, text.c_str()), 0), 1);
        EXPECT_EQ(screen->GetLoadedFileChangeIndex(), c.index) << c.attribute;
        EXPECT_EQ(screen->GetCurrentFileChangeIndex(), c.index) << c.attribute;

        // A node's own index is set only on a screen; any other node is
        // marked -1, and applying from a child reaches the screen.
        ComponentDescription* child = screen->GetFirstChild();
        ASSERT_NE(child, nullptr);
        child->ApplyFileChangeIndex();
        // The call on the child acted on the screen above it, so the child's own index stays 0.
        EXPECT_EQ(child->GetCurrentFileChangeIndex(), 0);
        EXPECT_EQ(screen->GetCurrentFileChangeIndex(), c.index);
        // The 5 is not stored, since the child is no screen; it becomes -1 instead.
        child->SetFileChangeIndex(5);
        EXPECT_EQ(child->GetCurrentFileChangeIndex(), -1);
    }
}

} // namespace

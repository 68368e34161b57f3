/*
 * Checks how the manager turns type names and description nodes into components. A type name leads
 * to a definition, the definition or its nearest base leads to a creator, and the creator makes a
 * prototype and its clones; trees are then built node by node, with extra steps for screens such
 * as ordering, version and string table. The test creators are registered through a callback that
 * must be added before the manager is initialised. They are static and outlive each test, so their
 * counters carry over and tests compare against a count taken at the start.
 */
#include "UI/Manager/UIManagerFixture.h"

#include "IO/Documents/StringTableWriter.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Definitions/ComponentDefinition.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Values/UIValue.h"

#include <array>
#include <memory>
#include <string>

using namespace KestUI;
using Pelvane::AsciiString;

namespace
{

// ---- Type records -------------------------------------------------------------------

TEST(ComponentTypeTest, EveryRecordHasItsNumberAndParent)
{
    const struct
    {
        const char* name;
        uint32_t id;
        // The parent is given by name and looked up again below, so a row may name a parent that
        // stands further down, as ComponentButtonRadio does with ComponentButtonToggle.
        const char* parent;
    } table[] = {
        {"Component", 1, nullptr},
        {"ComponentVisual", 2, "Component"},
        {"ComponentTexture", 4, "ComponentVisual"},
        {"ComponentText", 5, "ComponentVisual"},
        {"ComponentTextInput", 6, "ComponentText"},
        {"ComponentWindow", 11, "ComponentTexture"},
        {"ComponentButton", 12, "ComponentWindow"},
        {"ComponentButtonRadio", 13, "ComponentButtonToggle"},
        {"ComponentButtonToggle", 14, "ComponentVisual"},
        {"ComponentScreen", 15, "Component"},
        {"ComponentQuad", 16, "ComponentVisual"},
        {"ComponentModel", 17, "ComponentVisual"},
        {"ComponentExpandingItem", 20, "ComponentWindow"},
        {"ComponentGenericScrollingPane", 21, "ComponentVisual"},
        {"ComponentScrollableSpace", 22, "Component"},
        {"ComponentSwipie", 23, "ComponentGenericScrollingPane"},
        {"ComponentCredits", 24, "ComponentGenericScrollingPane"},
        {"ComponentDebugger", 25, "ComponentVisual"},
        {"ComponentTimer", 26, "ComponentText"},
        {"ComponentSprite", 27, "ComponentTexture"},
        {"ComponentProfileBar", 28, "ComponentVisual"},
        {"ComponentKVMenuButton", 1054, "ComponentVisual"},
        {"ComponentTextValue", 1055, "ComponentText"},
        {"ComponentVideoPlayer", 1056, "ComponentVisual"},
        {"ComponentKobbletonButton", 1057, "ComponentButton"},
        {"ComponentConveyorBelt", 1058, "ComponentVisual"},
        {"ComponentWebView", 1059, "ComponentVisual"},
        // Counted from 29, in this order.
        {"ComponentSliderTexture", 29, "ComponentTexture"},
        {"ComponentGodRays", 30, "ComponentVisual"},
        {"ComponentAdvertisingSpace", 31, "ComponentTexture"},
        {"ComponentClipper", 32, "ComponentVisual"},
        {"ComponentClippingBounds", 33, "ComponentVisual"},
        {"ComponentPolygon", 34, "ComponentTriangleList"},
        {"ComponentSwipiePage", 35, "ComponentVisual"},
        {"ComponentTableLayout", 36, "ComponentVisual"},
        {"ComponentTableRow", 37, "ComponentVisual"},
        {"ComponentTriangleList", 38, "ComponentVisual"},
        {"ComponentTrigger", 39, "Component"},
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.name);
        const ComponentType* record = ComponentType::FindByName(row.name);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetId(), row.id);
        if (row.parent == nullptr)
            EXPECT_EQ(record->GetParent(), nullptr);
        else
            EXPECT_EQ(record->GetParent(), ComponentType::FindByName(row.parent));
        EXPECT_TRUE(record->IsA(ComponentTypeIdComponent)) << "every class is a Component";
    }
    // Lookup by name is exact in case, and an unknown name gives null.
    EXPECT_EQ(ComponentType::FindByName("componentquad"), nullptr);
    EXPECT_EQ(ComponentType::FindByName("Nothing"), nullptr);
}

TEST(ComponentTypeTest, TypeTestsWalkTheParentsByNumber)
{
    // Its parents run from 13 to 14 to 2 to 1: radio, toggle, visual, component.
    const ComponentType& radio = ComponentTypes::ComponentButtonRadio;
    EXPECT_TRUE(radio.IsA(ComponentTypes::ComponentButtonRadio));
    EXPECT_TRUE(radio.IsA(ComponentTypes::ComponentButtonToggle));
    EXPECT_TRUE(radio.IsA(ComponentTypes::ComponentVisual));
    // Despite its name a radio button does not descend from ComponentButton, so code that tests
    // for ComponentButton passes it by.
    EXPECT_FALSE(radio.IsA(ComponentTypes::ComponentButton));
    EXPECT_FALSE(radio.IsA(ComponentTypes::ComponentTexture));
    // Three steps up: 1057 to 12 to 11 to 4.
    EXPECT_TRUE(ComponentTypes::ComponentKobbletonButton.IsA(ComponentTypes::ComponentTexture));
    EXPECT_FALSE(ComponentTypes::ComponentVisual.IsA(ComponentTypes::ComponentQuad)) << "a parent is not its child";
    // Numbers, not addresses: a record made elsewhere with a class's number
    // counts as that class.
    const ComponentType lookalike("ComponentLookalike", ComponentTypeIdWindow, &ComponentTypes::ComponentTexture);
    // The walk from ComponentButton (12) reaches its parent ComponentWindow (11), and the
    // lookalike bears the same number, so it matches although it is another object with another
    // name.
    EXPECT_TRUE(ComponentTypes::ComponentButton.IsA(lookalike));
    // IsOfType accepts a null component and answers false, so callers need no check of their own.
    EXPECT_FALSE(IsOfType(nullptr, ComponentTypeIdComponent));
}

// ---- Test classes -------------------------------------------------------------------

// A component with an int "score" that counts how often it is loaded.
class ScoredComponent : public Component
{
public:
    // The property is added here so that each instance has its own "score", starting at 5. The
    // event handler is bound to this object, so each instance counts only its own loading.
    ScoredComponent()
    {
        GetPropertyList(UIPT_int).GetOrAdd<int32_t>("score", 5);
        onFinishedLoadingEvent.Register(ComponentResultEvent::DelegateType(this, &ScoredComponent::OnFinished));
    }

    void OnFinished(Component*, bool&) { ++finishedEvents; }

    int32_t GetScore() const
    {
        // The cast holds only because the constructor added "score" as an int32_t; changing the
        // type there means changing it here and in SetScore.
        return static_cast<TypedComponentProperty<int32_t>*>(FindProperty(AsciiString("score")))->GetValue();
    }
    void SetScore(int32_t value)
    {
        static_cast<TypedComponentProperty<int32_t>*>(FindProperty(AsciiString("score")))->SetValue(value);
    }

    // Counted per object, so 1 means loaded exactly once and 0 means still waiting.
    int finishedEvents = 0;
};

// Counts the objects it makes, so that tests can tell a prototype or clone being made from one
// being reused, and can see when nothing was made.
class CountingCreator : public ComponentCreator
{
public:
    explicit CountingCreator(const char* name) : ComponentCreator(name) {}
    Component* Create() override
    {
        ++created;
        return new ScoredComponent();
    }
    int created = 0;
};

// A screen with its "screenPriority" set.
class TestScreen : public KestUI::ComponentScreen
{
public:
    explicit TestScreen(int32_t priority = 0)
    {
        // The property comes from the ComponentScreen base, which is already constructed at this
        // point, so it is only given a value here and not added.
        static_cast<TypedComponentProperty<int32_t>*>(FindProperty(AsciiString("screenPriority")))->SetValue(priority);
    }
};

// The priority is a template argument because ComponentCreatorOf is given only a class; each
// priority thus becomes a class with a default constructor.
template <int32_t Priority>
class PriorityScreen : public TestScreen
{
public:
    PriorityScreen() : TestScreen(Priority) {}
};

// Names its string table while it is constructed, so the table's name is known before the manager
// finishes building the screen.
class WithTableScreen : public TestScreen
{
public:
    WithTableScreen()
    {
        static_cast<TypedComponentProperty<AsciiString>*>(FindProperty(AsciiString("stringtable")))
            ->SetValue(AsciiString("ScreenTexts"));
    }
};

// Creators live until process exit, as the manager asks of them.
CountingCreator& Scored()
{
    // One instance serves all tests in the process. Its count is never reset, which is why tests
    // take the difference from an earlier reading.
    static CountingCreator creator("TestScored");
    return creator;
}

// Handed to the manager as a registrar. The creators are built on the first call only; later calls
// register the same objects with whichever manager is passed in.
void RegisterTestCreators(UIManager& manager)
{
    static ComponentCreatorOf<PriorityScreen<1>> screen1("TestScreen1");
    static ComponentCreatorOf<PriorityScreen<5>> screen5("TestScreen5");
    static ComponentCreatorOf<WithTableScreen> withTable("TestScreenWithTable");
    manager.RegisterComponentType("TestScored", &Scored());
    manager.RegisterComponentType("TestScreen1", &screen1);
    manager.RegisterComponentType("TestScreen5", &screen5);
    manager.RegisterComponentType("TestScreenWithTable", &withTable);
}

// A description node with children, owned by the caller.
std::unique_ptr<ComponentDescription> Node(const char* type, const char* name,
    std::initializer_list<ComponentDescription*> children = {})
{
    auto node = std::make_unique<ComponentDescription>();
    node->SetTypeName(type);
    node->SetName(name);
    // The new node takes over the children in the order given. Callers therefore pass them with
    // release(), so that no unique_ptr deletes them a second time.
    for (ComponentDescription* child : children)
        ComponentDescription::AppendChild(*node, *child);
    return node;
}

class ComponentFactoryTest : public UIManagerFixture
{
protected:
    // The registrar is added before Init, so the test types are known by the time the manager is
    // up. A failed assertion here keeps the test body from running, so tests can use the manager
    // and its root without checking them.
    void SetUp() override
    {
        UIManagerFixture::SetUp();
        UIManager::AddComponentRegistrar(RegisterTestCreators);
        manager = &Init();
        ASSERT_NE(manager->GetRoot(), nullptr);
    }

    // Lists the root's direct children in the order the root keeps them, which is what the
    // priority test compares.
    std::vector<std::string> RootChildNames() const
    {
        std::vector<std::string> names;
        for (ComponentChildIterator it(*manager->GetRoot()); !it.IsDone(); it.Next())
            names.emplace_back(it.Get()->GetName().CStr());
        return names;
    }

    // Not owned; it points at the manager returned by Init and is set anew for each test.
    UIManager* manager = nullptr;
};

// ---- Prototypes and creation by type ------------------------------------------------

TEST_F(ComponentFactoryTest, OnePrototypePerTypeAndIndependentClones)
{
    // Taken before the first CreateByType, as that call is expected to make the prototype as well
    // as the first clone.
    const int before = Scored().created;
    std::unique_ptr<Component> first(manager->CreateByType("TestScored"));
    Component* prototype = manager->FindPrototype("TestScored");
    std::unique_ptr<Component> second(manager->CreateByType("TestScored"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(manager->FindPrototype("TestScored"), prototype) << "the prototype is made once";
    EXPECT_NE(first.get(), prototype);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->GetParent(), nullptr);
    EXPECT_EQ(prototype->GetDefinition(), manager->FindComponentDefinition("TestScored"));
    // The prototype, then each clone made by the same creator.
    EXPECT_EQ(Scored().created - before, 3);

    auto* a = static_cast<ScoredComponent*>(first.get());
    auto* b = static_cast<ScoredComponent*>(second.get());
    // Writing 42 to one clone must leave the other clone and the prototype at 5; otherwise later
    // clones would start from changed values.
    a->SetScore(42);
    EXPECT_EQ(a->GetScore(), 42);
    EXPECT_EQ(b->GetScore(), 5);
    EXPECT_EQ(static_cast<ScoredComponent*>(prototype)->GetScore(), 5);
}

TEST_F(ComponentFactoryTest, ATypeNoCreatorServesIsNotCreated)
{
    EXPECT_EQ(manager->CreateByType("NoSuchType"), nullptr);
    EXPECT_EQ(manager->FindPrototype("NoSuchType"), nullptr);
    // Asking for an unknown type leaves a definition behind even though nothing was created, so a
    // definition that exists does not prove that the type can be built.
    ComponentDefinition* definition = manager->FindComponentDefinition("NoSuchType");
    ASSERT_NE(definition, nullptr) << "the type is registered with an empty definition";
    EXPECT_EQ(manager->GetComponentDefinition("NoSuchType"), definition);
    EXPECT_EQ(manager->CreateByType(""), nullptr);

    // A description of such a type builds nothing, not even its children.
    const int before = Scored().created;
    // The child's type does have a creator, so the unchanged count further down shows that
    // building stopped at the parent before any child was made.
    auto node = Node("NoSuchType", "broken", {Node("TestScored", "child").release()});
    EXPECT_EQ(manager->CreateFromDescription(manager->GetRoot(), node.get()), nullptr);
    EXPECT_EQ(manager->CreateComponentTree(manager->GetRoot(), node.get()), nullptr);
    EXPECT_EQ(Scored().created, before);
    EXPECT_EQ(manager->GetRoot()->GetChildCount(), 0u);

    // Bases that lead round in a circle serve nothing either.
    ComponentDefinition* a = manager->GetComponentDefinition("CircleA");
    ComponentDefinition* b = manager->GetComponentDefinition("CircleB");
    // CircleA leads to CircleB and back, and neither has a creator. The search must notice this
    // and give null instead of following the bases without end.
    a->SetBase(b);
    b->SetBase(a);
    EXPECT_EQ(manager->GetCreatorForDefinition(a), nullptr);
    EXPECT_EQ(manager->CreateByType("CircleA"), nullptr);
}

TEST_F(ComponentFactoryTest, ATypeWithoutCreatorIsMadeByItsNearestBaseWithOne)
{
    ComponentDefinition* middle = manager->GetComponentDefinition("TestMiddle");
    ComponentDefinition* derived = manager->GetComponentDefinition("TestDerived");
    // TestDerived leads to TestMiddle and on to TestScored, so the search has to pass a base that
    // has no creator either.
    middle->SetBase(manager->GetComponentDefinition("TestScored"));
    derived->SetBase(middle);
    EXPECT_EQ(manager->GetCreatorForDefinition(derived), &Scored());
    EXPECT_EQ(manager->GetCreatorForDefinition("TestDerived"), &Scored());

    const int before = Scored().created;
    std::unique_ptr<Component> component(manager->CreateByType("TestDerived"));
    ASSERT_NE(component, nullptr);
    // Only growth is checked, because the count includes the prototype as well as the clone.
    EXPECT_GT(Scored().created, before);
    EXPECT_EQ(component->GetDefinition(), derived) << "made by the base's creator, carrying its own definition";
    // The two types share a creator but not a prototype: each prototype carries the definition of
    // its own type.
    EXPECT_NE(manager->FindPrototype("TestDerived"), manager->FindPrototype("TestScored"));

    // A creator registered later for a type first met without one is used.
    manager->GetComponentDefinition("TestLate");
    // This failed search must not be remembered as final, or the creator registered next would
    // never be found.
    EXPECT_EQ(manager->GetCreatorForDefinition("TestLate"), nullptr);
    // Static because the manager keeps the pointer: a creator local to the test would be gone
    // while still registered.
    static ComponentCreatorOf<ScoredComponent> late("TestLate"); // registers itself
    EXPECT_EQ(manager->GetCreatorForDefinition("TestLate"), &late);
    // ... but a second creator for a served name is ignored.
    static ComponentCreatorOf<ScoredComponent> second("TestScored");
    EXPECT_EQ(manager->GetCreatorForDefinition("TestScored"), &Scored());
}

// ---- Building from descriptions -----------------------------------------------------

TEST_F(ComponentFactoryTest, DescriptionsBuildNamedTreesInOrder)
{
    // Builds panel with the children a and b, and c below b. Each inner node is released into its
    // parent, so the outer unique_ptr alone holds the whole tree.
    auto node = Node("Component", "panel",
        {Node("TestScored", "a").release(), Node("Component", "b", {Node("TestScored", "c").release()}).release()});
    // A null parent is allowed here and gives an unattached tree, which the caller must place or
    // delete.
    Component* panel = manager->CreateFromDescription(nullptr, node.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(node->IsBuiltIn());
    EXPECT_EQ(panel->GetParent(), nullptr);
    EXPECT_EQ(panel->GetDescription(), nullptr) << "the node is handed back";
    ASSERT_EQ(panel->GetChildCount(), 2u);
    EXPECT_STREQ(panel->GetChildAt(0)->GetName().CStr(), "a");
    EXPECT_STREQ(panel->GetChildAt(1)->GetName().CStr(), "b");
    // The path is relative to the component asked: "b.c" from panel is the first child of its
    // second child.
    EXPECT_EQ(panel->FindComponent(AsciiString("b.c")), panel->GetChildAt(1)->GetChildAt(0));

    // From here on the root holds the panel, so the test does not delete it.
    manager->GetRoot()->AddChild(panel);
    auto under = Node("TestScored", "d");
    Component* d = manager->CreateFromDescription(panel, under.get());
    EXPECT_EQ(d->GetParent(), panel);
    // The manager's search starts below the root, so the path begins with "panel" and does not
    // name the root.
    EXPECT_EQ(manager->FindComponent("panel.d"), d);

    // A tree that is not a screen: null, and an unattached one is not kept.
    auto plain = Node("TestScored", "plain");
    // CreateComponentTree differs here from CreateFromDescription, which returns such a component
    // to its caller.
    EXPECT_EQ(manager->CreateComponentTree(nullptr, plain.get()), nullptr);
}

TEST_F(ComponentFactoryTest, ScreensUnderTheRootAreOrderedByPriority)
{
    // A plain component has no "screenPriority", which lets the test show where such a child is
    // placed among screens.
    Component* loose = manager->CreateComponent(manager->GetRoot(), ComponentTypes::Component, "loose");
    ASSERT_NE(loose, nullptr);
    const struct
    {
        const char* type;
        // The screens arrive as 5, 1, 5. The second must move ahead of the first, and the third
        // must stay behind the first, because equal priorities keep their order of arrival.
        const char* name;
    } screens[] = {{"TestScreen5", "fiveFirst"}, {"TestScreen1", "one"}, {"TestScreen5", "fiveSecond"}};
    for (const auto& s : screens)
    {
        auto node = Node(s.type, s.name);
        Component* screen = manager->CreateComponentTree(manager->GetRoot(), node.get());
        ASSERT_NE(screen, nullptr) << s.name;
        EXPECT_TRUE(screen->IsOfType(&ComponentTypes::ComponentScreen));
    }
    // A root child without a priority counts as 0.
    EXPECT_EQ(RootChildNames(), (std::vector<std::string>{"loose", "one", "fiveFirst", "fiveSecond"}));
}

TEST_F(ComponentFactoryTest, AScreenBuiltUnderTheRootTakesItsVersionOrTheDefault)
{
    const struct
    {
        const char* text;
        Pelvane::VersionNumber version;
    } cases[] = {
        {"", {1, 1, 1, 1}},
        {"2.3.4.5", {2, 3, 4, 5}},
        {"3.1", {3, 1, 0, 0}},
        {"banana", {1, 1, 1, 1}},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        // Screens of earlier cases stay under the root, so each case gets a name of its own,
        // "versioned0" and onwards.
        auto node = Node("TestScreen1", ("versioned" + std::to_string(n++)).c_str());
        node->SetVersion(c.text);
        // The cast is sound because CreateComponentTree returns either a screen or null, and null
        // is caught on the next line.
        auto* screen = static_cast<KestUI::ComponentScreen*>(manager->CreateComponentTree(manager->GetRoot(), node.get()));
        ASSERT_NE(screen, nullptr) << "\"" << c.text << "\"";
        const Pelvane::VersionNumber v = screen->GetVersion();
        EXPECT_EQ((std::array<int32_t, 4>{v.major, v.minor, v.build, v.revision}),
            (std::array<int32_t, 4>{c.version.major, c.version.minor, c.version.build, c.version.revision}))
            << "\"" << c.text << "\"";
    }
}

TEST_F(ComponentFactoryTest, AScreenLoadsItsStringTable)
{
    Pelvane::StringTableWriter writer;
    // The languages come first, since each key then brings one text per language, here just one.
    writer.SetLanguages({"English"});
    ASSERT_TRUE(writer.AddKey("TITLE", {"Title"}));
    // The keys and the texts of each language lie in separate files named after the table. Both
    // must exist before the screen is built, because building it loads the table.
    WriteFile("stringtables/ScreenTexts_header.str", writer.BuildKeyFile());
    WriteFile("stringtables/ScreenTexts_English.str", writer.BuildTextFile(0));

    auto node = Node("TestScreenWithTable", "menu");
    ASSERT_NE(manager->CreateComponentTree(manager->GetRoot(), node.get()), nullptr);
    // "ScreenTexts" is the name set by the constructor of WithTableScreen; the description node
    // says nothing about it.
    Pelvane::StringTable* table = manager->GetStringTable("ScreenTexts");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetKeyCount(), 1u);
}

TEST_F(ComponentFactoryTest, AComponentCreatedUnderALoadedParentIsLoadedAtOnce)
{
    // Two parents that differ only in their loading state: "live" is loaded before it gets a
    // child, "waiting" only afterwards.
    Component* live = manager->CreateComponent(manager->GetRoot(), ComponentTypes::Component, "live");
    Component* waiting = manager->CreateComponent(manager->GetRoot(), ComponentTypes::Component, "waiting");
    ASSERT_NE(live, nullptr);
    live->FinishLoading();
    ASSERT_TRUE(live->IsLoaded());

    static ComponentCreatorOf<ScoredComponent> scored("ScoredLoading");
    // A record made just for this test. It borrows the number of Component, so only its name can
    // lead to the creator registered above, and the casts below depend on that.
    const ComponentType scoredType("ScoredLoading", ComponentTypeIdComponent, nullptr);
    auto* loaded = static_cast<ScoredComponent*>(manager->CreateComponent(live, scoredType, "child"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetParent(), live);
    EXPECT_STREQ(loaded->GetName().CStr(), "child");
    EXPECT_TRUE(loaded->IsLoaded());
    // Exactly one event: the child is loaded during creation and must not be loaded a second time.
    EXPECT_EQ(loaded->finishedEvents, 1);

    auto* pending = static_cast<ScoredComponent*>(manager->CreateComponent(waiting, scoredType, "child"));
    ASSERT_NE(pending, nullptr);
    EXPECT_FALSE(pending->IsLoaded());
    // No event yet. A child announced as loaded before its parent could act on a parent that is
    // not ready.
    EXPECT_EQ(pending->finishedEvents, 0);
    waiting->FinishLoading();
    EXPECT_EQ(pending->finishedEvents, 1) << "it loads with its parent";
}

} // namespace

/*
 * Checks how bound properties share one value. Reads and writes go to the root of the binding
 * chain; a write then walks the dependents, brings each own copy up to date and notifies the owner
 * of each copy that changed. The fixture gives four components a float property each and one
 * shared log, so the order of notifications can be compared; tests that need the bound family call
 * BindFamily first. The later tests use ComponentPropertyList without the fixture and cover
 * lookup, growth, defaults and text forms.
 */
#include "UI/ComponentBase/ComponentProperty.h"

#include "UI/ComponentBase/Component.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace KestUI;
using Pelvane::AsciiString;

namespace
{

// A component that records, in one shared log, each property change it is
// told of as "tag:name".
class RecordingComponent : public Component
{
public:
    // Keeps a reference to the log, which therefore has to outlive the component; the tag is
    // copied.
    RecordingComponent(std::vector<std::string>& log, const char* tag) : m_log(log), m_tag(tag) {}

    void OnPropertyChanged(ComponentProperty* property) override
    {
        // Recorded before onChange runs, since the callback may destroy the property; nothing
        // touches the property after the callback.
        m_log.push_back(m_tag + ":" + property->GetName().CStr());
        if (onChange)
            onChange(property);
    }

    // Runs after recording, inside the notification.
    std::function<void(ComponentProperty*)> onChange;

private:
    std::vector<std::string>& m_log;
    std::string m_tag;
};

// Four components, each with a float list of its own: a parent with a
// child and a sibling bound to it, and a grandchild bound to the child.
class ComponentPropertyTest : public ::testing::Test
{
protected:
    using Log = std::vector<std::string>;

    // The order matters: child is bound to the parent before sibling, which gives the walk parent,
    // child, grandchild, sibling. A failed ASSERT leaves only this helper, not the calling test.
    void BindFamily()
    {
        ASSERT_TRUE(childAlpha->BindTo(&parent, parentAlpha));
        ASSERT_TRUE(grandchildAlpha->BindTo(&child, childAlpha));
        ASSERT_TRUE(siblingAlpha->BindTo(&parent, parentAlpha));
    }

    // Declared before the components because they refer to it: members are built in this order and
    // destroyed in reverse.
    Log log;
    RecordingComponent parent{log, "parent"};
    RecordingComponent child{log, "child"};
    RecordingComponent grandchild{log, "grandchild"};
    RecordingComponent sibling{log, "sibling"};
    ComponentPropertyList parentFloats{&parent, UIPT_float};
    // Held by pointer so that a test can destroy the child's properties alone while the child
    // component lives on. After reset, childAlpha dangles and must not be used.
    std::unique_ptr<ComponentPropertyList> childFloats = std::make_unique<ComponentPropertyList>(&child, UIPT_float);
    ComponentPropertyList grandchildFloats{&grandchild, UIPT_float};
    ComponentPropertyList siblingFloats{&sibling, UIPT_float};
    // All four start at 1, so a first SetValue has to use another number to cause a notification.
    FloatProperty* parentAlpha = parentFloats.GetOrAdd("alpha", 1.0f);
    FloatProperty* childAlpha = childFloats->GetOrAdd("alpha", 1.0f);
    FloatProperty* grandchildAlpha = grandchildFloats.GetOrAdd("alpha", 1.0f);
    FloatProperty* siblingAlpha = siblingFloats.GetOrAdd("alpha", 1.0f);
};

} // namespace

// The order is depth first: grandchild comes before sibling because child's own dependents are
// finished before the parent's next one.
TEST_F(ComponentPropertyTest, SetValueNotifiesTheRootThenChangedDependentsDepthFirstInBindingOrder)
{
    BindFamily();
    EXPECT_TRUE(log.empty()) << "binding notifies nobody";

    parentAlpha->SetValue(2.0f);
    EXPECT_EQ(log, (Log{"parent:alpha", "child:alpha", "grandchild:alpha", "sibling:alpha"}));
    for (FloatProperty* p : {parentAlpha, childAlpha, grandchildAlpha, siblingAlpha})
    {
        // GetValue reads through to the root, GetOwnValue the property's own copy; both being 2
        // shows that the walk refreshed the copies.
        EXPECT_EQ(p->GetValue(), 2.0f);
        EXPECT_EQ(p->GetOwnValue(), 2.0f);
    }

    // Setting a bound property sets its root: the root's component first.
    log.clear();
    // The write climbs from grandchild over child to the parent, is stored there, and then comes
    // down as any other root write.
    grandchildAlpha->SetValue(3.0f);
    EXPECT_EQ(log, (Log{"parent:alpha", "child:alpha", "grandchild:alpha", "sibling:alpha"}));
    EXPECT_EQ(parentAlpha->GetValue(), 3.0f);

    log.clear();
    childAlpha->SetValue(3.0f);
    EXPECT_TRUE(log.empty()) << "an unchanged value notifies nobody";
}

// Whether to notify is decided for each property by its own copy, so an unchanged root does not
// end the walk.
TEST_F(ComponentPropertyTest, AnUnchangedValueStillRefreshesDependents)
{
    parentAlpha->SetValue(5.0f);
    // The two are not bound yet, so this leaves child with a copy of 7 against the parent's 5.
    childAlpha->SetValue(7.0f);
    log.clear();
    // Binding copies nothing: the child reads its root but keeps its copy.
    ASSERT_TRUE(childAlpha->BindTo(&parent, parentAlpha));
    EXPECT_EQ(childAlpha->GetValue(), 5.0f);
    EXPECT_EQ(childAlpha->GetOwnValue(), 7.0f);
    EXPECT_TRUE(log.empty());

    parentAlpha->SetValue(5.0f);
    // The parent goes from 5 to 5 and stays silent; child's copy goes from 7 to 5 and gives the
    // single line.
    EXPECT_EQ(log, (Log{"child:alpha"}));
    EXPECT_EQ(childAlpha->GetOwnValue(), 5.0f);

    // Refresh on its own brings a stale copy up and notifies only its owner.
    ASSERT_TRUE(grandchildAlpha->BindTo(&child, childAlpha));
    log.clear();
    // Grandchild's copy is still the initial 1 while the root holds 5, so the first Refresh
    // changes it and notifies; the second finds 5 on both sides and does nothing.
    grandchildAlpha->Refresh();
    EXPECT_EQ(log, (Log{"grandchild:alpha"}));
    grandchildAlpha->Refresh();
    EXPECT_EQ(log.size(), 1u);
}

// BindTo on a bound property first takes it out of the old source's dependents. Its own dependents
// stay attached and move along with it.
TEST_F(ComponentPropertyTest, RebindingLeavesTheOldSourceAndKeepsTheOthersInOrder)
{
    BindFamily();
    FloatProperty* other = siblingFloats.GetOrAdd("beta", 0.0f);
    ASSERT_TRUE(childAlpha->BindTo(&sibling, other));
    EXPECT_EQ(parentAlpha->GetDependents(), (std::vector<ComponentProperty*>{siblingAlpha}));
    EXPECT_EQ(other->GetDependents(), (std::vector<ComponentProperty*>{childAlpha}));
    EXPECT_EQ(childAlpha->GetSourceLink()->owner, &sibling);
    // Grandchild was not touched: its root is found by following the links, so it changes as soon
    // as child is bound elsewhere.
    EXPECT_EQ(grandchildAlpha->GetRoot(), other);

    ASSERT_TRUE(childAlpha->BindTo(&sibling, other));
    EXPECT_EQ(other->GetDependents().size(), 1u) << "binding twice to one source lists the property once";

    childAlpha->Unbind();
    EXPECT_FALSE(childAlpha->IsBound());
    EXPECT_TRUE(other->GetDependents().empty());
    // Child has no source any more and is therefore the root for what is still bound to it.
    EXPECT_EQ(grandchildAlpha->GetRoot(), childAlpha);
}

// A dying property cuts its links both ways, so neither the source nor the dependents keep a
// pointer to it.
TEST_F(ComponentPropertyTest, ABoundPropertyDestroyedBeforeItsSourceLeavesItAndDetachesItsDependents)
{
    BindFamily();
    // The walk writes 4 into every copy; grandchild falls back on that copy once it is detached.
    parentAlpha->SetValue(4.0f);
    childFloats.reset(); // the child is destroyed on its own

    EXPECT_EQ(parentAlpha->GetDependents(), (std::vector<ComponentProperty*>{siblingAlpha}));
    EXPECT_FALSE(grandchildAlpha->IsBound());
    EXPECT_EQ(grandchildAlpha->GetValue(), 4.0f) << "a detached property keeps its value";

    log.clear();
    parentAlpha->SetValue(6.0f);
    EXPECT_EQ(log, (Log{"parent:alpha", "sibling:alpha"}));
    // Grandchild is its own root now, so the write stays there and the parent keeps 6.
    grandchildAlpha->SetValue(1.0f);
    EXPECT_EQ(parentAlpha->GetValue(), 6.0f);
}

// Handlers run in the middle of the walk, so the dependents can change while they are being
// visited; the walk has to cope with a property leaving and with one being destroyed before its
// turn.
TEST_F(ComponentPropertyTest, AHandlerMayUnbindOrDestroyDuringTheRefreshWalk)
{
    BindFamily();
    // Takes child out of the parent's dependents while the parent is walking them.
    child.onChange = [](ComponentProperty* property) { property->Unbind(); };
    parentAlpha->SetValue(2.0f);
    EXPECT_EQ(log, (Log{"parent:alpha", "child:alpha", "grandchild:alpha", "sibling:alpha"}))
        << "the sibling after the child that left is still refreshed";
    EXPECT_FALSE(childAlpha->IsBound());
    EXPECT_EQ(siblingAlpha->GetValue(), 2.0f);

    child.onChange = nullptr;
    ASSERT_TRUE(childAlpha->BindTo(&parent, parentAlpha)); // now after the sibling
    // Sibling is now visited first, and its handler destroys child before the walk gets there.
    // Neither child nor grandchild may appear in the log after that.
    sibling.onChange = [this](ComponentProperty*) { childFloats.reset(); };
    log.clear();
    parentAlpha->SetValue(3.0f);
    EXPECT_EQ(log, (Log{"parent:alpha", "sibling:alpha"}));
    EXPECT_EQ(parentAlpha->GetDependents(), (std::vector<ComponentProperty*>{siblingAlpha}));
}

// Were a cycle allowed, looking for the root and refreshing dependents would never end, so BindTo
// turns it down, logs a message and leaves the binding as it was.
TEST_F(ComponentPropertyTest, BindingThatWouldCloseACycleIsRefused)
{
    PelvaneTest::LogCapture capture;
    BindFamily();

    // The three attempts close the loop at growing distance: onto itself, onto a direct dependent,
    // and onto one two steps away.
    EXPECT_FALSE(parentAlpha->BindTo(&parent, parentAlpha)) << "bound to itself";
    EXPECT_FALSE(parentAlpha->BindTo(&child, childAlpha));
    EXPECT_FALSE(parentAlpha->BindTo(&grandchild, grandchildAlpha));
    EXPECT_EQ(capture.Count(), 3);
    EXPECT_TRUE(capture.Contains("cycle"));
    EXPECT_FALSE(parentAlpha->IsBound());

    // The family still works, and every walk ends.
    log.clear();
    grandchildAlpha->SetValue(9.0f);
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(siblingAlpha->GetValue(), 9.0f);

    // A source of another type, or none, is refused as well.
    ComponentPropertyList ints(&parent, UIPT_int);
    IntProperty* count = ints.GetOrAdd("count", int32_t{0});
    // Each of these two refusals logs one message as well, which takes the count from 3 to 5.
    EXPECT_FALSE(count->BindTo(&parent, parentAlpha));
    EXPECT_FALSE(count->BindTo(&parent, nullptr));
    EXPECT_FALSE(count->IsBound());
    EXPECT_EQ(capture.Count(), 5);
}

// Each property has its own stored reset value, but restoring through a bound property uses the
// one stored at the root.
TEST_F(ComponentPropertyTest, ResetValuesLiveAtTheRoot)
{
    BindFamily();
    parentAlpha->SetValue(3.0f);
    parentAlpha->StoreResetValue();
    parentAlpha->SetValue(5.0f);
    // Stores 5, the root's value at this moment, in child; the parent's own reset value remains 3.
    // The restore below has to give 3, which tells the two apart.
    childAlpha->StoreResetValue();
    EXPECT_EQ(childAlpha->GetResetValue(), 5.0f) << "a bound property stores its root's value";

    parentAlpha->SetValue(8.0f);
    log.clear();
    childAlpha->RestoreResetValue();
    EXPECT_EQ(parentAlpha->GetValue(), 3.0f) << "restoring sets the root to the root's reset value";
    EXPECT_EQ(log.front(), "parent:alpha");

    // Text forms go through the root as well.
    childAlpha->FromString("4.5");
    AsciiString text;
    parentAlpha->ToString(text);
    EXPECT_STREQ(text.CStr(), "4.5");
    grandchildAlpha->ToString(text);
    EXPECT_STREQ(text.CStr(), "4.5");
}

// Names match in any letter case, while string values compare with case. An existing property is
// returned as it is, and the default passed along is ignored.
TEST(ComponentPropertyListTest, GetOrAddFindsAnyLetterCaseAndAddsWithTheDefault)
{
    std::vector<std::string> log;
    RecordingComponent owner(log, "owner");
    ComponentPropertyList strings(&owner, UIPT_string);
    EXPECT_STREQ(strings.GetTypeName().CStr(), "string");
    EXPECT_TRUE(strings.HasOwner());

    StringProperty* text = strings.GetOrAdd("Text", AsciiString("hello"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(log.empty()) << "adding notifies nobody";
    EXPECT_EQ(text->GetIndex(), 0);
    EXPECT_EQ(text->GetOwnerList(), &strings);
    EXPECT_EQ(text->GetOwnerComponent(), &owner);
    EXPECT_EQ(text->GetType(), UIPT_string);
    EXPECT_STREQ(text->GetResetValue().CStr(), "hello");

    text->SetValue(AsciiString("changed"));
    EXPECT_EQ(log, (std::vector<std::string>{"owner:Text"}));
    EXPECT_EQ(strings.GetOrAdd("TEXT", AsciiString("ignored")), text);
    EXPECT_STREQ(text->GetValue().CStr(), "changed");
    EXPECT_EQ(strings.GetCount(), 1u);

    // Strings compare with case: a change of case is a change.
    text->SetValue(AsciiString("Changed"));
    EXPECT_EQ(log.size(), 2u);

    StringProperty* label = strings.GetOrAdd("label", AsciiString());
    EXPECT_EQ(label->GetIndex(), 1);
    // Starts at a value that is no valid index here, so the 1 read back must have been written by
    // FindIndex.
    uint32_t index = 99;
    EXPECT_TRUE(strings.FindIndex("LABEL", index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(strings.FindIndex("labels", index));
    EXPECT_EQ(strings.Find("text"), text);
    EXPECT_EQ(strings.At(1), label);
    EXPECT_EQ(strings.At(2), nullptr);

    PelvaneTest::LogCapture capture;
    // The type of the default argument says which kind of property is wanted; an int in a string
    // list gives null, one log message and no new entry.
    EXPECT_EQ(strings.GetOrAdd("count", int32_t{1}), nullptr) << "a type the list does not hold";
    EXPECT_EQ(capture.Count(), 1);
    EXPECT_EQ(strings.GetCount(), 2u);
}

// A full list grows to its capacity plus half of it, rounded down, plus one: 8 + 4 + 1 = 13, 13 +
// 6 + 1 = 20, 20 + 10 + 1 = 31.
TEST(ComponentPropertyListTest, CapacityGrowsByHalfPlusOne)
{
    ComponentPropertyList ints(nullptr, UIPT_int);
    EXPECT_FALSE(ints.HasOwner());
    const struct
    {
        uint32_t count;
        uint32_t capacity;
    } steps[] = {{8, 8}, {9, 13}, {13, 13}, {14, 20}, {21, 31}};
    uint32_t added = 0;
    for (const auto& step : steps)
    {
        while (added < step.count)
        {
            const std::string name = "p" + std::to_string(added);
            // Each value equals its index, so the loop at the end notices a property that was lost
            // or misplaced while the list grew.
            ASSERT_NE(ints.GetOrAdd(name.c_str(), static_cast<int32_t>(added)), nullptr);
            ++added;
        }
        EXPECT_EQ(ints.GetCount(), step.count);
        EXPECT_EQ(ints.GetCapacity(), step.capacity) << step.count << " properties";
    }
    // A request below the current capacity changes nothing; the list does not shrink.
    ints.Reserve(10);
    EXPECT_EQ(ints.GetCapacity(), 31u);
    // A growth step from 31 would give 47, which is less than 100, so the request itself decides.
    ints.Reserve(100);
    EXPECT_EQ(ints.GetCapacity(), 100u) << "a request past the growth step is taken as it is";
    for (uint32_t i = 0; i < added; ++i)
        EXPECT_EQ(static_cast<IntProperty*>(ints.At(i))->GetValue(), static_cast<int32_t>(i));
}

TEST(ComponentPropertyListTest, EveryTypeAddsItsDefaultAndReadsTextByTypeId)
{
    // The rows stand in the order of the type ids, and the loop reads row id - 1, so a new type
    // needs a row at its place. They also show the parsing rules: missing parts become 0, reading
    // a number stops at the first character that does not fit, and a colour part keeps its low
    // byte, 300 - 256 = 44.
    const struct
    {
        const char* defaultText;
        const char* text;
        const char* readBack;
    } types[] = {
        {"False", "TRUE", "True"},
        {"", " as is ", " as is "},
        {"0,0,0", "5.7", "5,0,0"},
        {"0,0", "1.50,2", "1.5,2"},
        {"0", "1e2", "100"},
        {"0,0,0", "1,2", "1,2,0"},
        {"0", "12abc", "12"},
        {"255,255,255,255", "300,0,0,255", "44,0,0,255"},
    };
    for (uint32_t id = UIPT_bool; id != UIPT_Invalid; UIValue::NextPropertyType(id))
    {
        const auto& type = types[id - 1];
        ComponentPropertyList list(nullptr, id);
        ComponentProperty* property = list.GetOrAddDefault("value");
        ASSERT_NE(property, nullptr) << id;
        EXPECT_EQ(property->GetType(), id);
        // Filled beforehand to show that ToString replaces the text instead of appending to it.
        AsciiString text("stale");
        property->ToString(text);
        EXPECT_STREQ(text.CStr(), type.defaultText) << UIValue::TypeName(id);
        property->FromString(type.text);
        property->ToString(text);
        EXPECT_STREQ(text.CStr(), type.readBack) << UIValue::TypeName(id);
    }
    PelvaneTest::LogCapture capture;
    // Without a type there is no default to create, so the call returns null and logs one message.
    ComponentPropertyList untyped;
    EXPECT_EQ(untyped.GetOrAddDefault("value"), nullptr);
    EXPECT_EQ(capture.Count(), 1);
}

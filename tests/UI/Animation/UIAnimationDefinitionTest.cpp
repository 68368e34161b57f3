// Animation definitions: times and loop counts beyond their ranges, and
// editing a track definition's keyframes.
#include "UI/Animation/UIAnimationDefinition.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Definitions/UIDefinitionFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using KestUI::UIAnimationTrackDefinition;
using Pelvane::AsciiString;

namespace
{

// Lets a test write an animation as XML text and look at the definition read from it. SetUp()
// first provides the Widget type which that text names, then Read() wraps the text in a component
// of that type and parses it. The parsed description stays in node, so a result can be used after
// Read() returns, but only until the next Read() replaces node.
class UIAnimationDefinitionTest : public PelvaneTest::UIDefinitionFixture
{
protected:
    void SetUp() override
    {
        UIDefinitionFixture::SetUp();
        // Written ahead of Start(). It declares size as a float, which is why the keyframes below
        // can set that property and the test asks for its track as FindTrack<float>.
        WriteDefinition("widget", "<componentDefinition>"
                                  "<propertyDefinition name=\"size\" type=\"float\" default=\"1\"/>"
                                  "</componentDefinition>");
        Start();
    }

    // The "a" animation of a Widget whose description holds the elements.
    const KestUI::UIAnimationDefinition* Read(const char* animation)
    {
        // Destroys the description of the previous Read(), so pointers from that call must not be
        // used past this line.
        node = std::make_unique<KestUI::ComponentDescription>();
        TiXmlDocument document;
        const std::string text = std::string("<component type=\"Widget\">") + animation + "</component>";
        EXPECT_EQ(node->ReadXml(Parse(document, text.c_str()), 0), 1);
        return node->FindAnimation("a", "~base");
    }

    std::unique_ptr<KestUI::ComponentDescription> node;
};

// Numbers that do not fit are held to the range instead of converting
// undefined; a "timeMillis" that is no number is 0.
TEST_F(UIAnimationDefinitionTest, OutOfRangeTimesAndLoopsAreHeld)
{
    // Both attributes end as whole milliseconds within 0..4294967295. 1e12 seconds would be 1e15
    // ms and stops at the top; 0.0005 s is 0.5 ms and rounds up to 1, while 0.0004 s goes down to
    // 0. Leading blanks and text after the number are ignored, and an empty timeMillis gives way
    // to time.
    const struct
    {
        const char* attributes;
        uint32_t ms;
    } times[] = {
        {"timeMillis=\"99999999999\"", 4294967295u},
        {"timeMillis=\"-5\"", 0},
        {"timeMillis=\"soon\"", 0},
        {"timeMillis=\" 250ms\"", 250},
        {"timeMillis=\"\" time=\"0.25\"", 250},
        {"time=\"1e12\"", 4294967295u},
        {"time=\"-1e12\"", 0},
        {"time=\"later\"", 0},
        {"time=\"0.0004\"", 0},
        {"time=\"0.0005\"", 1},
    };
    for (const auto& c : times)
    {
        // The same attributes go on a value keyframe and on an event keyframe, so each row checks
        // both places where a time is read.
        const std::string text = std::string("<animation name=\"a\"><keyframe ") + c.attributes +
                                 "><keyframeValue property=\"size\" value=\"2\"/></keyframe>"
                                 "<keyframeEvent " + c.attributes + "/></animation>";
        const KestUI::UIAnimationDefinition* a = Read(text.c_str());
        ASSERT_NE(a, nullptr) << c.attributes;
        const auto* size = a->FindTrack<float>("size");
        ASSERT_NE(size, nullptr) << c.attributes;
        EXPECT_EQ(size->GetKeyframe(0).time.GetMilliseconds(), c.ms) << c.attributes;
        ASSERT_EQ(a->eventKeyframes.size(), 1u) << c.attributes;
        EXPECT_EQ(a->eventKeyframes[0].time.GetMilliseconds(), c.ms) << c.attributes;
    }

    // The word for endless loops is matched by exact case: "forever" is -1, but "Forever" is just
    // text without a number and gives 0. The lowest int32_t is spelled -2147483647 - 1 because
    // 2147483648 does not fit an int literal.
    const struct
    {
        const char* loop;
        int32_t loops;
    } loops[] = {
        {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}, {" 3 times", 3}, {"twice", 0},
        {"forever", -1},             {"Forever", 0},                    {"-1", -1},
    };
    for (const auto& c : loops)
    {
        const std::string text = std::string("<animation name=\"a\" loop=\"") + c.loop + "\"/>";
        const KestUI::UIAnimationDefinition* a = Read(text.c_str());
        ASSERT_NE(a, nullptr) << c.loop;
        EXPECT_EQ(a->loops, c.loops) << c.loop;
    }
}

TEST(UIAnimationTrackDefinitionTest, SetKeyframeChangesOneValueOrAddsALinearKeyframeInTimeOrder)
{
    UIAnimationTrackDefinition<float> track;
    track.SetPropertyName("size");
    // Any easing but Linear would do: it tells an edited keyframe, which keeps its curve, from an
    // added one, which gets Linear.
    const KestUI::LerpType bounce = KestUI::GetLerpTypeFromName("EaseOutBounce");
    // Added latest first, so the track starts out of time order and a sort would show. Each value
    // equals its time in milliseconds.
    for (uint32_t ms : {800u, 200u})
    {
        KestUI::UITime at;
        at.SetMilliseconds(ms);
        track.AddKeyframe(KestUI::UITypedKeyframe<float>(at, static_cast<float>(ms), bounce));
    }

    auto time = [](uint32_t ms) {
        KestUI::AnimationTime at;
        at.SetMilliseconds(ms);
        return at;
    };
    // An existing time: only that value changes, easing and order stay.
    KestUI::UITypedKeyframe<float>* changed = track.SetKeyframe(time(200), AsciiString("7.5"));
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->value, 7.5f);
    EXPECT_EQ(changed->GetLerpType(), bounce);
    // Index 0 is still the 800 ms keyframe, so neither AddKeyframe() nor a SetKeyframe() on an
    // existing time sorts the track.
    EXPECT_EQ(track.GetKeyframe(0).time.GetMilliseconds(), 800u);

    // A new time: a Linear keyframe, and all of them sorted by time.
    KestUI::UITypedKeyframe<float>* added = track.SetKeyframe(time(500), AsciiString("3"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->value, 3.0f);
    EXPECT_EQ(added->GetLerpType(), KestUI::kLerpTypeLinear);
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < track.GetKeyframeCount(); ++i)
        order.push_back(track.GetKeyframe(i).time.GetMilliseconds());
    EXPECT_EQ(order, (std::vector<uint32_t>{200, 500, 800}));
    // The edited value moved with its keyframe: 200 ms was at index 1 before the sort and is at
    // index 0 now.
    EXPECT_EQ(track.GetKeyframe(0).value, 7.5f);

    // An empty text is the type's default; 0.0004 s is the 0 ms keyframe.
    EXPECT_EQ(track.SetKeyframe(KestUI::AnimationTime::FromSeconds(0.0004f), AsciiString(""))->value, 0.0f);
    EXPECT_TRUE(track.HasKeyframe(time(0)));
    EXPECT_FALSE(track.HasKeyframe(time(1)));
    // The track now holds 0, 200, 500 and 800 ms.
    EXPECT_EQ(track.GetKeyframeCount(), 4u);

    // Takes an index, not a time: index 1 is the 200 ms keyframe, and 500 ms moves down into its
    // place.
    track.RemoveKeyframe(1);
    EXPECT_FALSE(track.HasKeyframe(time(200)));
    EXPECT_EQ(track.GetKeyframe(1).time.GetMilliseconds(), 500u);
}

} // namespace

// Parameters and builder creators on their own: merging lists, cloning,
// the "mod" attribute, and which creator the builder factory holds.
#include "Services/Analytics/AnalyticFakes.h"

#include "Core/Vars/RegisteredVarHandle.h"
#include "Services/Analytics/AnalyticBuilder.h"
#include "Services/Analytics/AnalyticParameterFactory.h"
#include "Services/Analytics/AnalyticParameters.h"
#include "Services/Analytics/AnalyticTrigger.h"
#include "Services/Framework/Event.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <climits>
#include <memory>
#include <string>

using namespace Pelvane;

namespace
{

// The "param" children of an XML text, loaded.
AnalyticParameterList Params(const char* xml)
{
    TiXmlDocument document;
    document.Parse(xml);
    const TiXmlElement* root = document.RootElement();
    // Text without a root element gives an empty list.
    return root != nullptr ? LoadAnalyticParameters(*root) : AnalyticParameterList();
}

// "key=value" of each parameter, for an event without parameters.
std::string Describe(const AnalyticParameterList& list)
{
    // Without event parameters an EventArg has nothing to look up and its value is empty, as in
    // "b=".
    const Event event("Describe");
    std::string text;
    for (size_t i = 0; i < list.Size(); ++i)
    {
        if (!text.empty())
            text += ' ';
        text += std::string(list.Get(i)->GetKey().CStr()) + "=" + list.Get(i)->GetValue(event).CStr();
    }
    return text;
}

} // namespace

// Merge walks the second list over the first: a known key keeps its position and takes the new
// value, a new key goes to the end. Two Json parameters of one key are merged member by member.
TEST(AnalyticParameterList, MergeOverridesByKeyAndReplacesAnotherKindInItsPlace)
{
    AnalyticParameterList list = Params("<b><param type='Basic' key='a' value='1'/>"
                                        "<param type='Basic' key='b' value='2'/>"
                                        "<param type='Json' key='j'><param type='Basic' key='x' value='1'/></param>"
                                        "<param type='Basic' key='c' value='3'/></b>");
    const AnalyticParameterList own = Params("<b><param type='EventArg' key='b' arg='absent'/>"
                                             "<param type='Json' key='j'><param type='Basic' key='y' value='2'/>"
                                             "<param type='Basic' key='x' value='9'/></param>"
                                             "<param type='Basic' key='A' value='4'/></b>");
    list.Merge(own);
    // Keys compare exactly, so "A" is a new key; "b" became an EventArg.
    EXPECT_EQ(Describe(list), "a=1 b= j={\"x\":\"9\",\"y\":\"2\"}\n c=3 A=4");
    EXPECT_STREQ(list.Find(AsciiString("b"))->GetKindName(), "EventArg");

    // A copy is independent of its source, nested members included.
    AnalyticParameterList copy = list;
    // Only x is given, so y must stay; the copy must still show x as 9.
    list.Merge(Params("<b><param type='Json' key='j'><param type='Basic' key='x' value='0'/></param></b>"));
    EXPECT_EQ(Describe(copy), "a=1 b= j={\"x\":\"9\",\"y\":\"2\"}\n c=3 A=4");
    EXPECT_EQ(Describe(list), "a=1 b= j={\"x\":\"0\",\"y\":\"2\"}\n c=3 A=4");
}

TEST(AnalyticParameterList, RegisteredVarModCountsOnlyAsANonZeroInt)
{
    // The variables can be found by name only while these handles live, so they have to outlast
    // the loop.
    RegisteredVarHandle<int> score(AsciiString("ap_score"), 1234);
    RegisteredVarHandle<float> ratio(AsciiString("ap_ratio"), 7.9f);
    RegisteredVarHandle<AsciiString> name(AsciiString("ap_name"), AsciiString("ann"));
    struct Case
    {
        const char* attributes;
        const char* value;
    };
    // A mod of zero, with trailing letters or beyond int is ignored and the plain text is given.
    // 4294967306 is 2^32 + 10, so a wrapping parse would wrongly yield 4. With a valid mod the
    // variable is read as an int: 7.9 becomes 7 and 7 % 5 = 2, while "ann" becomes 0.
    const Case cases[] = {
        {"value='ap_score'", "1234"},
        {"value='ap_score' mod='0'", "1234"},
        {"value='ap_score' mod='abc'", "1234"},
        {"value='ap_score' mod='10x'", "1234"},
        {"value='ap_score' mod='4294967306'", "1234"},
        {"value='ap_score' mod='10'", "4"},
        {"value='ap_score' mod='-10'", "4"},
        {"value='ap_score' mod='2147483647'", "1234"},
        {"value='ap_ratio' mod='5'", "2"},
        {"value='ap_name'", "ann"},
        {"value='ap_name' mod='5'", "0"},
    };
    for (const Case& c : cases)
    {
        const std::string xml = std::string("<b><param type='RegisteredVar' key='k' ") + c.attributes + "/></b>";
        const AnalyticParameterList list = Params(xml.c_str());
        ASSERT_EQ(list.Size(), 1u) << c.attributes;
        EXPECT_TRUE(list.Get(0)->IsValid()) << c.attributes;
        EXPECT_EQ(Describe(list), std::string("k=") + c.value) << c.attributes;
    }
    // INT_MIN % -1 overflows in C++ and can trap, so Remainder has to answer 0 without dividing.
    EXPECT_EQ(AnalyticParameter_RegisteredVar::Remainder(INT_MIN, -1), 0);
    // INT_MIN is -INT_MAX - 1, which leaves -1.
    EXPECT_EQ(AnalyticParameter_RegisteredVar::Remainder(INT_MIN, INT_MAX), -1);
    // The divisor is larger in magnitude, so the value comes back whole.
    EXPECT_EQ(AnalyticParameter_RegisteredVar::Remainder(INT_MAX, INT_MIN), INT_MAX);
}

TEST(AnalyticBuilderFactory, ALaterCreatorReplacesAndOnlyItsOwnerRemovesIt)
{
    AnalyticBuilderFactory::RegisterCreator(std::make_unique<AnalyticFakes::RecordingCreator>("FactoryKind"));
    auto second = std::make_unique<AnalyticFakes::RecordingCreator>("FactoryKind");
    // The factory takes ownership below; the raw pointer is kept as the identity needed to
    // unregister.
    auto* secondCreator = second.get();
    AnalyticBuilderFactory::RegisterCreator(std::move(second));
    EXPECT_TRUE(AnalyticBuilderFactory::HasCreator("FactoryKind"));
    // Kind names are compared with case.
    EXPECT_FALSE(AnalyticBuilderFactory::HasCreator("factorykind"));
    EXPECT_EQ(AnalyticBuilderFactory::Create("NoSuchKind"), nullptr);
    EXPECT_EQ(AnalyticBuilderFactory::Create(nullptr), nullptr);

    // The caller owns the builder that Create returns.
    std::unique_ptr<AnalyticBuilder> builder(AnalyticBuilderFactory::Create("FactoryKind"));
    ASSERT_NE(builder, nullptr);
    // Runs is one list shared by the whole program, so lines from earlier tests are cleared first.
    AnalyticFakes::Runs().clear();
    Event event("Made");
    builder->Send(event);
    EXPECT_EQ(AnalyticFakes::Runs(), (std::vector<std::string>{"FactoryKind Made:"}));

    // Another creator of the same name, not the one registered, removes
    // nothing.
    const AnalyticFakes::RecordingCreator stranger("FactoryKind");
    // Removal goes by the creator's address, not its name.
    AnalyticBuilderFactory::UnregisterCreator(&stranger);
    EXPECT_TRUE(AnalyticBuilderFactory::HasCreator("FactoryKind"));
    AnalyticBuilderFactory::UnregisterCreator(secondCreator);
    // The first creator does not come back once its replacement is removed.
    EXPECT_FALSE(AnalyticBuilderFactory::HasCreator("FactoryKind"));
}

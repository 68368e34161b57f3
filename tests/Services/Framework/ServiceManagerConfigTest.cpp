/*
 * Checks how a configuration folder is read: the manager document with its defines, filters and
 * remote name, and the provider documents with their filters, duplicate sections and includes. The
 * fixture mounts the folders first, and each of its tests then makes a config for one of them.
 * Defines come from the manager document, from the constructor or from SetDefine. Results are
 * mostly compared as lists of child names, because the place where filtered or merged content ends
 * up is part of what is checked.
 */
#include "Services/ServiceFixtures.h"

#include "Services/Framework/ServiceManagerConfig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

class ServiceManagerConfigTest : public ::testing::Test
{
protected:
    void SetUp() override { ServiceFakes::MountServiceFixtures(); }
};

// Lists the child elements in document order. With an attribute given, a child that has it appears
// as "name:value", such as "item:plain", and one without it by its name alone. The element must
// not be null.
std::vector<std::string> ChildNames(const TiXmlElement* element, const char* attribute = nullptr)
{
    std::vector<std::string> names;
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        const char* value = attribute != nullptr ? child->Attribute(attribute) : nullptr;
        names.push_back(value != nullptr ? std::string(child->Value()) + ":" + value : child->Value());
    }
    return names;
}

// Counts direct children only; an element of that name further down does not add to it.
int CountNamed(const TiXmlElement* element, const char* name)
{
    int count = 0;
    for (const TiXmlElement* child = element->FirstChildElement(name); child != nullptr;
         child = child->NextSiblingElement(name))
    {
        ++count;
    }
    return count;
}

} // namespace

TEST(ServiceManagerConfigLists, ItemsCompareLowerCasedAndUntrimmed)
{
    struct Case
    {
        const char* define;
        const char* attribute;
        bool shared;
    };
    // Both sides are lists split at commas, and one equal item is enough. Items match whole, so
    // "iosx" is not "ios", and a space after a comma belongs to the item. Stray commas do no harm,
    // but an empty list shares nothing with "ios". Lower-casing leaves bytes beyond ASCII alone,
    // so 0xC9 and 0xE9 stay different.
    const Case cases[] = {
        {"ios", "IOS", true},           {"ios", " ios", false},        {"ios", "android,ios", true},
        {"ios", "android, ios", false}, {"HD", "hd", true},            {"ios,,", ",,ios,", true},
        {"ios", "", false},             {"", "ios", false},            {"ios", ",", false},
        {"i-os", "I-OS", true},         {"\xC9", "\xE9", false},       {"ios", "iosx", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ServiceManagerConfig::ListsShareItem(c.define, c.attribute), c.shared)
            << "'" << c.define << "' / '" << c.attribute << "'";
    }
}

TEST_F(ServiceManagerConfigTest, ManagerDocumentFiltersPassByTheirDefinesAndMoveBehindTheOtherChildren)
{
    ServiceManagerConfig config("manager", nullptr);
    EXPECT_EQ(config.GetFolder(), "manager/");
    EXPECT_EQ(config.GetDefines().size(), 2u) << "a filterDefine without a value is ignored";
    EXPECT_EQ(config.GetDefines().at("platform"), "ios");
    EXPECT_EQ(config.GetRemoteName(), "conf.kivastorel.test");
    EXPECT_EQ(config.GetRequestName(), "conf.kivastorel.test.");

    const TiXmlElement* manager = config.GetServiceManagerElement();
    ASSERT_NE(manager, nullptr);
    // No filter element is left, whether it passed or not: a passed one is replaced by its
    // content.
    EXPECT_EQ(manager->FirstChildElement("filter"), nullptr);
    std::vector<std::string> items;
    for (const TiXmlElement* item = manager->FirstChildElement("item"); item != nullptr;
         item = item->NextSiblingElement("item"))
    {
        // Needs a name on each item that gets through: Attribute gives null for a missing one, and
        // a std::string cannot be made from null.
        items.push_back(item->Attribute("name"));
    }
    // Passed filters in document order, each one's content behind the plain
    // children; the nested filter comes out last.
    EXPECT_EQ(items, (std::vector<std::string>{"plain", "capitals", "list", "unknown-define", "empty-value",
                                               "no-attributes", "nested"}));
    EXPECT_EQ(ChildNames(manager).back(), "item") << "text inside a filter is not carried over";
    // Walks nodes instead of elements, since an element walk would step over stray text and hide
    // it.
    for (const TiXmlNode* node = manager->FirstChild(); node != nullptr; node = node->NextSibling())
    {
        EXPECT_NE(node->Type(), TiXmlNode::TINYXML_TEXT);
    }
}

TEST_F(ServiceManagerConfigTest, WithoutAnyDefineEveryManagerFilterIsDropped)
{
    ServiceManagerConfig config("nodefines/", nullptr);
    const TiXmlElement* manager = config.GetServiceManagerElement();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(ChildNames(manager, "name"), (std::vector<std::string>{"item:plain"}));
    EXPECT_FALSE(config.HasRemoteConfig());
    EXPECT_TRUE(config.GetRemoteName().IsEmpty());

    // Defines given with the folder count for the manager document.
    const ServiceManagerConfig::Defines defines{{"platform", "ios"}};
    // Same folder, now with one define. The item "no-attributes" was dropped above and passes
    // here, so even that one needs some define to be set.
    ServiceManagerConfig withDefines("nodefines", &defines);
    EXPECT_EQ(ChildNames(withDefines.GetServiceManagerElement(), "name"),
              (std::vector<std::string>{"item:plain", "item:no-attributes", "item:platform"}));
}

TEST_F(ServiceManagerConfigTest, ProviderFiltersUseTheDefinesSetLaterAndLeaveServiceSectionsAlone)
{
    ServiceManagerConfig config("providers\\", nullptr);
    // A trailing backslash turns into the forward slash that the other folder names end in.
    EXPECT_EQ(config.GetFolder(), "providers/");
    // Set before the provider document is first requested, because the tree made then is kept and
    // handed out again, as the last check shows.
    config.SetDefine("platform", "ios");
    config.SetDefine("product", "HD");
    // A null name or a null value is ignored, so the count below stays at two.
    config.SetDefine(nullptr, "x");
    config.SetDefine("x", nullptr);
    EXPECT_EQ(config.GetDefines().size(), 2u);

    TiXmlElement* root = config.GetProviderConfig("Provider_Filters");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Attribute("name"), "filters");
    EXPECT_EQ(ChildNames(root, "key"), (std::vector<std::string>{"IAnalyticsService:first", "IPushService:ios",
                                                                 "IAnalyticsService:hd"}));
    // Two analytics sections exist by now, keyed "first" and "hd"; the lookup returns the first in
    // document order.
    const TiXmlElement* analytics = config.GetServiceConfig("Provider_Filters", "IAnalyticsService");
    ASSERT_NE(analytics, nullptr);
    EXPECT_STREQ(analytics->Attribute("key"), "first");
    EXPECT_NE(analytics->FirstChildElement("filter"), nullptr) << "a filter in a service section stays";
    EXPECT_EQ(config.GetServiceConfig("Provider_Filters", "IMerchService"), nullptr);

    // Kept: later requests return the same element.
    EXPECT_EQ(config.GetProviderConfig("Provider_Filters"), root);
}

TEST_F(ServiceManagerConfigTest, DuplicateSectionsMergeOnlyWhenNamedLikeTheFirstChild)
{
    ServiceManagerConfig config("providers", nullptr);
    const TiXmlElement* merged = config.GetProviderConfig("Provider_Merge");
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(ChildNames(merged, "key"), (std::vector<std::string>{"IAnalyticsService:first", "IPushService",
                                                                   "IAnalyticsService:second"}));
    // Two IAnalyticsService sections remain. Looking into both shows that a and b ended up in one,
    // and c and d in the other.
    EXPECT_EQ(ChildNames(merged->FirstChildElement()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ChildNames(merged->LastChild()->ToElement()), (std::vector<std::string>{"c", "d"}));

    const TiXmlElement* separate = config.GetProviderConfig("Provider_NoMerge");
    ASSERT_NE(separate, nullptr);
    // The first child here is settings, so the two IAnalyticsService sections behind it are not
    // joined.
    EXPECT_EQ(ChildNames(separate, "key"),
              (std::vector<std::string>{"settings", "IAnalyticsService:first", "IAnalyticsService"}));
}

TEST_F(ServiceManagerConfigTest, AnIncludeWithABackslashLoadsFromItsSubFolderAndBadIncludesAreIgnored)
{
    ServiceManagerConfig config("providers", nullptr);
    const TiXmlElement* root = config.GetProviderConfig("Provider_Include");
    ASSERT_NE(root, nullptr);
    // Exactly one of each: included content has to become a direct child of the root and must not
    // arrive twice.
    EXPECT_EQ(CountNamed(root, "IAnalyticsService"), 1);
    EXPECT_EQ(CountNamed(root, "fromOther"), 1);
    // deeper.xml exists only in sub/: found from other.xml's folder.
    EXPECT_EQ(CountNamed(root, "fromSubDeeper"), 1);
    // The include elements themselves stay.
    EXPECT_EQ(CountNamed(root, "include"), 5);
}

TEST_F(ServiceManagerConfigTest, IncludeCyclesEnd)
{
    ServiceManagerConfig config("providers", nullptr);
    const TiXmlElement* root = config.GetProviderConfig("Provider_Cycle");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(CountNamed(root, "fromA"), 1);
    EXPECT_EQ(CountNamed(root, "fromB"), 1);
    EXPECT_EQ(CountNamed(root, "fromBack"), 1) << "the file including its includer ends there";
    // A file that includes itself is copied in again from each copy of its
    // include: bounded, not endless.
    const int loops = CountNamed(root, "fromLoop");
    // Only a range is checked, so the exact limit on repeated copies may change without breaking
    // this test.
    EXPECT_GE(loops, 1);
    EXPECT_LE(loops, 64);
}

TEST_F(ServiceManagerConfigTest, AMissingOrWrongProviderFileGivesNullAndIsTriedAgain)
{
    ServiceManagerConfig config("providers", nullptr);
    // No file, a file that is not a provider's and a broken one all end in null, as do a null and
    // an empty name.
    EXPECT_EQ(config.GetProviderConfig("Provider_Missing"), nullptr);
    EXPECT_EQ(config.GetProviderConfig("Provider_NotAProvider"), nullptr);
    EXPECT_EQ(config.GetProviderConfig("Provider_Broken"), nullptr);
    EXPECT_EQ(config.GetProviderConfig(nullptr), nullptr);
    EXPECT_EQ(config.GetProviderConfig(""), nullptr);
    // Asks again for a file that has already failed; the section lookup has to cope with having no
    // root to search.
    EXPECT_EQ(config.GetServiceConfig("Provider_Missing", "IAnalyticsService"), nullptr);
    // The failures before leave the config usable: a good file still loads.
    EXPECT_NE(config.GetServiceConfig("Provider_Merge", "IPushService"), nullptr);
}

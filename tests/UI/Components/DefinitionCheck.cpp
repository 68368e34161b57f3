/*
 * Builds a component through its registered creator and compares it with its XML definition in two
 * passes. ReadDefinitionFile turns one file into lower-case records and hands back the name of its
 * base. The first pass looks up the type's own records among the constructed properties and
 * compares the values as text. The second follows the base names from file to file, gathers the
 * declared names with their types, and looks up the constructed properties among them. An
 * unreadable file is reported where it is read, so the caller only has to stop.
 */
#include "UI/Components/DefinitionCheck.h"

#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Values/UIValue.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace PelvaneTest
{

namespace
{

// The file name is the type name in lower case: "ComponentWebView" gives
// "/Data/ui/components/componentwebview.xml" under the source folder.
std::string DefinitionPath(const std::string& typeName)
{
    std::string lower = typeName;
    // The cast to unsigned char comes first because std::tolower is undefined for negative values,
    // which a plain char may hold.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::string(PELVANE_SOURCE_DIR) + "/Data/ui/components/" + lower + ".xml";
}

// Null gives an empty string, so attributes and names can be passed without a check first.
std::string Lower(const char* text)
{
    std::string out = text != nullptr ? text : "";
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// (lower-case name, value type) of every property a definition file and its
// bases declare; the type's own records go to own when it is given.
struct DeclaredProperty
{
    std::string name;
    uint32_t typeId;
    // Tells a missing "default" attribute from an empty one; defaultText is empty in both cases.
    bool hasDefault;
    std::string defaultText;
};

// Appends to out and overwrites baseName. False means the file or its root element could not be
// used; a faulty property record is reported and left out, and the rest of the file is still read.
bool ReadDefinitionFile(const std::string& typeName, std::vector<DeclaredProperty>& out, std::string& baseName)
{
    const std::string path = DefinitionPath(typeName);
    TiXmlDocument document(path.c_str());
    if (!document.LoadFile())
    {
        ADD_FAILURE() << path << ": cannot be read (" << document.ErrorDesc() << ")";
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::string(root->Value()) != "componentDefinition")
    {
        ADD_FAILURE() << path << ": the root element is not \"componentDefinition\"";
        return false;
    }
    const char* base = root->Attribute("baseDefinition");
    // An empty name marks the end of the base chain for the caller's loop.
    baseName = base != nullptr ? base : "";
    for (const TiXmlElement* e = root->FirstChildElement("propertyDefinition"); e != nullptr;
         e = e->NextSiblingElement("propertyDefinition"))
    {
        // Properties that only forward to a child component's are made by
        // the alias, not by the class.
        if (e->FirstChildElement("alias") != nullptr)
            continue;
        const char* name = e->Attribute("name");
        const char* type = e->Attribute("type");
        const uint32_t typeId = KestUI::UIValue::PropertyTypeFromName(type);
        EXPECT_TRUE(name != nullptr && name[0] != '\0') << path << ": a property definition without a name";
        EXPECT_NE(typeId, static_cast<uint32_t>(KestUI::UIPT_Invalid))
            << path << ": property \"" << (name != nullptr ? name : "") << "\" has the unknown type \""
            << (type != nullptr ? type : "") << "\"";
        // The EXPECTs above report but do not stop, so the record has to be skipped here before
        // the null name or unknown type is used.
        if (name == nullptr || typeId == KestUI::UIPT_Invalid)
            continue;
        const char* value = e->Attribute("default");
        out.push_back(DeclaredProperty{Lower(name), typeId, value != nullptr, value != nullptr ? value : ""});
    }
    return true;
}

} // namespace

void ExpectDefinitionMatchesConstructor(const char* typeName, std::initializer_list<const char*> chosenByData)
{
    // A failed ASSERT returns from this function only; the test that called it carries on.
    ASSERT_NE(typeName, nullptr);
    KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
    KestUI::RegisterComponentCreators(manager);
    KestUI::ComponentCreator* creator = manager.GetCreatorForDefinition(typeName);
    ASSERT_NE(creator, nullptr) << "no creator is registered for \"" << typeName << "\"";
    std::unique_ptr<KestUI::Component> component(creator->Create());
    ASSERT_NE(component, nullptr);

    std::vector<DeclaredProperty> own;
    std::string base;
    const std::string path = DefinitionPath(typeName);
    if (!ReadDefinitionFile(typeName, own, base))
        return;

    // The type's own declarations against the constructed values.
    for (const DeclaredProperty& declared : own)
    {
        // The search covers only the list of the declared type, so a property of the right name
        // but another type is reported as not created.
        KestUI::ComponentProperty* property = component->GetPropertyList(declared.typeId).Find(declared.name.c_str());
        if (property == nullptr)
        {
            ADD_FAILURE() << path << ": \"" << declared.name << "\" ("
                          << KestUI::UIValue::TypeName(declared.typeId) << ") is not created by the constructor";
            continue;
        }
        Pelvane::AsciiString constructed;
        property->ToString(constructed);
        // The declared default through the type's own parser and formatter,
        // so that "1,1,1" and "1, 1, 1" compare equal; no default means the
        // type's default.
        KestUI::ComponentPropertyList scratch;
        // A fresh list for each record makes the probe start from the type's default and leaves
        // the component under test untouched.
        scratch.SetType(declared.typeId);
        KestUI::ComponentProperty* probe = scratch.GetOrAddDefault(declared.name.c_str());
        ASSERT_NE(probe, nullptr);
        if (declared.hasDefault)
            probe->FromString(declared.defaultText.c_str());
        Pelvane::AsciiString declaredText;
        probe->ToString(declaredText);
        const bool dataChoice = std::any_of(chosenByData.begin(), chosenByData.end(), [&](const char* name) {
            return Lower(name) == Lower(declared.name.c_str());
        });
        // For these names the value comparison is skipped, but the property must still exist in
        // the component and the file must give a default.
        if (dataChoice)
        {
            EXPECT_TRUE(declared.hasDefault) << path << ": \"" << declared.name << "\" declares no default of its own";
            continue;
        }
        EXPECT_STREQ(constructed.CStr(), declaredText.CStr())
            << path << ": the default of \"" << declared.name << "\" differs from the constructor's";
    }

    // Everything constructed is declared somewhere along the base chain.
    std::set<std::pair<std::string, uint32_t>> declaredNames;
    // Name and type form the key together, so the same name declared with another type does not
    // count as a declaration.
    for (const DeclaredProperty& declared : own)
        declaredNames.emplace(declared.name, declared.typeId);
    // Seeded with the type itself, so a definition naming itself as its base is caught on the
    // first turn. Lower case is used because names differing only in case lead to the same file.
    std::set<std::string> visited{Lower(typeName)};
    while (!base.empty())
    {
        if (!visited.insert(Lower(base.c_str())).second)
        {
            ADD_FAILURE() << path << ": the base chain leads back to \"" << base << "\"";
            break;
        }
        std::vector<DeclaredProperty> inherited;
        std::string next;
        // An unreadable base ends the walk, and the check below then runs with the names gathered
        // so far.
        if (!ReadDefinitionFile(base, inherited, next))
            break;
        for (const DeclaredProperty& declared : inherited)
            declaredNames.emplace(declared.name, declared.typeId);
        base = next;
    }
    // NextPropertyType moves typeId on in place until it becomes UIPT_Invalid.
    for (uint32_t typeId = KestUI::UIPT_bool; typeId != KestUI::UIPT_Invalid;
         KestUI::UIValue::NextPropertyType(typeId))
    {
        const KestUI::ComponentPropertyList& list = component->GetPropertyList(typeId);
        for (uint32_t i = 0; i < list.GetCount(); ++i)
        {
            const std::string name = Lower(list.At(i)->GetName().CStr());
            // Alias records never entered the set, so a constructed property that the files
            // declare only through an alias fails here.
            EXPECT_TRUE(declaredNames.count({name, typeId}) != 0)
                << path << ": the constructor's \"" << list.At(i)->GetName().CStr() << "\" ("
                << KestUI::UIValue::TypeName(typeId) << ") is declared neither here nor in a base";
        }
    }
}

} // namespace PelvaneTest

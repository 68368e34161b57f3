/*
 * Keeps a run-time class tree for UI components as static records linked from child to parent, and
 * hooks creators into the factory. Constructing a record enters it in a fixed array that
 * FindByName scans, while IsA settles ancestry by climbing the parent links and comparing ids. The
 * array, its count and the id counter are shared by the records and start from constant values, so
 * they are ready before the first record's constructor runs.
 */
#include "UI/Definitions/ComponentType.h"

#include "Core/Log.h"
#include "UI/Manager/UIManager.h"

#include <cstring>

namespace KestUI
{

namespace
{

// The next number for a class without a fixed one. Only the records below
// take numbers, all in this file, so the order is the order of definition.
uint32_t nextCountedTypeId = ComponentTypeIdFirstCounted;

// Every record, for lookups by name.
constexpr uint32_t MaxTypeRecords = 64;
const ComponentType* typeRecords[MaxTypeRecords];
uint32_t typeRecordCount = 0;

// Stores the bare address, so a record must stay where it was built until its destructor takes it
// out. When the array is full the record still works for IsA and as a parent; it is just absent
// from FindByName. The definitions below fill 38 of the 64 places.
void AddRecord(const ComponentType* record)
{
    if (typeRecordCount < MaxTypeRecords)
        typeRecords[typeRecordCount++] = record;
    else
        PELVANE_LOG_ERROR("ComponentType: \"%s\" cannot be found by name: more than %u records",
            record->GetName().CStr(), MaxTypeRecords);
}

} // namespace

ComponentType::ComponentType(const char* typeName, uint32_t typeId, const ComponentType* parentType)
    : name(typeName), id(typeId), parent(parentType)
{
    AddRecord(this);
}

// Takes the counter's value, then raises it, so the id depends on how many counted records were
// built earlier.
ComponentType::ComponentType(const char* typeName, const ComponentType* parentType)
    : name(typeName), id(nextCountedTypeId++), parent(parentType)
{
    AddRecord(this);
}

ComponentType::~ComponentType()
{
    for (uint32_t i = 0; i < typeRecordCount; ++i)
    {
        if (typeRecords[i] == this)
        {
            // The last entry moves into the gap, so the order is not kept. With 38 entries,
            // removing index 5 copies entry 37 there and leaves 37; removing the last entry copies
            // it onto itself.
            typeRecords[i] = typeRecords[--typeRecordCount];
            break;
        }
    }
}

bool ComponentType::IsA(uint32_t typeId) const
{
    // The walk starts at the record itself, so a type is its own kind. ComponentButton asked for 4
    // visits 12, 11, 4 and succeeds; ComponentTimer asked for 4 visits 26, 5, 2, 1 and fails. It
    // ends at a null parent, so the links must never form a loop.
    for (const ComponentType* record = this; record != nullptr; record = record->parent)
    {
        if (record->id == typeId)
            return true;
    }
    return false;
}

const ComponentType* ComponentType::FindByName(const char* typeName)
{
    if (typeName == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < typeRecordCount; ++i)
    {
        // Case counts, and with two records of one name the one nearer the front of the array
        // wins.
        if (std::strcmp(typeRecords[i]->GetName().CStr(), typeName) == 0)
            return typeRecords[i];
    }
    return nullptr;
}

namespace ComponentTypes
{
// Fixed numbers first; a record may name a parent defined further down (its
// address is known), never read one.
const ComponentType Component("Component", ComponentTypeIdComponent, nullptr);
// Inside this namespace Component means the record above, not the component class.
const ComponentType ComponentVisual("ComponentVisual", ComponentTypeIdVisual, &Component);
const ComponentType ComponentTexture("ComponentTexture", ComponentTypeIdTexture, &ComponentVisual);
const ComponentType ComponentText("ComponentText", ComponentTypeIdText, &ComponentVisual);
const ComponentType ComponentTextInput("ComponentTextInput", ComponentTypeIdTextInput, &ComponentText);
const ComponentType ComponentWindow("ComponentWindow", ComponentTypeIdWindow, &ComponentTexture);
const ComponentType ComponentButton("ComponentButton", ComponentTypeIdButton, &ComponentWindow);
const ComponentType ComponentButtonToggle("ComponentButtonToggle", ComponentTypeIdButtonToggle, &ComponentVisual);
// Its number, 13, is below its parent's 14: the size of an id says nothing about ancestry. Toggles
// and radios also fail a test for ComponentButton, which descends through ComponentWindow instead.
const ComponentType ComponentButtonRadio("ComponentButtonRadio", ComponentTypeIdButtonRadio, &ComponentButtonToggle);
const ComponentType ComponentScreen("ComponentScreen", ComponentTypeIdScreen, &Component);
const ComponentType ComponentQuad("ComponentQuad", ComponentTypeIdQuad, &ComponentVisual);
const ComponentType ComponentModel("ComponentModel", ComponentTypeIdModel, &ComponentVisual);
const ComponentType ComponentExpandingItem("ComponentExpandingItem", ComponentTypeIdExpandingItem, &ComponentWindow);
const ComponentType ComponentGenericScrollingPane("ComponentGenericScrollingPane",
    ComponentTypeIdGenericScrollingPane, &ComponentVisual);
const ComponentType ComponentScrollableSpace("ComponentScrollableSpace", ComponentTypeIdScrollableSpace, &Component);
const ComponentType ComponentSwipie("ComponentSwipie", ComponentTypeIdSwipie, &ComponentGenericScrollingPane);
const ComponentType ComponentCredits("ComponentCredits", ComponentTypeIdCredits, &ComponentGenericScrollingPane);
const ComponentType ComponentDebugger("ComponentDebugger", ComponentTypeIdDebugger, &ComponentVisual);
const ComponentType ComponentTimer("ComponentTimer", ComponentTypeIdTimer, &ComponentText);
const ComponentType ComponentSprite("ComponentSprite", ComponentTypeIdSprite, &ComponentTexture);
const ComponentType ComponentProfileBar("ComponentProfileBar", ComponentTypeIdProfileBar, &ComponentVisual);
const ComponentType ComponentKVMenuButton("ComponentKVMenuButton", ComponentTypeIdKVMenuButton, &ComponentVisual);
const ComponentType ComponentTextValue("ComponentTextValue", ComponentTypeIdTextValue, &ComponentText);
const ComponentType ComponentVideoPlayer("ComponentVideoPlayer", ComponentTypeIdVideoPlayer, &ComponentVisual);
const ComponentType ComponentKobbletonButton("ComponentKobbletonButton", ComponentTypeIdKobbletonButton,
    &ComponentButton);
const ComponentType ComponentConveyorBelt("ComponentConveyorBelt", ComponentTypeIdConveyorBelt, &ComponentVisual);
const ComponentType ComponentWebView("ComponentWebView", ComponentTypeIdWebView, &ComponentVisual);
// Counted numbers, 29 up, in this order.
const ComponentType ComponentSliderTexture("ComponentSliderTexture", &ComponentTexture);
// Gets 30. Inserting or moving a counted record shifts the numbers of those after it, up to
// ComponentTrigger at 39.
const ComponentType ComponentGodRays("ComponentGodRays", &ComponentVisual);
const ComponentType ComponentAdvertisingSpace("ComponentAdvertisingSpace", &ComponentTexture);
const ComponentType ComponentClipper("ComponentClipper", &ComponentVisual);
const ComponentType ComponentClippingBounds("ComponentClippingBounds", &ComponentVisual);
// The parent is built four records later. Taking its address here is fine, but its id and name are
// not set yet.
const ComponentType ComponentPolygon("ComponentPolygon", &ComponentTriangleList);
const ComponentType ComponentSwipiePage("ComponentSwipiePage", &ComponentVisual);
const ComponentType ComponentTableLayout("ComponentTableLayout", &ComponentVisual);
const ComponentType ComponentTableRow("ComponentTableRow", &ComponentVisual);
const ComponentType ComponentTriangleList("ComponentTriangleList", &ComponentVisual);
const ComponentType ComponentTrigger("ComponentTrigger", &Component);
} // namespace ComponentTypes

ComponentCreator::ComponentCreator(const char* name) : typeName(name)
{
    // The derived part of the creator does not exist yet, so registration may keep the pointer but
    // must not call Create, which is pure virtual here.
    UIManager::GetInstance().RegisterComponentType(name, this);
}

} // namespace KestUI

// Component type records and creators.
//
// The UI library tests component types without the language's run-time type
// information: every component class has one static `ComponentType` record
// with its class name, a number and its parent class's record. A component is
// of type T, or derives from it, when its record or one of the record's
// ancestors carries T's id; ids are compared, never record addresses.
//
// Every record of the UI library and of the game's component classes lives in
// ComponentType.cpp, so they are built in one known order at static
// initialisation: the classes with a fixed number take it, the others take the
// next number from 29 up. A component class points its components at its
// record in every constructor.
//
// A `ComponentCreator` makes new components of one class for the factory
// (UIManager::CreateByType). Creators register with the UI manager when they
// are constructed and live until process exit.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>

namespace KestUI
{

class Component;
class UIManager;

// The fixed numbers. Numbers 3, 7 to 10, 18 and 19 belong to no class.
enum ComponentTypeId : uint32_t
{
    ComponentTypeIdComponent = 1,
    ComponentTypeIdVisual = 2,
    ComponentTypeIdTexture = 4,
    ComponentTypeIdText = 5,
    ComponentTypeIdTextInput = 6,
    ComponentTypeIdWindow = 11,
    ComponentTypeIdButton = 12,
    ComponentTypeIdButtonRadio = 13,
    ComponentTypeIdButtonToggle = 14,
    ComponentTypeIdScreen = 15,
    ComponentTypeIdQuad = 16,
    ComponentTypeIdModel = 17,
    ComponentTypeIdExpandingItem = 20,
    ComponentTypeIdGenericScrollingPane = 21,
    ComponentTypeIdScrollableSpace = 22,
    ComponentTypeIdSwipie = 23,
    ComponentTypeIdCredits = 24,
    ComponentTypeIdDebugger = 25,
    ComponentTypeIdTimer = 26,
    ComponentTypeIdSprite = 27,
    ComponentTypeIdProfileBar = 28,
    // The first number handed out to classes without a fixed one.
    ComponentTypeIdFirstCounted = 29,
    ComponentTypeIdKVMenuButton = 1054,
    ComponentTypeIdTextValue = 1055,
    ComponentTypeIdVideoPlayer = 1056,
    ComponentTypeIdKobbletonButton = 1057,
    ComponentTypeIdConveyorBelt = 1058,
    ComponentTypeIdWebView = 1059,
};

class ComponentType
{
public:
    // A record with a fixed number.
    ComponentType(const char* name, uint32_t id, const ComponentType* parent);
    // A record that takes the next counted number (29, 30, ...).
    ComponentType(const char* name, const ComponentType* parent);

    // A record leaves the lookup by name when it goes.
    ~ComponentType();

    ComponentType(const ComponentType&) = delete;
    ComponentType& operator=(const ComponentType&) = delete;

    const Pelvane::AsciiString& GetName() const { return name; }
    uint32_t GetId() const { return id; }
    const ComponentType* GetParent() const { return parent; }

    // Whether this record's id, or the id of one of its ancestors, is id.
    bool IsA(uint32_t typeId) const;
    bool IsA(const ComponentType& type) const { return IsA(type.id); }

    // The record of a class by exact name (letter case included); null when
    // no record has that name.
    static const ComponentType* FindByName(const char* typeName);

private:
    Pelvane::AsciiString name;
    uint32_t id;
    const ComponentType* parent;
};

// Whether a record (null: false) is, or derives from, the type with this id.
inline bool IsOfType(const ComponentType* record, uint32_t typeId)
{
    return record != nullptr && record->IsA(typeId);
}

// The records, one per class.
namespace ComponentTypes
{
extern const ComponentType Component;
extern const ComponentType ComponentVisual;
extern const ComponentType ComponentTexture;
extern const ComponentType ComponentText;
extern const ComponentType ComponentTextInput;
extern const ComponentType ComponentWindow;
extern const ComponentType ComponentButton;
extern const ComponentType ComponentButtonToggle;
extern const ComponentType ComponentButtonRadio;
extern const ComponentType ComponentScreen;
extern const ComponentType ComponentQuad;
extern const ComponentType ComponentModel;
extern const ComponentType ComponentExpandingItem;
extern const ComponentType ComponentGenericScrollingPane;
extern const ComponentType ComponentScrollableSpace;
extern const ComponentType ComponentSwipie;
extern const ComponentType ComponentCredits;
extern const ComponentType ComponentDebugger;
extern const ComponentType ComponentTimer;
extern const ComponentType ComponentSprite;
extern const ComponentType ComponentProfileBar;
extern const ComponentType ComponentKVMenuButton;
extern const ComponentType ComponentTextValue;
extern const ComponentType ComponentVideoPlayer;
extern const ComponentType ComponentKobbletonButton;
extern const ComponentType ComponentConveyorBelt;
extern const ComponentType ComponentWebView;
// Counted numbers, in this order.
extern const ComponentType ComponentSliderTexture;
extern const ComponentType ComponentGodRays;
extern const ComponentType ComponentAdvertisingSpace;
extern const ComponentType ComponentClipper;
extern const ComponentType ComponentClippingBounds;
extern const ComponentType ComponentPolygon;
extern const ComponentType ComponentSwipiePage;
extern const ComponentType ComponentTableLayout;
extern const ComponentType ComponentTableRow;
extern const ComponentType ComponentTriangleList;
extern const ComponentType ComponentTrigger;
} // namespace ComponentTypes

// The factory entry for one class. The constructor stores the type name and
// registers the creator with the UI manager (UIManager::RegisterComponentType);
// a second creator for a name already served is ignored by the manager.
// Creators are never unregistered: they must outlive every use of the manager
// (static objects, or objects that live until process exit).
class ComponentCreator
{
public:
    explicit ComponentCreator(const char* typeName);
    virtual ~ComponentCreator() = default;

    ComponentCreator(const ComponentCreator&) = delete;
    ComponentCreator& operator=(const ComponentCreator&) = delete;

    // A new component of the class, built with its default constructor.
    virtual Component* Create() = 0;

    const Pelvane::AsciiString& GetTypeName() const { return typeName; }

private:
    Pelvane::AsciiString typeName;
};

// The creator of a class T with a default constructor.
template <typename T>
class ComponentCreatorOf final : public ComponentCreator
{
public:
    explicit ComponentCreatorOf(const char* typeName) : ComponentCreator(typeName) {}
    Component* Create() override { return new T(); }
};

} // namespace KestUI

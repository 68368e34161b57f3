/*
 * Answers the UI manager's type registration, lookup and creation calls with null, whatever the
 * arguments. None of these methods reads or changes the manager's state, and none calls another. A
 * caller gets no definition, prototype, creator or component from them, so it must test the result
 * before using it. A description tree passed in stays untouched and its owner still has to delete
 * it.
 */
#include "UI/ComponentDefinition.h"
#include "UI/ComponentDescription.h"
#include "UI/ComponentType.h"
#include "UI/UIManager.h"

namespace KestUI
{

ComponentDefinition* UIManager::RegisterComponentType(const char*, ComponentCreator*) { return nullptr; }
ComponentDefinition* UIManager::GetComponentDefinition(const char*) { return nullptr; }
ComponentDefinition* UIManager::FindComponentDefinition(const char*) const { return nullptr; }
Component* UIManager::FindPrototype(const char*) const { return nullptr; }
ComponentCreator* UIManager::GetCreatorForDefinition(const ComponentDefinition*) const { return nullptr; }
ComponentCreator* UIManager::GetCreatorForDefinition(const char*) const { return nullptr; }
Component* UIManager::CreateByType(const char*) { return nullptr; }
Component* UIManager::CreateComponent(Component*, const ComponentType&, const char*) { return nullptr; }
Component* UIManager::CreateFromDescription(Component*, ComponentDescription*) { return nullptr; }
Component* UIManager::BuildFromDescription(Component*, ComponentDescription*) { return nullptr; }
Component* UIManager::CreateComponentTree(Component*, ComponentDescription*) { return nullptr; }

} // namespace KestUI

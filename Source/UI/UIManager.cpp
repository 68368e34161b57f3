/*
 * Holds the one UI manager and the free functions that reach its SKU records. Most calls take no
 * action and answer with a fixed result: null for lookups, false for tests, zero for sizes and one
 * for scales. The calls that touch real state release a string table holder, reset the frame
 * statistics, copy out the matrices and hand out radio button groups. Callers must therefore be
 * ready for null from the finders and loaders.
 */
#include "UI/UIManager.h"

#include "IO/StringTable.h"
#include "UI/CommandScript.h"
#include "UI/ComponentType.h"
#include "UI/IUICommand.h"

namespace KestUI
{

// Deletes the table only when this holder owns it, and forgets it either way. Clearing both fields
// makes a second call harmless. Two holders marked as owners of one table would delete it twice.
void StringTableHolder::Release()
{
    if (owned)
        delete table;
    table = nullptr;
    owned = false;
}

UIManager& UIManager::GetInstance()
{
    // Built on the first call and shared by all later ones. The constructor must not reach
    // GetInstance, directly or through GetCurrentSku and its siblings, because re-entering this
    // initialisation is undefined.
    static UIManager instance;
    return instance;
}

UIManager::UIManager()
{
    frameStats.Reset();
}

UIManager::~UIManager() = default;

int32_t UIManager::StartUp(const char*, const char*) { return 0; }
void UIManager::Init(const UIProjectConfig&, const char*) {}
void UIManager::Shutdown() {}
void UIManager::AddComponentRegistrar(ComponentRegistrar) {}
SkuRecord* UIManager::GetSkuRecord(const char*) { return nullptr; }
const char* UIManager::GetCurrentSkuName() const { return ""; }
Pelvane::StringTable* UIManager::GetStringTable(const char*) const { return nullptr; }
// Returns 1 without writing the output pointer, so the caller has to set it beforehand if it reads
// it afterwards.
int32_t UIManager::LoadStringTable(const char*, Pelvane::StringTable**) { return 1; }
void UIManager::AddStringTable(const char*, const StringTableHolder&) {}
Pelvane::StringTable* UIManager::RemoveStringTable(const char*) { return nullptr; }
int32_t UIManager::ChooseLanguageSuffix() { return 3; }
void UIManager::LoadStringTables() {}
// Both sizes come back as 0, so a caller that divides by them needs its own check.
void UIManager::GetWorkspaceSize(float& width, float& height) const { width = height = 0.0f; }
void UIManager::GetViewportSize(float& width, float& height) const { width = height = 0.0f; }
// Leaves the rectangle as the caller passed it; an uninitialised one stays so.
void UIManager::GetViewportRect(UIRect&) const {}
void UIManager::GetViewportScale(float& x, float& y) const { x = y = 1.0f; }
float UIManager::GetUniformViewportScale() const { return 1.0f; }
void UIManager::GetMatrices(Pelvane::Matrix4& view, Pelvane::Matrix4& projection) const
{
    view = viewMatrix;
    projection = projectionMatrix;
}
int32_t UIManager::GetLayerNumber(const char*) const { return -1; }
Pelvane::AsciiString UIManager::GetComponentsFolder() const { return Pelvane::AsciiString(); }
void UIManager::ApplyFontScale() {}
void UIManager::BuildProjection(float, float, Pelvane::Matrix4& out) { out = Pelvane::Matrix4::Identity(); }
void UIManager::SetProjection(float, float) {}
void UIManager::GetDefaultTexture(Pelvane::SmartPtr<Pelvane::Texture>& out, int32_t) const { out = nullptr; }
void UIManager::CreateBlankTexture(Pelvane::SmartPtr<Pelvane::Texture>& out, uint32_t, uint32_t,
    const Pelvane::Colour&)
{
    out = nullptr;
}
Component* UIManager::FindComponent(const char*) const { return nullptr; }
void UIManager::SetFocus(Component*, bool) {}
void UIManager::ClearFocus(Component*) {}
// Returns a reference, not a copy, so what the caller adds or removes changes the manager's own
// group.
std::vector<Component*>& UIManager::GetRadioButtonGroup(uint32_t groupId) { return radioGroups[groupId]; }
float UIManager::PlayAnimationOnScreens(const char*) { return 0.0f; }
void UIManager::RegisterCommand(IUICommand*) {}
void UIManager::UnregisterCommand(IUICommand*) {}
UICommandResult UIManager::ExecuteCommand(Component*, const char*, const std::vector<Pelvane::AsciiString>&)
{
    return UICommandResultStop;
}
void UIManager::QueueDestroy(Component*) {}
// The pointer is taken by reference, so the caller's own variable becomes null. Other copies of it
// keep their value, and the component is not deleted here.
void UIManager::DestroyComponent(Component*& component) { component = nullptr; }
void UIManager::QueueScript(CommandScript*) {}
void UIManager::QueueScriptOnce(CommandScript*) {}
void UIManager::QueueBringToFront(Component*) {}
void UIManager::ForgetComponent(Component*) {}
void UIManager::RemoveFromLayerLists(Component*) {}
const std::vector<Component*>* UIManager::GetLayerList(int32_t) const { return nullptr; }
bool UIManager::IsLayerDrawn(int32_t) const { return false; }
ComponentScreen* UIManager::LoadScreen(const char*) { return nullptr; }
bool UIManager::DisplayScreen(const char*) { return false; }
ComponentScreen* UIManager::FindScreen(const char*) const { return nullptr; }
void UIManager::RemoveScreen(const char*) {}
void UIManager::QueueScreenRemoval(const char*) {}
void UIManager::FinishLoading(ScreenRecord&) {}
void UIManager::RegisterLibraryComponentCreators() {}
void UIManager::NumberSkuRecords() {}
void UIManager::ReleaseStringTables() {}
void UIManager::DeleteCommands() {}
void UIManager::ClearQueues() {}

// These wrappers spare callers such as TypedSkuPropertyValue a manager reference; the first one
// called may construct the manager.
SkuRecord* GetCurrentSku() { return UIManager::GetInstance().GetCurrentSku(); }
SkuRecord* GetPrimarySku() { return UIManager::GetInstance().GetPrimarySku(); }
SkuRecord* GetRootSku() { return UIManager::GetInstance().GetRootSku(); }
// Goes one step down the chain. Null gives null, so a caller can step past the end without a test
// of its own.
SkuRecord* GetSkuFallback(const SkuRecord* record) { return record != nullptr ? record->fallback : nullptr; }

} // namespace KestUI

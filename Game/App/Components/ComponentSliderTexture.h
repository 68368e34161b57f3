// A texture that slides between two positions by one number, so that an
// animation or a script moves it by changing "scalePos" alone.
//
// "position" = "positionStart" + ("positionEnd" - "positionStart") x
// "scalePos", per coordinate. It is set when the component has loaded and
// again whenever "positionEnd" or "scalePos" changes; a change of
// "positionStart" alone waits for the next change of one of those two.
// "gameScale" (int, 1) is not read here: the versus HUD's lead slider takes
// it as its lead range (VersusBombsTask).
//
// Screens place it by its type name ("ComponentSliderTexture");
// RegisterSliderTextureCreator hands its creator to the UI manager.
// Main thread only.
#pragma once

#include "Core/Math/Vector3.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Components/Visual/ComponentTexture.h"

#include <cstdint>

namespace KestUI
{
class UIManager;
}

class ComponentSliderTexture : public KestUI::ComponentTexture
{
public:
    ComponentSliderTexture();
    ~ComponentSliderTexture() override;

    // "position" from the start, the end and the factor.
    void UpdateSlide();

    Pelvane::Vector3 GetPositionStart() const { return positionStartProperty->GetValue(); }
    Pelvane::Vector3 GetPositionEnd() const { return positionEndProperty->GetValue(); }
    float GetScalePos() const { return scalePosProperty->GetValue(); }
    int32_t GetGameScale() const { return gameScaleProperty->GetValue(); }
    void SetPositionStart(const Pelvane::Vector3& value) { positionStartProperty->SetValue(value); }
    void SetPositionEnd(const Pelvane::Vector3& value) { positionEndProperty->SetValue(value); }
    void SetScalePos(float value) { scalePosProperty->SetValue(value); }
    void SetGameScale(int32_t value) { gameScaleProperty->SetValue(value); }

private:
    void OnLoadedHandler(KestUI::Component* component, bool& handled);
    void OnPropertyChangedHandler(KestUI::Component* component, KestUI::ComponentProperty* property, bool& handled);

    KestUI::Vector3Property* positionStartProperty = nullptr;
    KestUI::Vector3Property* positionEndProperty = nullptr;
    KestUI::FloatProperty* scalePosProperty = nullptr;
    KestUI::IntProperty* gameScaleProperty = nullptr;
};

// Registers the creator of "ComponentSliderTexture" with the manager. Safe
// to call again; fits UIManager::AddComponentRegistrar.
void RegisterSliderTextureCreator(KestUI::UIManager& manager);

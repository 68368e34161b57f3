// A 3-D model drawn in the UI: "model" names the file, loaded through the
// model cache as soon as the property changes (also while the component is
// still loading); an empty name releases it. The model is placed by the
// component's absolute position, scaled by "modelSize" (the model's own
// units per axis) times the component's scale, and turned by all three axes
// of "rotation". A model's y axis points into the screen, its z axis up.
//
// The model draws with depth testing and writing on; each is switched off
// again afterwards only when it was off before. It draws at once, not
// through the 2-D batcher, so the batched components of its own layer draw
// over it: a model goes on a layer of its own.
#pragma once

#include "Core/Math/BinaryAngle.h"
#include "Core/Math/Matrix4.h"
#include "Core/Memory/SmartPtr.h"
#include "Render/Models/Model.h"
#include "UI/Components/Visual/ComponentVisual.h"

namespace KestUI
{

class ComponentModel : public ComponentVisual
{
public:
    ComponentModel();
    ~ComponentModel() override;

    // Draws the held model; nothing without one.
    void Draw(UIDrawBatch batch) override;

    // The world matrix the model draws with, from the component's current
    // placement and properties.
    void BuildModelMatrix(Pelvane::Matrix4& out);

    // Degrees to the engine's 16-bit angle, as the camera converts them:
    // truncate(degrees x 182) keeping the low 16 bits, so 360 degrees is
    // 65520, a little short of a full turn.
    static Pelvane::BinaryAngle DegreesToAngle(float degrees);

    const Pelvane::SmartPtr<Pelvane::Model>& GetModel() const { return model; }
    Pelvane::Vector3 GetModelSize() const { return modelSizeProperty->GetValue(); }

private:
    void HandlePropertyChanged(Component* component, ComponentProperty* property, bool& handled);

    StringProperty* modelProperty = nullptr;
    Vector3Property* modelSizeProperty = nullptr;
    Pelvane::SmartPtr<Pelvane::Model> model;
};

} // namespace KestUI

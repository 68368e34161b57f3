/*
 * Loads a model when its name property changes and renders it directly through the render device.
 * The property handler is the only code here that replaces the held model, and Draw does nothing
 * while there is none. Each Draw builds the world matrix anew from the component's placement, so a
 * move or turn needs no dirty flag.
 */
#include "UI/Components/Visual/ComponentModel.h"

#include "Render/Device/RenderDevice.h"
#include "UI/Definitions/ComponentType.h"

#include <cstdint>

namespace KestUI
{

namespace
{

// The camera's conversion, not 65536 / 360.
constexpr float kDegreesToAngle = 182.0f;

} // namespace

ComponentModel::ComponentModel()
{
    SetComponentType(&ComponentTypes::ComponentModel);
    modelProperty = GetPropertyList(UIPT_string).GetOrAdd<Pelvane::AsciiString>("model", Pelvane::AsciiString());
    modelSizeProperty = GetPropertyList(UIPT_vector3).GetOrAdd<Pelvane::Vector3>("modelSize", Pelvane::Vector3{0, 0, 0});
    onPropertyChangedEvent.Register({this, &ComponentModel::HandlePropertyChanged});
}

ComponentModel::~ComponentModel() = default;

void ComponentModel::HandlePropertyChanged(Component*, ComponentProperty* property, bool& handled)
{
    // The event reports changes of other properties too; they leave here with "handled" untouched.
    if (property != modelProperty)
        return;
    handled = true;
    const Pelvane::AsciiString& name = modelProperty->GetValue();
    if (name.IsEmpty())
    {
        model = Pelvane::SmartPtr<Pelvane::Model>();
        return;
    }
    Pelvane::Model::Load(model, Pelvane::ModelCache::GetInstance(), name.CStr());
}

Pelvane::BinaryAngle ComponentModel::DegreesToAngle(float degrees)
{
    // The conversion goes through a signed integer because turning a negative float straight into
    // an unsigned type is undefined. For -90 degrees: -90 x 182 = -16380, whose low 16 bits are
    // 49156, the same turn counted the other way round.
    return static_cast<Pelvane::BinaryAngle>(static_cast<int32_t>(degrees * kDegreesToAngle)) & 0xFFFFu;
}

void ComponentModel::BuildModelMatrix(Pelvane::Matrix4& out)
{
    const Pelvane::Vector3 position = GetAbsolutePosition();
    const Pelvane::Vector3& scale = GetScaleVector();
    const Pelvane::Vector3 origin = GetOrigin();
    const UIRotation rotation = GetRotationAngles();
    const Pelvane::Vector3 size = GetModelSize();

    // A quarter turn about x: the model's y goes into the screen (z), its z
    // up the screen (-y).
    out = Pelvane::Matrix4::Identity();
    Pelvane::Matrix4::RotateX(out, 1.0f, 0.0f);
    Pelvane::Matrix4::ScaleXYZ(out, scale.x * size.x, scale.y * size.y, scale.z * size.z);
    // The origin offset takes the component's scale but not "modelSize": with a scale of 2 and an
    // origin of 10 it is 20 for a model of any size. Assigning loses nothing, as no translation
    // has been put into the matrix yet.
    out.m[12] = scale.x * origin.x;
    out.m[13] = scale.y * origin.y;
    out.m[14] = scale.z * origin.z;

    const Pelvane::BinaryAngle ax = DegreesToAngle(rotation.x);
    const Pelvane::BinaryAngle ay = DegreesToAngle(rotation.y);
    const Pelvane::BinaryAngle az = DegreesToAngle(rotation.z);
    Pelvane::Matrix4::RotateX(out, Pelvane::AngleSin(ax), Pelvane::AngleCos(ax));
    Pelvane::Matrix4::RotateY(out, Pelvane::AngleSin(ay), Pelvane::AngleCos(ay));
    Pelvane::Matrix4::RotateZ(out, Pelvane::AngleSin(az), Pelvane::AngleCos(az));

    // Added only after the three turns, so that they do not act on the component's position.
    out.m[12] += position.x;
    out.m[13] += position.y;
    out.m[14] += position.z;
}

void ComponentModel::Draw(UIDrawBatch)
{
    if (!model)
        return;
    Pelvane::RenderDevice& device = Pelvane::RenderDevice::GetInstance();
    // Both states are read before either is changed, so that the end of the method can put back
    // what was found.
    const bool depthTestWasOn = device.GetDepthTest();
    const bool depthWriteWasOn = device.GetDepthWrite();
    if (!depthTestWasOn)
        device.SetDepthTest(true);
    if (!depthWriteWasOn)
        device.SetDepthWrite(true);

    Pelvane::Matrix4 world;
    BuildModelMatrix(world);
    model->Render(world);

    if (!depthTestWasOn)
        device.SetDepthTest(false);
    if (!depthWriteWasOn)
        device.SetDepthWrite(false);
}

} // namespace KestUI

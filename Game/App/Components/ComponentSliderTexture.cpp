// A texture that slides between two positions by one number (see the header).
#include "Game/App/Components/ComponentSliderTexture.h"

#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

// Keeps a texture's position as the straight-line blend of two stored points by one stored factor.
// The constructor adds the properties to the component's own lists, keeps the pointers it gets
// back and registers two handlers. Both handlers end in UpdateSlide, which reads the stored values
// afresh, so no blended state is kept between calls.
ComponentSliderTexture::ComponentSliderTexture()
{
    SetComponentType(&KestUI::ComponentTypes::ComponentSliderTexture);
    KestUI::ComponentPropertyList& vectors = GetPropertyList(KestUI::UIPT_vector3);
    positionStartProperty = vectors.GetOrAdd<Pelvane::Vector3>("positionStart", Pelvane::Vector3{0.0f, 0.0f, 0.0f});
    positionEndProperty = vectors.GetOrAdd<Pelvane::Vector3>("positionEnd", Pelvane::Vector3{0.0f, 0.0f, 0.0f});
    scalePosProperty = GetPropertyList(KestUI::UIPT_float).GetOrAdd<float>("scalePos", 0.0f);
    gameScaleProperty = GetPropertyList(KestUI::UIPT_int).GetOrAdd<int32_t>("gameScale", 1);

    onFinishedLoadingEvent.Register({this, &ComponentSliderTexture::OnLoadedHandler});
    onPropertyChangedEvent.Register({this, &ComponentSliderTexture::OnPropertyChangedHandler});
}

ComponentSliderTexture::~ComponentSliderTexture() = default;

void RegisterSliderTextureCreator(KestUI::UIManager& manager)
{
    // Lives until process exit, as the manager requires of creators.
    static KestUI::ComponentCreatorOf<ComponentSliderTexture> creator("ComponentSliderTexture");
    // The manager gets the address of one static object, so a second call hands it the same
    // creator.
    manager.RegisterComponentType(creator.GetTypeName().CStr(), &creator);
}

void ComponentSliderTexture::UpdateSlide()
{
    const Pelvane::Vector3 start = positionStartProperty->GetValue();
    const Pelvane::Vector3 end = positionEndProperty->GetValue();
    const float t = scalePosProperty->GetValue();
    // The factor is not clamped: x from 100 to 300 gives 150 at 0.25 and 400 at 1.5.
    SetPosition(Pelvane::Vector3{start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t,
                                 start.z + (end.z - start.z) * t});
}

void ComponentSliderTexture::OnLoadedHandler(KestUI::Component*, bool&)
{
    UpdateSlide();
}

void ComponentSliderTexture::OnPropertyChangedHandler(KestUI::Component*, KestUI::ComponentProperty* property,
                                                      bool& handled)
{
    // Changes before loading need no slide, as OnLoadedHandler does one with the values held by
    // then.
    if (!IsLoaded())
        return;
    // A change of "position" matches neither pointer, so SetPosition cannot lead back into another
    // slide through here.
    if (property == positionEndProperty || property == scalePosProperty)
    {
        handled = true;
        UpdateSlide();
    }
}

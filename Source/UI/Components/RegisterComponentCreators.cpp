#include "UI/Components/RegisterComponentCreators.h"

#include "UI/ComponentType.h"
#include "UI/Components/ComponentButton.h"
#include "UI/Components/ComponentQuad.h"
#include "UI/Components/ComponentText.h"
#include "UI/Components/ComponentTimer.h"
#include "UI/Components/ComponentVisual.h"
#include "UI/UIManager.h"

namespace KestUI
{

void RegisterComponentCreators(UIManager& manager)
{
    // Creators live until process exit, as the manager requires.
    static ComponentCreatorOf<PlainVisual> visual("ComponentVisual");
    static ComponentCreatorOf<ComponentQuad> quad("ComponentQuad");
    static ComponentCreatorOf<ComponentButton> button("ComponentButton");
    manager.RegisterComponentType(visual.GetTypeName().CStr(), &visual);
    manager.RegisterComponentType(button.GetTypeName().CStr(), &button);
    manager.RegisterComponentType(quad.GetTypeName().CStr(), &quad);
    static ComponentCreatorOf<ComponentText> text("ComponentText");
    manager.RegisterComponentType(text.GetTypeName().CStr(), &text);
    static ComponentCreatorOf<ComponentTimer> timer("ComponentTimer");
    manager.RegisterComponentType(timer.GetTypeName().CStr(), &timer);
}

} // namespace KestUI

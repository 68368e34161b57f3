/*
 * Passes the input manager's begin, offer and end calls straight to the UI manager, with
 * consumption as 1 or 0.
 */
#include "UI/Manager/UIInputConsumer.h"

#include "UI/Manager/UIManager.h"

namespace KestUI
{

void UIInputConsumer::BeginInput()
{
    manager.BeginInputFrame();
}

int UIInputConsumer::OfferInput(const Pelvane::InputEvent& event)
{
    return manager.HandleInputEvent(event) ? 1 : 0;
}

bool UIInputConsumer::EndInput()
{
    return manager.EndInputFrame();
}

} // namespace KestUI

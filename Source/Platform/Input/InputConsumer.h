// What the input pass needs of the UI: the UI sees every event before the
// bindings do, and an event it consumes reaches no binding.
//
// The UI installs its consumer with InputManager::SetInputConsumer; until it
// does, the default below consumes nothing. All three calls come from the
// thread that runs InputManager::Update, in the order BeginInput, any number
// of OfferInput, EndInput, once per frame.
#pragma once

#include "Platform/Input/InputEvent.h"

namespace Pelvane
{

class IInputConsumer
{
public:
    virtual ~IInputConsumer() = default;

    // Opens the frame's input pass.
    virtual void BeginInput() {}
    // Non-zero when the UI consumed the event.
    virtual int OfferInput(const InputEvent& event)
    {
        (void)event;
        return 0;
    }
    // Closes the pass; whether any event of the frame was consumed.
    virtual bool EndInput() { return false; }
};

} // namespace Pelvane

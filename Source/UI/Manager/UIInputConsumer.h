// The UI's place in the input manager's frame: every event goes through the
// UI input pass before the game's bindings, and an event the UI consumes
// reaches no binding.
//
// The UI manager installs one on the input manager when it initialises and
// takes it out again when it shuts down. Main thread only.
#pragma once

#include "Platform/Input/InputConsumer.h"

namespace KestUI
{

class UIManager;

class UIInputConsumer final : public Pelvane::IInputConsumer
{
public:
    explicit UIInputConsumer(UIManager& manager) : manager(manager) {}

    // UIManager::BeginInputFrame.
    void BeginInput() override;
    // UIManager::HandleInputEvent: 1 when the UI consumed the event.
    int OfferInput(const Pelvane::InputEvent& event) override;
    // UIManager::EndInputFrame.
    bool EndInput() override;

private:
    UIManager& manager;
};

} // namespace KestUI

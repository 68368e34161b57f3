// A keystroke into a text input holding 200 characters, against the floor
// of setting a text component's "text" to the same texts:
//
// - the keystroke: one SDL text or Backspace event handed to the keyboard
//   as the shell does (the whole text offered to the field, filtered, cut,
//   stored and laid out at once), then one UI update;
// - the floor: "text" of a plain text component set to the texts the field
//   ends up showing, then one UI update.
//
// The keystrokes alternate between typing "a" and taking it back, so both
// cases swing between 200 and 201 characters.
#include "BenchUI.h"

#include "Platform/Input/KeyboardSDL.h"
#include "Render/Device/RenderDevice.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Text/ComponentTextInput.h"
#include "UI/Manager/UIManager.h"

#include <SDL2/SDL_events.h>
#include <benchmark/benchmark.h>

#include <string>

using KestUI::UIManager;
using Pelvane::AsciiString;

namespace
{

constexpr float kDt = 1.0f / 60.0f;
constexpr size_t kLength = 200;

// One field and one label on a screen, laid out by a first frame; the field
// has the focus and the keyboard.
struct FieldWorld
{
    FieldWorld()
    {
        BenchUI::StartFonts();
        Pelvane::RenderDevice::GetInstance().SetSize(1024, 768);
        UIManager& manager = UIManager::GetInstance();
        manager.Shutdown();
        UIManager::AddComponentRegistrar(&KestUI::RegisterComponentCreators);
        KestUI::UIProjectConfig config;
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        config.workspaceWidth = 1024;
        config.workspaceHeight = 768;
        config.defaultFont = "DejaVuSans-Bold.ttf";
        manager.Init(config, "~iPad");
        manager.SetLayoutTextOnLoad(false);
        KestUI::Component* screen = manager.CreateByType("ComponentScreen");
        manager.GetRoot()->AddChild(screen);
        field = static_cast<KestUI::ComponentTextInput*>(manager.CreateByType("ComponentTextInput"));
        label = static_cast<KestUI::ComponentText*>(manager.CreateByType("ComponentText"));
        for (KestUI::ComponentText* text : {static_cast<KestUI::ComponentText*>(field), label})
        {
            text->SetSize(1000, 40);
            text->FindProperty(AsciiString("fontSize"))->FromString("10");
            text->SetText(AsciiString(std::string(kLength, 'x').c_str()));
            screen->AddChild(text);
        }
        screen->FinishLoading();
        manager.Update(kDt);
        field->RequestFocus();
        manager.Update(kDt);
    }

    ~FieldWorld()
    {
        Pelvane::KeyboardSDL::GetSDLInstance().Hide();
        UIManager::GetInstance().Shutdown();
    }

    KestUI::ComponentTextInput* field = nullptr;
    KestUI::ComponentText* label = nullptr;
};

void BM_KeystrokeIntoField(benchmark::State& state)
{
    FieldWorld world;
    Pelvane::KeyboardSDL& keyboard = Pelvane::KeyboardSDL::GetSDLInstance();
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    typed.text.text[0] = 'a';
    SDL_Event backspace{};
    backspace.type = SDL_KEYDOWN;
    backspace.key.keysym.sym = SDLK_BACKSPACE;
    bool type = true;
    for (auto _ : state)
    {
        keyboard.HandleEvent(type ? typed : backspace);
        keyboard.EndKeyPresses();
        type = !type;
        UIManager::GetInstance().Update(kDt);
    }
    state.counters["chars"] = static_cast<double>(world.field->GetInputText().size());
}
BENCHMARK(BM_KeystrokeIntoField)->Unit(benchmark::kMicrosecond);

void BM_SetTextFloor(benchmark::State& state)
{
    FieldWorld world;
    const AsciiString texts[2] = {AsciiString(std::string(kLength + 1, 'x').c_str()),
                                  AsciiString(std::string(kLength, 'x').c_str())};
    size_t next = 0;
    for (auto _ : state)
    {
        world.label->SetText(texts[next]);
        next ^= 1;
        UIManager::GetInstance().Update(kDt);
    }
}
BENCHMARK(BM_SetTextFloor)->Unit(benchmark::kMicrosecond);

} // namespace

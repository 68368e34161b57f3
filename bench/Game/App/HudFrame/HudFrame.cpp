// A steady frame of the classic game's HUD, for counting instructions
// (bench/hud-frame-instructions.sh runs it under callgrind for two frame
// counts and divides the difference). The game runs headless at the fixed
// step with waves that throw nothing; after the splash "StartGame"
// "CLASSIC" runs as a menu fruit's script runs it, and three menu fruit
// buttons with their real fruit are placed over the HUD. The start is made
// from the title menu, as a player's is. From the settle frame on every frame is the same: the countdown, the score display and
// the other HUD tasks, the buttons following their fruit, the UI's update
// and draw passes, with numbers that do not change.
//
// At exit it prints one line the script reads:
//   hud frame: <N> text layouts over <F> frames, <B> buttons placed
// N counts the texts handed to the layouts of the HUD's text components
// from the settle frame to the last (0: nothing was laid out again).
// Status 1 when the HUD never showed or the buttons could not be placed.
//
// Usage: HudFrame --headless --fixed-step --frames N --save DIR [--data DIR]
#include "HudScene.h"

#include "Game/App/GameApplication.h"
#include "Game/Session/Core/SessionServices.h"
#include "Platform/Shell/ShellOptions.h"
#include "Render/Device/RenderDeviceFrameRenderer.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// The splash is over after 48 frames at the fixed step; the game starts
// from the title menu, once it is shown and its animate-in has run out.
constexpr int kFirstStartFrame = 60;
constexpr int kMenuSettleFrames = 30;
// The HUD's and the buttons' animate-in are over this long after the start.
constexpr int kSettleAfterStart = 60;

// What the run found; the shell deletes the game before main reads it.
int reportedStatus = 0;

class HudFrameGame final : public GameApplication
{
public:
    static Pelvane::PelvaneGame* Create() { return new HudFrameGame(); }

    void Update(float dt) override
    {
        GameApplication::Update(dt);
        ++frame;
        if (startFrame == 0)
        {
            KestUI::ComponentScreen* menu = KestUI::UIManager::GetInstance().FindScreen("mainscreen");
            menuFrames = menu != nullptr && menu->IsEnabled() ? menuFrames + 1 : 0;
            if (frame >= kFirstStartFrame && menuFrames >= kMenuSettleFrames)
            {
                startFrame = frame;
                settleFrame = frame + kSettleAfterStart;
                HudScene::RunStartClassic();
                buttonsPlaced = HudScene::PlaceMenuButtons();
            }
        }
        else if (frame == settleFrame)
        {
            if (KestUI::ComponentScreen* hud = HudScene::ShownClassicHud())
                settledLayouts = static_cast<int64_t>(HudScene::CountTextLayouts(hud));
        }
        else if (frame > settleFrame && settledLayouts >= 0)
        {
            KestUI::ComponentScreen* hud = HudScene::ShownClassicHud();
            lastLayouts = hud != nullptr ? static_cast<int64_t>(HudScene::CountTextLayouts(hud)) : -1;
            placed = HudScene::CountPlacedButtons();
        }
    }

    void Shutdown() override
    {
        if (startFrame == 0)
        {
            std::printf("hud frame: the title menu never came\n");
            reportedStatus = 1;
        }
        else if (frame > settleFrame)
        {
            Report();
        }
        GameApplication::Shutdown();
    }

private:
    void Report()
    {
        if (settledLayouts < 0 || lastLayouts < 0)
        {
            std::printf("hud frame: the classic HUD was not shown after \"StartGame\" \"CLASSIC\"\n");
            reportedStatus = 1;
            return;
        }
        if (!buttonsPlaced)
        {
            std::printf("hud frame: the menu buttons could not be placed\n");
            reportedStatus = 1;
        }
        std::printf("hud frame: %lld text layouts over %d frames, %d buttons placed\n",
                    static_cast<long long>(lastLayouts - settledLayouts), frame - settleFrame, placed);
        // What the frame draws: the screens shown.
        std::string shown;
        for (KestUI::Component* screen : KestUI::UIManager::GetInstance().GetRoot()->GetChildren())
            if (screen->IsEnabled())
                shown += std::string(" ") + screen->GetName().CStr();
        std::printf("hud frame: screens shown:%s\n", shown.c_str());
        std::fflush(stdout);
    }

    int frame = 0;
    int menuFrames = 0;
    int startFrame = 0;
    int settleFrame = 0;
    bool buttonsPlaced = false;
    int64_t settledLayouts = -1;
    int64_t lastLayouts = -1;
    int32_t placed = 0;
};

} // namespace

int main(int argc, char** argv)
{
    GameApplication::NameTheProgram();
    setenv("ALSOFT_DRIVERS", "null", 0);
    std::vector<const char*> args(argv, argv + argc);
    Pelvane::ShellOptions options;
    std::string error;
    if (Pelvane::ShellOptions::Parse(argc, argv, options, error) && options.dataDir.empty())
        args.insert(args.begin() + 1, {"--data", KIVASTOREL_BUILD_DATA_DIR});
    HudScene::QuietWaves waves;
    SetWaveService(&waves);
    int status = Pelvane::RunApplicationShellWithRenderDevice(static_cast<int>(args.size()), args.data(), &HudFrameGame::Create);
    SetWaveService(nullptr);
    if (status == 0 && reportedStatus != 0)
        status = reportedStatus;
    return status;
}

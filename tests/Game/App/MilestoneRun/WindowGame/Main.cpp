// The game application in the shell's real window, with a stand-in for the
// menus that starts a classic game at the 60th frame, as the end-to-end
// runs do. Options go to the shell as they are.
#include "Game/App/GameApplication.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Render/Device/RenderDeviceFrameRenderer.h"

#include <vector>

namespace
{

class ClassicStarter : public GameUI
{
public:
    void Update(float) override
    {
        if (++frame == 60)
        {
            game_work.gameMode = 0;
            GameTask::StartGameTransition();
        }
    }

private:
    int frame = 0;
};

} // namespace

int main(int argc, char** argv)
{
    GameApplication::NameTheProgram();
    static ClassicStarter starter;
    SetGameUI(&starter);
    std::vector<const char*> args(argv, argv + argc);
    return Pelvane::RunApplicationShellWithRenderDevice(argc, args.data(), &GameApplication::Create);
}

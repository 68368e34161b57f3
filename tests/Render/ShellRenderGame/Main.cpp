// The render test game as a program: the shell with the render device.
#include "Render/Device/RenderDeviceFrameRenderer.h"
#include "ShellRenderGame/RenderGame.h"

int main(int argc, char** argv)
{
    return Pelvane::RunApplicationShellWithRenderDevice(argc, argv, &ShellRenderTest::RenderGame::Create);
}

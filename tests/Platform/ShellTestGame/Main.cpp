// The test game as a program: runs the shell and, when the environment names
// a file in SHELL_TEST_TOUCH_LOG, writes every touch it receives there as it
// arrives, so that a script driving the window can wait for each one.
#include "Platform/Shell/ApplicationShellSDL.h"
#include "ShellTestGame/TestGame.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    ShellTest::RecordingTouchDevice sink;
    if (const char* path = getenv("SHELL_TEST_TOUCH_LOG"))
    {
        sink.live = fopen(path, "w");
        if (sink.live == nullptr)
        {
            fprintf(stderr, "cannot write the touch log %s\n", path);
            return 1;
        }
    }
    Pelvane::TouchDevice::SetInstance(&sink);
    const int status = Pelvane::RunApplicationShell(argc, argv, &ShellTest::TestGame::Create);
    Pelvane::TouchDevice::SetInstance(nullptr);
    if (sink.live != nullptr)
        fclose(sink.live);
    return status;
}

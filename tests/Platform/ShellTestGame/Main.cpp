// The test game as a program: runs the shell and, when the environment names
// a file in SHELL_TEST_TOUCH_LOG, writes every touch it received there.
#include "Platform/ApplicationShellSDL.h"
#include "ShellTestGame/TestGame.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    ShellTest::RecordingTouchDevice sink;
    Pelvane::TouchDevice::SetInstance(&sink);
    const int status = Pelvane::RunApplicationShell(argc, argv, &ShellTest::TestGame::Create);
    if (const char* path = getenv("SHELL_TEST_TOUCH_LOG"))
    {
        if (FILE* out = fopen(path, "w"))
        {
            for (const std::string& line : sink.touches)
                fprintf(out, "%s\n", line.c_str());
            fclose(out);
        }
    }
    return status;
}

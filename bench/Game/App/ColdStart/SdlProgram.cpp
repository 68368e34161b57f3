// The peer of `kivastorel --help` in the cold-start benchmark: a program
// that links SDL2 alone, asks it its version, prints one line and ends.
#include <SDL2/SDL.h>

#include <cstdio>

int main()
{
    SDL_version version;
    SDL_GetVersion(&version);
    std::printf("SDL %d.%d.%d\n", version.major, version.minor, version.patch);
    return 0;
}

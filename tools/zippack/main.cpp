// zippack: packs a folder into a content archive.
//
//   zippack [--store] [--no-folders] [--encryption aes256|pkware]
//           [--password-env NAME] ARCHIVE FOLDER
//
// The password is taken from the environment variable NAME, never from the
// command line, so that it shows in no process list or build log.
#include "ZipPack.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

int Usage()
{
    std::fprintf(stderr,
                 "usage: zippack [--store] [--no-folders] [--encryption aes256|pkware] [--password-env NAME] "
                 "ARCHIVE FOLDER\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Pelvane::ZipPackOptions options;
    const char* positional[2] = {nullptr, nullptr};
    int positionalCount = 0;
    for (int i = 1; i < argc; ++i)
    {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--store") == 0)
        {
            options.store = true;
        }
        else if (std::strcmp(arg, "--no-folders") == 0)
        {
            options.folderEntries = false;
        }
        else if (std::strcmp(arg, "--encryption") == 0 && i + 1 < argc)
        {
            const char* name = argv[++i];
            if (std::strcmp(name, "aes256") == 0)
                options.encryption = Pelvane::ZipEncryption::Aes256;
            else if (std::strcmp(name, "pkware") == 0)
                options.encryption = Pelvane::ZipEncryption::TraditionalPkware;
            else
                return Usage();
        }
        else if (std::strcmp(arg, "--password-env") == 0 && i + 1 < argc)
        {
            const char* variable = argv[++i];
            options.password = std::getenv(variable);
            if (options.password == nullptr || options.password[0] == '\0')
            {
                std::fprintf(stderr, "zippack: the environment variable %s holds no password\n", variable);
                return 1;
            }
        }
        else if (arg[0] == '-' || positionalCount == 2)
        {
            return Usage();
        }
        else
        {
            positional[positionalCount++] = arg;
        }
    }
    if (positionalCount != 2)
        return Usage();

    std::string error;
    if (!Pelvane::PackFolder(positional[0], positional[1], options, error))
    {
        std::fprintf(stderr, "zippack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

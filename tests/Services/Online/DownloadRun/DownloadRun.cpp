// A downloading run for the download crash test: a download manager over
// the media folder argv[1] and the mapping argv[2] (under the tests' key
// pair) requests argv[3] followed by "P1" ... "P<argv[4]>", one after
// another, and writes "stored NAME" to standard output once NAME's callback
// has run, then "done". The test kills it with SIGKILL at some point and
// loads what it left.
#include "IO/Documents/Settings.h"
#include "Services/Online/Media/TollamerDownloadManager.h"
#include "Services/Online/Sync/TollamerDocument.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace
{

struct Reporter
{
    std::string name;
    bool heard = false;
    void On(const Pelvane::AsciiString&)
    {
        std::printf("stored %s\n", name.c_str());
        std::fflush(stdout);
        heard = true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: %s MEDIA_FOLDER MAPPING BASE_URL COUNT\n", argv[0]);
        return 2;
    }
    Pelvane::TollamerDocumentKey key;
    if (!Pelvane::TollamerDocumentKey::FromText("TestDocumentKey0TestDocumentIv00", key))
        return 2;
    Pelvane::TollamerDocument::SetKey(&key);
    Pelvane::Settings settings;
    Pelvane::Settings::SetInstance(&settings);

    Pelvane::TollamerDownloadManager manager(argv[1], argv[2]);
    manager.Load();
    const int count = std::stoi(argv[4]);
    for (int i = 1; i <= count; ++i)
    {
        Reporter reporter{"P" + std::to_string(i)};
        manager.Request(argv[3] + reporter.name, Pelvane::TollamerDownloadManager::Callback(&reporter, &Reporter::On));
        while (!reporter.heard)
        {
            manager.Update();
            if (!manager.IsQueued(argv[3] + reporter.name) && !reporter.heard)
            {
                std::fprintf(stderr, "%s was dropped\n", reporter.name.c_str());
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

// A saving loop for the document crash test: opens the document at argv[1]
// under the tests' key pair and, from the counter it holds, commits one
// change after another. Each commit sets a payload whose length and letter
// follow from the new counter (so a mixed file shows), then the counter with
// a save; once Save has answered, "saved N" goes to standard output. The
// test kills the program with SIGKILL at some point and loads what it left.
#include "Services/Online/Sync/TollamerDocument.h"

#include <cstdio>
#include <string>

namespace
{

std::string PayloadFor(int64_t counter)
{
    return std::string(size_t(200 + (counter % 13) * 160), char('a' + counter % 26));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s DOCUMENT\n", argv[0]);
        return 2;
    }
    Pelvane::TollamerDocumentKey key;
    if (!Pelvane::TollamerDocumentKey::FromText("TestDocumentKey0TestDocumentIv00", key))
        return 2;
    Pelvane::TollamerDocument::SetKey(&key);
    Pelvane::TollamerDocument document(argv[1], true);
    int64_t counter = document.GetData()["counter"].isInt64() ? document.GetData()["counter"].asInt64() : 0;
    for (;;)
    {
        ++counter;
        document.SetText("payload", PayloadFor(counter), false);
        document.SetInteger("counter", counter, false);
        if (!document.Save())
            return 1;
        std::printf("saved %lld\n", static_cast<long long>(counter));
        std::fflush(stdout);
    }
}

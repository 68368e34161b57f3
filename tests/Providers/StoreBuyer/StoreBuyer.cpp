// Buys pack 30001 in a loop on the rig folder given as the argument, with
// the settings and key the test left there. First keeps a copy of the wallet
// file as "wallet-at-start.json" of the folder and prints "start COUNT" (the
// pack count once the queue of an earlier run is credited), then one line
// "queued TX" for each receipt as soon as the queue file holding it is on
// disk. Runs until it is killed.
#include "Core/Vars/NamedValueStore.h"
#include "support/Fakes/LocalStoreRig.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: storebuyer FOLDER\n");
        return 2;
    }
    PelvaneTest::LocalStoreRig rig(argv[1]);
    Pelvane::LocalStore& store = rig.Start();
    while (!store.IsIdle())
        store.Update();
    Pelvane::Wallet& wallet = Pelvane::Wallet::GetInstance();
    // The wallet as the restart left it, before the next purchase changes it.
    const std::filesystem::path folder(argv[1]);
    std::error_code error;
    if (std::filesystem::exists(folder / "save" / "wallet.json"))
        std::filesystem::copy_file(folder / "save" / "wallet.json", folder / "wallet-at-start.json",
                                   std::filesystem::copy_options::overwrite_existing, error);
    else
        std::filesystem::remove(folder / "wallet-at-start.json", error);
    std::printf("start %d\n", wallet.GetItemCount("30001"));
    std::fflush(stdout);
    Pelvane::StoreProduct* pack = Pelvane::ProductCatalogue::GetInstance().FindProduct(Pelvane::AsciiString("30001"));
    if (pack == nullptr || !store.IsPaymentsOn())
        return 1;
    std::string last;
    for (;;)
    {
        if (!pack->Purchase())
            return 1;
        while (!store.IsIdle())
        {
            store.Update();
            if (store.GetLastQueuedTransaction() != last)
            {
                last = store.GetLastQueuedTransaction();
                std::printf("queued %s\n", last.c_str());
                std::fflush(stdout);
            }
        }
    }
}

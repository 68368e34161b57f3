// Buys pack 30001 in a loop on the rig folder given as the argument, with
// the settings and key the test left there. First prints "start COUNT" (the
// pack count once the queue of an earlier run is credited), then one line
// "queued TX" for each receipt as soon as the queue file holding it is on
// disk. Runs until it is killed.
#include "Core/NamedValueStore.h"
#include "support/LocalStoreRig.h"

#include <cstdio>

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

// OnlineFixture with the tests' sync peer: made in SetUp over the folder
// "peer" of the scratch root and named as the provider's host. TearDown
// stops the provider before the peer goes, and unmounts the cache root
// MountCache mounted.
#pragma once

#include "OnlineFixture.h"
#include "support/Peers/OnlineServicePeer.h"

#include "Core/Strings/StringHash.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Social/ISocialNetworkProvider.h"

#include <filesystem>
#include <memory>

namespace OnlineTest
{

// The (result, code) a provider's callback heard, and how often.
struct HeardResult
{
    int result = -1;
    int code = -1;
    int calls = 0;
    void On(int r, int c)
    {
        result = r;
        code = c;
        ++calls;
    }
    Pelvane::SocialResultCallback Callback() { return Pelvane::SocialResultCallback(this, &HeardResult::On); }
};

class OnlinePeerFixture : public OnlineFixture
{
protected:
    void SetUp() override
    {
        OnlineFixture::SetUp();
        peer = std::make_unique<PelvaneTest::OnlineServicePeer>((root / "peer").string(), kSyncKey, kSyncIv);
        UseHost(peer->GetPort());
    }

    void TearDown() override
    {
        StopProvider();
        peer.reset();
        if (cacheMount != nullptr)
            Pelvane::FileSystemRegistry::GetInstance().Unmount(cacheMount);
        cacheMount = nullptr;
        OnlineFixture::TearDown();
    }

    // The cache root the game mounts ("rootCache"; the media payloads go to
    // its "media/").
    void MountCache()
    {
        std::filesystem::create_directories(root / "cache");
        cacheMount = new Pelvane::NativeFileSystem;
        cacheMount->SetRoot((root / "cache").c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(cacheMount, Pelvane::HashString("rootCache", 9), 100);
    }

    std::unique_ptr<PelvaneTest::OnlineServicePeer> peer;
    Pelvane::NativeFileSystem* cacheMount = nullptr;
};

} // namespace OnlineTest

// The game's holding texture: the launch image as a texture that the game
// holds a reference to until it lets go or is deleted.
#include "Core/Shell/PelvaneGame.h"
#include "Render/Device/Texture.h"

#include <gtest/gtest.h>

using namespace Pelvane;

namespace
{

// The count belongs to the test and outlives the textures, so a deletion can still be read once
// the object that reported it is gone.
class CountedTexture : public Texture
{
public:
    explicit CountedTexture(int* deletions) : deleted(deletions) {}
    ~CountedTexture() override { ++*deleted; }

protected:
    bool Upload() override { return false; }

private:
    int* deleted;
};

class Game : public PelvaneGame
{
public:
    void SystemInit(int32_t, int32_t) override {}
    void GameInit(int32_t, int32_t) override {}
};

TEST(HoldingTexture, TheGameHoldsItUntilReplacedReleasedOrDeleted)
{
    int deleted = 0;
    Game* game = new Game();
    EXPECT_EQ(game->GetHoldingTexture().Get(), nullptr);

    CountedTexture* first = new CountedTexture(&deleted);
    game->SetHoldingTexture(SmartPtr<CountedTexture>(first));
    EXPECT_EQ(deleted, 0);
    SmartPtr<Texture> got = game->GetHoldingTexture();
    EXPECT_EQ(got.Get(), static_cast<Texture*>(first));
    EXPECT_EQ(got->GetReferenceCount(), 2);
    // The two references are the game's and this one. It has to go before the replacement below,
    // or it would keep the first texture alive and the count would stay 0.
    got = nullptr;

    game->SetHoldingTexture(SmartPtr<CountedTexture>(new CountedTexture(&deleted)));
    EXPECT_EQ(deleted, 1);
    game->ReleaseHoldingTexture();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(game->GetHoldingTexture().Get(), nullptr);

    // This third texture is still held when the game is deleted, so the step from 2 to 3 comes
    // from the game's own destruction.
    game->SetHoldingTexture(SmartPtr<CountedTexture>(new CountedTexture(&deleted)));
    delete game;
    EXPECT_EQ(deleted, 3);
}

} // namespace

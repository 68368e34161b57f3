/*
 * Checks how texture sources count their users and announce changes. CountingSource stands in for
 * a real loader: the base class calls its Load on the first GetImage and its Unload on the last
 * ReleaseImage, and the counters show when that happens. MemoryBlockTextureSource is tested for
 * who owns its bytes and which events its setters raise. TextureSourceLock is tested for holding a
 * single reference for as long as it lives.
 */
#include "Core/Memory/SmartPtr.h"
#include "Picture/Pixels/BorrowedImages.h"
#include "Picture/Pixels/MemoryBlockTextureSource.h"
#include "Picture/Pixels/TextureSourceLock.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

using namespace Pelvane;

namespace
{

// Counts its loads and unloads; fails while `fail` is set.
class CountingSource : public LazyTextureSource
{
public:
    uint32_t GetNameHash() override { return 7; }

    int loads = 0;
    int unloads = 0;
    bool fail = false;

protected:
    ImageData* Load() override
    {
        ++loads;
        // The image belongs to this source until Unload deletes it, so tests must not delete what
        // GetImage returns.
        return fail ? nullptr : new RawImage;
    }
    void Unload(ImageData* image) override
    {
        ++unloads;
        delete image;
    }
};

struct RegionListener
{
    void OnRegion(int32_t x, int32_t y, int32_t w, uint32_t h) { last = {x, y, w, int64_t(h)}; ++calls; }
    void OnChanged() { ++changes; }
    std::array<int64_t, 4> last{};
    int calls = 0;
    int changes = 0;
};

} // namespace

TEST(LazyTextureSourceTest, LoadsOnceAndUnloadsOnTheLastRelease)
{
    SmartPtr<CountingSource> source(new CountingSource);
    ImageData* a = source->GetImage();
    ImageData* b = source->GetImage();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(source->loads, 1);
    // Null and an image that is not from this source are ignored. If either lowered the count of
    // 2, the release of a would already unload.
    source->ReleaseImage(nullptr);
    RawImage stranger;
    source->ReleaseImage(&stranger);
    source->ReleaseImage(a);
    EXPECT_EQ(source->unloads, 0);
    source->ReleaseImage(b);
    EXPECT_EQ(source->unloads, 1);
    EXPECT_EQ(source->GetCount(), 0u);
}

TEST(LazyTextureSourceTest, FailedLoadStaysIdleAndIsTriedAgain)
{
    SmartPtr<CountingSource> source(new CountingSource);
    source->fail = true;
    EXPECT_EQ(source->GetImage(), nullptr);
    // A failed load must not be counted, otherwise the next GetImage would take the source for
    // loaded and skip Load.
    EXPECT_EQ(source->GetCount(), 0u);
    source->fail = false;
    ImageData* image = source->GetImage();
    EXPECT_NE(image, nullptr);
    EXPECT_EQ(source->loads, 2);
    source->ReleaseImage(image);
}

TEST(MemoryBlockTextureSourceTest, OwnsACopyAndAnnouncesChanges)
{
    RawImage header;
    header.format = PixelFormatRGBA8;
    header.width = 1;
    auto bytes = std::make_unique<uint8_t[]>(4);
    // The length of 4 leaves out the literal's terminating zero.
    std::memcpy(bytes.get(), "\x01\x02\x03\x04", 4);
    SmartPtr<MemoryBlockTextureSource> source(new MemoryBlockTextureSource(header, bytes.get(), 4));
    bytes.reset(); // the source keeps its own copy
    uint32_t size = 0;
    const uint8_t* data = source->GetImage()->GetLevel(0, 0, size);
    // The size is that of the block handed in. It grows to 8 after SetData below, although the
    // header still says width 1.
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(data[3], 4);
    EXPECT_EQ(source->GetImage(), source->GetImage());
    EXPECT_EQ(source->GetImage()->format, PixelFormatRGBA8);

    AsciiString text;
    source->Describe(text);
    EXPECT_STREQ(text.CStr(), "<MemoryBlockTextureSource>");
    source->SetName("atlas page 0");
    source->Describe(text);
    EXPECT_STREQ(text.CStr(), "atlas page 0");

    RegionListener listener;
    source->regionChanged.Register(TextureSource::RegionChangedEvent::DelegateType(&listener, &RegionListener::OnRegion));
    source->changed.Register(Event0::DelegateType(&listener, &RegionListener::OnChanged));
    const uint8_t other[8] = {9, 9, 9, 9, 8, 8, 8, 8};
    // With ownership 0 the source points straight into other, so that array has to stay alive
    // until SetImage replaces it.
    source->SetData(other, 8, 0);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.last, (std::array<int64_t, 4>{0, 0, 0x7FFFFFFF, 0x7FFFFFFF}));
    EXPECT_EQ(source->GetImage()->GetLevel(0, 0, size), other); // ownership 0 keeps the pointer
    EXPECT_EQ(size, 8u);
    header.width = 2;
    // Ownership 1 makes the source hold a copy, so the pointer differs from other. The single
    // change counted here also shows that SetData did not raise the changed event.
    source->SetImage(header, other, 8, 1);
    EXPECT_EQ(listener.changes, 1);
    EXPECT_EQ(source->GetImage()->width, 2);
    EXPECT_NE(source->GetImage()->GetLevel(0, 0, size), other);
}

TEST(TextureSourceLockTest, SettingTheSameSourceKeepsItLoaded)
{
    SmartPtr<CountingSource> source(new CountingSource);
    {
        TextureSourceLock lock;
        lock.Set(source.Get());
        ASSERT_NE(lock.image, nullptr);
        // Setting the same source again must not let its count fall to 0 in between, since that
        // would unload the picture and load it a second time.
        lock.Set(source.Get());
        EXPECT_EQ(source->loads, 1);
        EXPECT_EQ(source->unloads, 0);
        EXPECT_EQ(source->GetCount(), 1u);
    }
    // The lock's destructor gives back its reference at the end of the block, which is the last
    // one and triggers the unload.
    EXPECT_EQ(source->unloads, 1);
}

/*
 * Picks full-screen adverts from a list of media items it doesn't own and shows the pick in the
 * UI's advert screen. ShouldShow comes first: it counts the opportunity, applies the display
 * frequency and leaves its pick in chosen, which Show then decodes if needed, puts on screen and
 * counts as read. Closing or hiding the screen raises closed, which TakeClosed hands out once. An
 * item whose picture can't be made goes into refused and is passed over from then on. Items are
 * held as plain pointers, so Forget or Clear must run before one is deleted.
 */
#include "Services/Online/Media/TollamerInterstitials.h"

#include "Core/Log.h"
#include "Image/Texture2D.h"
#include "Image/TextureManager.h"
#include "Picture/Formats/PngFile.h"
#include "Picture/Pixels/MemoryBlockTextureSource.h"
#include "Services/Online/Media/TollamerMediaItem.h"
#include "Services/Online/Sync/TollamerDocument.h"
#include "Services/Online/Sync/TollamerJsonAccess.h"
#include "Services/Online/TollamerProvider.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Components/Visual/ComponentWindow.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <algorithm>
#include <cfloat>
#include <limits>
#include <string>

namespace Pelvane
{

namespace
{

// The window at path, or null when it is missing or of another kind.
KestUI::ComponentWindow* FindWindow(KestUI::UIManager& ui, const char* path)
{
    KestUI::Component* found = ui.FindComponent(path);
    if (found == nullptr || !found->IsOfType(&KestUI::ComponentTypes::ComponentWindow))
    {
        return nullptr;
    }
    return static_cast<KestUI::ComponentWindow*>(found);
}

// The window draws its texture whole, as one rectangle, and shows texture.
void ShowWhole(KestUI::ComponentWindow& window, const SmartPtr<Texture>& texture)
{
    KestUI::ComponentProperty* property = window.FindProperty(AsciiString("drawninepatch"));
    if (property != nullptr && property->GetType() == KestUI::UIPT_bool)
    {
        static_cast<KestUI::BoolProperty*>(property)->SetValue(false);
    }
    window.SetTexture(texture);
}

} // namespace

TollamerInterstitials::TollamerInterstitials(TollamerProvider* p) : provider(p)
{
}

TollamerInterstitials::~TollamerInterstitials() = default;

void TollamerInterstitials::Show()
{
    TollamerMediaItem* item = chosen;
    if (item == nullptr || item->localFile.IsEmpty() || refused.count(item->mediaID) != 0)
    {
        return;
    }

    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    KestUI::Component* screen = ui.IsInitialised() ? ui.FindComponent(kScreen) : nullptr;
    KestUI::ComponentWindow* background = screen != nullptr ? FindWindow(ui, kBackground) : nullptr;
    KestUI::ComponentWindow* closeButton = screen != nullptr ? FindWindow(ui, kCloseButton) : nullptr;
    // Checked before the picture is made: a missing component leaves the item chosen and
    // unrefused, so a later Show can try again, and uiMissingLogged keeps the log to one line.
    if (background == nullptr || closeButton == nullptr)
    {
        if (!uiMissingLogged)
        {
            uiMissingLogged = true;
            PELVANE_LOG_ERROR("Interstitials: %s is not on screen; no interstitial is shown",
                              !ui.IsInitialised() ? "the UI" : screen == nullptr ? kScreen
                                                          : background == nullptr ? kBackground
                                                                                  : kCloseButton);
        }
        return;
    }

    // The texture is kept in the item, so decoding happens on the first showing and again only
    // after the media manager has cleared image for a new payload.
    if (!item->image && !MakeImage(*item))
    {
        // The id is recorded rather than the pointer, so the refusal survives Clear and the item
        // being replaced by another with the same id.
        refused.insert(item->mediaID);
        chosen = nullptr;
        return;
    }
    const SmartPtr<Texture> closeTexture = TextureManager::GetInstance().GetTexture(kCloseTexture);

    ShowWhole(*background, SmartPtr<Texture>(item->image));
    ShowWhole(*closeButton, closeTexture);
    screen->SetEnabled(true);

    // Show advances the same counter as ShouldShow: with a frequency of 3, an advert shown at
    // count 0 leaves it at 2, and count 3 is the next one due.
    ++requestCount;
    item->MarkRead();
    closed = false;
}

bool TollamerInterstitials::ShouldShow()
{
    const int32_t frequency = DisplayFrequency();
    closed = false;
    chosen = nullptr;
    const uint32_t opportunity = requestCount++;

    if (frequency < 0)
    {
        return false;
    }
    // A frequency of 0 makes every opportunity due and a negative one none; at 3, counts 0, 3 and
    // 6 pass. The zero test also keeps the modulo from dividing by zero.
    if (frequency > 0 && opportunity % static_cast<uint32_t>(frequency) != 0)
    {
        return false;
    }

    // The least read for its weight; the first of equal ratios.
    float best = FLT_MAX;
    TollamerMediaItem* pick = nullptr;
    for (TollamerMediaItem* item : items)
    {
        // A maxRead of 0 sets no limit; with 3, an item read 3 times still competes and one read 4
        // times doesn't.
        if (item->maxRead != 0 && item->readCount > item->maxRead)
        {
            continue;
        }
        if (refused.count(item->mediaID) != 0)
        {
            continue;
        }
        const uint32_t weight = item->weight == 0 ? 1u : static_cast<uint32_t>(item->weight);
        const float ratio = static_cast<float>(static_cast<uint32_t>(item->readCount)) / static_cast<float>(weight);
        // 4 reads at weight 2 give 2.0 and beat 3 reads at weight 1 (3.0), so a heavier item is
        // picked more often.
        if (ratio < best)
        {
            best = ratio;
            pick = item;
        }
    }
    if (pick == nullptr)
    {
        return false;
    }
    chosen = pick;

    // The first choices of a suppressed item only count as reads.
    if (pick->suppressCount > pick->readCount)
    {
        // With suppressCount 1 and no reads, this choice raises readCount to 1 and the item's next
        // choice returns true. The count is saved, so suppression isn't repeated after a restart.
        pick->CountRead();
        return false;
    }
    closed = false;
    return true;
}

bool TollamerInterstitials::TakeClosed()
{
    const bool was = closed;
    closed = false;
    return was;
}

void TollamerInterstitials::Close()
{
    closed = true;
    HideFullScreen();
}

void TollamerInterstitials::HideBanner()
{
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    if (!ui.IsInitialised())
    {
        return;
    }
    if (KestUI::Component* banner = ui.FindComponent(kBanner))
    {
        banner->SetEnabled(false);
    }
}

void TollamerInterstitials::AddItem(TollamerMediaItem* item)
{
    if (item == nullptr)
    {
        return;
    }
    const bool listed = std::any_of(items.begin(), items.end(),
                                    [item](const TollamerMediaItem* other) { return other->mediaID == item->mediaID; });
    if (!listed)
    {
        items.push_back(item);
    }
}

void TollamerInterstitials::Clear()
{
    items.clear();
    chosen = nullptr;
}

void TollamerInterstitials::Forget(TollamerMediaItem* item)
{
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
    // Without this, Show could use an item that is about to be deleted.
    if (chosen == item)
    {
        chosen = nullptr;
    }
}

void TollamerInterstitials::HideFullScreen()
{
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    if (ui.IsInitialised())
    {
        if (KestUI::Component* screen = ui.FindComponent(kScreen))
        {
            screen->SetEnabled(false);
        }
    }
    // Set even when no screen was found, so that TakeClosed reports the closing without a UI as
    // well.
    closed = true;
}

bool TollamerInterstitials::IsRefused(const TollamerMediaItem* item) const
{
    return item != nullptr && refused.count(item->mediaID) != 0;
}

int32_t TollamerInterstitials::DisplayFrequency() const
{
    if (provider == nullptr)
    {
        return 0;
    }
    const Json::Value& settings = TollamerJson::Member(provider->ProductSettings().GetData(), "items");
    const int64_t frequency =
        TollamerJson::IntegerOrZero(TollamerJson::Member(settings, "interstitialDisplayFrequency"));
    // Held to the range, not cut: 5000000000 becomes 2147483647, where a bare cast would keep the
    // low 32 bits and give 705032704.
    return static_cast<int32_t>(std::clamp<int64_t>(frequency, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

bool TollamerInterstitials::MakeImage(TollamerMediaItem& item)
{
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    std::string error;
    if (!PngFile::ReadRGBA8(item.localFile.CStr(), kMaxImageSide, pixels, width, height, error))
    {
        PELVANE_LOG_ERROR("Interstitials: %s is never shown: its payload is no PNG of at most %u pixels a side (%s)",
                          item.mediaID.CStr(), kMaxImageSide, error.c_str());
        return false;
    }
    MemoryBlockImage header;
    header.format = PixelFormatRGBA8;
    header.textureType = ImageTexture2D;
    // The side limit of 2048 given to the reader keeps these casts to 16 bits lossless, and the
    // largest picture, 2048 x 2048 x 4 = 16777216 bytes, fits the 32-bit size below.
    header.width = static_cast<uint16_t>(width);
    header.height = static_cast<uint16_t>(height);
    header.apparentWidth = width;
    header.apparentHeight = height;
    SmartPtr<MemoryBlockTextureSource> source(
        new MemoryBlockTextureSource(header, pixels.data(), static_cast<uint32_t>(pixels.size()), 1));
    const std::string name = "interstitial " + std::string(item.mediaID.CStr());
    source->SetName(name.c_str());
    item.image = Texture2D::CreateFromSource(source.Get(), Texture2D::ModeScaled);
    if (!item.image)
    {
        PELVANE_LOG_ERROR("Interstitials: %s is never shown: its picture makes no texture", item.mediaID.CStr());
        return false;
    }
    return true;
}

} // namespace Pelvane

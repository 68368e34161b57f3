/*
 * Keeps the provider pointer and a closed flag for interstitials. ShouldShow refuses, so a caller
 * that asks it first shows nothing.
 */
#include "Services/Online/TollamerInterstitials.h"

#include "Services/Online/TollamerMediaItem.h"

namespace Pelvane
{

TollamerInterstitials::TollamerInterstitials(TollamerProvider* p) : provider(p)
{
}

TollamerInterstitials::~TollamerInterstitials() = default;

void TollamerInterstitials::Show()
{
}

bool TollamerInterstitials::ShouldShow()
{
    return false;
}

// Reads the flag and clears it in one call, so one close is reported once; the next call returns
// false until closed is set again.
bool TollamerInterstitials::TakeClosed()
{
    const bool was = closed;
    closed = false;
    return was;
}

void TollamerInterstitials::Close()
{
}

void TollamerInterstitials::HideBanner()
{
}

void TollamerInterstitials::AddItem(TollamerMediaItem*)
{
}

void TollamerInterstitials::Clear()
{
}

void TollamerInterstitials::Forget(TollamerMediaItem*)
{
}

void TollamerInterstitials::HideFullScreen()
{
}

int32_t TollamerInterstitials::DisplayFrequency() const
{
    return 0;
}

} // namespace Pelvane

/*
 * Releases a view's rows through the base class when it is destroyed.
 */
#include "Services/Online/Scores/TollamerLeaderboardView.h"

namespace Pelvane
{

TollamerLeaderboardView::~TollamerLeaderboardView()
{
    ReleaseEntries();
}

} // namespace Pelvane

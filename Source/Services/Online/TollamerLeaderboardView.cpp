/*
 * Gives a view's entries back through ReleaseEntries when it is destroyed.
 */
#include "Services/Online/TollamerLeaderboardView.h"

namespace Pelvane
{

TollamerLeaderboardView::~TollamerLeaderboardView()
{
    ReleaseEntries();
}

} // namespace Pelvane

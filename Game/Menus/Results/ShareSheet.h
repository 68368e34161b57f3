// The share sheet: shows a sentence and a link, with a picture of the game,
// for the player to send or cancel, and hands back one result code. It knows
// nothing of the game; the game's side is ShareTask.
//
// The sheet itself is a back end the program installs (SetShareSheetBackend;
// the providers' one posts to the share peer). Without a back end nothing
// can be posted: CanPostShares answers false and a sheet asked for anyway
// finishes at once as cancelled.
//
// "shareCanPost" is a registered bool that the screens bind to: whether the
// installed back end can post. It is set each time a back end is installed.
//
// Result codes: 0 sent while offline, 1 cancelled (nothing sent), 2 sent.
// Main thread only.
#pragma once

#include "Core/Delegate.h"

namespace ShareResult
{
constexpr int kSentOffline = 0;
constexpr int kCancelled = 1;
constexpr int kSent = 2;
} // namespace ShareResult

using ShareResultCallback = Pelvane::Delegate1<void, int>;

class ShareSheetBackend
{
public:
    virtual ~ShareSheetBackend() = default;
    virtual bool CanPost() const = 0;
    // Shows the sheet; its outcome goes to FinishShareSheet once. False when
    // no sheet could be shown (the caller finishes it as cancelled).
    virtual bool Show(const char* text, const char* url) = 0;
    // Whether a sheet is shown and has not finished yet.
    virtual bool IsShowing() const = 0;
};

// The installed back end (null: none); sets "shareCanPost".
void SetShareSheetBackend(ShareSheetBackend* backend);
ShareSheetBackend* GetShareSheetBackend();

bool CanPostShares();
// The callback the sheet's outcome goes to; whoever shows the sheet binds it
// first (SetShareResultCallback).
void SetShareResultCallback(const ShareResultCallback& callback);
// Shows the sheet with text and url. While a sheet is showing, nothing
// happens and false is answered: one share at a time.
bool ShowShareSheet(const char* text, const char* url);
// The back end's outcome: calls the bound callback once with the code and
// unbinds it.
void FinishShareSheet(int code);

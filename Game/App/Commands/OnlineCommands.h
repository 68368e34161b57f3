// The store and online UI commands besides the item shop's and the pack
// screens': sale stickers ("CheckSales"), starfruit packs
// ("PurchaseConsumable"), ownership ("IfItemPurchased"), the main screen's
// news pop-up ("NewsPost") and the outside links and dashboards
// ("ExternalLink").
//
// Links reach the system's browser only through the dialog presenter's
// OpenLink, and only web addresses (http or https, no spaces or control
// characters) go there. The addresses the game opens come from catalogue
// entries' custom JSON ("link", "fallback") and from settings (the two gift
// pages "gift_page_a"/"gift_page_b", the rating page "rating_page"; empty:
// that link is off, with one log line).
//
// Sections: the store commands, the news, the links, the prize sign-up and
// the rating prompt. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "UI/Scripts/IUICommand.h"

#include <string>
#include <vector>

// --- The store commands

// "CheckSales" (component path, item key, [only while an item is locked]):
// shows the component's "saleSticker" with the sale text entry "60010"
// gives the key; UICommandResultStop when it shows one, else
// UICommandResultContinue with the sticker hidden.
KestUI::UICommandResult RunCheckSales(const std::vector<Pelvane::AsciiString>& arguments);

// "PurchaseConsumable" (catalogue id, or the name of a variable holding it;
// with a true second argument the first is the id itself): buys the pack
// with the wallet's currency, refreshes the top bar's counters and sends
// "starfruitGifted" (a gift: category id "6...") or "purchaseConsumable".
void RunPurchaseConsumable(const std::vector<Pelvane::AsciiString>& arguments);

// "IfItemPurchased" (catalogue id): UICommandResultSkip when no product has
// the id or the wallet holds none of it, else UICommandResultContinue.
KestUI::UICommandResult RunIfItemPurchased(const std::vector<Pelvane::AsciiString>& arguments);

// Whether the player bought the removal of ads: the catalogue's "60003"
// purchased, or the game's own marks of it (isRemoveAdsPurchased,
// adsRemoved). Then no full-screen ad or banner loads.
bool AreAdsRemoved();

// --- The news

// A news post as the pop-up shows it: carriage returns and tabs become
// spaces; a complete link "[URL=address]label[/URL]" (each letter of
// either case) ends the text shown and gives the button its address and
// label; any '[' at all enables the button. A '[' that starts no complete
// link, or a link whose address or label is 512 characters or longer, is
// kept as text.
struct NewsPostText
{
    static constexpr size_t kMaxLinkPart = 511;

    std::string text;
    std::string url;
    std::string label;
    bool buttonEnabled = false;
};
NewsPostText FormatNewsPost(const char* post);

// "NewsPost" (action): "displayNews", "showButton", "hideButton",
// "launchUrl", "newsPostRead" (compared exactly).
void RunNewsPost(const Pelvane::AsciiString& action);
// The post "displayNews" last showed.
const NewsPostText& GetShownNewsPost();

// --- The links

// Opens a web address through the dialog presenter; false (nothing opened)
// for anything but an http or https address.
bool OpenWebLink(const char* url);

// Opens the "link" of the catalogue entry's custom JSON, else (no link, or
// one that is no web address) its "fallback". False without the entry, when
// its JSON does not parse or nothing was opened.
bool OpenCatalogueLink(const char* catalogueId);

// "ShowMoreGames" without a social provider's view: entry "60008"'s
// "ios" node, then the node each "fallback" names, until one's "link" opens;
// a node met twice ends the walk. Sends "moreGamesLink" when one opened.
bool OpenMoreGamesLink();

// "ExternalLink" (action or address). True: every action is handled here.
// "P2PMatchMaker" shows the games network's matchmaker: when none can be
// shown, or one goes without a match, the versus games ("modeScreen") come
// back once their screen has left, and a dialog says that online play is
// not available (not after the player's own cancel). "ShareScore" starts a
// share of the result (ShareTask), unless one is running;
// "RestorePurchases" asks the purchase store to give back earlier purchases
// and tells the player what it came to in a dialog of kind "restore";
// "SocialNetworkLeaderboards" and "SocialNetworkAchievements" show the
// social network's leaderboard (view kind 2) and achievements (kind 1)
// views. An argument that names no action is opened as a web address.
bool RunExternalLink(const Pelvane::AsciiString& argument);
// Each frame: brings the versus games back when a look for an online
// opponent came to nothing.
void UpdateOnlineCommands();

// --- The prize sign-up and the rating prompt

// The prize network's sign-in or sign-up completed: the sign-up gift
// (product "60001") is granted when not yet owned, "resultsScreen" plays
// "PrizeSignupComplete" and both completion callbacks are cleared.
void OnRewardSignupComplete();

// Puts the rating question when the player has not answered it, has played
// six games or more, and this game scored 50 or more and came within 10 of
// the mode's best. The first button only records the answer; the second also
// opens the rating page. True when the question was put.
bool RunRateApp();

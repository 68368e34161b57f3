// The game trace: a text file, named by the setting "game_trace", that
// receives one line for each thing a whole game's run goes through, each
// line starting with the frame it happened in (counted from 1 as the shell
// counts them, so a screenshot of frame N shows what the lines of frame N
// left on screen):
//
//   FRAME show SCREEN [KIND:NAME=LEFT,TOP,RIGHT,BOTTOM[:TEXT] ...]
//   FRAME hide SCREEN
//   FRAME remove SCREEN
//   FRAME command NAME [ARGUMENT ...]
//   FRAME start MODE
//   FRAME cut FRUIT [crit]
//   FRAME miss PLAYER COUNT
//   FRAME gameover REASON SCORE
//   FRAME controller-added MODE
//   FRAME controller-ended MODE
//   FRAME dialog KIND
//   FRAME dialog-shown BUTTONS
//   FRAME dialog-choice INDEX
//   FRAME services online|offline
//   FRAME remote-config updated|unchanged|failed
//   FRAME wallet CURRENCY DELTA TOTAL
//   FRAME purchase ID ok|cancelled|failed|refused|withdrawn
//   FRAME receipt TX purchased|restored|rejected
//   FRAME restore COUNT|off
//   FRAME online sync|signin|register RESULT CODE STARFRUIT
//   FRAME online account NAME guest|member
//   FRAME online achievement ID
//   FRAME media ID ready
//   FRAME news UNREAD
//   FRAME interstitial ID shown LEFT,TOP,RIGHT,BOTTOM
//   FRAME interstitial ID closed
//   FRAME power NAME start|end
//   FRAME score PLAYER DELTA TOTAL
//   FRAME page NAME
//   FRAME leaderboard PERIOD ROW RANK SCORE|- you|them NAME
//   FRAME netview TITLE ROWS
//   FRAME netrow POSITION|- VALUE marked|- NAME
//   FRAME shop-item ID
//   FRAME merch target ID
//   FRAME coins COUNT PERCOIN
//   FRAME coin VALUE
//   FRAME counter NAME VALUE
//   FRAME equip SLOT NAME
//   FRAME sound NAME
//   FRAME text PATH "TEXT"
//   FRAME console "LINE"
//   FRAME match-found INDEX ALIAS
//   FRAME net-send|net-recv CH SEQ ID HEX
//   FRAME net-drop REASON
//   FRAME match-disconnected REASON
//   FRAME wave-sync WAVE
//   FRAME popup combo COUNT
//   FRAME versus-bombs PLAYER COUNT
//   FRAME versus-slider POSITION
//   FRAME versus-wins WINS1 WINS2
//   FRAME versus-step N
//   FRAME versus-seed drawn|taken SEED
//   FRAME versus-result WINNER S1 S2
//   FRAME match-end "TEXT"
//   FRAME push ID
//   FRAME analytics CODE NAME
//   FRAME deeplink url|push ACTION held|run
//   FRAME gift ID KIND AMOUNT paid|duplicate|refused
//   FRAME ad ALIAS shown|closed
//   FRAME video VIEW earned|refused
//   FRAME video STATE [EVENT]
//   FRAME offer DEAL redeemed|refused
//   FRAME share CODE
//   FRAME web STATE [EVENT]
//
// A screen's "show" line is written once the screen is enabled and what
// it shows of note has come to rest: KIND "fruit" for a menu fruit button,
// "button" for a plain button, "switch-on" or "switch-off" for a switch (a
// toggle: the sound and music switches) by the state it shows, and "cross"
// for a HUD's miss cross, each
// enabled and visible, in tree order, named by its dotted path below the
// screen ("classicMode.menuButton"), with its rectangle in UI units
// rounded to whole ones; and KIND "text" for a label (a text component
// that shows the string table's text of its key), followed by ":" and the
// text it shows, quoted when it holds a space or a quote. At rest means no animation runs on any of them or
// above them and their rectangles held for a few frames; a screen that
// never rests is written after four seconds, and one hidden or removed
// before it rested is written then, unless that happened in the frame it
// was enabled in (a screen loaded and switched off at once is never drawn
// and never written). "hide" and "remove" follow only a screen that was
// shown.
//
// Commands are the game's own (the 47 names the game registers), run from
// any script or code through the UI manager; an argument that is empty or
// holds a space or a quote is quoted. "start" is the first frame of play
// of a game (a new game or a retry), MODE the name the mode is started by
// ("CLASSIC", "VS_ZEN" for two-player zen);
// FRUIT is the fruit's name; SCORE is player 0's score as the game ended.
// The end-of-game controllers tell of themselves through the session's
// trace ("controller-added" and "controller-ended" with the mode).
// The online services tell of their prompts ("dialog" with the prompt's
// kind: "optional", "online-required", "mandatory") and of the update check
// switching every service online or offline; the remote configuration of
// the outcome of each fetch it finishes ("updated" only for a document it
// applied). "wallet" tells of a change of the wallet (a currency id or an
// item's catalogue id, the signed change, "+25", and the amount after it)
// once the wallet's document that holds it is on disk: a run killed after
// the line starts again with that amount. The purchase store tells of each
// real-money purchase by catalogue id ("ok" once its receipt is queued,
// "refused" when the store could not sell it at all, "withdrawn" when its
// question was taken back unanswered) and of each receipt it credited or
// dropped, by its transaction id, and of the end of each restore (the
// purchases it gave back; "off" when payments are off). The online service
// tells of the outcome of each reply to a sync, a sign-in or a registration
// (the result
// and the service's code, then the wallet's starfruit once the reply was
// applied), of each change of its current account (by the name it shows:
// "Guest" for a guest) and of each achievement a reply completed. Its media
// tell of each item whose payload is stored ("ready", by media id), of each
// change of the news feed's unread count, and of its full-screen advert:
// shown (with the close button's rectangle in UI units, once laid out) and
// closed (Game/App/Online/OnlineMedia.h). "power" tells of an arcade power starting
// (a new one, not a refresh) and ending; "score" of each change of a
// player's score (signed as the wallet's, the score after it), once the
// score filter has had the points. "page" tells of each page the results
// info box turns to, by the last part of its path ("arcadeResults");
// "leaderboard" of each row its leaderboard lists fill, by period
// ("all_time", "weekly"), row from 1, rank (0 none), score ("-" none),
// whose row it is and the name shown (Game/Menus/Results/LeaderboardDataSource.h);
// "netview" of each content the games network's view takes (its title key
// and its number of rows) and "netrow" of each of its rows
// (Providers/GameNet/GameNetScreens.h);
// "shop-item" tells of each item the shop's list turned to for a link, by
// its catalogue id, and "merch target" of each toy the toy store scrolled
// to for one, by the toy's id (Game/Menus/Shop/ItemListDataSource.h,
// ParvelleDataSource.h).
// "share" tells of each share's result as the share sheet gave it (0 sent
// while offline, 1 cancelled or refused, 2 sent; Game/Menus/Results/ShareTask.h),
// through the menus' lines. "coins" of each launch of flying coins (the amount and the value per
// coin), "coin" of each coin's arrival (its value), and "counter" of each
// new value a results counter shows ("starfruit_earned", "starfruit_bonus",
// and the top bar's "starfruit").
// "dialog-shown" tells of each drawn dialog that comes on screen, with its
// number of buttons, and "dialog-choice" of each press of one of its
// buttons, by the button's index (0 the first, the cancel button).
// "equip" tells of each item put into an equip slot (0 the blade, 1 the
// background) by the item's name, "none" when the slot is emptied; "sound"
// of each equip sound ("equip-...") and bonus screen sound ("Bonus-...")
// that a voice of the game's sound pool takes.
// "text" tells of each new text a text input took from the on-screen
// keyboard, by the screen's name and the dotted path below it
// ("parvelleScreen.emailField"), the text always quoted (a quote or a
// backslash in it escaped with a backslash); a masked field's line shows
// its "*"s, never what was typed.
// "console" tells of each line the debug console prints (its echo of the
// input, "user>ls", included), quoted as "text" is.
// The games network's matches tell of a match found ("match-found" with the
// match's role flag and the other player's alias; the "match_check"
// diagnostic's), of each message a match sends or lets through to the game
// (its channel, sequence number and id, then the whole message in
// lower-case hex), of each received
// message a match dropped ("net-drop" with the rule it broke: sender,
// early, short, size, length, channel, sequence, flood, token) and of the
// other player leaving ("match-disconnected" with the reason, 1)
// (Providers/GameNet/MultiplayerMatch_GameCenter.h, MatchCheck.h).
// "wave-sync" tells of each wave start of an online game that both sides
// reached, by the wave count they agree on (Game/Waves/VersusWaves.cpp).
// "popup combo" tells of each combo popup the HUD shows, by the count it
// shows (an online opponent's combo shows one too).
// The versus HUD tells of each new bomb count of a two-player classic
// player, each new position of the lead slider (0 to 1, three decimals) and
// each new pair of win counts (Game/App/Hud/VersusBombsTask.h).
// Online versus tells of each step of its start (the local step it moves
// to, 1 to 5), of the shared wave seed (drawn by player number 1, taken
// by number 2), of each match's decision from the end-of-game controller
// (the winner: 1 this player, 2 the opponent, 0 a draw, -1 no answer;
// then this player's score and the opponent's) and of each end of a match
// with its text (Game/Waves/VersusMatch.h).
// "push" tells of each notification the push provider raises, by the
// broker's id ("-" for one without), before the game sees it
// (Providers/Push/Provider_Push.h).
// "analytics" tells of each request the analytics provider builds, sent or
// queued, by its code ("evt", "pgr", "apa", "cpu", "mtu") and, for "evt",
// the event's name, else "-" (Providers/Analytics/AnalyticsService_Rest.h).
// "deeplink" tells of each deep-link action by where it came from (an
// opened URL or a push notification) and a short name of its kind
// ("iapScreen", "startGame", "toy" ...): "held" while a game keeps it
// waiting, "run" once it is handed to the game task, which runs it at its
// next update. "gift" tells of each gift a deep link brought, by its
// notification id ("-" without one): KIND "currency" with the starfruit as
// AMOUNT, or "item" with the item's catalogue id; "paid" once the wallet
// holds it on disk, "duplicate" for an id paid before, "refused" for one
// that is not allowed (Game/App/DeepLinks/DeepLinkHandler.h).
// "video" tells of each rewarded video a network played or offered, by the
// network's view id: "earned" when the network confirmed a video watched to
// its end, "refused" when it did not, or for a view offered again after it
// was paid (Providers/Rewards/RewardVideoService.h); the payment itself is a
// "wallet" line once the player collects.
// "video STATE [EVENT]" tells of each change of a video player's state (a
// digit: 0 idle, 1 loading, 2 ready, 3 error, 4 timed out), with the event
// the change raised ("OnVideoFinishedLoading", "OnVideoError",
// "OnVideoTimeOut"): "video 1" at a launch, "video 0" at a dismissal
// (Game/App/Components/ComponentVideoPlayer.h). A rewarded video's line has a view id
// where this one has the digit.
// "offer" tells of each answer the location offers' network gave to a
// redeem, by the deal's id: "redeemed" once the reward is paid (its wallet
// line follows when the document is on disk), "refused" when nothing was
// paid (the network said no, the deal was paid before, or its reward is
// outside what may be paid) (Game/Menus/Shop/LocationOfferManager.h).
// "web" tells of each change of state of a screen's web page (0 closed, 1
// loading, 2 loaded, 3 failed, 4 timed out) with the event its screen's
// scripts got ("OnHTMLFinishedLoading", "OnHTMLError", "OnHTMLTimeOut"),
// none for 0 and 1 (UI/Components/Platform/ComponentWebView.h).
//
// Each line is flushed as it is written, so a driver can follow the file
// while the game runs. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Services/RemoteConfig/RemoteConfigResult.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace KestUI
{
class Component;
}

class GameTrace
{
public:
    // The setting that names the file.
    static constexpr const char* kSetting = "game_trace";
    // Frames a screen's buttons must hold still to count as at rest, and
    // the frames after which a screen that never rests is written anyway.
    static constexpr int32_t kRestFrames = 10;
    static constexpr int32_t kLongestWait = 240;

    // Opens the file the setting names (nothing when it is unset; an error
    // is logged when it cannot be written) and hooks into the UI manager's
    // screen and command events and the session's trace. Call before the
    // game's start-up so its screens are seen.
    static void Start();
    // The end of a frame, after it was drawn: the polled events of the
    // frame, the screens that came to rest, then the next frame's number.
    static void EndFrame();
    // Unhooks and closes the file.
    static void Stop();
    // "dialog-shown BUTTONS" and "dialog-choice INDEX", when the trace runs.
    static void OnDialogShown(int32_t buttons);
    static void OnDialogChoice(int32_t index);
    // "push ID" for each notification the push provider raises ("-" for one
    // without an id), when the trace runs.
    static void OnPushReceived(const char* id);
    // "analytics CODE NAME" (NAME "-" when null or empty), when the trace
    // runs.
    static void OnAnalyticsRequest(const char* code, const char* name);
    // "deeplink SOURCE ACTION STATE" and "gift ID KIND AMOUNT OUTCOME", when
    // the trace runs.
    static void OnDeepLink(const char* source, const char* action, const char* state);
    static void OnGift(const std::string& id, const char* kind, const std::string& amount, const char* outcome);
    // "ad ALIAS STATE" when a full-screen ad comes up ("shown") and goes
    // ("closed"), when the trace runs.
    static void OnAd(const char* alias, const char* state);
    // "video VIEW OUTCOME" ("earned" or "refused"), when the trace runs.
    static void OnVideo(const std::string& view, const char* outcome);
    // "web STATE [EVENT]", when the trace runs.
    static void OnWebView(int32_t state, const char* event);
    // The running trace, or null.
    static GameTrace* Get();

    explicit GameTrace(std::FILE* file);
    ~GameTrace();
    GameTrace(const GameTrace&) = delete;
    GameTrace& operator=(const GameTrace&) = delete;

    int32_t GetFrame() const { return frame; }
    // Writes "FRAME text" and flushes.
    void Write(const std::string& text);

    // The rounded rectangles of the screen's enabled, visible buttons and
    // labels in tree order, as "KIND:NAME=L,T,R,B" words (a label's with
    // ":TEXT"); at rest when no animation plays on any button or above it.
    static std::vector<std::string> DescribeButtons(KestUI::Component* screen, bool& atRest);

private:
    struct PendingScreen
    {
        // The frame it was enabled in.
        int32_t since = 0;
        int32_t framesWaited = 0;
        int32_t framesStill = 0;
        std::vector<std::string> buttons;
    };

    void Hook();
    void Unhook();
    void OnScreenEnabled(KestUI::Component* screen);
    void OnScreenDisabled(KestUI::Component* screen);
    void OnScreenRemoved(KestUI::Component* screen);
    // A screen switched off or removed: its pending show line first, then
    // "<word> <name>" when it was shown.
    void OnScreenGone(KestUI::Component* screen, const char* word);
    void OnCommand(const char* name, const std::vector<Pelvane::AsciiString>* arguments);
    static void OnSessionTrace(const char* what, int32_t value);
    static void OnSessionLine(const char* line);
    static void OnServicesTrace(const char* line);
    static void OnMenusTrace(const char* line);
    static void OnRemoteConfigResult(Pelvane::RemoteConfigResult result);
    static void OnSoundPlayed(const char* name);
    void OnSessionEvent(const char* what, int32_t value);
    // A wallet change waits for the wallet's next write.
    void OnWalletChange(const char* name, int delta, int total);
    void OnWalletSaved();
    void OnTextInputEdited(KestUI::Component* input);
    static void OnConsoleLine(const char* line);
    // Forgets a screen enabled in this very frame (a screen loaded enabled
    // and switched off at once, never drawn); false for any other.
    bool ForgetBriefScreen(const Pelvane::AsciiString& name);
    // Writes the show line of a pending screen and forgets it.
    void WriteShow(const Pelvane::AsciiString& name, KestUI::Component* screen);
    void PollGame();
    // A line for each miss counted since the last look.
    void PollMisses();
    // The online service's current account, when it changed.
    void PollOnlineAccount();
    void PollScreens();

    std::FILE* file = nullptr;
    int32_t frame = 1;
    std::map<Pelvane::AsciiString, PendingScreen> pending;
    std::set<Pelvane::AsciiString> shown;
    std::set<std::string> gameCommands;
    void (*previousTrace)(const char*, int32_t) = nullptr;
    void (*previousTraceLine)(const char*) = nullptr;
    void (*previousServicesTrace)(const char*) = nullptr;
    void (*previousMenusTrace)(const char*) = nullptr;
    void (*previousRemoteConfigListener)(Pelvane::RemoteConfigResult) = nullptr;
    void (*previousSoundListener)(const char*) = nullptr;
    // The lines of the wallet changes not yet on disk.
    std::vector<std::string> walletChanges;
    // The last text written for each text input, by its path.
    std::map<std::string, std::string> inputTexts;
    bool playing = false;
    // The last "online account" line.
    std::string onlineAccount;
    uint8_t misses[3] = {};
};

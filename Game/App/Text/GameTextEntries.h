// The numbered entries of the game's text table 0 (GameText::GetByIndex,
// GameText::FormatByNumber) that the code uses. The text source gives each
// the key "NNNN_..." with the same number; the string-table tool refuses a
// source in which such a key would not land at its number, and a test checks
// that each number below reads its intended key.
//
// Placeholders are the arguments in order: {0}, {1} ...
#pragma once

#include <cstdint>

namespace GameTextEntry
{

// The matchmaking manager's texts, slots 0 to 10 in this order: Ok,
// NetworkError ... NeedsConnection. NetworkError and Ok are also the title and
// the button of the dialog shown when an online match ends by force.
constexpr int32_t NetworkError = 147;
constexpr int32_t ServersUnreachable = 148;
constexpr int32_t PleaseChoose = 149;
constexpr int32_t WhichNetwork = 150;
constexpr int32_t StillConnecting = 151;
constexpr int32_t NotConnectedYet = 152;
constexpr int32_t ConnectionFailed = 153;
constexpr int32_t NeedsConnection = 154;
constexpr int32_t GameCenter = 164;
constexpr int32_t OtherNetwork = 165;
constexpr int32_t Ok = 972;
constexpr int32_t MatchmakingTexts[11] = {Ok,          NetworkError,    ServersUnreachable, PleaseChoose,
                                          GameCenter,  OtherNetwork,    WhichNetwork,       StillConnecting,
                                          NotConnectedYet, ConnectionFailed, NeedsConnection};

// A pack frame's title: {0} the pack's number from 1.
constexpr int32_t PackTitle = 192;
// The first word of the version text "%s %s (%i%s)".
constexpr int32_t Version = 206;

// The rating dialog: title, message and its two buttons.
constexpr int32_t RateTitle = 215;
constexpr int32_t RateLater = 218;
constexpr int32_t RateMessage = 219;
constexpr int32_t RateNow = 220;

// The closing words of a shared result.
constexpr int32_t ShareFiller = 272;

// The purchase line of the item store: a purchase-only item, any other.
constexpr int32_t ItemPurchaseOnly = 308;
constexpr int32_t ItemUnlock = 311;

// The name of a versus player who has none.
constexpr int32_t DefaultPlayerName = 416;

// Why a purchase failed, by the reasons of a failed purchase.
constexpr int32_t PurchaseRestored = 1188;     // reason 5
constexpr int32_t PurchaseUnavailable = 1189;  // reason 1
constexpr int32_t PurchaseNoStore = 1190;      // reason 2
constexpr int32_t PurchaseFailed = 1191;       // reason 0 and above 6
constexpr int32_t PurchaseTooExpensive = 1192; // reason 3
constexpr int32_t PurchaseDisabled = 1193;     // reason 6
constexpr int32_t PurchaseCancelled = 1195;    // reason 4

// Shared results (each sentence's arguments in order).
constexpr int32_t ShareArcadeCount = 1216;     // score, handle, count, plural
constexpr int32_t ShareArcadeOne = 1217;       // score, handle, singular
constexpr int32_t ShareArcadeNone = 1218;      // score, handle, filler
constexpr int32_t ShareScore = 1219;           // score, handle, filler
constexpr int32_t ShareScoreCount = 1220;      // score, handle, count, plural
constexpr int32_t ShareLowScore = 1221;        // score, handle
constexpr int32_t ShareDrawWord1 = 1222;       // one of three for a versus draw
constexpr int32_t ShareDrawWord2 = 1223;
constexpr int32_t ShareDrawWord3 = 1224;
constexpr int32_t ShareVersusDraw = 1225;      // opponent, score 1, score 2, draw word
constexpr int32_t ShareVersusLost = 1226;      // opponent, score 1, score 2
constexpr int32_t ShareVersusWon = 1227;       // win word, opponent, score 1, score 2
constexpr int32_t ShareWinBig1 = 1228;         // won by 16 or more
constexpr int32_t ShareWinBig2 = 1229;
constexpr int32_t ShareWinBig3 = 1230;
constexpr int32_t ShareWinClear1 = 1231;       // won by 5 to 15
constexpr int32_t ShareWinClear2 = 1232;
constexpr int32_t ShareWinClose1 = 1233;       // won by less than 5
constexpr int32_t ShareWinClose2 = 1234;
constexpr int32_t ShareZen = 1241;             // score, handle, filler
constexpr int32_t ShareZenCombo = 1242;        // score, handle, fruit count, singular
constexpr int32_t ShareZenSmall = 1243;        // score, handle, filler

} // namespace GameTextEntry

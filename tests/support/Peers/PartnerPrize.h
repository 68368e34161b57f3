// The prize and share roles of a PartnerPeer: our prize network's routes
// (the player, thresholds by contest, goods for a score above its contest's
// threshold, rewards coverage) and our share peer's one route (records each
// share; 413 when its body is over the size the test sets). The scripts are
// read and changed by the test while the peer serves: every field is
// guarded by the script's lock.
//
// prize: GET /player, GET /threshold, POST /score, GET /coverage (see
// Providers/Prize/PrizeClient.h); with Hostile::Refuse a score wins no good.
// share: POST /share {"text", "url", "image"} -> {"ok": true}.
#pragma once

#include "support/Peers/PartnerPeer.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace PelvaneTest
{

struct PrizeScript
{
    std::mutex lock;
    std::string player = "player-1";
    bool signedIn = false;
    bool signedUp = false;
    bool covered = true;
    // The player's threshold of each contest (0 when none).
    std::map<std::string, int> thresholds;
    // The good a score above its contest's threshold wins.
    std::string goodId = "golden-peach";
    std::string goodName = "Golden Peach";

    struct Score
    {
        std::string contest, player;
        int64_t score = 0, threshold = 0;
        bool signatureOk = false;
    };
    std::vector<Score> scores;
};

struct ShareScript
{
    std::mutex lock;
    // Bodies longer than this are answered 413; 0: any size.
    size_t maxBody = 0;
    // The status a share that fits is answered with.
    int status = 200;

    struct Share
    {
        std::string text, url;
        bool hasUrl = false;
        // The image's bytes (a PNG) decoded from base64; empty without one.
        std::string png;
        bool hasImage = false;
        size_t bodySize = 0;
        bool signatureOk = false;
    };
    // Every share received, refused ones (413) too.
    std::vector<Share> received;
};

void ServePrize(PartnerPeer& peer, PrizeScript& script);
void ServeShare(PartnerPeer& peer, ShareScript& script);

// Decodes base64 (the share's "image"); false on a character outside it.
bool DecodeBase64(const std::string& text, std::string& out);
// Decodes a PNG held in memory to RGBA8, first row at the top.
bool DecodePng(const std::string& png, std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height);

} // namespace PelvaneTest

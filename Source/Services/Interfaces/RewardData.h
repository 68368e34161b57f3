// What a reward network hands the game: the reward record of a deal or a
// watched video, and the reward definitions a network is configured with.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Image/Texture2D.h"

#include <map>
#include <string>

namespace Pelvane
{

// One reward on offer, copied by value. The location offers fill every
// field; the rewarded videos fill only the name and, in the description, the
// amount in decimal (empty below 1).
struct RewardData
{
    long rewardId = 0;
    long campaignId = 0;
    std::string name;
    std::string description;
    std::string redeemMessage;
    int cooldown = 0;
    SmartPtr<Texture2D> logo;
    // "placename", "placeaddress" for a location offer.
    std::map<std::string, std::string> values;
    // "sponsorlogo", "offerlogo" for a location offer.
    std::map<std::string, SmartPtr<Texture2D>> images;
};

// A reward a network may grant, as its configuration defines it: what the
// game credits when the network confirms the reward of that id.
struct RewardDefinition
{
    std::string id;
    std::string type;
    std::string typeId;
    int amount = 0;
};

} // namespace Pelvane

/*
 * Keeps a set's sound names and volumes and decides which one plays and when. Play starts a sound
 * at once or adds a request to queueTimer, which counts in intervals of timePerSound. Update
 * drains that timer and plays one sound when it passes a whole number. Queued sounds use the
 * factors of the latest Play, because PlayIndex reads them only when a sound starts.
 */
#include "Game/Menus/Shop/BladeSoundSet.h"

#include "Core/Math/RandomGenerator.h"
#include "Game/Menus/Shop/ItemXml.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Sound/GameSoundPool.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>

namespace
{

// A queued request adds one interval; the first sound leaves just under one
// so that the next whole interval plays the queue's first.
constexpr float kQueueStep = 1.0f;
constexpr float kFirstInterval = 0.999f;

} // namespace

void BladeSoundSet::Load(const TiXmlElement* element)
{
    *this = BladeSoundSet();
    if (element == nullptr)
        return;

    // Counted before anything is stored, because the length of the history depends on the number
    // of sounds.
    int32_t count = 0;
    for (const TiXmlElement* sound = element->FirstChildElement("sound"); sound != nullptr;
         sound = sound->NextSiblingElement("sound"))
        ++count;

    nextIndex = ItemXml::ReadFlag(*element, "play_sequentialy") ? 0 : -1;
    replacesDefault = !ItemXml::ReadFlag(*element, "play_ontop");
    timePerSound = ItemXml::ReadFloat(*element, "time_per_sound", 0.0f);
    const float setVolume = ItemXml::ReadFloat(*element, "vol", 1.0f);
    if (count == 0)
        return;

    // At most one less than the number of sounds, so at least one index is always outside the
    // history: three sounds with 5 to avoid gives 2. The -1 entries match no index.
    const int32_t avoid = std::min(ItemXml::ReadInt(*element, "previous_sounds_to_avoid", 0), count - 1);
    if (avoid >= 1)
        history.assign(static_cast<size_t>(avoid), -1);
    names.reserve(static_cast<size_t>(count));
    volumes.reserve(static_cast<size_t>(count));
    for (const TiXmlElement* sound = element->FirstChildElement("sound"); sound != nullptr;
         sound = sound->NextSiblingElement("sound"))
    {
        const char* text = sound->GetText();
        names.emplace_back(text != nullptr ? text : "");
        volumes.push_back(ItemXml::ReadFloat(*sound, "vol", setVolume));
    }
    factors[0] = factors[1] = 1.0f;
}

int32_t BladeSoundSet::PickIndex()
{
    const int32_t count = GetCount();
    if (count == 0)
        return -1;
    if (count == 1)
        return 0;
    if (nextIndex >= 0)
    {
        const int32_t index = nextIndex % count;
        // Wraps to the start after the last sound: three sounds play 0, 1, 2, 0.
        nextIndex = nextIndex + 1 >= count ? 0 : nextIndex + 1;
        return index;
    }
    Pelvane::RandomGenerator& random = Pelvane::RandomGenerator::Global();
    int32_t index = static_cast<int32_t>(random.Below(static_cast<uint32_t>(count)));
    if (history.empty())
        return index;
    // One pass: a draw that repeats an entry is drawn again and checked
    // against the entries after it only.
    for (const int32_t earlier : history)
        if (earlier == index)
            index = static_cast<int32_t>(random.Below(static_cast<uint32_t>(count)));
    // Moves the oldest entry to the front, where the new index overwrites it: {4, 1, 2} becomes
    // {2, 4, 1} and then, for a pick of 3, {3, 4, 1}.
    std::rotate(history.rbegin(), history.rbegin() + 1, history.rend());
    history.front() = index;
    return index;
}

bool BladeSoundSet::Play(int32_t index, float a, float b)
{
    if (names.empty())
        return false;
    factors[0] = a;
    factors[1] = b;
    if (index >= 0)
    {
        PlayIndex(index);
    }
    else if (queueTimer > 0.0f)
    {
        queueTimer += kQueueStep;
    }
    else
    {
        const int32_t picked = PickIndex();
        if (picked >= 0)
        {
            PlayIndex(picked);
            // A request during the first sound raises 0.999 to 1.999. About one interval later the
            // timer drops below 1 and that request plays. With no request it runs from 0.999 to 0
            // without passing a whole number, so nothing more plays.
            if (timePerSound > 0.0f)
                queueTimer = kFirstInterval;
        }
    }
    return replacesDefault;
}

void BladeSoundSet::Update(float dt)
{
    if (!(queueTimer > 0.0f))
        return;
    // Without an interval the queue is emptied, which also keeps the division below from dividing
    // by zero.
    if (!(timePerSound > 0.0f))
    {
        queueTimer = 0.0f;
        return;
    }
    const float before = std::trunc(queueTimer);
    queueTimer = std::max(queueTimer - dt / timePerSound, 0.0f);
    if (std::trunc(queueTimer) != before)
    {
        const int32_t picked = PickIndex();
        if (picked >= 0)
            PlayIndex(picked);
    }
}

void BladeSoundSet::Reset()
{
    queueTimer = 0.0f;
    factors[0] = factors[1] = 1.0f;
    std::fill(history.begin(), history.end(), -1);
}

void BladeSoundSet::PlayIndex(int32_t index)
{
    const int32_t last = GetCount() - 1;
    // Only the upper end needs limiting: both callers pass 0 or more, and neither gets here with
    // an empty set.
    const size_t i = static_cast<size_t>(std::min(index, last));
    // Told to the session's trace as the game's own sounds are.
    TraceSession(names[i].c_str(), 0);
    if (game_work.soundPool != nullptr)
        game_work.soundPool->Play(names[i].c_str(), factors[1], volumes[i], SoundFinishedDelegate(), 0.0f);
}

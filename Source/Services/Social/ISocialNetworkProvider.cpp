/*
 * Base of a social network provider: it owns the achievements, leaderboards and local user, and
 * fills them from an XML settings file. LoadSettings sets the product and platform, creates the
 * objects that pass those filters, then applies the blocks addressed to this provider, which add
 * settings and the network's own ids. An id that is known but has no object stays in its map with
 * a null value, and lookups answer it like an unknown id. Shutdown and the destructor share one
 * release routine.
 */
#include "Services/Social/ISocialNetworkProvider.h"

#include "Core/Log.h"
#include "IO/Documents/XmlFile.h"
#include "Services/Social/SocialAchievement.h"
#include "Services/Social/SocialLeaderboard.h"
#include "Services/Social/SocialNetworkUser.h"
#include "Services/Social/SharedSettingsDocument.h"
#include "Services/Social/SocialSettingsFilter.h"

#include <cstring>

namespace Pelvane
{

namespace
{

// A missing attribute and one that is not a number both give the fallback: with a fallback of 1,
// range="abc" reads as 1.
int IntAttribute(const TiXmlElement& element, const char* name, int fallback)
{
    int value = fallback;
    if (element.QueryIntAttribute(name, &value) != TIXML_SUCCESS)
    {
        return fallback;
    }
    return value;
}

// The element's "id", or null (logged) when it has none.
const char* RequireId(const TiXmlElement& element, const char* providerName)
{
    // The text belongs to the element, so it is valid only as long as the document is.
    const char* id = element.Attribute("id");
    if (id == nullptr)
    {
        PELVANE_LOG_WARNING("Social: %s skips a \"%s\" element without an id (line %d)", providerName,
                            element.Value(), element.Row());
    }
    return id;
}

// Stores object under id; an earlier, different object under the id is
// released.
template <typename Map, typename Object>
void StoreReplacing(Map& map, const char* id, Object* object)
{
    // try_emplace leaves an existing value alone, so the old object can still be released. If
    // "win" holds A and B arrives, A is released and B stored; if null arrives, A is released and
    // the entry becomes null. Storing the same object again must not release it, hence the
    // comparison.
    auto [entry, inserted] = map.try_emplace(id, object);
    if (!inserted)
    {
        if (entry->second != nullptr && entry->second != object)
        {
            entry->second->Release();
        }
        entry->second = object;
    }
}

} // namespace

// The derived part is already destroyed here. After a Shutdown with nothing loaded since, there is
// nothing left to release.
ISocialNetworkProvider::~ISocialNetworkProvider()
{
    ReleaseOwnedObjects();
}

void ISocialNetworkProvider::Shutdown()
{
    ReleaseOwnedObjects();
}

// Null entries stand for ids without an object and are passed over. The maps are emptied and the
// user pointer reset, so a second call does nothing.
void ISocialNetworkProvider::ReleaseOwnedObjects()
{
    for (auto& [id, achievement] : achievements)
    {
        if (achievement != nullptr)
        {
            achievement->Release();
        }
    }
    achievements.clear();
    for (auto& [id, leaderboard] : leaderboards)
    {
        if (leaderboard != nullptr)
        {
            leaderboard->Release();
        }
    }
    leaderboards.clear();
    if (localUser != nullptr)
    {
        SocialNetworkUser* user = localUser;
        // Cleared before Release, so that code reached from it no longer finds the user here.
        localUser = nullptr;
        user->Release();
    }
}

void ISocialNetworkProvider::Release()
{
    delete this;
}

// Null covers three cases: a null id, an id never read, and an id recorded without an object
// because its filters did not match or none was created. The provider keeps ownership of the
// result.
SocialAchievement* ISocialNetworkProvider::GetAchievement(const char* id) const
{
    if (id == nullptr)
    {
        return nullptr;
    }
    const auto found = achievements.find(id);
    return found != achievements.end() ? found->second : nullptr;
}

SocialLeaderboard* ISocialNetworkProvider::GetLeaderboard(const char* id) const
{
    if (id == nullptr)
    {
        return nullptr;
    }
    const auto found = leaderboards.find(id);
    return found != leaderboards.end() ? found->second : nullptr;
}

// The range check comes first and stops the evaluation, so a kind outside 0 to kFeatureCount - 1
// answers false without touching the array.
bool ISocialNetworkProvider::SupportsFeature(int kind) const
{
    return kind >= 0 && kind < kFeatureCount && features[kind];
}

void ISocialNetworkProvider::SetSupportsFeature(int kind, bool flag)
{
    if (kind >= 0 && kind < kFeatureCount)
    {
        features[kind] = flag;
    }
}

// The base has nothing to wait for and answers before returning, so a caller must be ready for its
// callback to run inside this call.
void ISocialNetworkProvider::Sync(const SocialResultCallback& callback)
{
    callback.Call(1, 0);
}

void ISocialNetworkProvider::RefreshCatalogue(const Delegate0<void>& callback)
{
    callback.Call();
}

// Success and failure both end the connecting state. That happens before the flag is stored, so
// code reached from SetConnecting still reads the old sign-in state.
void ISocialNetworkProvider::SetSignedIn(bool flag)
{
    SetConnecting(false);
    signedIn = flag;
}

// An unset name and one set to empty text look the same to the caller. The pointer leads into the
// stored text, so it must not be kept across a SetSetting of the same name.
const char* ISocialNetworkProvider::GetSetting(const char* name) const
{
    if (name == nullptr)
    {
        return "";
    }
    const auto found = settings.find(name);
    return found != settings.end() ? found->second.c_str() : "";
}

// A later value replaces an earlier one, so the last matching setting in the file wins. A null
// value is stored as empty text.
void ISocialNetworkProvider::SetSetting(const char* name, const char* value)
{
    if (name == nullptr)
    {
        return;
    }
    settings.insert_or_assign(std::string(name), std::string(value != nullptr ? value : ""));
}

// --- Settings file

void ISocialNetworkProvider::LoadSettings(const char* file, const TiXmlElement* /*savedElement*/,
                                          const char* productText, const char* platformText)
{
    // Both must be set before the first element is read, because the filters below compare against
    // them. A null text keeps the present value.
    if (productText != nullptr)
    {
        SetProduct(productText);
    }
    if (platformText != nullptr)
    {
        SetPlatform(platformText);
    }
    // The manager lends the document it has parsed already; a provider read
    // on its own parses the file itself.
    const TiXmlDocument* document = SharedSettingsDocument::Find(file);
    // Declared outside the branch because document may point to it for the rest of the method.
    TiXmlDocument ownDocument;
    if (document == nullptr)
    {
        if (file == nullptr || !XmlFile::Load(ownDocument, file))
        {
            PELVANE_LOG_WARNING("Social: %s has no achievements, leaderboards or settings: %s not read", GetName(),
                                file != nullptr ? file : "(no file)");
            return;
        }
        document = &ownDocument;
    }
    const TiXmlElement* root = document->FirstChildElement("socialNetworkProviderSettings");
    // Without this root the method stops, but a product or platform passed in has already been
    // set.
    if (root == nullptr)
    {
        PELVANE_LOG_WARNING("Social: %s: %s has no \"socialNetworkProviderSettings\" root", GetName(), file);
        return;
    }
    for (const TiXmlElement* group = root->FirstChildElement("achievements"); group != nullptr;
         group = group->NextSiblingElement("achievements"))
    {
        for (const TiXmlElement* e = group->FirstChildElement("achievement"); e != nullptr;
             e = e->NextSiblingElement("achievement"))
        {
            LoadAchievement(*e, nullptr, nullptr);
        }
        // Read after the group's plain achievements, so a specific one that passes its filters
        // replaces a plain one with the same id. With a plain "win" of range 1 and a matching
        // specific "win" of range 10, the result has range 10; if the specific one does not match,
        // the plain one stays.
        for (const TiXmlElement* s = group->FirstChildElement("specificAchievements"); s != nullptr;
             s = s->NextSiblingElement("specificAchievements"))
        {
            for (const TiXmlElement* e = s->FirstChildElement("achievement"); e != nullptr;
                 e = e->NextSiblingElement("achievement"))
            {
                LoadAchievement(*e, s->Attribute("product"), s->Attribute("platform"));
            }
        }
    }
    for (const TiXmlElement* group = root->FirstChildElement("leaderboards"); group != nullptr;
         group = group->NextSiblingElement("leaderboards"))
    {
        for (const TiXmlElement* e = group->FirstChildElement("leaderboard"); e != nullptr;
             e = e->NextSiblingElement("leaderboard"))
        {
            LoadLeaderboard(*e, nullptr, nullptr);
        }
        for (const TiXmlElement* s = group->FirstChildElement("specificLeaderboards"); s != nullptr;
             s = s->NextSiblingElement("specificLeaderboards"))
        {
            for (const TiXmlElement* e = s->FirstChildElement("leaderboard"); e != nullptr;
                 e = e->NextSiblingElement("leaderboard"))
            {
                LoadLeaderboard(*e, s->Attribute("product"), s->Attribute("platform"));
            }
        }
    }
    // Has to come after the achievements and leaderboards, since a provider block puts network ids
    // only on objects that already exist.
    for (const TiXmlElement* group = root->FirstChildElement("providers"); group != nullptr;
         group = group->NextSiblingElement("providers"))
    {
        for (const TiXmlElement* p = group->FirstChildElement("provider"); p != nullptr;
             p = p->NextSiblingElement("provider"))
        {
            const char* name = p->Attribute("id");
            // The comparison is exact, including case. Several elements with this provider's name
            // are all applied, in file order.
            if (name != nullptr && std::strcmp(name, GetName()) == 0)
            {
                LoadProviderBlock(*p);
            }
        }
    }
}

void ISocialNetworkProvider::LoadAchievement(const TiXmlElement& element, const char* productList,
                                             const char* platformList)
{
    const char* id = RequireId(element, GetName());
    if (id == nullptr)
    {
        return;
    }
    if (!SocialFiltersAllow(productList, platformList, GetProduct(), GetPlatform()))
    {
        // Records the id without an object, but only if it is new: an object loaded earlier under
        // the same id is kept.
        achievements.try_emplace(id, nullptr);
        return;
    }
    // Creation may yield null. That null is still stored below, releasing whatever object the id
    // had before.
    SocialAchievement* achievement = CreateAchievement(id);
    if (achievement != nullptr)
    {
        achievement->SetName(element.Attribute("name"));
        achievement->SetDescription(element.Attribute("description"));
        achievement->SetMaxProgress(IntAttribute(element, "range", 1));
        // Only the value 1 makes it secret; a missing attribute, 0 or 2 does not.
        achievement->SetSecret(IntAttribute(element, "secret", 0) == 1);
    }
    StoreReplacing(achievements, id, achievement);
}

void ISocialNetworkProvider::LoadLeaderboard(const TiXmlElement& element, const char* productList,
                                             const char* platformList)
{
    const char* id = RequireId(element, GetName());
    if (id == nullptr)
    {
        return;
    }
    // As with achievements, a leaderboard that is filtered out leaves an earlier object under its
    // id untouched.
    if (!SocialFiltersAllow(productList, platformList, GetProduct(), GetPlatform()))
    {
        leaderboards.try_emplace(id, nullptr);
        return;
    }
    SocialLeaderboard* leaderboard = CreateLeaderboard(id);
    if (leaderboard != nullptr)
    {
        leaderboard->SetDisplayText(element.Attribute("displayText"));
        // Visible unless told otherwise: a missing attribute counts as 1, while 0 or 2 hides the
        // leaderboard.
        leaderboard->SetVisible(IntAttribute(element, "visible", 1) == 1);
    }
    StoreReplacing(leaderboards, id, leaderboard);
}

// The lists are read from the block itself, so one decision covers all its children.
bool ISocialNetworkProvider::Allows(const TiXmlElement& element) const
{
    return SocialFiltersAllow(element.Attribute("product"), element.Attribute("platform"), GetProduct(),
                              GetPlatform());
}

// Settings, achievement ids and leaderboard ids are read in three passes, each skipping the blocks
// meant for another product or platform.
void ISocialNetworkProvider::LoadProviderBlock(const TiXmlElement& provider)
{
    for (const TiXmlElement* block = provider.FirstChildElement("providerSettings"); block != nullptr;
         block = block->NextSiblingElement("providerSettings"))
    {
        if (!Allows(*block))
        {
            continue;
        }
        for (const TiXmlElement* s = block->FirstChildElement("providerSetting"); s != nullptr;
             s = s->NextSiblingElement("providerSetting"))
        {
            if (const char* id = RequireId(*s, GetName()))
            {
                // A setting without a value attribute arrives as null and so becomes empty text,
                // replacing an earlier value.
                SetSetting(id, s->Attribute("value"));
            }
        }
    }
    for (const TiXmlElement* block = provider.FirstChildElement("providerAchievements"); block != nullptr;
         block = block->NextSiblingElement("providerAchievements"))
    {
        if (!Allows(*block))
        {
            continue;
        }
        for (const TiXmlElement* a = block->FirstChildElement("providerAchievement"); a != nullptr;
             a = a->NextSiblingElement("providerAchievement"))
        {
            const char* id = RequireId(*a, GetName());
            if (id == nullptr)
            {
                continue;
            }
            // Gives the object already stored, or adds the id with null when it is unknown; an
            // existing object is never overwritten. For an unknown "win" the map gains a null
            // entry and no provider id is set.
            SocialAchievement* achievement = achievements.try_emplace(id, nullptr).first->second;
            // An element without a providerID leaves the achievement's current one in place.
            if (achievement != nullptr && a->Attribute("providerID") != nullptr)
            {
                achievement->SetProviderId(a->Attribute("providerID"));
            }
        }
    }
    for (const TiXmlElement* block = provider.FirstChildElement("providerLeaderboards"); block != nullptr;
         block = block->NextSiblingElement("providerLeaderboards"))
    {
        if (!Allows(*block))
        {
            continue;
        }
        for (const TiXmlElement* l = block->FirstChildElement("providerLeaderboard"); l != nullptr;
             l = l->NextSiblingElement("providerLeaderboard"))
        {
            const char* id = RequireId(*l, GetName());
            if (id == nullptr)
            {
                continue;
            }
            // Same rule as for achievements: an unknown id is recorded with null, and a known
            // leaderboard is only given its network id.
            SocialLeaderboard* leaderboard = leaderboards.try_emplace(id, nullptr).first->second;
            if (leaderboard != nullptr && l->Attribute("providerID") != nullptr)
            {
                leaderboard->SetProviderId(l->Attribute("providerID"));
            }
        }
    }
}

} // namespace Pelvane

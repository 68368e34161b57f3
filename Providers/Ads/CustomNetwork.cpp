/*
 * Asks a custom network's peer for an ad and turns the peer's reply into an AdReply or null. Both
 * public requests check the app key first and then meet in Ask, which puts the key into the target
 * and sends it over the caller's PartnerLink. The return value tells the caller at once whether an
 * answer is to be expected; the ad itself comes through the callback.
 */
#include "Providers/Ads/CustomNetwork.h"

#include "Core/Log.h"
#include "Providers/Partners/PartnerLink.h"

#include <utility>

namespace Pelvane
{

bool CustomNetwork::ValidAppKey() const
{
    if (!key.empty())
        return true;
    PELVANE_LOG_WARNING("Ad mediation custom %s: invalid app key!", name);
    return false;
}

CustomNetwork::Request CustomNetwork::RequestFullscreen(PartnerLink& link, const std::string& unit, int width,
                                                        int height, Answer answer)
{
    if (!ValidAppKey())
        return Request::Failed;
    return Ask(link, unit, true, width, height, std::move(answer));
}

CustomNetwork::Request CustomNetwork::RequestBanner(PartnerLink& link, const std::string& unit, int width, int height,
                                                    Answer answer)
{
    if (!ValidAppKey())
        return Request::Failed;
    const bool phone = width == 320 && height == 50;
    const bool rectangle = width == 300 && height == 250;
    // The key check has already run, so a 300 x 50 banner is Ignored when there is a key but
    // Failed when there is none.
    if (!phone && !rectangle)
        return Request::Ignored;
    return Ask(link, unit, false, width, height, std::move(answer));
}

CustomNetwork::Request CustomNetwork::Ask(PartnerLink& link, const std::string& unit, bool fullscreen, int width,
                                          int height, Answer answer)
{
    const char* kind = fullscreen ? "fullscreen" : "banner";
    // The callback captures this copy of the pointer rather than the network object, so it needs
    // no member of it when the reply comes.
    const char* networkName = name;
    const bool sent = link.Get(AdTarget(unit, fullscreen, width, height, key),
                               [networkName, kind, fullscreen, answer](const PartnerReply& reply) {
                                   AdReply ad;
                                   std::string why = reply.error;
                                   if (reply.ok && !reply.body.isNull() &&
                                       AdReply::Read(reply.body, fullscreen, ad, why) && ad.network.empty())
                                   {
                                       PELVANE_LOG_INFO("%s %s loaded", networkName, kind);
                                       answer(&ad);
                                       return;
                                   }
                                   // A reply can parse well and still be turned down here. This
                                   // reason then replaces whatever Read left in why, so the log
                                   // line names the real cause.
                                   if (reply.ok && !reply.body.isNull() && !ad.network.empty())
                                       why = "a network may not hand the unit on";
                                   PELVANE_LOG_INFO("%s %s failed to load%s%s", networkName, kind,
                                                    why.empty() ? "" : ": ", why.c_str());
                                   answer(nullptr);
                               });
    return sent ? Request::Asked : Request::Failed;
}

CustomNetwork_Alpha& CustomNetwork_Alpha::Get()
{
    static CustomNetwork_Alpha network;
    return network;
}

CustomNetwork_Beta& CustomNetwork_Beta::Get()
{
    static CustomNetwork_Beta network;
    return network;
}

} // namespace Pelvane

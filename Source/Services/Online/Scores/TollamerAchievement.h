// One achievement of the online service, made by the provider for every
// achievement id of the social network settings. It keeps nothing of its
// own on the server side: a completion is written into the current
// account's achievement upload document and reaches the server with the
// next sync; the title and description come from the product's
// achievements document, and "completed" is what the server last confirmed.
// The key in every document is the online id (GetProviderId).
//
// Only completion is uploaded; progress set or incremented otherwise stays
// in this object. Main thread only; destroyed through Release.
#pragma once

#include "Services/Social/SocialAchievement.h"

namespace Pelvane
{

class TollamerProvider;

class TollamerAchievement final : public SocialAchievement
{
public:
    explicit TollamerAchievement(TollamerProvider& provider) : provider(provider) {}

    // The product document's "name" of the achievement; null when the online
    // id is empty or the document has no text for it.
    const char* GetName() const override;
    // Its "description", likewise.
    const char* GetDescription() const override;
    // The server has sent a maximum for the achievement and the progress it
    // holds reaches it.
    bool IsCompleted() const override;
    // Uploads the maximum as the achievement's progress and difference, then
    // completes the local progress.
    void Complete() override;
    // The same as Complete: the upload is written every time.
    void ForceComplete() override { Complete(); }
    // The next sync reports: nothing to do here.
    void Submit() override {}
    void Release() override { delete this; }

private:
    ~TollamerAchievement() override = default;

    // The product document's text member of the achievement, or null.
    const char* ProductText(const char* member) const;

    TollamerProvider& provider;
};

} // namespace Pelvane

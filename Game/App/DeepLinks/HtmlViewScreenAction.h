// The deep-link action of the link target "socialPage": the extras menu,
// then the news page's screen "htmlViewScreen" over it, whose web view
// opens the page when the screen shows.
#pragma once

#include "Game/App/DeepLinks/DeepLinkActions.h"

class HtmlViewScreenAction final : public DeepLinkAction
{
public:
    // A new action; CreateDeepLinkAction's caller owns it.
    static HtmlViewScreenAction* Create();

    void Run() override;
    const char* GetKindName() const override { return "socialPage"; }
};

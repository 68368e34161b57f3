/*
 * Running the action shows "extrasScreen" as a deep link first, then "htmlViewScreen" with its
 * animation.
 */
#include "Game/App/HtmlViewScreenAction.h"

#include "Game/App/GameScreens.h"

HtmlViewScreenAction* HtmlViewScreenAction::Create()
{
    return new HtmlViewScreenAction;
}

void HtmlViewScreenAction::Run()
{
    ShowDeepLinkScreen("extrasScreen", true);
    ShowScreenWithAnimation("htmlViewScreen");
}

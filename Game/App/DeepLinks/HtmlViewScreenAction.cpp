/*
 * Opens the extras screen with the top bar hidden, then shows htmlViewScreen over it.
 */
#include "Game/App/DeepLinks/HtmlViewScreenAction.h"

#include "Game/App/Flow/GameScreens.h"

HtmlViewScreenAction* HtmlViewScreenAction::Create()
{
    return new HtmlViewScreenAction;
}

void HtmlViewScreenAction::Run()
{
    ShowDeepLinkScreen("extrasScreen", true);
    ShowScreenWithAnimation("htmlViewScreen");
}

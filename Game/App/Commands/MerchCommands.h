// The merchandise basket's UI command "ToyStoreBasket" (action, argument;
// actions compared without regard to case):
//   "ValidateEmail" (component: "this" or a path): "EmailAddressValid" tells
//       whether the component's text is an e-mail address;
//   "SendEmail" (component): the basket is ordered by e-mail to the address
//       in the component's text, once it passes the same check (else
//       "EmailAddressValid" turns false and nothing is sent); a player who
//       opted in is signed up for the newsletter; the game is saved;
//   "OpenStoreURL" (component): the basket goes to the web cart;
//   "AddToCart" / "SubFromCart" (source): one more or one less of the
//       product in view ("useSelectedItem": "toyStoreCurrentId") or of the
//       basket line whose number ends the running component's parent's name
//       ("useComponentName").
// Anything else does nothing. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "UI/Scripts/IUICommand.h"

#include <vector>

namespace KestUI
{
class Component;
}

KestUI::UICommandResult RunToyStoreBasketCommand(KestUI::Component* owner,
                                                 const std::vector<Pelvane::AsciiString>& arguments);

// The store's UI commands: "ItemManager" buys, when needed, and equips the
// item the shop's list shows; "PurchaseIAP" starts a purchase from the
// starfruit screen; "CheckSales", "PurchaseConsumable", "IfItemPurchased",
// "NewsPost" and "ExternalLink" are OnlineCommands.h's.
//
// The commands reach the store through the game's command handler seam
// (GameUICommandServices.h): InstallStoreCommands puts the store's handler
// on top of the command chain, which still gets every other command name,
// and gives the list data sources the game's text tables;
// RemoveStoreCommands takes both out again. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Game/App/Commands/GameUICommandServices.h"

#include <vector>

class StoreCommandHandler : public GameCommandHandler
{
public:
    KestUI::UICommandResult Execute(const Pelvane::AsciiString& command, KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// "ItemManager": the item whose name hash "itemManagerSelectedId" holds. A
// locked item is bought first when its product is affordable (else nothing
// happens): the wallet pays, the achievement of its name completes, the
// consumable counters refresh and "purchaseItem" is sent. The item is then
// equipped in its slot and the equip sound plays. Nothing for an unknown
// item, or when the purchase fails or is still with the store.
void RunItemManagerCommand();

// "PurchaseIAP" (catalogue id, category id): a purchase task of the two
// texts (missing ones empty) in the task list.
void RunPurchaseIAPCommand(const std::vector<Pelvane::AsciiString>& arguments);

// Has the current purchase store tell the top bar of every credit it makes,
// those no screen waits for too (a paid receipt still queued at start is
// credited then): its starfruit counter counts to the wallet's amount.
void ListenToPurchaseStore();

// Installs the store's handler on top of the command chain and the list
// sources' host, and makes the gift cart's variables; a second call does
// nothing.
void InstallStoreCommands();
void RemoveStoreCommands();

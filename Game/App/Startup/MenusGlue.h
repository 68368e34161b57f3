// The game application's side of the menus: installs the results host (the
// HUD screen of the mode, the screen helpers and the score board for the
// end-of-game controllers), the session's menu services (the controller of
// a mode when a game ends, the game's earned starfruit for the results'
// count, the flying coins and coin objects ended when the game task
// exits), the waves' reach to the starfruit count, and the start-up's menu set-up (the one
// consumable counter task, added to the task list and kept in
// game_work.consumableCounter), and publishes the versus results' variables.
// Main thread only.
#pragma once

// Installs the three; the versus results' variables are published once.
void InstallMenus();
// Puts the defaults back.
void RemoveMenus();

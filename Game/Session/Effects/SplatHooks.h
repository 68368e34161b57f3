// Installs the juice splats in the game: the game task's hooks (the pool
// made at the first start, the update and the draw pass) and the fruit's
// splat throws. The fruit's slice
// flashes go on to whatever effects were installed before, so the code that
// draws them may install its own first. The game application calls it once
// at start-up, after loading the fruit types and the splat texture.
#pragma once

void InstallSplatHooks();

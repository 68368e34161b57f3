// Installs the particle system's entries in the game task's hooks table:
// the update of the running effects and the four draw passes. The game application calls it
// once at start-up, after loading the particle file.
#pragma once

void InstallParticleHooks();

// The heap settings both sides of the sprite comparison run under (see
// SteadyHeap.cpp).
#pragma once

// Sets them again: the render device's Initialise sets the game's own heap
// limits, which are not the reference program's, so the batcher's benchmark
// calls this once its device is up.
void ApplySteadyHeap();

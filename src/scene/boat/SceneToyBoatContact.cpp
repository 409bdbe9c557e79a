// CSceneToyBoat: the network record applied, contacts between boats and
// the boat's looping sounds.
#include "scene/boat/SceneToyBoat.h"

void CSceneToyBoat::UpdateSounds() {}

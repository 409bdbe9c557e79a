// CSceneToyBoat: assembly of the boat from its solid, entering and leaving
// a scene, and the wind indicator.
#include "scene/boat/SceneToyBoat.h"

void CSceneToyBoat::UpdateWindIndicator() {}

/*
 * Serves the scene engine's create-by-class-id from two constant tables of class entries, each
 * sorted by class id and checked for size and order at build time. FindFactory searches the scene
 * table first and the vehicle table only when that misses. CreateNodByClassId passes whatever
 * entry comes back to MwNewNodFromFactoryEntry and hands the node out both through out and as its
 * result. Init and Shutdown bracket the engine's life: Init installs the motions' scene access,
 * and Shutdown removes it before the base engine shuts down.
 */
#include "scene/SceneEngine.h"

#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneField.h"
#include "scene/SceneFxOverlay.h"
#include "scene/SceneFxVisionK.h"
#include "scene/SceneGate.h"
#include "scene/SceneLight.h"
#include "scene/SceneListener.h"
#include "scene/SceneLocation.h"
#include "scene/SceneMessageHandler.h"
#include "scene/SceneMobil.h"
#include "scene/SceneMoods.h"
#include "scene/SceneMotionAccess.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectLink.h"
#include "scene/SceneObjectLinkBlend.h"
#include "scene/ScenePath.h"
#include "scene/ScenePocLink.h"
#include "scene/ScenePocLinkPath.h"
#include "scene/ScenePocLinkTarget.h"
#include "scene/ScenePocLinkTargetSmooth.h"
#include "scene/SceneSector.h"
#include "scene/SceneSoundSource.h"
#include "scene/SceneToy.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyMeteo.h"
#include "scene/boat/SceneToySea.h"
#include "scene/boat/SceneToyStem.h"
#include "scene/toys/SceneExtraFlocking.h"
#include "scene/toys/SceneExtraFlockingCharacters.h"
#include "scene/toys/SceneMobilBuilding.h"
#include "scene/toys/SceneMobilClouds.h"
#include "scene/toys/SceneMobilFlockAttractor.h"
#include "scene/toys/SceneMobilLeaves.h"
#include "scene/toys/SceneMobilParticlesFX.h"
#include "scene/toys/SceneMobilSnow.h"
#include "scene/toys/SceneToyBird.h"
#include "scene/toys/SceneToyBroomstick.h"
#include "scene/toys/SceneToyCharacter.h"
#include "scene/toys/SceneToyDisplayGraph.h"
#include "scene/toys/SceneToyDisplayHistogram.h"
#include "scene/toys/SceneToyDisplayProgress.h"
#include "scene/toys/SceneToyFilaments.h"
#include "scene/toys/SceneToyLeash.h"
#include "scene/toys/SceneToyMotorbike.h"
#include "scene/toys/SceneToySandYacht.h"
#include "scene/toys/SceneToySubway.h"
#include "scene/toys/SceneToyTrail.h"
#include "scene/toys/SceneToyTrain.h"
#include "scene/toys/SceneToyVehicle.h"
#include "scene/toys/SceneToyVehicleDunestrel.h"
#include "scene/toys/SceneToyVehicleTuning.h"
#include "scene/toys/SceneTrafficGraph.h"
#include "scene/toys/SceneTrafficPath.h"

#include <iterator>

// Registered without a factory of its own, under CMwEngine.
MW_REGISTER_ABSTRACT(CSceneEngine, CMwEngine)

namespace
{
// Each row pairs a class id with the class name spelled out by the preprocessor; the third field
// is left null here.
#define MW_SERVED(Class)                \
    {                                   \
        Class::ClassId, #Class, nullptr \
    }

// The scene objects, the sailing toys and the screen effects, sorted by id.
constexpr SMwFactoryEntry s_SceneTable[] = {
    MW_SERVED(CScene2d),
    MW_SERVED(CScene3d),
    MW_SERVED(CSceneSector),
    MW_SERVED(CSceneObject),
    MW_SERVED(CSceneGate),
    MW_SERVED(CSceneLocation),
    MW_SERVED(CScenePath),
    MW_SERVED(CSceneCamera),
    MW_SERVED(CSceneLight),
    MW_SERVED(CSceneListener),
    MW_SERVED(CSceneSoundSource),
    MW_SERVED(CScenePocLink),
    MW_SERVED(CScenePocLinkTarget),
    MW_SERVED(CSceneMobil),
    MW_SERVED(CSceneToy),
    MW_SERVED(CSceneObjectLink),
    MW_SERVED(CScenePocLinkPath),
    MW_SERVED(CSceneObjectLinkBlend),
    MW_SERVED(CSceneMessageHandler),
    MW_SERVED(CSceneField),
    MW_SERVED(CSceneMoods),
    MW_SERVED(CScenePocLinkTargetSmooth),
    MW_SERVED(CSceneFxVisionK),
    MW_SERVED(CSceneFxOverlay),
    MW_SERVED(CSceneToyBoat),
    MW_SERVED(CSceneToySea),
    MW_SERVED(CSceneToyStem),
    MW_SERVED(CSceneToyMeteo),
};
// The row counts are pinned, so adding or dropping a row without updating the count fails to
// build. These 28 rows plus the 26 below give GetFactoryCount's 54.
static_assert(std::size(s_SceneTable) == 28);
static_assert(MwIsFactoryTableSorted(s_SceneTable), "searched by halves: keep it sorted by class id");

// The vehicles, characters and ambient toys, sorted by id.
constexpr SMwFactoryEntry s_VehicleTable[] = {
    MW_SERVED(CSceneToyVehicleTuning),
    MW_SERVED(CSceneToyTrail),
    MW_SERVED(CSceneToyVehicle),
    MW_SERVED(CSceneMobilClouds),
    MW_SERVED(CSceneToyBroomstick),
    MW_SERVED(CSceneMobilBuilding),
    MW_SERVED(CSceneToyDisplayProgress),
    MW_SERVED(CSceneToyDisplayHistogram),
    MW_SERVED(CSceneToyDisplayGraph),
    MW_SERVED(CSceneMobilLeaves),
    MW_SERVED(CSceneToyMotorbike),
    MW_SERVED(CSceneTrafficGraph),
    MW_SERVED(CSceneTrafficPath),
    MW_SERVED(CSceneToyFilaments),
    MW_SERVED(CSceneMobilFlockAttractor),
    MW_SERVED(CSceneExtraFlocking),
    MW_SERVED(CSceneExtraFlockingCharacters),
    MW_SERVED(CSceneToySubway),
    MW_SERVED(CSceneToyBird),
    MW_SERVED(CSceneMobilSnow),
    MW_SERVED(CSceneToyLeash),
    MW_SERVED(CSceneMobilParticlesFX),
    MW_SERVED(CSceneToyTrain),
    MW_SERVED(CSceneToySandYacht),
    MW_SERVED(CSceneToyVehicleDunestrel),
    MW_SERVED(CSceneToyCharacter),
};
// 26 rows, pinned the same way as the scene table.
static_assert(std::size(s_VehicleTable) == 26);
static_assert(MwIsFactoryTableSorted(s_VehicleTable), "searched by halves: keep it sorted by class id");

#undef MW_SERVED
} // namespace

// Defined once here, so every user shares the same identity transform.
const GmIso4 CSceneEngine::s_IdentityLocation = GmIso4Identity;

CSceneEngine::CSceneEngine() = default;

CSceneEngine::~CSceneEngine() = default;

// A constant that does not depend on any state.
u32 CSceneEngine::GetInstanceListCount() const
{
    return 3;
}

// Install's outcome is not checked, and 0 is always returned.
u32 CSceneEngine::Init()
{
    CSceneMotionAccess::Install();
    return 0;
}

// The scene access is removed first; the base engine's shutdown runs after it.
void CSceneEngine::Shutdown()
{
    CSceneMotionAccess::Uninstall();
    CMwEngine::Shutdown();
}

// Both reserved slots are empty bodies that only occupy their virtual slots.
void CSceneEngine::ReservedSlot0() {}

void CSceneEngine::ReservedSlot1() {}

// Tries the scene table, then the vehicle table, and yields null for an id found in neither. A
// vehicle id first costs a full halving search of the scene table. Example: CSceneToyTrain's id
// misses s_SceneTable and is found in s_VehicleTable.
const SMwFactoryEntry* CSceneEngine::FindFactory(u32 classId)
{
    if (const SMwFactoryEntry* entry =
            MwFindFactoryEntry(s_SceneTable, static_cast<u32>(std::size(s_SceneTable)), classId))
        return entry;
    return MwFindFactoryEntry(s_VehicleTable, static_cast<u32>(std::size(s_VehicleTable)), classId);
}

// Counts rows, not classes that can be built: 28 + 26 = 54.
u32 CSceneEngine::GetFactoryCount()
{
    return static_cast<u32>(std::size(s_SceneTable) + std::size(s_VehicleTable));
}

// The third argument is ignored. out is optional; when given, it receives the same pointer that is
// returned.
CMwNod* CSceneEngine::CreateNodByClassId(u32 classId, CMwNod** out, void*)
{
    CMwNod* nod = MwNewNodFromFactoryEntry(FindFactory(classId));
    if (out)
        *out = nod;
    return nod;
}

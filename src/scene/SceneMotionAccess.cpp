/*
 * Routes the motion system's scene requests to the scene classes. Each operation first checks the
 * node's kind with As; a node of the wrong kind gets false, null or zero, and nothing else
 * happens. Path and object lookups first find the object's scene through SceneOf. The character
 * queries accept two shapes: a character toy, or a tree that a crew manager moves inside a mobil,
 * which CrewMobilOf finds by walking up to the tree's root solid and searching the mobil's
 * motions. One shared instance is installed into and removed from the motion module's single
 * access slot.
 */
#include "scene/SceneMotionAccess.h"

#include "anim/MotionPlayer.h"
#include "anim/Motions.h"
#include "audio/PlugSound.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "light/GxLight.h"
#include "plug/func/MotionTeamManager.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene3d.h"
#include "scene/SceneLight.h"
#include "scene/SceneMobil.h"
#include "scene/ScenePath.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToySea.h"
#include "scene/toys/SceneToyCharacter.h"

namespace
{
// Null-tolerant downcast: it answers null both for a null node and for a node not of kind T.
template <class T>
T* As(CMwNod* nod)
{
    return nod && nod->IsKindOf(T::ClassId) ? static_cast<T*>(nod) : nullptr;
}

// An unassigned id never matches, not even a node whose own id is also unassigned.
bool HasId(CMwNod* nod, const MwId& id)
{
    const MwId* own = nod && !id.IsUnassigned() ? nod->GetMwIdPtr() : nullptr;
    return own && *own == id;
}

CScene* SceneOf(CMwNod* nod)
{
    CSceneObject* object = As<CSceneObject>(nod);
    if (!object)
        return nullptr;
    CSceneSector* sector = object->GetSector();
    // Prefers the scene of the object's sector. It falls back to the object's own scene when the
    // object has no sector or the sector has no scene.
    return sector && sector->GetScene() ? sector->GetScene() : object->GetScene();
}

// Whether a crew manager among the player's tracks moves the tree (false
// for a motion that is not a player).
bool PlayerMovesCrewTree(CMwNod* motion, const CPlugTree* tree)
{
    // Only motion players are searched here; the caller opens a motion list itself.
    CMotionPlayer* player = As<CMotionPlayer>(motion);
    if (!player)
        return false;
    for (u32 i = 0; i < player->GetTrackCount(); ++i)
    {
        CMotionTeamManager* crew = As<CMotionTeamManager>(player->GetTrack(i));
        if (!crew)
            continue;
        // Trees are matched by pointer identity, not by content.
        for (u32 j = 0; j < crew->GetTeamTreeCount(); ++j)
            if (crew->GetTeamTree(j) == tree)
                return true;
    }
    return false;
}

// The mobil whose solid holds the tree (through the root's solid and its
// item), when a crew manager of its motions moves the tree: its own motion
// (a player, or a list of them) and a boat's motion player.
CSceneMobil* CrewMobilOf(CPlugTree* tree)
{
    if (!tree)
        return nullptr;
    // Climbs to the root, because only the root tree carries the solid that leads to the owning
    // item.
    const CPlugTree* root = tree;
    while (root->GetParent())
        root = root->GetParent();
    CPlugSolid* solid = root->GetSolid();
    CHmsItem* item = solid ? As<CHmsItem>(solid->GetItem()) : nullptr;
    CSceneMobil* mobil = item ? As<CSceneMobil>(item->GetOwner()) : nullptr;
    // The root must be the mobil's own tree. A solid reached some other way does not count.
    if (!mobil || mobil->GetTree() != root)
        return nullptr;
    CMotion* motion = mobil->GetMotion();
    // The checks run in order: the mobil's motion as a player, then each member of a motion list,
    // then a boat's own motion player. The !moved guards stop the search at the first hit.
    bool moved = PlayerMovesCrewTree(motion, tree);
    if (CMotions* list = As<CMotions>(motion))
        for (u32 i = 0; i < list->GetMotionCount() && !moved; ++i)
            moved = PlayerMovesCrewTree(list->GetMotion(i), tree);
    if (CSceneToyBoat* boat = As<CSceneToyBoat>(mobil); boat && !moved)
        moved = PlayerMovesCrewTree(boat->GetMotionPlayer(), tree);
    return moved ? mobil : nullptr;
}

// A single process-wide instance with static lifetime, so the pointer handed to the motion module
// stays valid.
CSceneMotionAccess g_SceneMotionAccess;
} // namespace

void CSceneMotionAccess::Install()
{
    // Installing replaces whatever access was set before.
    SetMotionSceneAccess(&g_SceneMotionAccess);
}

void CSceneMotionAccess::Uninstall()
{
    // Clears the slot only when it still holds this instance, so an access someone else installed
    // afterwards is left in place.
    if (GetMotionSceneAccess() == &g_SceneMotionAccess)
        SetMotionSceneAccess(nullptr);
}

CMwNod* CSceneMotionAccess::GetSector(CMwNod* nod)
{
    CSceneObject* object = As<CSceneObject>(nod);
    return object ? object->GetSector() : nullptr;
}

const GmIso4* CSceneMotionAccess::GetLocation(CMwNod* nod, CMwNod* sector)
{
    CSceneObject* object = As<CSceneObject>(nod);
    // A sector node of the wrong kind is passed on as null rather than refused.
    return object ? object->GetLocation(As<CSceneSector>(sector)) : nullptr;
}

bool CSceneMotionAccess::SetLocation(CMwNod* nod, const GmIso4& location, CMwNod* sector)
{
    CSceneObject* object = As<CSceneObject>(nod);
    if (!object)
        return false;
    object->SetLocation(location, As<CSceneSector>(sector));
    return true;
}

bool CSceneMotionAccess::SetLocationLookAt(CMwNod* nod, const GmVec3& position, const GmVec3& target)
{
    CSceneObject* object = As<CSceneObject>(nod);
    if (!object)
        return false;
    // The location answered by SetPositionAndTarget is not used; the answer only tells whether the
    // node was a scene object.
    object->SetPositionAndTarget(position, target);
    return true;
}

bool CSceneMotionAccess::GetBBox(CMwNod* nod, GmBox& out)
{
    CSceneObject* object = As<CSceneObject>(nod);
    if (!object)
        return false;
    object->GetBBox(out);
    return true;
}

bool CSceneMotionAccess::AddMotion(CMwNod* nod, CMwNod* motion, bool combine)
{
    CSceneObject* object = As<CSceneObject>(nod);
    if (!object)
        return false;
    object->AddMotion(motion, combine);
    return true;
}

bool CSceneMotionAccess::IsMobil(CMwNod* nod)
{
    return As<CSceneMobil>(nod) != nullptr;
}

const u32* CSceneMotionAccess::GetMobilTime(CMwNod* nod)
{
    CSceneMobil* mobil = As<CSceneMobil>(nod);
    // The pointer goes straight to the mobil's own time field and stays valid only as long as the
    // mobil does.
    return mobil ? &mobil->GetTime() : nullptr;
}

bool CSceneMotionAccess::PlaySoundAt(CMwNod* nod, CMwNod* sound, const GmVec3* offset)
{
    CSceneMobil* mobil = As<CSceneMobil>(nod);
    CPlugSound* plugSound = As<CPlugSound>(sound);
    if (!mobil || !plugSound)
        return false;
    mobil->PlaySoundAt(plugSound, offset);
    return true;
}

bool CSceneMotionAccess::RotateCorpus(CMwNod* nod, CMwNod* corpus, f32 ax, f32 ay, f32 az,
                                      const GmVec3* pivot)
{
    CSceneMobil* mobil = As<CSceneMobil>(nod);
    // A null corpus is passed through to the mobil. A non-null corpus must be of the corpus class,
    // or the call fails.
    if (!mobil || (corpus && !corpus->IsKindOf(CHmsCorpus::ClassId)))
        return false;
    mobil->RotateCorpus(static_cast<CHmsCorpus*>(corpus), ax, ay, az, pivot);
    return true;
}

CMwNod* CSceneMotionAccess::GetMobilItem(CMwNod* nod)
{
    CSceneMobil* mobil = As<CSceneMobil>(nod);
    return mobil ? mobil->GetItem() : nullptr;
}

CMwNod* CSceneMotionAccess::GetMobilSolid(CMwNod* nod)
{
    CSceneMobil* mobil = As<CSceneMobil>(nod);
    return mobil ? mobil->GetItem()->GetSolid() : nullptr;
}

CMwNod* CSceneMotionAccess::GetMobilTree(CMwNod* nod)
{
    CSceneMobil* mobil = As<CSceneMobil>(nod);
    return mobil ? mobil->GetTree() : nullptr;
}

bool CSceneMotionAccess::ApplyRelativeLocation(CMwNod* nod, const GmIso4& transform)
{
    CSceneMobil* mobil = As<CSceneMobil>(nod);
    CHmsItem* item = mobil ? mobil->GetItem() : nullptr;
    if (!item)
        return false;
    item->ApplyLocalTransform(transform);
    return true;
}

bool CSceneMotionAccess::IsModelInstance(CMwNod* nod)
{
    CSceneMobil* mobil = As<CSceneMobil>(nod);
    // A mobil counts as a model instance exactly when it has a model.
    return mobil && mobil->GetModel() != nullptr;
}

bool CSceneMotionAccess::IsSea(CMwNod* nod)
{
    return As<CSceneToySea>(nod) != nullptr;
}

bool CSceneMotionAccess::GetSeaHeight(CMwNod* nod, f32 x, f32 z, f32& height)
{
    CSceneToySea* sea = As<CSceneToySea>(nod);
    if (!sea)
        return false;
    sea->GetHeight(x, z, height);
    return true;
}

bool CSceneMotionAccess::IsPath(CMwNod* nod)
{
    return As<CScenePath>(nod) != nullptr;
}

f32 CSceneMotionAccess::GetPathLength(CMwNod* nod)
{
    CScenePath* path = As<CScenePath>(nod);
    // Any node that is not a path answers a length of 0.
    return path ? path->GetLength() : 0.f;
}

bool CSceneMotionAccess::EvaluatePath(CMwNod* nod, f32 distance, GmIso4& out, CMwNod*& sector, u32& cursor)
{
    // The sector is cleared first, so a false answer leaves it null. The cursor is passed to the
    // path's Evaluate by reference, unchanged here.
    sector = nullptr;
    CScenePath* path = As<CScenePath>(nod);
    if (!path)
        return false;
    CSceneSector* found = nullptr;
    path->Evaluate(distance, out, found, cursor);
    sector = found;
    return true;
}

CMwNod* CSceneMotionAccess::FindScenePath(CMwNod* object, const MwId& id)
{
    // Only a 3D scene keeps a path list; an object in a plain scene gets no path.
    CScene3d* scene = As<CScene3d>(SceneOf(object));
    if (!scene)
        return nullptr;
    // A linear scan that answers the first path with a matching id.
    for (u32 i = 0; i < scene->GetPathCount(); ++i)
        if (HasId(scene->GetPath(i), id))
            return scene->GetPath(i);
    return nullptr;
}

CMwNod* CSceneMotionAccess::FindSceneObject(CMwNod* object, const MwId& id)
{
    CScene* scene = SceneOf(object);
    if (!scene)
        return nullptr;
    // Only the scene's mobils are searched; other kinds of scene objects are never found here.
    for (u32 i = 0; i < scene->GetMobilCount(); ++i)
        if (HasId(scene->GetMobil(i), id))
            return scene->GetMobil(i);
    return nullptr;
}

CMwNod* CSceneMotionAccess::GetLightDescription(CMwNod* nod)
{
    CSceneLight* light = As<CSceneLight>(nod);
    return light ? light->GetGxLight() : nullptr;
}

bool CSceneMotionAccess::GetCharacterTree(CMwNod* nod, CMwNod*& modelTree)
{
    // Cleared first, so every false answer leaves the tree null.
    modelTree = nullptr;
    if (CSceneToyCharacter* character = As<CSceneToyCharacter>(nod))
    {
        modelTree = character->GetTree();
        return true;
    }
    CPlugTree* tree = As<CPlugTree>(nod);
    // A tree that no crew mobil moves is refused, even when it belongs to a mobil.
    if (!CrewMobilOf(tree))
        return false;
    modelTree = tree;
    return true;
}

const GmIso4* CSceneMotionAccess::GetCharacterLocation(CMwNod* nod)
{
    if (CSceneToyCharacter* character = As<CSceneToyCharacter>(nod))
        return character->GetLocation(nullptr);
    CSceneMobil* mobil = CrewMobilOf(As<CPlugTree>(nod));
    // A crew member has no location of its own; it answers its mobil's location.
    return mobil ? mobil->GetLocation(nullptr) : nullptr;
}

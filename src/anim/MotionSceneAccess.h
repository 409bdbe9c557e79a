// CMotionSceneAccess: how the motions reach the scene objects, mobils, paths
// and lights they drive. Those classes live in the scene module, above this
// one, so the motions go through this interface, which the scene module
// implements and installs (its engine's Init) and removes (its Shutdown).
// Every scene node is passed and answered as a plain node; each operation
// answers nothing (false, null, 0) for a node of another kind.
//
// Without an installed access every owner counts as not a mobil, no path or
// object resolves, and a motion step that needs the scene does nothing.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"

class CMotionSceneAccess
{
public:
    virtual ~CMotionSceneAccess() = default;

    // ---- Scene objects ----
    // The object's sector.
    virtual CMwNod* GetSector(CMwNod* object) = 0;
    // The object's location in the sector (none: its own), or null.
    virtual const GmIso4* GetLocation(CMwNod* object, CMwNod* sector) = 0;
    // Moves the object to the location of the sector (none: its own).
    virtual bool SetLocation(CMwNod* object, const GmIso4& location, CMwNod* sector) = 0;
    // A camera places itself at the position looking at the target; other
    // objects stay.
    virtual bool SetLocationLookAt(CMwNod* object, const GmVec3& position, const GmVec3& target) = 0;
    virtual bool GetBBox(CMwNod* object, GmBox& out) = 0;
    // Binds the motion to the object (combine: gathered with its others).
    virtual bool AddMotion(CMwNod* object, CMwNod* motion, bool combine) = 0;

    // ---- Mobils ----
    virtual bool IsMobil(CMwNod* nod) = 0;
    // The address of the millisecond time the mobil runs on.
    virtual const u32* GetMobilTime(CMwNod* mobil) = 0;
    // Plays the sound at the mobil's position plus the offset.
    virtual bool PlaySoundAt(CMwNod* mobil, CMwNod* sound, const GmVec3* offset) = 0;
    // Turns the corpus (none: the first) by the angles about the pivot
    // (none: its origin).
    virtual bool RotateCorpus(CMwNod* mobil, CMwNod* corpus, f32 ax, f32 ay, f32 az, const GmVec3* pivot) = 0;
    virtual CMwNod* GetMobilItem(CMwNod* mobil) = 0;
    virtual CMwNod* GetMobilSolid(CMwNod* mobil) = 0;
    virtual CMwNod* GetMobilTree(CMwNod* mobil) = 0;
    // Every placement (corpus) of the mobil's item moves by the transform in
    // its own frame: location := location x transform.
    virtual bool ApplyRelativeLocation(CMwNod* mobil, const GmIso4& transform) = 0;
    // The node is an instance of a model (a mobil with a model mobil).
    virtual bool IsModelInstance(CMwNod* nod) = 0;

    // ---- Seas ----
    virtual bool IsSea(CMwNod* nod) = 0;
    // The water height at (x, z) of the world.
    virtual bool GetSeaHeight(CMwNod* sea, f32 x, f32 z, f32& height) = 0;

    // ---- Paths ----
    virtual bool IsPath(CMwNod* nod) = 0;
    virtual f32 GetPathLength(CMwNod* path) = 0;
    // The location at the distance along the path and its sector; cursor is
    // the key search's start, kept between calls.
    virtual bool EvaluatePath(CMwNod* path, f32 distance, GmIso4& out, CMwNod*& sector, u32& cursor) = 0;

    // ---- The object's scene, searched by id ----
    virtual CMwNod* FindScenePath(CMwNod* object, const MwId& id) = 0;
    virtual CMwNod* FindSceneObject(CMwNod* object, const MwId& id) = 0;

    // ---- Lights ----
    // The scene light's light description.
    virtual CMwNod* GetLightDescription(CMwNod* light) = 0;

    // ---- Characters ----
    // True when the node is a character; its model tree (the tree its bones
    // are found in; null when it has none) goes in modelTree. False,
    // modelTree null, for any other node.
    virtual bool GetCharacterTree(CMwNod* nod, CMwNod*& modelTree) = 0;
    // The location of the frame the character's model tree is placed in
    // (the frame its bones' global locations are given in), or null. By
    // default the character's own location (GetLocation).
    virtual const GmIso4* GetCharacterLocation(CMwNod* character) { return GetLocation(character, nullptr); }
};

// The process-wide access, null by default.
void SetMotionSceneAccess(CMotionSceneAccess* access);
CMotionSceneAccess* GetMotionSceneAccess();

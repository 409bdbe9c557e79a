// CSceneMotionAccess: the scene module's answer to the motions' access
// (anim/MotionSceneAccess.h): each operation tests the node's kind by its
// class id, then runs the class's own operation; a node of another kind gets
// nothing. The scene engine installs one for the process from its Init and
// removes it in its Shutdown (Install/Uninstall; tests call them directly).
#pragma once

#include "anim/MotionSceneAccess.h"

class CSceneMotionAccess : public CMotionSceneAccess
{
public:
    CMwNod* GetSector(CMwNod* object) override;
    const GmIso4* GetLocation(CMwNod* object, CMwNod* sector) override;
    bool SetLocation(CMwNod* object, const GmIso4& location, CMwNod* sector) override;
    bool SetLocationLookAt(CMwNod* object, const GmVec3& position, const GmVec3& target) override;
    bool GetBBox(CMwNod* object, GmBox& out) override;
    bool AddMotion(CMwNod* object, CMwNod* motion, bool combine) override;

    bool IsMobil(CMwNod* nod) override;
    const u32* GetMobilTime(CMwNod* mobil) override;
    bool PlaySoundAt(CMwNod* mobil, CMwNod* sound, const GmVec3* offset) override;
    bool RotateCorpus(CMwNod* mobil, CMwNod* corpus, f32 ax, f32 ay, f32 az, const GmVec3* pivot) override;
    CMwNod* GetMobilItem(CMwNod* mobil) override;
    CMwNod* GetMobilSolid(CMwNod* mobil) override;
    CMwNod* GetMobilTree(CMwNod* mobil) override;
    bool ApplyRelativeLocation(CMwNod* mobil, const GmIso4& transform) override;
    bool IsModelInstance(CMwNod* nod) override;

    // Seas: the boats' sea toy.
    bool IsSea(CMwNod* nod) override;
    bool GetSeaHeight(CMwNod* sea, f32 x, f32 z, f32& height) override;

    bool IsPath(CMwNod* nod) override;
    f32 GetPathLength(CMwNod* path) override;
    bool EvaluatePath(CMwNod* path, f32 distance, GmIso4& out, CMwNod*& sector, u32& cursor) override;

    // The scene is the one of the object's sector (else the object's own).
    // Paths: the 3D scene's path list; objects: the scene's mobils.
    CMwNod* FindScenePath(CMwNod* object, const MwId& id) override;
    CMwNod* FindSceneObject(CMwNod* object, const MwId& id) override;

    CMwNod* GetLightDescription(CMwNod* light) override;

    // Characters: a walking character (a CSceneToyCharacter: the tree of
    // its solid, placed at its own location) and a crew member (a tree of a
    // mobil's solid that a crew manager among the mobil's motions moves, the
    // boat's motion player included: the member's own tree, placed at the
    // mobil's location). Any other node is none.
    bool GetCharacterTree(CMwNod* nod, CMwNod*& modelTree) override;
    const GmIso4* GetCharacterLocation(CMwNod* character) override;

    // The process's access: installed by the scene engine.
    static void Install();
    static void Uninstall();
};

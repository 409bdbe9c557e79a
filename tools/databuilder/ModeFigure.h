// Jointed figures of the game modes' walking characters: a tree of bones
// (pelvis, spine, head, upper and lower arms and legs, and a sword in the
// right hand when armed) drawn as boxes, its skeleton, and the keyed
// skeleton animations of a character manager's "Move" group played on it.
//
// The figure stands 1.8 m tall, its soles on its origin or the given height
// below it, and faces +z (its left is +x). Its root node stands at hip
// height (ModeFigureHipHeight) above the soles and holds the character's
// feet sphere (ModeFeetNode); the bones move, the feet sphere does not, so
// the collisions stay those of a sphere on the ground whatever the
// animation.
#pragma once

#include "foundation/base/MwTypes.h"

class CFuncKeysSkel;
class CFuncSkel;
class CMotionGroupPlayers;
class CPlugTree;

constexpr f32 ModeFigureHipHeight = 0.9f;  // m, the root node above the soles
constexpr f32 ModeFigureEyeHeight = 1.65f; // m, the eyes above the soles at rest

// The bones, in skeleton order (the sword last, in armed figures only).
enum EModeBone : u32
{
    ModeBone_Pelvis,
    ModeBone_Spine,
    ModeBone_Head,
    ModeBone_UpperArmL,
    ModeBone_LowerArmL,
    ModeBone_UpperArmR,
    ModeBone_LowerArmR,
    ModeBone_UpperLegL,
    ModeBone_LowerLegL,
    ModeBone_UpperLegR,
    ModeBone_LowerLegR,
    ModeBone_Sword,
    ModeBone_Count
};
// The bone's node id ("Pelvis", "Spine", "Head", "UpperArmL", ...).
const char* ModeBoneName(u32 bone);

struct SModeFigureLook
{
    f32 m_Cloth[4]; // rgba of the body and the arms
    f32 m_Legs[4];  // rgba of the pelvis and the legs
    bool m_Armed;   // holds a sword (bone "Sword", blade node "Blade")
};

// The figure's root node, named after the character, with its feet sphere
// and its bones at rest, its soles originHeight below the origin.
CPlugTree* ModeFigureTree(const char* name, const SModeFigureLook& look, f32 originHeight = 0.f);
// The skeleton of the figure's bones (with "Sword" when armed).
CFuncSkel* ModeFigureSkel(bool armed);
// The keys of the named animation on the skeleton, or null when the figures
// have no such animation. Names: "Idle", "Walk", "Run", "WalkBack",
// "Falling" (a jump or a fall: tucked legs, arms out), "SlashRight",
// "SlashUp", "Hit", "Death".
CFuncKeysSkel* ModeFigureKeys(const char* anim, CFuncSkel* skel, bool armed);
// Gives each player of the group whose animation the figures have a keyed
// skeleton track of it, its length as the period, and one play for a hit or
// a death (the others loop).
void ModeFigureAnimate(CMotionGroupPlayers* move, bool armed);

#include "ModeFigure.h"

#include "ModeSolids.h"

#include "anim/FuncKeysSkel.h"
#include "anim/FuncSkel.h"
#include "anim/MotionCmdBase.h"
#include "anim/MotionPlayer.h"
#include "plug/func/MotionGroupPlayers.h"
#include "plug/func/MotionSkel.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace
{
constexpr f32 Pi = 3.14159265f;
constexpr f32 FigureSkin[4] = {0.95f, 0.78f, 0.62f, 1.f};
constexpr f32 FigureSteel[4] = {0.8f, 0.8f, 0.86f, 1.f};

const char* const BoneNames[ModeBone_Count] = {"Pelvis",    "Spine",     "Head",      "UpperArmL",
                                               "LowerArmL", "UpperArmR", "LowerArmR", "UpperLegL",
                                               "LowerLegL", "UpperLegR", "LowerLegR", "Sword"};

// Each bone's joint, from its parent bone's joint (the pelvis's from the
// root), at rest.
const GmVec3 BoneJoints[ModeBone_Count] = {{0.f, 0.f, 0.f},      {0.f, 0.08f, 0.f},   {0.f, 0.55f, 0.f},
                                           {0.24f, 0.48f, 0.f},  {0.f, -0.3f, 0.f},   {-0.24f, 0.48f, 0.f},
                                           {0.f, -0.3f, 0.f},    {0.1f, -0.04f, 0.f}, {0.f, -0.42f, 0.f},
                                           {-0.1f, -0.04f, 0.f}, {0.f, -0.42f, 0.f},  {0.f, -0.28f, 0.f}};
// Each bone's parent; the pelvis hangs from the root (-1).
const s32 BoneParents[ModeBone_Count] = {-1,
                                         ModeBone_Pelvis,
                                         ModeBone_Spine,
                                         ModeBone_Spine,
                                         ModeBone_UpperArmL,
                                         ModeBone_Spine,
                                         ModeBone_UpperArmR,
                                         ModeBone_Pelvis,
                                         ModeBone_UpperLegL,
                                         ModeBone_Pelvis,
                                         ModeBone_UpperLegR,
                                         ModeBone_LowerArmR};

// The angles (radians) and the lift (m) of a pose of the figure. Swings turn
// a limb forward (an arm raised ahead, a thigh lifted), bends fold the
// elbows forward and the knees back, "out" raises an arm sideways, pitches
// lean forward, yaws turn to the figure's left.
struct SPose
{
    f32 m_Lift = 0.f; // the pelvis up from hip height
    f32 m_PelvisPitch = 0.f;
    f32 m_PelvisYaw = 0.f;
    f32 m_SpinePitch = 0.f;
    f32 m_SpineYaw = 0.f;
    f32 m_HeadPitch = 0.f;
    f32 m_HeadYaw = 0.f;
    f32 m_ArmSwing[2] = {0.f, 0.f}; // left, right
    f32 m_ArmOut[2] = {0.1f, 0.1f};
    f32 m_ArmYaw[2] = {0.f, 0.f};
    f32 m_Elbow[2] = {0.2f, 0.2f};
    f32 m_Hip[2] = {0.f, 0.f};
    f32 m_Knee[2] = {0.f, 0.f};
    f32 m_SwordPitch = 0.5f; // the blade tipped forward from the fist's up
    f32 m_SwordYaw = 0.f;
};

GmQuat Turn(f32 yaw, f32 pitch, f32 roll)
{
    GmQuat q;
    q.SetIdentity();
    q.RotateY(yaw);
    q.RotateX(pitch);
    q.RotateZ(roll);
    return q;
}

// The pose's bone values: each bone at its joint, turned by the pose.
CExactArray<TransQuat> PoseValues(const SPose& p, u32 boneCount)
{
    CExactArray<TransQuat> values;
    values.SetCount(boneCount);
    const GmQuat rotations[ModeBone_Count] = {Turn(p.m_PelvisYaw, p.m_PelvisPitch, 0.f),
                                              Turn(p.m_SpineYaw, p.m_SpinePitch, 0.f),
                                              Turn(p.m_HeadYaw, p.m_HeadPitch, 0.f),
                                              Turn(p.m_ArmYaw[0], -p.m_ArmSwing[0], p.m_ArmOut[0]),
                                              Turn(0.f, -p.m_Elbow[0], 0.f),
                                              Turn(p.m_ArmYaw[1], -p.m_ArmSwing[1], -p.m_ArmOut[1]),
                                              Turn(0.f, -p.m_Elbow[1], 0.f),
                                              Turn(0.f, -p.m_Hip[0], 0.f),
                                              Turn(0.f, p.m_Knee[0], 0.f),
                                              Turn(0.f, -p.m_Hip[1], 0.f),
                                              Turn(0.f, p.m_Knee[1], 0.f),
                                              Turn(p.m_SwordYaw, p.m_SwordPitch, 0.f)};
    for (u32 bone = 0; bone < boneCount && bone < ModeBone_Count; ++bone)
    {
        values[bone].m_Quat = rotations[bone];
        values[bone].m_Trans = BoneJoints[bone];
    }
    values[ModeBone_Pelvis].m_Trans.y += p.m_Lift;
    return values;
}

f32 Smooth(f32 t)
{
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

// The armed figures keep the sword arm raised before them, the blade up.
void Guard(SPose& p, f32 swing)
{
    p.m_ArmSwing[1] = 0.55f + 0.25f * swing;
    p.m_ArmOut[1] = 0.2f;
    p.m_Elbow[1] = 1.2f;
    p.m_SwordPitch = 0.5f;
}

// A stride cycle at the phase (0 to 1): the left thigh forward in the first
// half, the right one in the second, the knee of the thigh coming forward
// bent, the arms swinging against the legs and the pelvis bobbing twice.
SPose Stride(f32 phase, f32 hip, f32 knee, f32 arm, f32 elbow, f32 lean, f32 bob, bool armed)
{
    const f32 s = std::sin(2.f * Pi * phase);
    const f32 c = std::cos(2.f * Pi * phase);
    SPose p;
    p.m_Hip[0] = hip * s;
    p.m_Hip[1] = -hip * s;
    p.m_Knee[0] = 0.1f + knee * std::max(0.f, c);
    p.m_Knee[1] = 0.1f + knee * std::max(0.f, -c);
    p.m_ArmSwing[0] = -arm * s;
    p.m_ArmSwing[1] = arm * s;
    p.m_Elbow[0] = p.m_Elbow[1] = elbow;
    p.m_SpinePitch = lean;
    p.m_PelvisYaw = 0.15f * hip * s;
    p.m_SpineYaw = -0.2f * hip * s;
    p.m_Lift = bob * (std::cos(4.f * Pi * phase) - 1.f) * 0.5f - 0.02f;
    if (armed)
        Guard(p, s);
    return p;
}

SPose Idle(f32 phase, bool armed)
{
    const f32 s = std::sin(2.f * Pi * phase);
    SPose p;
    p.m_SpinePitch = 0.03f + 0.03f * s;
    p.m_HeadYaw = 0.25f * std::sin(2.f * Pi * phase + 0.5f);
    p.m_ArmOut[0] = p.m_ArmOut[1] = 0.15f + 0.04f * s;
    p.m_Lift = -0.01f + 0.01f * s;
    p.m_Hip[0] = p.m_Hip[1] = 0.05f;
    p.m_Knee[0] = p.m_Knee[1] = 0.1f;
    if (armed)
        Guard(p, 0.1f * s);
    return p;
}

// In the air: thighs drawn up, knees folded, arms thrown out and waving.
SPose Falling(f32 phase, bool armed)
{
    const f32 s = std::sin(2.f * Pi * phase);
    SPose p;
    p.m_Hip[0] = 0.8f + 0.15f * s;
    p.m_Hip[1] = 0.6f - 0.15f * s;
    p.m_Knee[0] = p.m_Knee[1] = 1.1f;
    p.m_ArmOut[0] = p.m_ArmOut[1] = 1.3f + 0.25f * s;
    p.m_ArmSwing[0] = p.m_ArmSwing[1] = 0.3f;
    p.m_Elbow[0] = p.m_Elbow[1] = 0.5f;
    p.m_SpinePitch = 0.15f;
    p.m_HeadPitch = -0.2f;
    if (armed)
        p.m_SwordPitch = 0.9f;
    return p;
}

// A sideways blow: the sword arm, held out level, sweeps from the right
// across to the left with the shoulders, and comes back.
SPose SlashRight(f32 t)
{
    SPose p = Idle(0.f, true);
    const f32 sweep = t < 0.6f ? Smooth(t / 0.6f) : 1.f - Smooth((t - 0.6f) / 0.4f);
    p.m_ArmSwing[1] = 1.45f;
    p.m_ArmOut[1] = 0.1f;
    p.m_Elbow[1] = 0.25f;
    p.m_ArmYaw[1] = -1.2f + 2.3f * sweep;
    p.m_SpineYaw = -0.5f + 1.f * sweep;
    p.m_SwordPitch = 1.45f;
    p.m_SwordYaw = 0.3f;
    p.m_Hip[0] = 0.25f;
    p.m_Knee[0] = 0.3f;
    p.m_Hip[1] = -0.15f;
    p.m_Lift = -0.05f;
    return p;
}

// An overhead blow: the sword raised high behind the head, brought down
// before the figure with a lean, then raised back to guard.
SPose SlashUp(f32 t)
{
    SPose p = Idle(0.f, true);
    const f32 chop = t < 0.58f ? Smooth(t / 0.58f) : 1.f - Smooth((t - 0.58f) / 0.42f);
    p.m_ArmSwing[1] = 2.9f - 1.9f * chop;
    p.m_ArmOut[1] = 0.15f;
    p.m_Elbow[1] = 0.9f - 0.75f * chop;
    p.m_ArmSwing[0] = 0.4f * chop;
    p.m_SwordPitch = 1.5f * chop + 0.1f;
    p.m_SpinePitch = -0.2f + 0.55f * chop;
    p.m_HeadPitch = 0.2f - 0.3f * chop;
    p.m_Hip[0] = 0.35f * chop;
    p.m_Knee[0] = 0.4f * chop;
    p.m_Lift = -0.08f * chop;
    return p;
}

// Struck: thrown back, arms up, then recovering.
SPose Hit(f32 t, bool armed)
{
    SPose p = Idle(0.f, armed);
    const f32 k = t < 0.35f ? Smooth(t / 0.35f) : 1.f - Smooth((t - 0.35f) / 0.65f);
    p.m_SpinePitch -= 0.45f * k;
    p.m_HeadPitch = -0.4f * k;
    p.m_ArmOut[0] += 0.7f * k;
    p.m_ArmOut[1] += 0.7f * k;
    p.m_Knee[0] = p.m_Knee[1] = 0.1f + 0.3f * k;
    p.m_Lift = -0.05f * k;
    return p;
}

// Falling over backwards and lying on the ground.
SPose Death(f32 t, bool armed)
{
    SPose p = Idle(0.f, armed);
    const f32 k = Smooth(t / 0.7f);
    const f32 kneel = Smooth(t / 0.35f) * (1.f - k);
    p.m_PelvisPitch = -1.5f * k;
    p.m_Lift = -0.78f * k - 0.3f * kneel;
    p.m_Hip[0] = p.m_Hip[1] = 0.9f * kneel + 0.1f * k;
    p.m_Knee[0] = p.m_Knee[1] = 1.6f * kneel + 0.1f * k;
    p.m_SpinePitch = 0.3f * kneel;
    p.m_ArmOut[0] = p.m_ArmOut[1] = 0.15f + 1.1f * k;
    p.m_ArmSwing[1] = (armed ? 0.55f : 0.f) * (1.f - k);
    p.m_Elbow[1] = armed ? 1.2f - k : 0.2f;
    p.m_HeadPitch = -0.3f * k;
    p.m_SwordPitch = 0.5f + 1.f * k;
    return p;
}

struct SFigureAnim
{
    const char* m_Name;
    f32 m_Seconds;
    u32 m_Keys; // keys after the first; a loop's last key is its first pose
    bool m_Once;
    std::function<SPose(f32 t, bool armed)> m_Pose; // t from 0 to 1
};

const SFigureAnim FigureAnims[] = {
    {"Idle", 1.2f, 6, false, [](f32 t, bool armed) { return Idle(t, armed); }},
    {"Walk", 1.f, 8, false,
     [](f32 t, bool armed) { return Stride(t, 0.45f, 0.6f, 0.35f, 0.3f, 0.05f, 0.03f, armed); }},
    {"Run", 0.6f, 8, false,
     [](f32 t, bool armed) { return Stride(t, 0.8f, 1.3f, 0.7f, 1.3f, 0.25f, 0.05f, armed); }},
    {"WalkBack", 0.6f, 8, false,
     [](f32 t, bool armed) { return Stride(1.f - t, 0.35f, 0.5f, 0.25f, 0.3f, -0.08f, 0.02f, armed); }},
    {"Falling", 0.5f, 4, false, [](f32 t, bool armed) { return Falling(t, armed); }},
    {"SlashRight", 0.4f, 8, false, [](f32 t, bool) { return SlashRight(t); }},
    {"SlashUp", 0.6f, 8, false, [](f32 t, bool) { return SlashUp(t); }},
    {"Hit", 0.3f, 4, true, [](f32 t, bool armed) { return Hit(t, armed); }},
    {"Death", 1.f, 8, true, [](f32 t, bool armed) { return Death(t, armed); }},
};

// A bone node: turned at its joint, drawn as the box between the corners
// in its own axes (none without corners).
CPlugTree* BoneNode(const char* name, const GmVec3& joint, const GmVec3& lo, const GmVec3& hi,
                    const f32* rgba)
{
    auto* tree = new CPlugTree; // owned by its parent
    tree->SetIdName(name);
    tree->SetIsRooted(true);
    tree->SetFlag(CPlugTree::Flag_IsCollidable, true);
    tree->SetLocationTranslation(joint);
    tree->SetUseLocation(true);
    if (rgba != nullptr)
    {
        const CMwNodRef<CPlugVisualIndexedTriangles> visual(ModeBoxVisual(lo, hi));
        const CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
        const f32 colour[4] = {rgba[0], rgba[1], rgba[2], rgba[3]};
        shader->SetColors(colour, true, true);
        tree->SetVisual(visual.Get(), shader.Get(), false);
    }
    return tree;
}
} // namespace

const char* ModeBoneName(u32 bone)
{
    return bone < ModeBone_Count ? BoneNames[bone] : "";
}

CPlugTree* ModeFigureTree(const char* name, const SModeFigureLook& look, f32 originHeight)
{
    const f32(&cloth)[4] = look.m_Cloth;
    CPlugTree* root = ModeNode(name, {0.f, ModeFigureHipHeight - originHeight, 0.f}, nullptr, cloth);
    root->SetUseLocation(true);
    root->AddChild(ModeFeetNode(ModeFigureHipHeight, cloth));

    // Each bone's box, in its own axes from its joint.
    const struct
    {
        GmVec3 m_Lo;
        GmVec3 m_Hi;
        const f32* m_Rgba;
    } boxes[ModeBone_Count] = {
        {{-0.17f, -0.1f, -0.1f}, {0.17f, 0.08f, 0.1f}, look.m_Legs},
        {{-0.19f, 0.f, -0.11f}, {0.19f, 0.5f, 0.11f}, look.m_Cloth},
        {{-0.1f, 0.02f, -0.11f}, {0.1f, 0.25f, 0.11f}, FigureSkin},
        {{-0.05f, -0.3f, -0.05f}, {0.05f, 0.02f, 0.05f}, look.m_Cloth},
        {{-0.045f, -0.3f, -0.045f}, {0.045f, 0.f, 0.045f}, FigureSkin},
        {{-0.05f, -0.3f, -0.05f}, {0.05f, 0.02f, 0.05f}, look.m_Cloth},
        {{-0.045f, -0.3f, -0.045f}, {0.045f, 0.f, 0.045f}, FigureSkin},
        {{-0.07f, -0.42f, -0.07f}, {0.07f, 0.02f, 0.07f}, look.m_Legs},
        {{-0.055f, -0.44f, -0.055f}, {0.055f, 0.f, 0.055f}, look.m_Legs},
        {{-0.07f, -0.42f, -0.07f}, {0.07f, 0.02f, 0.07f}, look.m_Legs},
        {{-0.055f, -0.44f, -0.055f}, {0.055f, 0.f, 0.055f}, look.m_Legs},
        {{-0.03f, -0.03f, -0.1f}, {0.03f, 0.03f, 0.1f}, FigureSteel}, // the hilt's guard
    };
    CPlugTree* bones[ModeBone_Count] = {};
    const u32 count = look.m_Armed ? ModeBone_Count : ModeBone_Sword;
    for (u32 bone = 0; bone < count; ++bone)
    {
        bones[bone] = BoneNode(BoneNames[bone], BoneJoints[bone], boxes[bone].m_Lo, boxes[bone].m_Hi,
                               boxes[bone].m_Rgba);
        (BoneParents[bone] < 0 ? root : bones[BoneParents[bone]])->AddChild(bones[bone]);
    }
    // Feet on the lower legs, reaching forward to the ground.
    for (u32 leg : {ModeBone_LowerLegL, ModeBone_LowerLegR})
    {
        const char* footName = leg == ModeBone_LowerLegL ? "FootL" : "FootR";
        bones[leg]->AddChild(BoneNode(footName, {0.f, -0.44f, 0.f}, {-0.06f, -0.04f, -0.06f},
                                      {0.06f, 0.03f, 0.16f}, look.m_Legs));
    }
    if (look.m_Armed)
        bones[ModeBone_Sword]->AddChild(BoneNode("Blade", {0.f, 0.f, 0.f}, {-0.025f, -0.01f, 0.03f},
                                                 {0.025f, 0.01f, 0.95f}, FigureSteel));
    return root;
}

CFuncSkel* ModeFigureSkel(bool armed)
{
    auto* skel = new CFuncSkel; // handed back without a reference of ours
    CExactArray<MwId>& bones = skel->GetBoneIds();
    const u32 count = armed ? ModeBone_Count : ModeBone_Sword;
    bones.SetCount(count);
    for (u32 bone = 0; bone < count; ++bone)
        bones[bone] = MwId::CreateFromName(BoneNames[bone]);
    return skel;
}

CFuncKeysSkel* ModeFigureKeys(const char* anim, CFuncSkel* skel, bool armed)
{
    const SFigureAnim* found = nullptr;
    for (const SFigureAnim& each : FigureAnims)
        if (std::strcmp(each.m_Name, anim) == 0)
            found = &each;
    if (found == nullptr || skel == nullptr)
        return nullptr;
    auto* keys = new CFuncKeysSkel; // handed back without a reference of ours
    keys->SetIdName(anim);
    keys->SetSkel(skel);
    for (u32 k = 0; k <= found->m_Keys; ++k)
    {
        const f32 t = static_cast<f32>(k) / static_cast<f32>(found->m_Keys);
        // A loop ends on its first pose, so that its wrap is seamless.
        const f32 at = (!found->m_Once && k == found->m_Keys) ? 0.f : t;
        keys->AddKey(t * found->m_Seconds, PoseValues(found->m_Pose(at, armed), skel->GetBoneCount()));
    }
    return keys;
}

void ModeFigureAnimate(CMotionGroupPlayers* move, bool armed)
{
    if (move == nullptr)
        return;
    const CMwNodRef<CFuncSkel> skel(ModeFigureSkel(armed));
    for (const SFigureAnim& anim : FigureAnims)
    {
        const s32 index = move->FindPlayer(MwId::CreateFromName(anim.m_Name));
        CMotionPlayer* player = index >= 0 ? move->GetPlayer(static_cast<u32>(index)) : nullptr;
        if (!player)
            continue;
        const CMwNodRef<CFuncKeysSkel> keys(ModeFigureKeys(anim.m_Name, skel.Get(), armed));
        const CMwNodRef<CMotionTrack> track(CMotionSkel::MakeForKeys(keys.Get()));
        player->AddTrack(track.Get());
        player->GetBaseCmd()->SetPeriod(static_cast<u32>(anim.m_Seconds * 1000.f + 0.5f));
        player->GetBaseCmd()->SetOnce(anim.m_Once);
    }
}

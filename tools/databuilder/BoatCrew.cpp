#include "BoatCrew.h"

#include "BoatMeshes.h"

#include "anim/Func.h"
#include "anim/FuncKeysSkel.h"
#include "anim/FuncSkel.h"
#include "anim/MotionTeamAction.h"
#include "anim/MotionTeamActionInfo.h"
#include "foundation/nod/MwRefBuffer.h"
#include "hms/HmsItem.h"
#include "plug/func/FuncPathMesh.h"
#include "plug/func/FuncPathMeshLocation.h"
#include "plug/func/MotionTeamManager.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "scene/boat/Manoeuvre.h"
#include "scene/boat/SceneToyBoat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace
{
constexpr f32 BoatCrewPi = 3.14159265f;
constexpr f32 Degree = BoatCrewPi / 180.f;

// ---------------------------------------------------------------- the figure

// A bone's frame: its origin and its three axes (x to the figure's right,
// y up, z forward when unposed).
struct SFrame
{
    GmVec3 m_O{0.f, 0.f, 0.f};
    GmVec3 m_X{1.f, 0.f, 0.f};
    GmVec3 m_Y{0.f, 1.f, 0.f};
    GmVec3 m_Z{0.f, 0.f, 1.f};

    GmVec3 At(f32 x, f32 y, f32 z) const
    {
        return {m_O.x + m_X.x * x + m_Y.x * y + m_Z.x * z, m_O.y + m_X.y * x + m_Y.y * y + m_Z.y * z,
                m_O.z + m_X.z * x + m_Y.z * y + m_Z.z * z};
    }
    // A child frame at a point of this one.
    SFrame Child(f32 x, f32 y, f32 z) const
    {
        SFrame child = *this;
        child.m_O = At(x, y, z);
        return child;
    }
    // Swings the bone's downward axis (-y) forward (towards +z) by a.
    SFrame& Swing(f32 a)
    {
        const f32 c = std::cos(a), s = std::sin(a);
        const GmVec3 y = m_Y, z = m_Z;
        m_Y = {y.x * c - z.x * s, y.y * c - z.y * s, y.z * c - z.z * s};
        m_Z = {z.x * c + y.x * s, z.y * c + y.y * s, z.z * c + y.z * s};
        return *this;
    }
    // Tilts the bone's upward axis (y) towards +x by a.
    SFrame& Tilt(f32 a)
    {
        const f32 c = std::cos(a), s = std::sin(a);
        const GmVec3 x = m_X, y = m_Y;
        m_Y = {y.x * c + x.x * s, y.y * c + x.y * s, y.z * c + x.z * s};
        m_X = {x.x * c - y.x * s, x.y * c - y.y * s, x.z * c - y.z * s};
        return *this;
    }
};

// A pose: the torso's lean forward and sideways (to +x), and per side
// (0 left, 1 right) the hip's swing forward, the knee's bend backward, the
// shoulder's swing forward, the arm's spread outward and the elbow's bend,
// in degrees.
struct SPose
{
    f32 m_Lean = 0.f, m_Side = 0.f;
    f32 m_Hip[2] = {0.f, 0.f}, m_Knee[2] = {0.f, 0.f};
    f32 m_Shoulder[2] = {5.f, 5.f}, m_Spread[2] = {8.f, 8.f}, m_Elbow[2] = {10.f, 10.f};
};

SPose Legs(SPose p, f32 hipL, f32 kneeL, f32 hipR, f32 kneeR)
{
    p.m_Hip[0] = hipL;
    p.m_Knee[0] = kneeL;
    p.m_Hip[1] = hipR;
    p.m_Knee[1] = kneeR;
    return p;
}
SPose Arms(SPose p, f32 shoulderL, f32 elbowL, f32 shoulderR, f32 elbowR)
{
    p.m_Shoulder[0] = shoulderL;
    p.m_Elbow[0] = elbowL;
    p.m_Shoulder[1] = shoulderR;
    p.m_Elbow[1] = elbowR;
    return p;
}
SPose Lean(SPose p, f32 forward, f32 side = 0.f)
{
    p.m_Lean = forward;
    p.m_Side = side;
    return p;
}

// The poses, in sub-visual order.
enum EPose : u32
{
    Pose_Stand,
    Pose_Walk1,
    Pose_Walk2,
    Pose_Walk3,
    Pose_Walk4,
    Pose_Crouch,
    Pose_Sit,
    Pose_Hike,
    Pose_Kneel,
    Pose_Hoist1,
    Pose_Hoist2,
    Pose_Hoist3,
    Pose_Grind1,
    Pose_Grind2,
    Pose_Grind3,
    Pose_Grind4,
    Pose_Helm,
    PoseCount,
};

SPose PoseOf(EPose pose)
{
    const SPose stand;
    const SPose grind = Lean(Legs(stand, 30.f, 30.f, 30.f, 30.f), 30.f);
    switch (pose)
    {
    case Pose_Stand:
        return stand;
    case Pose_Walk1:
        return Arms(Legs(stand, 25.f, 5.f, -20.f, 25.f), -20.f, 20.f, 20.f, 25.f);
    case Pose_Walk2:
        return Arms(Legs(stand, 0.f, 0.f, 15.f, 45.f), 0.f, 15.f, 0.f, 15.f);
    case Pose_Walk3:
        return Arms(Legs(stand, -20.f, 25.f, 25.f, 5.f), 20.f, 25.f, -20.f, 20.f);
    case Pose_Walk4:
        return Arms(Legs(stand, 15.f, 45.f, 0.f, 0.f), 0.f, 15.f, 0.f, 15.f);
    case Pose_Crouch:
        return Arms(Lean(Legs(stand, 75.f, 110.f, 75.f, 110.f), 35.f), 40.f, 30.f, 40.f, 30.f);
    case Pose_Sit:
        return Arms(Lean(Legs(stand, 85.f, 90.f, 85.f, 90.f), 0.f), 30.f, 30.f, 30.f, 30.f);
    case Pose_Hike:
        // Sitting on the rail facing inboard, leaning out backwards.
        return Arms(Lean(Legs(stand, 85.f, 60.f, 85.f, 60.f), -40.f), 35.f, 20.f, 35.f, 20.f);
    case Pose_Kneel:
        return Arms(Lean(Legs(stand, 90.f, 90.f, -10.f, 115.f), 15.f), 30.f, 40.f, 30.f, 40.f);
    case Pose_Hoist1:
        return Arms(stand, 170.f, 10.f, 120.f, 50.f);
    case Pose_Hoist2:
        return Arms(stand, 120.f, 50.f, 170.f, 10.f);
    case Pose_Hoist3:
        return Arms(Lean(stand, 10.f), 70.f, 20.f, 90.f, 30.f);
    case Pose_Grind1:
        return Arms(grind, 80.f, 30.f, 40.f, 80.f);
    case Pose_Grind2:
        return Arms(grind, 60.f, 60.f, 60.f, 60.f);
    case Pose_Grind3:
        return Arms(grind, 40.f, 80.f, 80.f, 30.f);
    case Pose_Grind4:
        return Arms(grind, 60.f, 60.f, 60.f, 60.f);
    case Pose_Helm:
        return Arms(Legs(stand, 10.f, 15.f, 10.f, 15.f), 45.f, 50.f, 45.f, 50.f);
    case PoseCount:
        break;
    }
    return stand;
}

// Boxes as positions and normals, four corners a face in a fixed order.
struct SFigure
{
    std::vector<GmVec3> m_Positions;
    std::vector<GmVec3> m_Normals;

    void Box(const SFrame& f, const GmVec3& c, const GmVec3& h)
    {
        static const s32 faces[6][4][3] = {
            {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
            {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
            {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},
            {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
            {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},
            {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
        };
        static const s32 normals[6][3] = {{0, 0, 1},  {0, 0, -1}, {1, 0, 0},
                                          {-1, 0, 0}, {0, 1, 0},  {0, -1, 0}};
        for (u32 k = 0; k < 6; ++k)
        {
            const GmVec3 n = f.At(f32(normals[k][0]), f32(normals[k][1]), f32(normals[k][2]));
            const GmVec3 normal{n.x - f.m_O.x, n.y - f.m_O.y, n.z - f.m_O.z};
            for (u32 i = 0; i < 4; ++i)
            {
                m_Positions.push_back(f.At(c.x + h.x * f32(faces[k][i][0]), c.y + h.y * f32(faces[k][i][1]),
                                           c.z + h.z * f32(faces[k][i][2])));
                m_Normals.push_back(normal);
            }
        }
    }
};

// The figure's bones, in skeleton order. The pelvis hangs from the crew
// member's node (standing on the deck), the spine (drawn with the pelvis, the
// torso and the head) and the thighs from the pelvis, the upper arms from the
// spine, the forearms and the shins (with the feet) from their upper bones.
enum ECrewBone : u32
{
    Bone_Pelvis,
    Bone_Spine,
    Bone_UpperArmL,
    Bone_LowerArmL,
    Bone_UpperArmR,
    Bone_LowerArmR,
    Bone_UpperLegL,
    Bone_LowerLegL,
    Bone_UpperLegR,
    Bone_LowerLegR,
    BoneCount,
};
const char* const s_BoneNames[BoneCount] = {"Pelvis",    "Spine",     "UpperArmL", "LowerArmL", "UpperArmR",
                                            "LowerArmR", "UpperLegL", "LowerLegL", "UpperLegR", "LowerLegR"};
const s32 s_BoneParents[BoneCount] = {-1,          Bone_Pelvis,    Bone_Spine,  Bone_UpperArmL,
                                      Bone_Spine,  Bone_UpperArmR, Bone_Pelvis, Bone_UpperLegL,
                                      Bone_Pelvis, Bone_UpperLegR};
// Side of a bone: -1 left, 1 right, 0 the middle.
f32 BoneSide(u32 bone)
{
    switch (bone)
    {
    case Bone_UpperArmL:
    case Bone_LowerArmL:
    case Bone_UpperLegL:
    case Bone_LowerLegL:
        return -1.f;
    case Bone_UpperArmR:
    case Bone_LowerArmR:
    case Bone_UpperLegR:
    case Bone_LowerLegR:
        return 1.f;
    default:
        return 0.f;
    }
}

// The figure in a pose built box by box in the frames of its joints: used
// for the height of the pelvis above the deck (the lowest point on y = 0).
f32 PelvisHeight(const SPose& pose)
{
    SFigure figure;
    SFrame pelvis;
    pelvis.m_O = {0.f, 1.f, 0.f};
    SFrame torso = pelvis;
    torso.Swing(-pose.m_Lean * Degree).Tilt(pose.m_Side * Degree);
    figure.Box(pelvis, {0.f, 0.f, 0.f}, {0.17f, 0.08f, 0.1f});
    figure.Box(torso, {0.f, 0.74f, 0.01f}, {0.11f, 0.12f, 0.12f});
    for (u32 side = 0; side < 2; ++side)
    {
        const f32 out = side == 0 ? -1.f : 1.f;
        SFrame arm = torso.Child(0.25f * out, 0.54f, 0.f);
        arm.Swing(pose.m_Shoulder[side] * Degree).Tilt(-pose.m_Spread[side] * Degree * out);
        SFrame forearm = arm.Child(0.f, -0.3f, 0.f);
        forearm.Swing(pose.m_Elbow[side] * Degree);
        figure.Box(forearm, {0.f, -0.14f, 0.f}, {0.05f, 0.14f, 0.05f});
        SFrame thigh = pelvis.Child(0.1f * out, 0.f, 0.f);
        thigh.Swing(pose.m_Hip[side] * Degree);
        SFrame shin = thigh.Child(0.f, -0.45f, 0.f);
        shin.Swing(-pose.m_Knee[side] * Degree);
        figure.Box(shin, {0.f, -0.2f, 0.f}, {0.06f, 0.2f, 0.06f});
        figure.Box(shin, {0.f, -0.425f, 0.06f}, {0.055f, 0.03f, 0.12f});
    }
    f32 lowest = figure.m_Positions[0].y;
    for (const GmVec3& p : figure.m_Positions)
        lowest = std::min(lowest, p.y);
    return 1.f - lowest;
}

// The rotation a frame operation makes: Swing(a) turns about x by -a,
// Tilt(a) about z by -a, each in the axes the previous one left.
GmQuat SwingTilt(f32 swingDegrees, f32 tiltDegrees)
{
    GmQuat q;
    q.SetIdentity();
    q.RotateX(-swingDegrees * Degree);
    q.RotateZ(-tiltDegrees * Degree);
    return q;
}

// The pose's bone values (each bone at its joint, turned as the pose says).
CExactArray<TransQuat> PoseValues(const SPose& pose)
{
    CExactArray<TransQuat> values;
    values.SetCount(BoneCount);
    const GmVec3 joints[BoneCount] = {{0.f, PelvisHeight(pose), 0.f},
                                      {0.f, 0.f, 0.f},
                                      {-0.25f, 0.54f, 0.f},
                                      {0.f, -0.3f, 0.f},
                                      {0.25f, 0.54f, 0.f},
                                      {0.f, -0.3f, 0.f},
                                      {-0.1f, 0.f, 0.f},
                                      {0.f, -0.45f, 0.f},
                                      {0.1f, 0.f, 0.f},
                                      {0.f, -0.45f, 0.f}};
    for (u32 bone = 0; bone < BoneCount; ++bone)
    {
        const u32 side = BoneSide(bone) < 0.f ? 0 : 1;
        const f32 out = BoneSide(bone);
        GmQuat q;
        switch (bone)
        {
        case Bone_Spine:
            q = SwingTilt(-pose.m_Lean, pose.m_Side);
            break;
        case Bone_UpperArmL:
        case Bone_UpperArmR:
            q = SwingTilt(pose.m_Shoulder[side], -pose.m_Spread[side] * out);
            break;
        case Bone_LowerArmL:
        case Bone_LowerArmR:
            q = SwingTilt(pose.m_Elbow[side], 0.f);
            break;
        case Bone_UpperLegL:
        case Bone_UpperLegR:
            q = SwingTilt(pose.m_Hip[side], 0.f);
            break;
        case Bone_LowerLegL:
        case Bone_LowerLegR:
            q = SwingTilt(-pose.m_Knee[side], 0.f);
            break;
        default:
            q.SetIdentity();
            break;
        }
        values[bone].m_Quat = q;
        values[bone].m_Trans = joints[bone];
    }
    return values;
}

// A visual of boxes (centre, half size) in a bone's own axes.
CPlugVisualIndexedTriangles* NewBoxesVisual(std::initializer_list<std::pair<GmVec3, GmVec3>> boxes)
{
    SFigure figure;
    const SFrame frame;
    for (const auto& [centre, half] : boxes)
        figure.Box(frame, centre, half);
    const u32 count = static_cast<u32>(figure.m_Positions.size());
    CPlugVertex* vertices = new CPlugVertex[count];
    for (u32 i = 0; i < count; ++i)
        vertices[i] = CPlugVertex{figure.m_Positions[i], figure.m_Normals[i], {1.f, 1.f, 1.f, 1.f}};
    const u32 indexCount = count / 4 * 6;
    u16* indices = new u16[indexCount];
    for (u32 face = 0; face < count / 4; ++face)
    {
        const u16 v = static_cast<u16>(face * 4);
        const u16 quad[6] = {v, u16(v + 1), u16(v + 2), v, u16(v + 2), u16(v + 3)};
        std::memcpy(indices + face * 6, quad, sizeof quad);
    }
    CPlugVisualIndexedTriangles* visual = new CPlugVisualIndexedTriangles;
    visual->SetGeometry(count, vertices, indexCount, indices);
    visual->UpdateBBox();
    return visual;
}

// The bones' visuals, shared by every crew member of a class: the body
// (pelvis, torso and head), an upper and a lower arm, a thigh, a shin with
// its foot.
struct SCrewVisuals
{
    CMwNodRef<CPlugVisualIndexedTriangles> m_Body, m_UpperArm, m_LowerArm, m_UpperLeg, m_LowerLeg;

    SCrewVisuals()
    {
        m_Body = NewBoxesVisual({{{0.f, 0.f, 0.f}, {0.17f, 0.08f, 0.1f}},
                                 {{0.f, 0.32f, 0.f}, {0.19f, 0.26f, 0.11f}},
                                 {{0.f, 0.74f, 0.01f}, {0.11f, 0.12f, 0.12f}}});
        m_UpperArm = NewBoxesVisual({{{0.f, -0.15f, 0.f}, {0.055f, 0.15f, 0.055f}}});
        m_LowerArm = NewBoxesVisual({{{0.f, -0.14f, 0.f}, {0.05f, 0.14f, 0.05f}}});
        m_UpperLeg = NewBoxesVisual({{{0.f, -0.225f, 0.f}, {0.075f, 0.225f, 0.08f}}});
        m_LowerLeg = NewBoxesVisual(
            {{{0.f, -0.2f, 0.f}, {0.06f, 0.2f, 0.06f}}, {{0.f, -0.425f, 0.06f}, {0.055f, 0.03f, 0.12f}}});
    }

    CPlugVisualIndexedTriangles* Of(u32 bone) const
    {
        switch (bone)
        {
        case Bone_Spine:
            return m_Body.Get();
        case Bone_UpperArmL:
        case Bone_UpperArmR:
            return m_UpperArm.Get();
        case Bone_LowerArmL:
        case Bone_LowerArmR:
            return m_LowerArm.Get();
        case Bone_UpperLegL:
        case Bone_UpperLegR:
            return m_UpperLeg.Get();
        case Bone_LowerLegL:
        case Bone_LowerLegR:
            return m_LowerLeg.Get();
        default:
            return nullptr; // the pelvis is drawn with the body
        }
    }
};

// ---------------------------------------------------------------- the crew

enum class ERole : u32
{
    Helm,
    Bowman,
    Trimmer,
    Grinder,
    MainTrimmer,
};
constexpr u32 MaxCrew = 5;
const char* const s_RoleNames[MaxCrew] = {"Helm", "Bowman", "Trimmer", "Grinder", "MainTrimmer"};
// Jackets: the helm red, the others navy, the grinder dark green.
const f32 s_RoleColours[MaxCrew][3] = {
    {0.75f, 0.12f, 0.1f}, {0.1f, 0.15f, 0.4f}, {0.1f, 0.15f, 0.4f}, {0.1f, 0.3f, 0.15f}, {0.1f, 0.15f, 0.4f}};
// The rail or deck slot (1 aft to 3 forward) of the members who cross the
// deck; 0 for the helm and the grinder.
const u32 s_RoleSlots[MaxCrew] = {0, 3, 2, 0, 1};
// Everyone's trousers: charcoal.
const f32 s_TrousersColour[3] = {0.16f, 0.16f, 0.18f};

u32 CrewCount(const SBoatClassSpec& spec)
{
    return std::clamp(static_cast<u32>(spec.m_Crew + 0.5f), 1u, MaxCrew);
}

// The deck spots, in the path mesh's (the boat's) axes: x to starboard, y
// up, z forward.
struct SSpot
{
    std::string m_Name;
    f32 m_X, m_Z, m_Heading; // heading: degrees from +z towards +x
};

constexpr u32 SlotCount = 3;
const f32 s_SlotZ[SlotCount] = {-0.2f, -0.08f, 0.04f};

std::vector<SSpot> DeckSpots(const SBoatClassSpec& s)
{
    const f32 l = s.m_Length;
    auto hb = [&](f32 z) { return BoatHalfBeam(s, z / l + 0.5f); };
    std::vector<SSpot> spots;
    for (u32 side = 0; side < 2; ++side)
    {
        const char* word = side == 0 ? "Port" : "Starboard";
        const f32 out = side == 0 ? -1.f : 1.f;
        const f32 helmZ = -0.36f * l;
        spots.push_back({std::string("Helm") + word, out * 0.5f * hb(helmZ), helmZ, 0.f});
        for (u32 i = 0; i < SlotCount; ++i)
        {
            const f32 z = s_SlotZ[i] * l;
            // On the rail the crew sit facing inboard.
            spots.push_back(
                {std::string("Rail") + word + std::to_string(i + 1), out * 0.78f * hb(z), z, -out * 90.f});
            spots.push_back({std::string("Deck") + word + std::to_string(i + 1), out * 0.4f * hb(z), z, 0.f});
        }
    }
    spots.push_back({"Pedestal", 0.f, -0.26f * l, 0.f});
    spots.push_back({"Mast", 0.f, 0.1f * l - 0.8f, 0.f});
    spots.push_back({"Bow", 0.f, 0.36f * l, 0.f});
    return spots;
}

GmIso4 SpotLocation(const SBoatClassSpec& s, const SSpot& spot)
{
    const f32 a = spot.m_Heading * Degree;
    GmIso4 location;
    location.SetIdentity();
    location.m_Rot.SetColumn(0, {std::cos(a), 0.f, -std::sin(a)});
    location.m_Rot.SetColumn(1, {0.f, 1.f, 0.f});
    location.m_Rot.SetColumn(2, {std::sin(a), 0.f, std::cos(a)});
    location.SetTranslation(spot.m_X, s.m_Freeboard, spot.m_Z);
    return location;
}

// Where a member stands in the class solid: the starboard-tack places.
std::string StartSpot(ERole role)
{
    if (role == ERole::Helm)
        return "HelmStarboard";
    if (role == ERole::Grinder)
        return "Pedestal";
    return "DeckStarboard" + std::to_string(s_RoleSlots[static_cast<u32>(role)]);
}

// The deck: sections across the hull from near the transom to near the bow,
// each of a port, a middle and a starboard point, two upward triangles per
// cell; the points are computed once, so that neighbours share them exactly.
CPlugVisualIndexedTriangles* NewDeckVisual(const SBoatClassSpec& s)
{
    constexpr u32 Sections = 12;
    constexpr u32 Columns = 3;
    const u32 count = (Sections + 1) * Columns;
    CPlugVertex* vertices = new CPlugVertex[count];
    for (u32 j = 0; j <= Sections; ++j)
    {
        const f32 t = 0.03f + 0.9f * f32(j) / Sections;
        const f32 z = (t - 0.5f) * s.m_Length;
        const f32 w = 0.92f * BoatHalfBeam(s, t);
        for (u32 c = 0; c < Columns; ++c)
            vertices[j * Columns + c] =
                CPlugVertex{{w * (f32(c) - 1.f), s.m_Freeboard, z}, {0.f, 1.f, 0.f}, {1.f, 1.f, 1.f, 1.f}};
    }
    const u32 indexCount = Sections * (Columns - 1) * 6;
    u16* indices = new u16[indexCount];
    u32 n = 0;
    for (u32 j = 0; j < Sections; ++j)
        for (u32 c = 0; c + 1 < Columns; ++c)
        {
            const u16 a0 = u16(j * Columns + c), b0 = u16(a0 + 1);
            const u16 a1 = u16(a0 + Columns), b1 = u16(a1 + 1);
            for (u16 i : {a0, a1, b0, b0, a1, b1})
                indices[n++] = i;
        }
    CPlugVisualIndexedTriangles* visual = new CPlugVisualIndexedTriangles;
    visual->SetGeometry(count, vertices, indexCount, indices);
    visual->UpdateBBox();
    return visual;
}

CPlugShaderApply* NewJacket(const f32 (&rgb)[3])
{
    CPlugShaderApply* shader = new CPlugShaderApply;
    shader->SetAmbient(false, rgb);
    const f32 rgba[4] = {rgb[0], rgb[1], rgb[2], 1.f};
    shader->SetDiffuse(false, rgba);
    return shader;
}

// ---------------------------------------------------------------- animations

struct SAnimSpec
{
    f32 m_Period;
    std::vector<u32> m_Poses;
    // A loop ends on its first pose; the others hold their last pose.
    bool m_Loop;
};

SAnimSpec AnimSpec(ECrewAnim anim)
{
    switch (anim)
    {
    case ECrewAnim::Walk:
        return {0.8f, {Pose_Walk1, Pose_Walk2, Pose_Walk3, Pose_Walk4}, true};
    case ECrewAnim::Tack:
        return {1.6f, {Pose_Crouch, Pose_Sit, Pose_Hike}, false};
    case ECrewAnim::Gybe:
        return {1.2f, {Pose_Crouch, Pose_Kneel}, false};
    case ECrewAnim::Hoist:
        return {0.9f, {Pose_Hoist1, Pose_Hoist2, Pose_Hoist3}, true};
    case ECrewAnim::Trim:
        return {0.8f, {Pose_Grind1, Pose_Grind2, Pose_Grind3, Pose_Grind4}, true};
    case ECrewAnim::Stand:
        return {1.f, {Pose_Stand}, false};
    case ECrewAnim::Helm:
        return {1.f, {Pose_Helm}, false};
    case ECrewAnim::Count:
        break;
    }
    return {1.f, {Pose_Stand}, false};
}

// The crew's skeleton: the bones by their own names, which the crew track
// prefixes with each crew member's name.
CFuncSkel* NewCrewSkel()
{
    CFuncSkel* skel = new CFuncSkel;
    CExactArray<MwId>& ids = skel->GetBoneIds();
    ids.SetCount(BoneCount);
    for (u32 bone = 0; bone < BoneCount; ++bone)
        ids[bone] = MwId::CreateFromName(s_BoneNames[bone]);
    return skel;
}

// One animation: the bones' values of each pose keyed at equal shares of the
// period, between which the bones turn smoothly. A loop ends on its first
// pose at the period; the others key their last pose once more a quarter
// period after it, so that a manoeuvre stopping them after one period never
// sees their clock start again.
CFuncKeysSkel* NewAnim(ECrewAnim anim, CFuncSkel* skel)
{
    const SAnimSpec spec = AnimSpec(anim);
    CFuncKeysSkel* keys = new CFuncKeysSkel;
    keys->SetIdName(CrewAnimName(anim));
    keys->SetSkel(skel);
    const u32 count = static_cast<u32>(spec.m_Poses.size());
    for (u32 i = 0; i <= count; ++i)
    {
        const u32 pose = i < count ? spec.m_Poses[i] : spec.m_Poses[spec.m_Loop ? 0 : count - 1];
        const f32 at = i < count || spec.m_Loop ? spec.m_Period * f32(i) / f32(count) : 1.25f * spec.m_Period;
        keys->AddKey(at, PoseValues(PoseOf(static_cast<EPose>(pose))));
    }
    return keys;
}

// ---------------------------------------------------------------- manoeuvres

struct SMove
{
    ERole m_Role;
    std::string m_Spot;
    ECrewAnim m_Anim;
    f32 m_Duration; // -1: until the next manoeuvre
};

std::vector<SMove> ActionMoves(ECrewAction action, u32 crew)
{
    std::vector<SMove> moves;
    auto has = [&](ERole role) { return static_cast<u32>(role) < crew; };
    const bool tack = action == ECrewAction::TackToPort || action == ECrewAction::TackToStarboard;
    const bool gybe = action == ECrewAction::GybeToPort || action == ECrewAction::GybeToStarboard;
    if (tack || gybe)
    {
        const bool port = action == ECrewAction::TackToPort || action == ECrewAction::GybeToPort;
        const std::string side = port ? "Port" : "Starboard";
        moves.push_back({ERole::Helm, "Helm" + side, ECrewAnim::Helm, -1.f});
        const ECrewAnim anim = tack ? ECrewAnim::Tack : ECrewAnim::Gybe;
        const f32 duration = AnimSpec(anim).m_Period;
        for (ERole role : {ERole::Bowman, ERole::Trimmer, ERole::MainTrimmer})
            if (has(role))
                moves.push_back(
                    {role,
                     (tack ? "Rail" : "Deck") + side + std::to_string(s_RoleSlots[static_cast<u32>(role)]),
                     anim, duration});
    }
    else if (action == ECrewAction::Hoist && has(ERole::Bowman))
        moves.push_back({ERole::Bowman, "Mast", ECrewAnim::Hoist, 5.f});
    else if (action == ECrewAction::Lower && has(ERole::Bowman))
        moves.push_back({ERole::Bowman, "Bow", ECrewAnim::Hoist, 4.f});
    else if (action == ECrewAction::Trim && has(ERole::Grinder))
        moves.push_back({ERole::Grinder, "Pedestal", ECrewAnim::Trim, -1.f});
    else if (action == ECrewAction::StopTrim && has(ERole::Grinder))
        moves.push_back({ERole::Grinder, "Pedestal", ECrewAnim::Stand, -1.f});
    return moves;
}

// The crew manoeuvre each entry of the manoeuvre table plays.
constexpr u32 NoAction = 0xFFFFFFFFu;
u32 EntryAction(u32 entry)
{
    using B = CSceneToyBoat;
    switch (entry)
    {
    case B::Manoeuvre_PresBabord:
        return u32(ECrewAction::TackToPort);
    case B::Manoeuvre_PresTribord:
        return u32(ECrewAction::TackToStarboard);
    case B::Manoeuvre_PortantBabord:
        return u32(ECrewAction::GybeToPort);
    case B::Manoeuvre_PortantTribord:
        return u32(ECrewAction::GybeToStarboard);
    case B::Manoeuvre_UseWinch:
        return u32(ECrewAction::Trim);
    case B::Manoeuvre_StopUseWinch:
        return u32(ECrewAction::StopTrim);
    default:
        break;
    }
    // The hoisting (0, 4, 8, 12) and lowering (1, 5, 9, 13) phases of the
    // four sail sets; their preparations play nothing.
    if (entry < 16 && entry % 4 == 0)
        return u32(ECrewAction::Hoist);
    if (entry < 16 && entry % 4 == 1)
        return u32(ECrewAction::Lower);
    return NoAction;
}

u32 IndexOf(const std::vector<SSpot>& spots, const std::string& name)
{
    for (u32 i = 0; i < spots.size(); ++i)
        if (spots[i].m_Name == name)
            return i;
    return NoAction;
}
} // namespace

const char* CrewAnimName(ECrewAnim anim)
{
    static const char* const names[] = {"Walk", "Tack", "Gybe", "Hoist", "Trim", "Stand", "Helm"};
    return anim < ECrewAnim::Count ? names[static_cast<u32>(anim)] : "None";
}

const char* CrewActionName(ECrewAction action)
{
    static const char* const names[] = {"TackToPort", "TackToStarboard", "GybeToPort", "GybeToStarboard",
                                        "Hoist",      "Lower",           "Trim",       "StopTrim"};
    return action < ECrewAction::Count ? names[static_cast<u32>(action)] : "None";
}

std::vector<std::string> CrewNames(const SBoatClassSpec& spec)
{
    std::vector<std::string> names;
    for (u32 i = 0; i < CrewCount(spec); ++i)
        names.push_back(s_RoleNames[i]);
    return names;
}

void AddCrewTrees(CPlugTree* root, const SBoatClassSpec& spec)
{
    CMwNodRef<CPlugVisualIndexedTriangles> deck = NewDeckVisual(spec);
    CPlugTree* path = new CPlugTree;
    path->SetIdName("Path");
    path->SetVisual(deck.Get(), nullptr, false);
    path->SetFlag(CPlugTree::Flag_IsVisible, false);
    root->AddChild(path);

    const std::vector<SSpot> spots = DeckSpots(spec);
    const SCrewVisuals visuals;
    CMwNodRef<CPlugShaderApply> trousers = NewJacket(s_TrousersColour);
    const CExactArray<TransQuat> rest = PoseValues(PoseOf(Pose_Stand));
    for (u32 i = 0; i < CrewCount(spec); ++i)
    {
        CMwNodRef<CPlugShaderApply> jacket = NewJacket(s_RoleColours[i]);
        CPlugTree* member = new CPlugTree;
        member->SetIdName(s_RoleNames[i]);
        member->SetLocation(SpotLocation(spec, spots[IndexOf(spots, StartSpot(static_cast<ERole>(i)))]));
        member->SetUseLocation(true);
        CPlugTree* bones[BoneCount] = {};
        for (u32 bone = 0; bone < BoneCount; ++bone)
        {
            CPlugTree* node = new CPlugTree; // owned by its parent
            node->SetIdName((std::string(s_RoleNames[i]) + s_BoneNames[bone]).c_str());
            node->SetIsRooted(true);
            node->SetLocationFromQuat(rest[bone].m_Quat, rest[bone].m_Trans);
            node->SetUseLocation(true);
            const bool leg = bone >= Bone_UpperLegL;
            if (CPlugVisualIndexedTriangles* visual = visuals.Of(bone))
                node->SetVisual(visual, leg ? trousers.Get() : jacket.Get(), false);
            bones[bone] = node;
            (s_BoneParents[bone] < 0 ? member : bones[s_BoneParents[bone]])->AddChild(node);
        }
        member->UpdateBBox(true);
        root->AddChild(member);
    }
}

bool SetBoatCrew(CSceneToyBoat& boat, const SBoatClassSpec& spec)
{
    CPlugSolid* solid = boat.GetItem() ? boat.GetItem()->GetSolid() : nullptr;
    if (!solid)
        return false;
    const u32 crew = CrewCount(spec);
    std::vector<CPlugTree*> members;
    for (u32 i = 0; i < crew; ++i)
    {
        CPlugTree* tree = solid->FindTreeById(MwId::CreateFromName(s_RoleNames[i]));
        if (!tree)
            return false;
        members.push_back(tree);
    }

    const std::vector<SSpot> spots = DeckSpots(spec);
    CMwNodRef<CFuncPathMesh> mesh(new CFuncPathMesh);
    for (const SSpot& spot : spots)
    {
        CFuncPathMeshLocation* location = new CFuncPathMeshLocation; // the mesh owns it
        location->SetName(spot.m_Name.c_str());
        location->SetLocation(SpotLocation(spec, spot));
        mesh->AppendLocation(location);
    }
    // The list holds the skeleton animations: it takes any function.
    CMwNodRef<CMwRefBuffer> anims(new CMwRefBuffer);
    anims->SetNodClassId(CFunc::ClassId);
    const CMwNodRef<CFuncSkel> skel(NewCrewSkel());
    for (u32 a = 0; a < u32(ECrewAnim::Count); ++a)
    {
        const CMwNodRef<CFuncKeysSkel> anim(NewAnim(static_cast<ECrewAnim>(a), skel.Get()));
        anims->Add(anim.Get());
    }

    CMwNodRef<CMotionTeamManager> manager(new CMotionTeamManager);
    for (CPlugTree* member : members)
        manager->AddTeamTree(member);
    manager->SetFuncPathMesh(mesh.Get());
    manager->SetAnimList(anims.Get());
    manager->SetWalkAnimIndex(u32(ECrewAnim::Walk));
    for (u32 a = 0; a < u32(ECrewAction::Count); ++a)
    {
        manager->AddAction();
        CMotionTeamAction* action = manager->GetAction(a);
        action->SetIdName(CrewActionName(static_cast<ECrewAction>(a)));
        for (const SMove& move : ActionMoves(static_cast<ECrewAction>(a), crew))
        {
            action->AddTeamMate();
            CMotionTeamActionInfo* info = action->GetTeamMate(action->GetTeamMateCount() - 1);
            info->SetTeamMateNameIndex(static_cast<u32>(move.m_Role));
            info->SetDestinationIndex(IndexOf(spots, move.m_Spot));
            info->SetAnimAtDestIndex(static_cast<u32>(move.m_Anim));
            info->SetAnimAtGoalDuration(move.m_Duration);
        }
    }

    boat.SetFuncPathMesh(mesh.Get());
    boat.SetAnimList(anims.Get());
    boat.SetMotionTeamManager(manager.Get());
    for (u32 entry = 0; entry < boat.GetManoeuvreCount(); ++entry)
        if (CManoeuvre* manoeuvre = boat.GetManoeuvre(entry))
            manoeuvre->m_ActionIndex = EntryAction(entry);
    return true;
}

/*
 * A screen effect built from six render images and six pass shaders. The scene is rendered into
 * colour and glow images, and the glow is blurred either by the drawer's Gaussian blur or by a
 * four-tap average fed back over frames. Branching line arcs grow from a picked mesh toward marked
 * corpuses, and a final pass combines the images on screen with weights scaled by a fade.
 * SetRunning builds images, shaders and arcs and hooks the cameras. Render draws each frame and
 * moves the fade through Started, FadingIn, On and FadingOut until Teardown drops everything. Fade
 * and arc-step timestamps live in class-wide statics shared by all instances.
 */
#include "scene/SceneFxVisionK.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/MwRandom.h"
#include "foundation/param/MwMemberSteps.h"
#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"
#include "geometry/GmMat3.h"
#include "hms/HmsCamera.h"
#include "hms/HmsCameraDrawer.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsViewport.h"
#include "hms/HmsZone.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/image/PlugFileImg.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFilePsh.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualLines.h"
#include "scene/SceneCamera.h"
#include "scene/SceneToy.h"

#include <algorithm>
#include <cmath>
#include <numbers>

MW_REGISTER_CLASS(CSceneFxVisionK, CSceneFx)

namespace
{
// Display names of BlurMethod, indexed by stored value.
constexpr const char* s_BlurMethodNames[] = {"FastBilinear", "Gaussian"};
// Display names of the blend factors, indexed by stored value; BlendOne, BlendSrcAlpha and
// BlendInvSrcAlpha below use the same order (1, 4, 5).
constexpr const char* s_BlendNames[] = {"0",        "1",          "SrcColor",   "1-SrcColor",
                                        "SrcAlpha", "1-SrcAlpha", "DstColor",   "1-DstColor",
                                        "DstAlpha", "1-DstAlpha", "SrcAlphaSat"};
// Plain members are read and written in place. Hooked ones also route writes through VirtualSet so
// that setters can bound them. Computed ones have no field and go through both VirtualGet and
// VirtualSet.
constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
constexpr u32 Hooked = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
constexpr u32 Computed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;

// Blend factors ("0", "1", ..., "SrcAlpha", "1-SrcAlpha") and texture
// operation, addressing and colour depth of the images and stages.
constexpr u32 BlendOne = 1;
constexpr u32 BlendSrcAlpha = 4;
constexpr u32 BlendInvSrcAlpha = 5;
constexpr u32 TexOpModulate = 1;
constexpr u32 TexAddressClamp = 2;
constexpr u32 ColorDepth32 = 2; // "Color32b"
constexpr u32 FilteringNone = 0;
// Squared-length floor below which a direction counts as zero and is not normalised.
constexpr f32 DirEpsilon = 1e-10f;
// One third, the grey weight put in each colour channel of the composite's first constant.
constexpr f32 Third = 0.33333334f;

// Scales the shared generator's Next into [-1, 1]: 0 maps to -1 and 32767 maps to 1.
f32 Random11()
{
    return static_cast<f32>(GetMwRandom().Next()) * 2.f / 32767.f - 1.f;
}

// Converts degrees to radians, then takes the tangent: 45 gives 1. The callers use it as a
// sideways spread for a unit direction.
f32 TanDegrees(f32 degrees)
{
    return std::tan(degrees * std::numbers::pi_v<f32> / 180.f);
}

// The vertices of a point box tree: each node bounds its items; points on
// either side of the middle of its longest axis go to two children, those
// on the middle to a third group (leaves when fewer than two or all of the
// node's, else a third child).
struct SPointNode
{
    // The box bounds the node's points. m_Items lists every point under the node, not only leaf
    // points. m_Children are indices into the tree's node vector.
    GmBox m_Box;
    std::vector<u32> m_Items;
    std::vector<u32> m_Children;
};

// Splits a mesh's vertex positions spatially so that Select can pick spread-out regions. The
// vertices are read through a borrowed pointer, which must outlive the tree.
class CPointTree
{
public:
    explicit CPointTree(const CPlugVertex* vertices) : m_Vertices(vertices) {}

    // Recursive. The node is appended before its children, so index 0 is the root, and the node's
    // own index is returned. items must not be empty. Recursion grows m_Nodes, so the node is
    // re-addressed by index after the calls rather than held by reference.
    u32 Build(std::vector<u32> items)
    {
        const u32 index = static_cast<u32>(m_Nodes.size());
        m_Nodes.emplace_back();
        GmVec3 lo = m_Vertices[items[0]].m_Position;
        GmVec3 hi = lo;
        for (u32 item : items)
        {
            const GmVec3& p = m_Vertices[item].m_Position;
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        GmBox box;
        box.m_Center = (lo + hi) * 0.5f;
        box.m_HalfSize = (hi - lo) * 0.5f;
        m_Nodes[index].m_Box = box;
        m_Nodes[index].m_Items = items;
        // A single point is a leaf.
        if (items.size() < 2)
            return index;
        const f32 size[3] = {box.m_HalfSize.x, box.m_HalfSize.y, box.m_HalfSize.z};
        // Picks the axis with the largest half-size, ties going to the lower axis: sizes (2, 2, 1)
        // pick x.
        const u32 axis = size[1] > size[0] ? (size[2] > size[1] ? 2 : 1) : (size[2] > size[0] ? 2 : 0);
        const f32 middle = axis == 0 ? box.m_Center.x : axis == 1 ? box.m_Center.y : box.m_Center.z;
        std::vector<u32> below;
        std::vector<u32> above;
        std::vector<u32> across;
        for (u32 item : items)
        {
            const GmVec3& p = m_Vertices[item].m_Position;
            const f32 v = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
            (v < middle ? below : v > middle ? above : across).push_back(item);
        }
        std::vector<u32> children;
        if (!below.empty())
            children.push_back(Build(below));
        if (!above.empty())
            children.push_back(Build(above));
        // Points exactly on the middle become single-point leaves when there are fewer than two of
        // them, or when they are all of the node's points, which would not shrink the set; this
        // stops the recursion. Otherwise they form one child that is split again on its own
        // longest axis. Example: three identical points give three single-point leaves.
        if (across.size() < 2 || across.size() == items.size())
            for (u32 item : across)
                children.push_back(Build({item}));
        else
            children.push_back(Build(across));
        m_Nodes[index].m_Children = std::move(children);
        return index;
    }

    // The k nodes picked from the root down: the picked node of the largest
    // box gives way to its first child and brings its second.
    std::vector<u32> Select(u32 k) const
    {
        // Starts from the root and grows by one entry per round. Children after the second are
        // never visited. The loop stops early when no picked node has two children, so fewer than
        // k nodes may come back.
        std::vector<u32> picked{0};
        while (picked.size() < k)
        {
            s32 best = -1;
            f32 bestSize = -1.f;
            for (size_t i = 0; i < picked.size(); ++i)
            {
                const SPointNode& node = m_Nodes[picked[i]];
                // The squared half-diagonal serves as the size measure.
                const f32 size = node.m_Box.m_HalfSize.Dot(node.m_Box.m_HalfSize);
                if (node.m_Children.size() >= 2 && size > bestSize)
                {
                    best = static_cast<s32>(i);
                    bestSize = size;
                }
            }
            if (best < 0)
                break;
            const SPointNode& node = m_Nodes[picked[static_cast<size_t>(best)]];
            picked[static_cast<size_t>(best)] = node.m_Children[0];
            picked.push_back(node.m_Children[1]);
        }
        return picked;
    }

    // The item of the node nearest to its box centre.
    u32 NearestToCentre(u32 nodeIndex) const
    {
        // Falls back to the first item; Build gives every node at least one item.
        const SPointNode& node = m_Nodes[nodeIndex];
        u32 best = node.m_Items[0];
        f32 bestDistance = -1.f;
        for (u32 item : node.m_Items)
        {
            const GmVec3 d = m_Vertices[item].m_Position - node.m_Box.m_Center;
            const f32 distance = d.Dot(d);
            if (bestDistance < 0.f || distance < bestDistance)
            {
                best = item;
                bestDistance = distance;
            }
        }
        return best;
    }

private:
    // Borrowed, not owned.
    const CPlugVertex* m_Vertices;
    std::vector<SPointNode> m_Nodes;
};
} // namespace

// ---------------------------------------------------------------------------
// The pixel-shader texts

const char* const CSceneFxVisionK::s_TextFourTapAverage = "ps.1.1\n"
                                                          "// Decl(t0, Glow)\n"
                                                          "// Decl(t1, Glow)\n"
                                                          "// Decl(t2, Glow)\n"
                                                          "// Decl(t3, Glow)\n"
                                                          "tex t0\n"
                                                          "tex t1\n"
                                                          "tex t2\n"
                                                          "tex t3\n"
                                                          "add_d2 r0, t0, t1\n"
                                                          "add_d2 r1, t2, t3\n"
                                                          "add_d2 r0, r0, r1\n";

// Glow accumulation: it reads the accumulated glow and the fresh glow, together with the Fx1Value
// constant that Render stores just before the pass.
const char* const CSceneFxVisionK::s_TextGlowAccumulate = "ps.1.1\n"
                                                          "// Decl(t0, GlowAcc)\n"
                                                          "// Decl(t1, Glow)\n"
                                                          "// Load(c0, Fx1Value)\n"
                                                          "tex t0\n"
                                                          "tex t1\n"
                                                          "mul r0.rgb, t0, c0.a\n"
                                                          "+mov r0.a, t0.a\n"
                                                          "mad r0, t1, c0, r0\n";

const char* const CSceneFxVisionK::s_TextGlowScale = "ps.1.1\n"
                                                     "// Decl(t0, Glow)\n"
                                                     "// Load(c0, Fx1Value)\n"
                                                     "tex t0\n"
                                                     "mul r0.rgb, t0, c0\n"
                                                     "+mov r0.a, c0.a\n";

// Used by pass 4 on the arc image, which is blended over its target with SrcAlpha and 1-SrcAlpha.
const char* const CSceneFxVisionK::s_TextArcMask = "ps.1.1\n"
                                                   "// Decl(t0, BranchingArc)\n"
                                                   "def c0, 1,1,1,0.5f\n"
                                                   "def c1, 1,1,1,1\n"
                                                   "tex t0\n"
                                                   "dp3_sat r1, t0, c1\n"
                                                   "add_sat r0.a, r1.b, c0.a\n"
                                                   "mov r0.rgb, t0\n"
                                                   "+cnd r0.a, r0.a, c1.a, 1-c1.a\n";

// Composite pass: it takes the back colour, front colour and glow images, plus three loaded
// constants named for the grey weights, grey colour and glow gain.
const char* const CSceneFxVisionK::s_TextComposite =
    "ps.1.1\n"
    "// Decl(t0, BackColor)\n"
    "// Decl(t1, FrontColor)\n"
    "// Decl(t2, Glow)\n"
    "// LoadFx(GrayDot3,  c0, 0.33333, 0.33333, 0.33333, 0)\n"
    "// LoadFx(GrayColor, c1, 1, 1, 1, 0)\n"
    "// LoadFx(GlowGain,  c2, 1, 1, 1, 0)\n"
    "tex t0\n"
    "tex t1\n"
    "tex t2\n"
    "dp3_sat r0, t0, c0\n"
    "mul r0.rgb, r0, c1\n"
    "lrp r0.rgb, c0.a, r0, t0\n"
    "+mov r0.a, t0.a\n"
    "mul r1.a, t1.a, c2.a\n"
    "lrp r0.rgb, r1.a, t1, r0\n"
    "mul r1.rgb, c2, t2\n"
    "mad r0.rgb, 1-r1.a, r1, r0\n"
    ";add r0.rgb, r0, t2\n";

// ---------------------------------------------------------------------------
// Members

struct CSceneFxVisionK::SMwMembers
{
    using C = CSceneFxVisionK;
    static constexpr u32 Tools = MwToolFlags_Default;
    static inline CMwMemberInfo DurationStart =
        MwMemberValue(EMwType_Natural, Member_DurationStart, "DurationStart", MW_FIELD(C, m_DurationStart),
                      "Duration Start", Plain);
    static inline CMwMemberInfo DurationEnd =
        MwMemberValue(EMwType_Natural, Member_DurationEnd, "DurationEnd", MW_FIELD(C, m_DurationEnd),
                      "Duration End", Plain);
    static inline CMwMemberInfoRealRange GrayFactor = MwMemberRealRange(
        Member_GrayFactor, "GrayFactor", MW_FIELD(C, m_GrayFactor), "Gray Factor", Plain, Tools, 0.f, 1.f);
    static inline CMwMemberInfo GrayRGB =
        MwMemberValue(EMwType_Color, Member_GrayRGB, "GrayRGB", MW_FIELD(C, m_GrayRGB), "Gray RGB", Plain);
    static inline CMwMemberInfoRealRange GlowNewG = MwMemberRealRange(
        Member_GlowNewG, "GlowNewG", MW_FIELD(C, m_GlowNewG), "Glow NewG", Plain, Tools, 0.f, 1.f);
    static inline CMwMemberInfoRealRange GlowGain = MwMemberRealRange(
        Member_GlowGain, "GlowGain", MW_FIELD(C, m_GlowGain), "Glow Gain", Plain, Tools, 0.f, 1.f);
    static inline CMwMemberInfoRealRange GlowRecur = MwMemberRealRange(
        Member_GlowRecur, "GlowRecur", MW_FIELD(C, m_GlowRecur), "Glow Recur", Plain, Tools, 0.f, 1.f);
    static inline CMwMemberInfoRealRange GlowLerp = MwMemberRealRange(
        Member_GlowLerp, "GlowLerp", MW_FIELD(C, m_GlowLerp), "Glow Lerp", Plain, Tools, 0.f, 1.f);
    // Hooked: writes go through VirtualSet to SetBASizeRatio.
    static inline CMwMemberInfo BASizeRatio =
        MwMemberValue(EMwType_Natural, Member_BASizeRatio, "BASizeRatio", MW_FIELD(C, m_BitmapAccumSizeRatio),
                      "Accum SizeRatio", Hooked);
    static inline CMwMemberInfoEnum BlurMethod =
        MwMemberEnum(Member_BlurMethod, "BlurMethod", MW_FIELD(C, m_BlurMethod), "Blur Method", Plain, Tools,
                     "CSceneFxVisionK::EBlurMethod", s_BlurMethodNames);
    static inline CMwMemberInfo BlurSize = MwMemberValue(EMwType_Natural, Member_BlurSize, "BlurSize",
                                                         MW_FIELD(C, m_BlurSize), "Blur Size", Hooked);
    static inline CMwMemberInfo BlurRatio = MwMemberValue(EMwType_Real, Member_BlurRatio, "BlurRatio",
                                                          MW_FIELD(C, m_BlurRatio), "Blur Ratio", Hooked);
    static inline CMwMemberInfo BlurAmp =
        MwMemberValue(EMwType_Real, Member_BlurAmp, "BlurAmp", MW_FIELD(C, m_BlurAmp), "Blur Amp", Plain);
    static inline CMwMemberInfoAction NewRandomSeed =
        MwMemberAction(Member_NewRandomSeed, "NewRandomSeed", MW_VIRTUAL_HANDLER_ACTION, "New random seed",
                       MwAccess_Write | MwAccess_VirtualSet);
    // Arc colours have no field. VirtualGet and VirtualSet map the four ids onto m_ArcRGB, which
    // needs Member_Arc0RGB to Member_Arc3RGB to be consecutive.
    static inline CMwMemberInfo Arc0RGB =
        MwMemberValue(EMwType_Color, Member_Arc0RGB, "Arc0RGB", MW_NO_FIELD, "Arc1 RGB", Computed);
    static inline CMwMemberInfo Arc1RGB =
        MwMemberValue(EMwType_Color, Member_Arc1RGB, "Arc1RGB", MW_NO_FIELD, "Arc2 RGB", Computed);
    static inline CMwMemberInfo Arc2RGB =
        MwMemberValue(EMwType_Color, Member_Arc2RGB, "Arc2RGB", MW_NO_FIELD, "Arc3 RGB", Computed);
    static inline CMwMemberInfo Arc3RGB =
        MwMemberValue(EMwType_Color, Member_Arc3RGB, "Arc3RGB", MW_NO_FIELD, "Arc4 RGB", Computed);
    static inline CMwMemberInfo ArcMaxStartPts =
        MwMemberValue(EMwType_Natural, Member_ArcMaxStartPts, "ArcMaxStartPts",
                      MW_FIELD(C, m_BranchArcMaxStartPts), "Arc StartPts", Plain);
    // Range 1 to 100, the same bounds that SetArcStepFreq applies.
    static inline CMwMemberInfoRealRange ArcStepFreq =
        MwMemberRealRange(Member_ArcStepFreq, "ArcStepFreq", MW_FIELD(C, m_BranchArcStepFreq),
                          "Arc Step Period", Hooked, Tools, 1.f, 100.f);
    static inline CMwMemberInfo ArcStepSize =
        MwMemberValue(EMwType_Real, Member_ArcStepSize, "ArcStepSize", MW_FIELD(C, m_BranchArcStepSize),
                      "Arc Step Size", Plain);
    static inline CMwMemberInfoRealRange ArcStepAngle =
        MwMemberRealRange(Member_ArcStepAngle, "ArcStepAngle", MW_FIELD(C, m_BranchArcStepAngle),
                          "Arc Step Angle", Plain, Tools, 0.f, 175.f);
    static inline CMwMemberInfoRealRange ArcStepILoss =
        MwMemberRealRange(Member_ArcStepILoss, "ArcStepILoss", MW_FIELD(C, m_BranchArcStepILoss),
                          "Arc Step ILoss", Plain, Tools, 0.f, 0.2f);
    static inline CMwMemberInfoRealRange ArcStepAttract =
        MwMemberRealRange(Member_ArcStepAttract, "ArcStepAttract", MW_FIELD(C, m_BranchArcStepAttract),
                          "Arc Step Attrac", Plain, Tools, 0.f, 0.5f);
    static inline CMwMemberInfoRealRange ArcStepKill =
        MwMemberRealRange(Member_ArcStepKill, "ArcStepKill", MW_FIELD(C, m_BranchArcStepKill),
                          "Arc Step Kill", Plain, Tools, 0.f, 1.f);
    static inline CMwMemberInfo ArcDivideStep =
        MwMemberValue(EMwType_Natural, Member_ArcDivideStep, "ArcDivideStep",
                      MW_FIELD(C, m_BranchArcDivideSteps), "Arc Divide Step", Plain);
    static inline CMwMemberInfoRealRange ArcDivideAngle =
        MwMemberRealRange(Member_ArcDivideAngle, "ArcDivideAngle", MW_FIELD(C, m_BranchArcDivideAngle),
                          "Arc Divide Angle", Plain, Tools, 0.f, 175.f);
    static inline CMwMemberInfoRealRange ArcDivideILoss =
        MwMemberRealRange(Member_ArcDivideILoss, "ArcDivideILoss", MW_FIELD(C, m_BranchArcDivideILoss),
                          "Arc Divide ILoss", Plain, Tools, 0.f, 0.5f);
    static inline CMwMemberInfoEnum BranchArcBlendSrc =
        MwMemberEnum(Member_BranchArcBlendSrc, "BranchArcBlendSrc", MW_FIELD(C, m_BranchArcBlendSrc),
                     "Arc BlendSrc", Plain, Tools, "EGxBlendFactor", s_BlendNames);
    static inline CMwMemberInfoEnum BranchArcBlendDst =
        MwMemberEnum(Member_BranchArcBlendDst, "BranchArcBlendDst", MW_FIELD(C, m_BranchArcBlendDst),
                     "Arc BlendDst", Plain, Tools, "EGxBlendFactor", s_BlendNames);
    static inline CMwMemberInfo* Table[] = {
        &DurationStart, &DurationEnd,    &GrayFactor,     &GrayRGB,           &GlowNewG,
        &GlowGain,      &GlowRecur,      &GlowLerp,       &BASizeRatio,       &BlurMethod,
        &BlurSize,      &BlurRatio,      &BlurAmp,        &NewRandomSeed,     &Arc0RGB,
        &Arc1RGB,       &Arc2RGB,        &Arc3RGB,        &ArcMaxStartPts,    &ArcStepFreq,
        &ArcStepSize,   &ArcStepAngle,   &ArcStepILoss,   &ArcStepAttract,    &ArcStepKill,
        &ArcDivideStep, &ArcDivideAngle, &ArcDivideILoss, &BranchArcBlendSrc, &BranchArcBlendDst};
};
MW_REGISTER_MEMBERS(CSceneFxVisionK, CSceneFxVisionK::SMwMembers::Table)

u32 CSceneFxVisionK::s_FadeInStart = 0;
u32 CSceneFxVisionK::s_FadeOutStart = 0;
u32 CSceneFxVisionK::s_PreviousState = EState_Started;
u32 CSceneFxVisionK::s_LastArcStepTime = 0;

// Restores the class-wide timing statics, which every instance shares. s_PreviousState starts at
// Started so that the first FadingOut frame is seen as a change.
void CSceneFxVisionK::ResetClassTimes()
{
    s_FadeInStart = 0;
    s_FadeOutStart = 0;
    s_PreviousState = EState_Started;
    s_LastArcStepTime = 0;
}

CSceneFxVisionK::CSceneFxVisionK()
{
    // All four arc colours start as the same blue.
    for (GmVec3& colour : m_ArcRGB)
        colour = GmVec3{0.1f, 0.3f, 1.f};
}

CSceneFxVisionK::~CSceneFxVisionK()
{
    // Teardown runs while the object is still whole; the base destructor then finds nothing left
    // to unhook.
    CSceneFxVisionK::ClearCameras();
    m_ArcSources.clear();
    m_ArcSources.shrink_to_fit();
}

CPlugBitmap* CSceneFxVisionK::GetImage(u32 index) const
{
    return index < ImageCount ? m_Images[index].Get() : nullptr;
}

CPlugShaderApply* CSceneFxVisionK::GetShader(u32 index) const
{
    return index < ShaderCount ? m_Shaders[index].Get() : nullptr;
}

void CSceneFxVisionK::SetArcStepFreq(f32 frequency)
{
    m_BranchArcStepFreq = frequency != frequency ? 25.f : std::clamp(frequency, 1.f, 100.f);
}

// Only changes the seed used at the next start; running arcs keep their own seed chain.
void CSceneFxVisionK::NewRandomSeed()
{
    m_RandomSeed = GetMwRandom().Next();
}

// Pushes the current values back through their setters. ArchiveChunk calls it after reading, so
// loaded values get the same bounds as member writes.
void CSceneFxVisionK::ApplyBounds()
{
    SetBASizeRatio(m_BitmapAccumSizeRatio);
    SetBlurSize(m_BlurSize);
    SetBlurRatio(m_BlurRatio);
    SetArcStepFreq(m_BranchArcStepFreq);
}

// ---------------------------------------------------------------------------
// Start and stop

void CSceneFxVisionK::ClearCameras()
{
    // Teardown comes first, while the list still names the cameras to unhook. The base's second
    // unhook then finds no callback of this effect's and only drops the dependencies.
    Teardown();
    CSceneFx::ClearCameras();
}

void CSceneFxVisionK::Teardown()
{
    // Repeated calls are harmless, since once the state is Off nothing is left to release.
    if (m_State == EState_Off)
        return;
    HookCameras(false);
    for (CMwNodRef<CPlugBitmap>& image : m_Images)
        image.Reset();
    for (CMwNodRef<CPlugShaderApply>& shader : m_Shaders)
        shader.Reset();
    m_ArcVisual = nullptr;
    m_ArcTree.Reset();
    m_State = EState_Off;
}

bool CSceneFxVisionK::SetRunning(bool on)
{
    // Stopping only asks for a fade-out, and UpdateFade finishes it with Teardown. The call
    // returns false when the effect is already off.
    if (!on)
    {
        if (m_State == EState_Off)
            return false;
        m_State = EState_FadingOut;
        return true;
    }
    // Starting is refused in every state but Off, fading out included, so a fading effect must
    // finish before it can restart.
    if (m_State != EState_Off)
        return false;
    // Shaders are created after images because their stages point at the images.
    m_State = EState_Started;
    HookCameras(true);
    CreateImages();
    CreateShaders();
    CreateArcs();
    // Each start replays the arcs from the stored seed, so the same seed and geometry give the
    // same growth step by step.
    m_ArcSeed = m_RandomSeed;
    m_Fade = 0.f;
    return true;
}

void CSceneFxVisionK::CreateImages()
{
    // Without a viewport the images are made 0 by 0.
    const u32 width = m_Viewport ? m_Viewport->m_DeviceInfo.m_Width : 0;
    const u32 height = m_Viewport ? m_Viewport->m_DeviceInfo.m_Height : 0;
    const u32 ratio = std::max(m_BitmapAccumSizeRatio, 1u);
    // Images 2 to 4 are reduced by the ratio, with a minimum of 1: a 1280 by 720 device with ratio
    // 4 gives 320 by 180. The divisors are kept for ResizeImages.
    const u32 divisors[ImageCount] = {1, 1, ratio, ratio, ratio, 1};
    for (u32 i = 0; i < ImageCount; ++i)
    {
        m_Divisors[i] = divisors[i];
        m_Images[i] = new CPlugBitmap;
        m_Images[i]->InitRenderImage(width / divisors[i], height / divisors[i], i == 1 ? 1u : 0u, true, 0);
        m_Images[i]->SetWantedColorDepth(ColorDepth32);
    }
}

void CSceneFxVisionK::ResizeImages()
{
    const u32 width = m_Viewport ? m_Viewport->m_DeviceInfo.m_Width : 0;
    const u32 height = m_Viewport ? m_Viewport->m_DeviceInfo.m_Height : 0;
    const CPlugFileImg* back = m_Images[0] ? m_Images[0]->GetImage() : nullptr;
    // Only the first image's size is compared, and a mismatch rebuilds all six images with their
    // stored divisors. With no first image there is nothing to resize.
    if (!back || (back->GetWidth() == width && back->GetHeight() == height))
        return;
    for (u32 i = 0; i < ImageCount; ++i)
        if (m_Images[i])
            m_Images[i]->InitRenderImage(width / m_Divisors[i], height / m_Divisors[i], i == 1 ? 1u : 0u,
                                         true, 0);
}

namespace
{
// A pass shader with ambient/diffuse and receivers turned off, drawn double-sided.
CPlugShaderApply* NewPassShader()
{
    auto* shader = new CPlugShaderApply;
    shader->SetUseAmbientDiffuse(false, false);
    shader->SetReceivers(false, false);
    shader->SetIsDoubleSided(true);
    return shader;
}

// A clamped stage of the image; centred: no wanted filtering and the texel
// offset (0.5, 0.5).
CPlugBitmapApply* AddStage(CPlugShaderApply* shader, CPlugBitmap* image, bool centred)
{
    CPlugBitmapApply* apply = shader->AddBitmapApply(image, TexOpModulate, 0);
    if (!apply)
        return nullptr;
    apply->SetTexAddress(TexAddressClamp, TexAddressClamp);
    if (centred)
    {
        apply->SetWantedFiltering(FilteringNone);
        apply->SetMapTexel(0.5f, 0.5f);
    }
    return apply;
}

// Each call creates and parses a new pixel-shader text file and sets it as pass 0's pixel shader.
void SetPixelShader(CPlugShaderApply* shader, const char* text)
{
    CMwNodRef<CPlugFilePsh> file(new CPlugFilePsh);
    file->SetText(text);
    file->Parse("SceneFxVisionK");
    shader->SetPassPixelShader(0, file.Get());
}
} // namespace

// All six pass shaders are rebuilt on each start, each with the stages and pixel-shader text of
// its fixed role.
void CSceneFxVisionK::CreateShaders()
{
    for (CMwNodRef<CPlugShaderApply>& shader : m_Shaders)
        shader = NewPassShader();
    CPlugShaderApply* s = m_Shaders[0].Get();
    // Four tap offsets in texels, three apart on each axis, averaged by the four-tap shader.
    const f32 taps[4][2] = {{-1.f, -1.f}, {2.f, -1.f}, {-1.f, 2.f}, {2.f, 2.f}};
    for (const auto& tap : taps)
        if (CPlugBitmapApply* apply = AddStage(s, m_Images[2].Get(), false))
            apply->SetMapTexel(tap[0], tap[1]);
    SetPixelShader(s, s_TextFourTapAverage);

    // Pass 1 only copies image 1 through a plain stage; the Gaussian path uses it to bring the
    // glow into image 2.
    AddStage(m_Shaders[1].Get(), m_Images[1].Get(), false);

    s = m_Shaders[2].Get();
    // Pass 2 takes the accumulated glow from image 3 and the fresh glow from image 1, weighted by
    // Fx1Value.
    AddStage(s, m_Images[3].Get(), true);
    AddStage(s, m_Images[1].Get(), true);
    SetPixelShader(s, s_TextGlowAccumulate);

    s = m_Shaders[3].Get();
    AddStage(s, m_Images[2].Get(), true);
    SetPixelShader(s, s_TextGlowScale);
    // Blend One and SrcAlpha: the target's previous content is kept in proportion to the pass's
    // alpha, which the shader takes from Fx1Value's fourth component (GlowRecur).
    s->SetBlend(BlendOne, BlendSrcAlpha);

    s = m_Shaders[4].Get();
    AddStage(s, m_Images[5].Get(), true);
    SetPixelShader(s, s_TextArcMask);
    // Pass 4 lays the arc image over its target by its own alpha.
    s->SetBlend(BlendSrcAlpha, BlendInvSrcAlpha);

    s = m_Shaders[5].Get();
    AddStage(s, m_Images[0].Get(), true);
    AddStage(s, m_Images[1].Get(), true);
    // Pass 5's glow stage keeps its filtering but is shifted by half a texel. Render switches its
    // bitmap between image 2 and image 4 according to the blur method.
    if (CPlugBitmapApply* glow = AddStage(s, m_Images[2].Get(), false))
        glow->SetMapTexel(0.5f, 0.5f);
    SetPixelShader(s, s_TextComposite);
}

void CSceneFxVisionK::CreateArcs()
{
    // Old arcs are dropped first, so a start with no usable source leaves no arcs and Render skips
    // the arc steps.
    m_ArcSources.clear();
    m_ArcVisual = nullptr;
    m_ArcTree.Reset();
    CHmsCamera* camera = nullptr;
    // Only the first enabled managed camera among the listed ones is used.
    for (CSceneCamera* sceneCamera : m_Cameras)
    {
        CHmsCamera* hms = sceneCamera->GetHmsCamera();
        if (hms && hms->IsEnabled())
        {
            camera = hms;
            break;
        }
    }
    CHmsZone* zone = camera ? camera->GetZone() : nullptr;
    if (!zone)
        return;

    // The marked corpuses and, among those in front of the camera, the one
    // closest to the view axis.
    CHmsCorpus* origin = nullptr;
    u32 originSource = 0;
    f32 originAxis = 0.f;
    // Sources nearer than twice the near-plane distance cannot become the origin.
    const f32 leastDepth = 2.f * camera->GetFrustum().m_Near;
    CFastBucketBuffer<CHmsCorpus*>& buckets = zone->GetCorpusBuckets();
    for (u32 b = 0; b < buckets.GetBucketCount(); ++b)
        for (u32 i = 0; i < buckets.GetBucketSize(b); ++i)
        {
            CHmsCorpus* corpus = buckets.GetElement(b, i);
            CHmsItem* item = corpus ? corpus->GetItem() : nullptr;
            // The low three bits of the visible id mark a corpus as an arc source, and a non-zero
            // mark m selects GetArcRGB(m - 1).
            const u32 mark = item ? item->GetVisibleId() & 7u : 0u;
            CPlugSolid* solid = item ? item->GetSolid() : nullptr;
            CPlugTree* tree = solid ? solid->GetTree() : nullptr;
            if (mark == 0 || !tree)
                continue;
            SArcSource source;
            // Each source sits at its tree's box centre, moved into the world by the corpus
            // location.
            source.m_Position.SetTransformed(tree->GetBBox().m_Center, corpus->GetLocation());
            source.m_Colour = GetArcRGB(mark - 1);
            m_ArcSources.push_back(source);

            GmVec3 seen;
            seen.SetTransformed(source.m_Position, camera->GetInverseLocation());
            // Sources behind the camera or too close still attract arcs but cannot become the
            // origin; the negated test also rejects a NaN depth.
            if (!(seen.z >= leastDepth) || seen.z == 0.f)
                continue;
            // Squared distance from the view axis on the z = 1 plane: (1, 0, 2) gives 0.25. The
            // smallest value wins.
            const f32 axis = (seen.x / seen.z) * (seen.x / seen.z) + (seen.y / seen.z) * (seen.y / seen.z);
            if (!origin || axis < originAxis)
            {
                origin = corpus;
                originSource = static_cast<u32>(m_ArcSources.size() - 1);
                originAxis = axis;
            }
        }
    if (!origin)
        return;
    // The origin passed the mark and tree checks above, so every link in this chain is non-null.
    CPlugTree* tree = origin->GetItem()->GetSolid()->GetTree();
    CPlugVisual* visual = tree->GetVisual();
    if (!visual || !visual->IsKindOf(CPlugVisual3D::ClassId))
        return;
    auto* mesh = static_cast<CPlugVisual3D*>(visual);
    const u32 n = mesh->GetVertexCount();
    // At most ArcMaxStartPts starting points and never more than the mesh's vertex count; zero of
    // either means no arcs.
    const u32 k = std::min(m_BranchArcMaxStartPts, n);
    if (k == 0 || !mesh->GetVertices())
        return;

    GmIso4 inSolid;
    tree->GetGlobalLocation(inSolid, true);
    GmIso4 placed;
    // Combines the tree's location within its solid with the corpus location, placing mesh
    // vertices in the world.
    placed.SetProduct(inSolid, origin->GetLocation());

    std::vector<u32> all(n);
    for (u32 i = 0; i < n; ++i)
        all[i] = i;
    CPointTree points(mesh->GetVertices());
    points.Build(std::move(all));
    // k regions chosen by size; each gives one start vertex, the one nearest its box centre.
    const std::vector<u32> picked = points.Select(k);

    CMwNodRef<CPlugVisualLines> lines(new CPlugVisualLines);
    // Two vertices per arc, at 2i and 2i+1; m_ArcTip says which of the two is the tip.
    lines->SetVertexCount(2 * static_cast<u32>(picked.size()));
    CPlugVertex* out = lines->GetVertices();
    const GmVec3& colour = m_ArcSources[originSource].m_Colour;
    for (size_t i = 0; i < picked.size(); ++i)
    {
        const CPlugVertex& start = mesh->GetVertices()[points.NearestToCentre(picked[i])];
        CPlugVertex& root = out[2 * i];
        root.m_Position.SetTransformed(start.m_Position, placed);
        // The normal is carried by the inverse rotation of the placement, and the first segment
        // grows along it.
        root.m_Normal.SetInverseRotated(start.m_Normal, placed);
        root.m_Color[0] = colour.x;
        root.m_Color[1] = colour.y;
        root.m_Color[2] = colour.z;
        root.m_Color[3] = 1.f;
        CPlugVertex& tip = out[2 * i + 1];
        tip = root;
        tip.m_Position = root.m_Position + root.m_Normal * m_BranchArcStepSize;
    }
    // The tip is the odd vertex of each pair.
    m_ArcTip = 1;

    CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
    const f32 black[3] = {0.f, 0.f, 0.f};
    // Emissive black, blended with the two arc blend members.
    shader->SetEmissive(true, black, true);
    shader->SetBlend(m_BranchArcBlendSrc, m_BranchArcBlendDst);
    m_ArcTree = new CPlugTree;
    m_ArcTree->SetVisual(lines.Get(), shader.Get(), false);
    m_ArcTree->SetFlag(CPlugTree::Flag_IsVisible, true);
    m_ArcVisual = lines.Get();
    m_ArcStepCounter = 0;
    // The arc image is cleared only on its first draw; later draws keep what is already there.
    m_ClearArcImage = true;
}

// ---------------------------------------------------------------------------
// Drawing

void CSceneFxVisionK::Render(CHmsCameraDrawer* drawer)
{
    // Draws nothing once torn down; an effect that is fading out still draws.
    if (m_State == EState_Off || !drawer)
        return;
    ResizeImages();
    const u32 now = CSceneToy::GameTimeNow();
    // Stage 2 of the composite is its glow input, and it is absent when the shader has fewer than
    // three stages.
    CPlugBitmapApply* glowStage =
        m_Shaders[5] && m_Shaders[5]->GetBitmapApplyCount() > 2 ? m_Shaders[5]->GetBitmapApply(2) : nullptr;
    // Fx1Value for the glow passes: GlowNewG in the colour channels and GlowRecur in alpha.
    const GmVec4 glowValue{m_GlowNewG, m_GlowNewG, m_GlowNewG, m_GlowRecur};

    if (m_BlurMethod == EBlurMethod_Gaussian)
    {
        if (glowStage)
            glowStage->SetBitmap(m_Images[4].Get());
        drawer->RenderSceneTo(m_Images[0].Get(), 0.f, true, true, false, 7, 0);
        drawer->RenderSceneTo(m_Images[1].Get(), 0.f, true, false, false, 7, 1);
        drawer->DrawPass(m_Images[2].Get(), m_Shaders[1].Get());
        // Blurs image 2 by way of image 3; pass 3 then scales the result into image 4, which the
        // composite reads.
        drawer->Blur(m_Images[2].Get(), m_Images[3].Get(), m_BlurSize, m_BlurRatio, m_BlurAmp);
        CPlugFilePsh::s_Fx1Value = glowValue;
        drawer->DrawPass(m_Images[4].Get(), m_Shaders[3].Get());
    }
    else
    {
        if (glowStage)
            glowStage->SetBitmap(m_Images[2].Get());
        drawer->RenderSceneTo(m_Images[0].Get(), 0.f, true, true, false, 7, 0);
        // Arcs exist only on the FastBilinear path; the Gaussian path neither draws nor steps
        // them.
        if (m_ArcTree)
        {
            drawer->RenderTreeTo(m_Images[5].Get(), 1.f, m_ArcTree.Get(), m_ClearArcImage, 0.f, true, false);
            m_ClearArcImage = false;
            // The period is 1000 / frequency in game-time units: 25 gives 40. The clock is
            // class-wide, so all instances share one step cadence.
            const u32 period = static_cast<u32>(1000.f / std::max(m_BranchArcStepFreq, 1.f));
            // Unsigned subtraction stays correct across a clock wrap.
            if (now - s_LastArcStepTime > period)
            {
                ArcStep();
                s_LastArcStepTime = now;
            }
        }
        drawer->RenderSceneTo(m_Images[1].Get(), 0.f, true, false, false, 7, 1);
        if (m_ArcTree)
            drawer->DrawPass(m_Images[1].Get(), m_Shaders[4].Get());
        // A feedback loop: image 3 takes the four-tap average of image 2 as left by the previous
        // frame, and pass 2 then rebuilds image 2 from it and the fresh glow in image 1, so the
        // glow persists and spreads over frames.
        drawer->DrawPass(m_Images[3].Get(), m_Shaders[0].Get());
        CPlugFilePsh::s_Fx1Value = glowValue;
        drawer->DrawPass(m_Images[2].Get(), m_Shaders[2].Get());
    }

    const f32 fade = m_Fade;
    // The grey weight is scaled by the fade: at fade 0.5 and GrayFactor 1 it is 0.5.
    m_Composite[0] = GmVec4{Third, Third, Third, fade * m_GrayFactor};
    m_Composite[1] = GmVec4{m_GrayRGB.x, m_GrayRGB.y, m_GrayRGB.z, 1.f};
    const f32 gain = fade * m_GlowGain;
    // Alpha is 1 - fade × (1 - GlowLerp): fade 0 gives 1 and full fade gives GlowLerp.
    m_Composite[2] = GmVec4{gain, gain, gain, 1.f - fade * (1.f - m_GlowLerp)};
    drawer->DrawToScreen(m_Shaders[5].Get());

    // The fade advances after drawing, so each frame draws with the previous frame's fade and the
    // first frame draws at 0.
    UpdateFade(now);
}

void CSceneFxVisionK::UpdateFade(u32 now)
{
    // The first frame drawn after a start records the fade-in start in the shared static.
    if (m_State == EState_Started)
    {
        m_State = EState_FadingIn;
        s_FadeInStart = now;
    }
    if (m_State == EState_FadingIn)
    {
        const u32 elapsed = now - s_FadeInStart;
        // A zero duration completes at once. Otherwise the fade is linear: 250 elapsed of 1000
        // gives 0.25.
        if (elapsed > m_DurationStart || m_DurationStart == 0)
        {
            m_Fade = 1.f;
            m_State = EState_On;
        }
        else
        {
            m_Fade = static_cast<f32>(elapsed) / static_cast<f32>(m_DurationStart);
        }
    }
    else if (m_State == EState_On)
    {
        m_Fade = 1.f;
    }
    else if (m_State == EState_FadingOut)
    {
        // The fade-out start is taken on the first fading-out frame, detected through the
        // class-wide previous state.
        if (s_PreviousState != EState_FadingOut)
            s_FadeOutStart = now;
        const u32 elapsed = now - s_FadeOutStart;
        if (elapsed > m_DurationEnd || m_DurationEnd == 0)
        {
            m_Fade = 0.f;
            // Teardown sets the state to Off, so the next Render does nothing.
            Teardown();
        }
        else
        {
            m_Fade = 1.f - static_cast<f32>(elapsed) / static_cast<f32>(m_DurationEnd);
        }
    }
    // Recorded after the transitions, so an Off set by teardown resets the edge detection.
    s_PreviousState = m_State;
}

// ---------------------------------------------------------------------------
// The arcs

GmVec3 CSceneFxVisionK::RandomDeviate(const GmVec3& direction, f32 ratio)
{
    // Rejection-samples a point in the unit disc, scales it by ratio and adds it across the
    // direction in a frame built from that direction, then renormalises; a near-zero result is
    // returned as is. With ratio tan(10°) ≈ 0.176 the deviation is at most about 10 degrees.
    f32 x = 0.f;
    f32 y = 0.f;
    do
    {
        x = Random11();
        y = Random11();
    } while (x * x + y * y > 1.f);
    GmMat3 frame;
    frame.SetFromDir(direction, true);
    GmVec3 offset;
    offset.SetInverseRotated(GmVec3{x * ratio, y * ratio, 0.f}, frame);
    GmVec3 result = direction + offset;
    if (result.Dot(result) > DirEpsilon)
        result = result * (1.f / std::sqrt(result.Dot(result)));
    return result;
}

void CSceneFxVisionK::ArcStep()
{
    if (!m_ArcVisual)
        return;
    // Reseeds the shared generator from m_ArcSeed and stores its next value at the end, so the
    // arcs follow their own seed chain.
    GetMwRandom().Seed(m_ArcSeed);
    ++m_ArcStepCounter;
    const u32 tip = m_ArcTip;
    // Each step writes the new end into the other slot and makes it the tip, so each pair always
    // holds just the latest segment.
    const u32 other = 1 - tip;
    const f32 size = m_BranchArcStepSize;

    // Every DivideSteps steps (0 turns this off), the step splits each arc instead of growing it.
    if (m_BranchArcDivideSteps != 0 && m_ArcStepCounter >= m_BranchArcDivideSteps)
    {
        m_ArcStepCounter = 0;
        const u32 count = m_ArcVisual->GetVertexCount();
        // Splitting doubles the vertex count, so it is skipped at ArcVertexLimit or with no arcs:
        // count 8 (4 arcs) becomes 16.
        if (count < ArcVertexLimit && count > 0)
        {
            m_ArcVisual->SetVertexCount(2 * count);
            CPlugVertex* v = m_ArcVisual->GetVertices();
            const u32 arcs = count / 2;
            const f32 spread = TanDegrees(m_BranchArcDivideAngle);
            for (u32 a = 0; a < arcs; ++a)
            {
                const CPlugVertex e = v[2 * a + tip];
                // A random roll angle in [-π, π]; the two branches leave at DivideAngle on
                // opposite sides of the tip normal.
                const f32 angle = Random11() * std::numbers::pi_v<f32>;
                GmMat3 frame;
                frame.SetFromDir(e.m_Normal, true);
                GmVec3 offset;
                offset.SetInverseRotated(GmVec3{std::cos(angle) * spread, std::sin(angle) * spread, 0.f},
                                         frame);
                const GmVec3 dirs[2] = {(e.m_Normal + offset).GetNormalized(),
                                        (e.m_Normal - offset).GetNormalized()};
                // Arc a keeps its slot, and its twin goes to slot a + arcs, starting from the same
                // tip.
                CPlugVertex* tips[2] = {&v[2 * a + other], &v[2 * (a + arcs) + other]};
                v[2 * (a + arcs) + tip] = e;
                for (u32 j = 0; j < 2; ++j)
                {
                    *tips[j] = e;
                    tips[j]->m_Normal = dirs[j];
                    tips[j]->m_Position = e.m_Position + dirs[j] * size;
                    // Both branches lose DivideILoss of the alpha: 1 with a loss of 0.2 gives 0.8.
                    tips[j]->m_Color[3] = e.m_Color[3] * (1.f - m_BranchArcDivideILoss);
                }
            }
        }
    }
    else
    {
        const f32 deviation = TanDegrees(m_BranchArcStepAngle);
        u32 count = m_ArcVisual->GetVertexCount();
        CPlugVertex* v = m_ArcVisual->GetVertices();
        for (u32 a = 0; 2 * a + 1 < count;)
        {
            const CPlugVertex e = v[2 * a + tip];
            // An arc whose alpha fell below StepKill is removed by moving the last pair into its
            // slot; a is not advanced, so the moved pair is checked too.
            if (e.m_Color[3] < m_BranchArcStepKill)
            {
                v[2 * a] = v[count - 2];
                v[2 * a + 1] = v[count - 1];
                count -= 2;
                continue;
            }
            f32 sum = 0.f;
            GmVec3 colour{0.f, 0.f, 0.f};
            GmVec3 pull{0.f, 0.f, 0.f};
            for (const SArcSource& source : m_ArcSources)
            {
                const GmVec3 d = source.m_Position - e.m_Position;
                // Inverse-distance weights, with 0.001 avoiding division by zero. The colour is
                // the weighted mean; the pull averages d·w², roughly 1/distance toward each
                // source, so near sources dominate.
                const f32 w = 1.f / (std::sqrt(d.Dot(d)) + 0.001f);
                sum += w;
                colour += source.m_Colour * w;
                pull += d * (w * w);
            }
            CPlugVertex& p = v[2 * a + other];
            GmVec3 direction = e.m_Normal;
            if (sum > 0.f)
            {
                colour *= 1.f / sum;
                pull *= 1.f / sum;
                p.m_Color[0] = colour.x;
                p.m_Color[1] = colour.y;
                p.m_Color[2] = colour.z;
                if (pull.Dot(pull) >= DirEpsilon)
                {
                    // Attract 0 keeps the normal; 0.5 weights the normal and the pull direction
                    // equally before renormalising.
                    const GmVec3 blended = e.m_Normal * (1.f - m_BranchArcStepAttract) +
                                           pull.GetNormalized() * m_BranchArcStepAttract;
                    if (blended.Dot(blended) >= DirEpsilon)
                        direction = blended.GetNormalized();
                }
            }
            else
            {
                p.m_Color[0] = e.m_Color[0];
                p.m_Color[1] = e.m_Color[1];
                p.m_Color[2] = e.m_Color[2];
            }
            // Alpha decays by StepILoss each step: from 1 with a loss of 0.05 and StepKill 0.5,
            // the arc dies after 14 steps.
            p.m_Color[3] = e.m_Color[3] * (1.f - m_BranchArcStepILoss);
            direction = RandomDeviate(direction, deviation);
            p.m_Normal = direction;
            p.m_Position = e.m_Position + direction * size;
            ++a;
        }
        // The count only shrinks, and it is written back once after the loop.
        if (count != m_ArcVisual->GetVertexCount())
            m_ArcVisual->SetVertexCount(count);
    }

    m_ArcTip = other;
    if (m_ArcTree)
        m_ArcTree->SetFlag(CPlugTree::Flag_IsVisible, m_ArcVisual->GetVertexCount() > 0);
    m_ArcSeed = GetMwRandom().Next();
}

// ---------------------------------------------------------------------------
// Archive and members

u32 CSceneFxVisionK::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Chunks ClassId to ClassId+3 are versions of one layout, each appending fields: 1 adds the
    // accumulate ratio, 2 the arc settings and 3 GlowLerp. The field order differs from the member
    // table and must stay as it is.
    if (chunkId < ClassId || chunkId > ClassId + 3)
        return CSceneFx::ArchiveChunk(ar, chunkId);
    const u32 version = chunkId - ClassId;
    ar.ArchiveNat32(&m_DurationStart);
    ar.ArchiveNat32(&m_DurationEnd);
    ar.ArchiveReal(&m_GrayFactor, 1);
    // Three reals starting at x rely on the colour's components being contiguous.
    ar.ArchiveReal(&m_GrayRGB.x, 3);
    ar.ArchiveReal(&m_GlowRecur, 1);
    ar.ArchiveReal(&m_GlowGain, 1);
    ar.ArchiveReal(&m_GlowNewG, 1);
    ar.ArchiveNat32(&m_BlurMethod);
    ar.ArchiveNat32(&m_BlurSize);
    ar.ArchiveReal(&m_BlurRatio, 1);
    ar.ArchiveReal(&m_BlurAmp, 1);
    if (version >= 1)
        ar.ArchiveNat32(&m_BitmapAccumSizeRatio);
    if (version >= 2)
    {
        ar.ArchiveNat32(&m_RandomSeed);
        ar.ArchiveNat32(&m_BranchArcBlendSrc);
        ar.ArchiveNat32(&m_BranchArcBlendDst);
        for (GmVec3& colour : m_ArcRGB)
            ar.ArchiveReal(&colour.x, 3);
        ar.ArchiveNat32(&m_BranchArcMaxStartPts);
        ar.ArchiveReal(&m_BranchArcStepFreq, 1);
        ar.ArchiveReal(&m_BranchArcStepSize, 1);
        ar.ArchiveReal(&m_BranchArcStepAngle, 1);
        ar.ArchiveReal(&m_BranchArcStepILoss, 1);
        ar.ArchiveReal(&m_BranchArcStepAttract, 1);
        ar.ArchiveReal(&m_BranchArcStepKill, 1);
        ar.ArchiveNat32(&m_BranchArcDivideSteps);
        ar.ArchiveReal(&m_BranchArcDivideAngle, 1);
        ar.ArchiveReal(&m_BranchArcDivideILoss, 1);
    }
    if (version >= 3)
        ar.ArchiveReal(&m_GlowLerp, 1);
    // Values read pass through the same bounds as member writes.
    if (!ar.IsWriting())
        ApplyBounds();
    return 0;
}

namespace
{
// Relies on the four arc member ids being consecutive.
bool IsArcColour(u32 memberId)
{
    return memberId >= CSceneFxVisionK::Member_Arc0RGB && memberId <= CSceneFxVisionK::Member_Arc3RGB;
}
} // namespace

u32 CSceneFxVisionK::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const u32 memberId = MwCurrentMemberId(path);
    if (!IsArcColour(memberId))
        return CSceneFx::VirtualGet(path, out);
    // The index comes from the member id: Arc2RGB reads m_ArcRGB[2].
    const GmVec3& colour = m_ArcRGB[memberId - Member_Arc0RGB];
    path->Pop(nullptr);
    u32 component = 0;
    // A further path step selects one component from 0 to 2; 3 or a step that is not an index
    // fails with NullOrRange.
    if (path->HasCurrent())
    {
        if (path->PopIndex(&component) != MwParam_Ok || component > 2)
            return MwParam_NullOrRange;
        const f32 values[3] = {colour.x, colour.y, colour.z};
        if (out)
        {
            *out->Scratch<f32>() = values[component];
            out->m_Value = out->Scratch<f32>();
        }
        return MwParam_Ok;
    }
    // Without a further step the whole colour is answered; with a null out, only the status is
    // returned.
    if (out)
    {
        *out->Scratch<GmVec3>() = colour;
        out->m_Value = out->Scratch<GmVec3>();
    }
    return MwParam_Ok;
}

u32 CSceneFxVisionK::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 memberId = MwCurrentMemberId(path);
    if (IsArcColour(memberId))
    {
        GmVec3& colour = m_ArcRGB[memberId - Member_Arc0RGB];
        path->Pop(nullptr);
        // A null value is refused after the member has been consumed from the path.
        if (!value)
            return MwParam_NullOrRange;
        u32 component = 0;
        if (path->HasCurrent())
        {
            if (path->PopIndex(&component) != MwParam_Ok || component > 2)
                return MwParam_NullOrRange;
            // A component write expects one float, while a whole write expects a GmVec3.
            const f32 v = *static_cast<const f32*>(value);
            (component == 0 ? colour.x : component == 1 ? colour.y : colour.z) = v;
            return MwParam_Ok;
        }
        colour = *static_cast<const GmVec3*>(value);
        return MwParam_Ok;
    }
    switch (memberId)
    {
    case Member_NewRandomSeed:
        path->Pop(nullptr);
        NewRandomSeed();
        return MwParam_Ok;
    // These hooked members go through their setters, so member writes get the same bounds as
    // loading.
    case Member_BASizeRatio:
    case Member_BlurSize:
    {
        u32 natural = 0;
        if (!MwTakeValue(path, value, natural))
            return MwParam_NullOrRange;
        if (memberId == Member_BASizeRatio)
            SetBASizeRatio(natural);
        else
            SetBlurSize(natural);
        return MwParam_Ok;
    }
    case Member_BlurRatio:
    case Member_ArcStepFreq:
    {
        f32 real = 0.f;
        if (!MwTakeValue(path, value, real))
            return MwParam_NullOrRange;
        if (memberId == Member_BlurRatio)
            SetBlurRatio(real);
        else
            SetArcStepFreq(real);
        return MwParam_Ok;
    }
    // Everything else, plain members included, goes to the base.
    default:
        return CSceneFx::VirtualSet(path, value);
    }
}

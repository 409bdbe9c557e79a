/*
 * Carries a cloud of floating text lines and spinning cubes along a keyed route. Rebuild makes one
 * child of the solid's tree per line and per cube, then places each at a random point in a box of
 * half-extents Length, Height and Width. Behave runs as an update mech once SwitchOn installs it.
 * Each frame it advances the route position by speed times frame time, and past speed times period
 * it starts over and rebuilds the cloud. It evaluates the route for the toy's location, pulses
 * each line's scale, turns each cube and moves the looping sound. Member writes, archive reads and
 * OnLoaded all end in Rebuild.
 */
#include "scene/toys/SceneToySubway.h"

#include "anim/FuncKeysPath.h"
#include "audio/PlugSound.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/MwRandom.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwMemberSteps.h"
#include "geometry/GmQuat.h"
#include "hms/HmsItem.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisual2D.h"
#include "plug/visual/PlugVisualBox.h"
#include "plug/visual/PlugVisualTextQuaded.h"
#include "scene/ScenePath.h"
#include "scene/SceneSector.h"
#include "system/SystemNodArchive.h"

#include <cmath>
#include <cstring>

MW_REGISTER_CLASS(CSceneToySubway, CSceneToy)

namespace
{
// Plain members are read and written as fields. Shaping members go through VirtualSet so a change
// rebuilds the cloud. Node members are both read and written through the virtual calls.
constexpr u32 SubwayPlain = MwAccess_Read | MwAccess_Write;
constexpr u32 SubwayShaping = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
constexpr u32 SubwayNode = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
constexpr f32 SubwayTwoPi = 6.2831855f;
constexpr f32 SubwayPi = 3.1415927f;
// Line i shows entry i modulo the count of these texts, so lines beyond the count repeat them.
constexpr const char* s_SubwayTexts[CSceneToySubway::TextCount] = {
    "0 -1 www  im hip wm weh@com hdhghh",
    "m_Mechs.AddFastCall(this,(CallMethod) &CSceneToySubway::Behave,EMwScheme_Update);",
    "typedef interface IAudioMediaStream IAudioMediaStream;",
    "void __RPC_USER MIDL_user_free( void __RPC_FAR * ); ",
    "/* [in] */ const WAVEFORMATEX __RPC_FAR *lpWaveFormat);"};

// One draw of the process-wide generator in [0, 1].
f32 SubwayRandom()
{
    return static_cast<f32>(GetMwRandom().Next()) / 32767.f;
}

// The angle back under 2 pi by one remainder (an angle exactly on a
// multiple stays at 2 pi, as repeated subtraction leaves it).
f32 SubwayWrap(f32 a)
{
    // Values at or under 2 pi, and NaN, come back unchanged, and negative angles are not raised.
    // For example 7.0 becomes 7.0 - 6.2832 = 0.7168.
    if (!(a > SubwayTwoPi))
        return a;
    const f32 r = std::fmod(a, SubwayTwoPi);
    return r == 0.f ? SubwayTwoPi : r;
}

// Derivative of the route's position with respect to its parameter at t.
GmVec3 SubwayPathVelocity(CScenePath& path, f32 t)
{
    // The route-wide parameter t is turned into the segment's own key parameter before the tangent
    // is taken.
    const u32 segment = path.FindSegment(t);
    CFuncKeysPath* keys = segment == CScenePath::NoSegment ? nullptr : path.GetSegment(segment);
    const u32 n = keys ? keys->GetKeyCount() : 0;
    if (n < 2)
        return {0.f, 0.f, 0.f};
    const f32* x = keys->GetXs().GetData();
    // For example, with segment 1, a first segment of cumulative length 10, t = 12 and x[0] = 0,
    // the parameter is 2.
    const f32 param = x[0] + (segment == 0 ? t : t - path.GetCumulativeLength(segment - 1));
    GmVec3 tangent{0.f, 0.f, 0.f};
    u32 lower = 0;
    keys->GetTangent(param, tangent, lower);
    // Mode 4 runs its curve over the whole key range, the others key to key.
    f32 span = x[n - 1] - x[0];
    // For keys at 0, 4, 6 and 10 in a key-to-key mode, parameter 5 gives lower = 1 and a span of 6
    // - 4 = 2. When lower is the last key, the whole range is kept.
    if (keys->GetDrawMode() != CFuncKeysPath::BetaSpline && lower + 1 < n)
        span = x[lower + 1] - x[lower];
    // Dividing by the span gives the rate per unit of key parameter; a span of zero or less gives
    // no velocity.
    return span > 0.f ? tangent * (1.f / span) : GmVec3{0.f, 0.f, 0.f};
}

// The node as T when it is of T's class, else null (and a node read from a
// file with no other holder is let go).
template <class T>
T* SubwayTake(CMwNod* nod)
{
    if (nod && nod->IsKindOf(T::ClassId))
        return static_cast<T*>(nod);
    // A node of the wrong class is wrapped here so that the reference is released when the
    // function returns.
    const CMwNodRef<CMwNod> dropped(nod);
    return nullptr;
}

// Sets one colour member: the whole colour or the component the path names.
u32 SubwaySetColour(CMwMemberPath* path, const void* value, GmVec3& colour)
{
    // This pops the member's own step; any step still left is the index of a colour component.
    path->Pop(nullptr);
    if (!value)
        return MwParam_NullOrRange;
    if (path->HasCurrent())
    {
        u32 component = 0;
        // Only indices 0, 1 and 2 (x, y, z) are accepted; anything else, or a failed index, is
        // refused without changing the colour.
        if (path->PopIndex(&component) != MwParam_Ok || component > 2)
            return MwParam_NullOrRange;
        const f32 v = *static_cast<const f32*>(value);
        (component == 0 ? colour.x : component == 1 ? colour.y : colour.z) = v;
        return MwParam_Ok;
    }
    // Without an index, the value is read as a whole three-real colour.
    colour = *static_cast<const GmVec3*>(value);
    return MwParam_Ok;
}
} // namespace

// These are the reflection descriptions of the toy's members. Their ids, names and access sets
// decide which writes reach VirtualSet.
struct CSceneToySubway::SMwMembers
{
    using C = CSceneToySubway;
    static inline CMwMemberInfoClass Path =
        MwMemberClass(Member_Path, "Path", MW_NO_FIELD, "Path", SubwayNode, MwToolFlags_Default,
                      &CScenePath::s_MwClassInfo);
    static inline CMwMemberInfo SubwayPeriod =
        MwMemberValue(EMwType_Real, Member_SubwayPeriod, "SubwayPeriod", MW_FIELD(C, m_SubwayPeriod),
                      "Period", SubwayPlain);
    static inline CMwMemberInfo SubwaySpeed = MwMemberValue(EMwType_Real, Member_SubwaySpeed, "SubwaySpeed",
                                                            MW_FIELD(C, m_SubwaySpeed), "Speed", SubwayPlain);
    static inline CMwMemberInfoAction SwitchOn =
        MwMemberAction(Member_SwitchOn, "SwitchOn", MW_ACTION(C, SwitchOn), "SwitchOn", MwAccess_Write);
    static inline CMwMemberInfoAction SwitchOff =
        MwMemberAction(Member_SwitchOff, "SwitchOff", MW_ACTION(C, SwitchOff), "SwitchOff", MwAccess_Write);
    static inline CMwMemberInfoAction CreateDefaultPathFromCurrentLocation =
        MwMemberAction(Member_CreateDefaultPathFromCurrentLocation, "CreateDefaultPathFromCurrentLocation",
                       MW_ACTION(C, CreateDefaultPathFromCurrentLocation), "CreateDefault", MwAccess_Write);
    static inline CMwMemberInfo DefaultPathLength =
        MwMemberValue(EMwType_Real, Member_DefaultPathLength, "DefaultPathLength",
                      MW_FIELD(C, m_DefaultPathLength), "DefaultPathLength", SubwayPlain);
    static inline CMwMemberInfo LineCount =
        MwMemberValue(EMwType_Natural, Member_LineCount, "LineCount", MW_NO_FIELD, "LineCount",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet);
    static inline CMwMemberInfo CubeCount =
        MwMemberValue(EMwType_Natural, Member_CubeCount, "CubeCount", MW_NO_FIELD, "CubeCount",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet);
    static inline CMwMemberInfo Height =
        MwMemberValue(EMwType_Real, Member_Height, "Height", MW_FIELD(C, m_Height), "Height", SubwayShaping);
    static inline CMwMemberInfo Width =
        MwMemberValue(EMwType_Real, Member_Width, "Width", MW_FIELD(C, m_Width), "Width", SubwayShaping);
    static inline CMwMemberInfo Length =
        MwMemberValue(EMwType_Real, Member_Length, "Length", MW_FIELD(C, m_Length), "Length", SubwayShaping);
    static inline CMwMemberInfoClass SubwaySound =
        MwMemberClass(Member_SubwaySound, "SubwaySound", MW_NO_FIELD, "SubwaySound", SubwayNode,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass Font = MwMemberClass(
        Member_Font, "Font", MW_NO_FIELD, "Font", SubwayNode, MwToolFlags_Default, &CPlugFont::s_MwClassInfo);
    static inline CMwMemberInfo LineHeight =
        MwMemberValue(EMwType_Real, Member_LineHeight, "LineHeight", MW_FIELD(C, m_LineHeight), "LineHeight",
                      SubwayShaping);
    static inline CMwMemberInfo LetterScaleX =
        MwMemberValue(EMwType_Real, Member_LetterScaleX, "LetterScaleX", MW_FIELD(C, m_LetterScaleX),
                      "LetterScaleX", SubwayShaping);
    static inline CMwMemberInfo LetterScaleY =
        MwMemberValue(EMwType_Real, Member_LetterScaleY, "LetterScaleY", MW_FIELD(C, m_LetterScaleY),
                      "LetterScaleY", SubwayShaping);
    static inline CMwMemberInfo LetterScalePeriod =
        MwMemberValue(EMwType_Real, Member_LetterScalePeriod, "LetterScalePeriod",
                      MW_FIELD(C, m_LetterScalePeriod), "LetterScalePeriod", SubwayShaping);
    static inline CMwMemberInfo LetterColor =
        MwMemberValue(EMwType_Color, Member_LetterColor, "LetterColor", MW_FIELD(C, m_LetterColor),
                      "LetterColor", SubwayShaping);
    static inline CMwMemberInfo CubePeriod =
        MwMemberValue(EMwType_Real, Member_CubePeriod, "CubePeriod", MW_FIELD(C, m_CubePeriod), "CubePeriod",
                      SubwayShaping);
    static inline CMwMemberInfo CubeSize = MwMemberValue(EMwType_Real, Member_CubeSize, "CubeSize",
                                                         MW_FIELD(C, m_CubeSize), "CubeSize", SubwayShaping);
    static inline CMwMemberInfo CubeColor = MwMemberValue(
        EMwType_Color, Member_CubeColor, "CubeColor", MW_FIELD(C, m_CubeColor), "CubeColor", SubwayShaping);
    static inline CMwMemberInfo IsRootRotated =
        MwMemberValue(EMwType_Bool, Member_IsRootRotated, "IsRootRotated", MW_FIELD(C, m_IsRootRotated),
                      "IsRootRotated", SubwayPlain);
    static inline CMwMemberInfo UseCubeFiles =
        MwMemberValue(EMwType_Bool, Member_UseCubeFiles, "UseCubeFiles", MW_FIELD(C, m_UseCubeFiles),
                      "m_UseCubeFiles", SubwayShaping);
    static inline CMwMemberInfo* const Table[] = {&Path,
                                                  &SubwayPeriod,
                                                  &SubwaySpeed,
                                                  &SwitchOn,
                                                  &SwitchOff,
                                                  &CreateDefaultPathFromCurrentLocation,
                                                  &DefaultPathLength,
                                                  &LineCount,
                                                  &CubeCount,
                                                  &Height,
                                                  &Width,
                                                  &Length,
                                                  &SubwaySound,
                                                  &Font,
                                                  &LineHeight,
                                                  &LetterScaleX,
                                                  &LetterScaleY,
                                                  &LetterScalePeriod,
                                                  &LetterColor,
                                                  &CubePeriod,
                                                  &CubeSize,
                                                  &CubeColor,
                                                  &IsRootRotated,
                                                  &UseCubeFiles};
};
MW_REGISTER_MEMBERS(CSceneToySubway, CSceneToySubway::SMwMembers::Table)

CSceneToySubway::CSceneToySubway()
{
    // Behave is only registered here; SwitchOn installs the mechs and SwitchOff uninstalls them.
    m_Mechs.AddFastCall(this, &CSceneToySubway::Behave, EMwScheme_Update);
    m_TextLines.Reserve(TextCount);
    for (const char* text : s_SubwayTexts)
        m_TextLines.Add(CFastString(text));
    // The item gets a new solid with an empty tree, which Rebuild fills with one child per line
    // and per cube. The local reference lasts only for this constructor.
    const CMwNodRef<CPlugSolid> solid(new CPlugSolid);
    solid->SetTree(new CPlugTree);
    GetItem()->SetSolid(solid.Get());
}

CSceneToySubway::~CSceneToySubway()
{
    // The route, the sound and the font are released explicitly in the destructor.
    m_Path.Reset();
    m_SubwaySound.Reset();
    m_Font.Reset();
}

// ---------------------------------------------------------------- held nodes

void CSceneToySubway::SetPath(CScenePath* path)
{
    m_Path = path;
}

void CSceneToySubway::SetSound(CPlugSound* sound)
{
    m_SubwaySound = sound;
}

void CSceneToySubway::SetFont(CPlugFont* font)
{
    // Without a font, the system font file is loaded as the fallback, and whatever that load
    // returns is held.
    if (!font)
        font = static_cast<CPlugFont*>(LoadPresentSystemNod(SystemFontFile, CPlugFont::ClassId));
    m_Font = font;
}

void CSceneToySubway::StartSound()
{
    // Nothing plays outside a scene or without a sound; the sound is set to loop before it plays.
    if (!GetScene() || !m_SubwaySound)
        return;
    m_SubwaySound->SetIsLooping(true);
    PlaySoundAt(m_SubwaySound.Get(), nullptr);
}

// ---------------------------------------------------------------- members

u32 CSceneToySubway::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    // These report the counts actually built, which Rebuild caps at MaxCount, and not the wanted
    // counts.
    case Member_LineCount:
        return MwAnswerValue<u32>(path, out, m_Lines.GetCount());
    case Member_CubeCount:
        return MwAnswerValue<u32>(path, out, m_Cubes.GetCount());
    case Member_Path:
        return MwAnswerNod(path, out, m_Path.Get());
    case Member_SubwaySound:
        return MwAnswerNod(path, out, m_SubwaySound.Get());
    case Member_Font:
        return MwAnswerNod(path, out, m_Font.Get());
    default:
        return CSceneToy::VirtualGet(path, out);
    }
}

u32 CSceneToySubway::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    switch (id)
    {
    case Member_Path:
    case Member_Font:
    case Member_SubwaySound:
    {
        // The node currently held for this member. A path that goes on past the member is
        // forwarded into that node rather than replacing it.
        CMwNod* held = id == Member_Path   ? static_cast<CMwNod*>(m_Path.Get())
                       : id == Member_Font ? static_cast<CMwNod*>(m_Font.Get())
                                           : static_cast<CMwNod*>(m_SubwaySound.Get());
        u32 result = MwParam_Ok;
        if (MwForwardPastNod(path, held, result, [&](CMwNod& n) { return n.ParamSet(path, value); }))
            return result;
        const u32 needed = id == Member_Path   ? CScenePath::ClassId
                           : id == Member_Font ? CPlugFont::ClassId
                                               : CPlugSound::ClassId;
        // A null node is accepted and clears the member (the font falls back to the system font).
        // A node of another class is refused and nothing changes.
        if (nod && !nod->IsKindOf(needed))
            return MwParam_NotFound;
        if (id == Member_Path)
            SetPath(static_cast<CScenePath*>(nod));
        else if (id == Member_Font)
            SetFont(static_cast<CPlugFont*>(nod));
        else
        {
            SetSound(static_cast<CPlugSound*>(nod));
            // A new sound starts at once when the toy is in a scene.
            StartSound();
        }
        return MwParam_Ok;
    }
    case Member_LineCount:
    case Member_CubeCount:
    {
        u32 v = 0;
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        (id == Member_LineCount ? m_WantedLineCount : m_WantedCubeCount) = v < MaxCount ? v : MaxCount;
        Rebuild();
        return MwParam_Ok;
    }
    case Member_Height:
    case Member_Width:
    case Member_Length:
    case Member_LineHeight:
    case Member_LetterScaleX:
    case Member_LetterScaleY:
    case Member_LetterScalePeriod:
    case Member_CubePeriod:
    case Member_CubeSize:
    {
        f32 v = 0.f;
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        // Each of the nine real members picks its field here, and any write rebuilds the cloud.
        f32* field = id == Member_Height              ? &m_Height
                     : id == Member_Width             ? &m_Width
                     : id == Member_Length            ? &m_Length
                     : id == Member_LineHeight        ? &m_LineHeight
                     : id == Member_LetterScaleX      ? &m_LetterScaleX
                     : id == Member_LetterScaleY      ? &m_LetterScaleY
                     : id == Member_LetterScalePeriod ? &m_LetterScalePeriod
                     : id == Member_CubePeriod        ? &m_CubePeriod
                                                      : &m_CubeSize;
        *field = v;
        Rebuild();
        return MwParam_Ok;
    }
    case Member_UseCubeFiles:
    {
        u32 v = 0;
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        m_UseCubeFiles = v;
        Rebuild();
        return MwParam_Ok;
    }
    case Member_LetterColor:
    case Member_CubeColor:
    {
        // The cloud is rebuilt only when the colour write succeeded.
        const u32 result =
            SubwaySetColour(path, value, id == Member_LetterColor ? m_LetterColor : m_CubeColor);
        if (result == MwParam_Ok)
            Rebuild();
        return result;
    }
    default:
        return CSceneToy::VirtualSet(path, value);
    }
}

void CSceneToySubway::SwitchOn()
{
    m_Mechs.InstallAll();
}

void CSceneToySubway::SwitchOff()
{
    m_Mechs.UninstallAll();
    // Switching off also returns the toy to the start of its route.
    ResetPosition();
}

// ---------------------------------------------------------------- archive

u32 CSceneToySubway::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case Chunk_Path:
    {
        CMwNod* nod = m_Path.Get();
        // The reference is written from the held route, or read into the local and then
        // class-checked before it is held.
        ar.ArchiveNodRef(nod);
        if (!ar.IsWriting())
            SetPath(SubwayTake<CScenePath>(nod));
        return 0;
    }
    case Chunk_Shape:
    {
        // The real members, the two wanted counts, the two three-real colours, the font and the
        // sound follow in this fixed order both when writing and when reading.
        ar.ArchiveReal(&m_SubwayPeriod);
        ar.ArchiveReal(&m_SubwaySpeed);
        ar.ArchiveReal(&m_Height);
        ar.ArchiveReal(&m_Width);
        ar.ArchiveReal(&m_Length);
        ar.ArchiveReal(&m_LineHeight);
        ar.ArchiveNat32(&m_WantedLineCount);
        ar.ArchiveNat32(&m_WantedCubeCount);
        ar.ArchiveReal(&m_LetterScaleX);
        ar.ArchiveReal(&m_LetterScaleY);
        ar.ArchiveReal(&m_LetterScalePeriod);
        ar.ArchiveReal(&m_LetterColor.x, 3);
        ar.ArchiveReal(&m_CubeSize);
        ar.ArchiveReal(&m_CubePeriod);
        ar.ArchiveReal(&m_CubeColor.x, 3);
        CMwNod* font = m_Font.Get();
        ar.ArchiveNodRef(font);
        CMwNod* sound = m_SubwaySound.Get();
        ar.ArchiveNodRef(sound);
        if (!ar.IsWriting())
        {
            // Counts read from a file are capped like counts set through members.
            if (m_WantedLineCount > MaxCount)
                m_WantedLineCount = MaxCount;
            if (m_WantedCubeCount > MaxCount)
                m_WantedCubeCount = MaxCount;
            // A font of the wrong class becomes null here, so SetFont falls back to the system
            // font.
            SetFont(SubwayTake<CPlugFont>(font));
            // The sound is held but not started; OnAddedToScene starts it.
            SetSound(SubwayTake<CPlugSound>(sound));
        }
        return 0;
    }
    case Chunk_Flags:
        ar.ArchiveBool(&m_IsRootRotated);
        ar.ArchiveBool(&m_UseCubeFiles);
        return 0;
    default:
        return CSceneToy::ArchiveChunk(ar, chunkId);
    }
}

void CSceneToySubway::OnLoaded()
{
    // The fallback font is set before Rebuild so that lines built without a quaded text visual
    // still get glyphs.
    if (!m_Font)
        SetFont(nullptr);
    Rebuild();
    CSceneToy::OnLoaded();
}

void CSceneToySubway::OnAddedToScene()
{
    // The base class runs first. A toy placed without a route gets a default one from where it
    // stands, and then its sound starts.
    CSceneToy::OnAddedToScene();
    if (!m_Path)
        CreateDefaultPathFromCurrentLocation();
    StartSound();
}

// ---------------------------------------------------------------- cloud

GmVec3 CSceneToySubway::RandomCloudPoint() const
{
    const f32 r1 = SubwayRandom();
    const f32 r2 = SubwayRandom();
    const f32 r3 = SubwayRandom();
    // Each axis is uniform within plus or minus its extent, for example Length 10 and r3 = 0.25
    // give x = -5.
    return {-m_Length + 2.f * m_Length * r3, -m_Height + 2.f * m_Height * r2, -m_Width + 2.f * m_Width * r1};
}

void CSceneToySubway::BuildLine(CPlugTree* child, u32 i, const f32 (&colour)[4])
{
    const CFastString& text = m_TextLines[i % m_TextLines.GetCount()];
    // The text size is the line height across and 1 in the other direction.
    const GmVec2 size{m_LineHeight, 1.f};
    child->SetUseLocation(true);
    child->SetLocationTranslation(RandomCloudPoint());
    CPlugVisual* visual = child->GetVisual();
    // A visual that already holds quaded text only gets its text replaced. Otherwise the font
    // fills the child with a new visual, which then uses unlit vertex colours, blend (1, 1) and
    // both faces.
    if (visual && visual->IsKindOf(CPlugVisualTextQuaded::ClassId))
        static_cast<CPlugVisualTextQuaded*>(visual)->SetText(text.GetLength(), text.GetText(), size, colour);
    else if (m_Font)
    {
        m_Font->FillTextVisual(child, text.GetLength(), text.GetText(), size, colour, false);
        visual = child->GetVisual();
        if (visual)
            visual->SetUseColorVertex(true);
        if (CPlugShader* shader = child->GetShader())
        {
            if (shader->IsKindOf(CPlugShaderGeneric::ClassId))
                static_cast<CPlugShaderGeneric*>(shader)->SetVertexColorLighting(false, false);
            if (shader->IsKindOf(CPlugShaderApply::ClassId))
                static_cast<CPlugShaderApply*>(shader)->SetBlend(1, 1);
            shader->SetIsDoubleSided(true);
        }
    }
    if (!visual)
        return;
    // The line fades from its middle to black at its two ends; a line of no
    // width keeps the full colour.
    visual->UpdateBBox();
    const f32 cx = visual->GetBBox().m_Center.x;
    const f32 hx = visual->GetBBox().m_HalfSize.x;
    const auto fade = [&](f32 x, f32* c)
    {
        // k is 1 at the box centre and 0 at either edge. For example, with a half width of 4, a
        // vertex 2 from the centre gets half the colour. The fourth channel is not touched.
        const f32 k = hx > 0.f ? 1.f - std::fabs(x - cx) / hx : 1.f;
        for (u32 n = 0; n < 3; ++n)
            c[n] = k * colour[n];
    };
    // The 2D and 3D vertex blocks are walked until the cursor goes negative, and each call moves
    // the cursor on.
    for (s32 cursor = visual->Vertex2DBlocksBegin(); cursor >= 0;)
    {
        u32 count = 0;
        CPlugVertex2D* data = nullptr;
        visual->Vertex2DBlocksNext(cursor, count, data);
        for (u32 v = 0; data && v < count; ++v)
            fade(data[v].m_Position.x, data[v].m_Color);
    }
    for (s32 cursor = visual->Vertex3DBlocksBegin(); cursor >= 0;)
    {
        u32 count = 0;
        CPlugVertex* data = nullptr;
        visual->Vertex3DBlocksNext(cursor, count, data);
        for (u32 v = 0; data && v < count; ++v)
            fade(data[v].m_Position.x, data[v].m_Color);
    }
    // The flags are added only when the geometry is not already static, so a visual already marked
    // static is not flagged as changed again.
    if (!visual->HasFlag(CPlugVisual::Flag_IsGeometryStatic))
        visual->AddFlags(CPlugVisual::Flag_IsGeometryStatic | CPlugVisual::Flag_GeometryChanged);
}

void CSceneToySubway::BuildCube(CPlugTree* child, u32 j, CPlugVisual* box, const f32 (&colour)[4])
{
    // Old children are removed first, so repeated rebuilds do not stack models.
    child->DeleteAllChilds();
    bool loaded = false;
    if (m_UseCubeFiles)
    {
        CMwNod* nod = nullptr;
        // Cube j uses file j modulo 5.
        const bool found = LoadNodByName(CubeFiles[j % 5], nod, CPlugSolid::ClassId);
        const CMwNodRef<CMwNod> held(nod); // the instance holds the solid as its model
        CPlugTree* tree = found && nod && nod->IsKindOf(CPlugSolid::ClassId)
                              ? static_cast<CPlugSolid*>(nod)->GetTree()
                              : nullptr;
        if (tree)
        {
            child->AddChild(tree->Instantiate());
            loaded = true;
        }
    }
    // Without a loaded model, the child shows the box shared by this rebuild, tinted with the cube
    // colour on a double-sided, frame-additive shader.
    if (!loaded)
    {
        child->SetVisual(box, nullptr, false);
        if (CPlugShader* shader = child->GetShader())
        {
            if (shader->IsKindOf(CPlugShaderGeneric::ClassId))
                static_cast<CPlugShaderGeneric*>(shader)->SetColors(colour, true, true);
            if (shader->IsKindOf(CPlugShaderMaterial::ClassId))
                static_cast<CPlugShaderMaterial*>(shader)->SetIsFrameAdditive(true);
            shader->SetIsDoubleSided(true);
        }
    }
    SSubwayCube& cube = m_Cubes[j];
    // Starting angles are spread evenly, for example 4 cubes start at 0, pi/2, pi and 3 pi/2.
    cube.Angle = SubwayTwoPi * static_cast<f32>(j) / static_cast<f32>(m_Cubes.GetCount());
    const f32 r1 = SubwayRandom();
    const f32 r2 = SubwayRandom();
    const f32 r3 = SubwayRandom();
    // The spin axis is a random direction in the cube [-1, 1]^3, normalised unless it is almost
    // zero.
    GmVec3 d{2.f * r3 - 1.f, 2.f * r2 - 1.f, 2.f * r1 - 1.f};
    if (d.Dot(d) > 1e-10f)
        d.Normalize();
    cube.Axis.SetFromDir(d, false);
    child->SetUseLocation(true);
    child->SetLocationTranslation(RandomCloudPoint());
}

void CSceneToySubway::Rebuild()
{
    CPlugTree* tree = GetTree();
    if (!tree)
    {
        SetTree(new CPlugTree); // the solid owns it
        tree = GetTree();
    }
    const f32 letter[4] = {m_LetterColor.x, m_LetterColor.y, m_LetterColor.z, 1.f};
    const u32 lines = m_WantedLineCount < MaxCount ? m_WantedLineCount : MaxCount;
    const u32 cubes = m_WantedCubeCount < MaxCount ? m_WantedCubeCount : MaxCount;
    // Children are recreated only when the total count changes; otherwise the existing ones are
    // reused, lines first and then cubes.
    if (tree->GetChildCount() != lines + cubes)
    {
        tree->DeleteAllChilds();
        for (u32 i = 0; i < lines + cubes; ++i)
            tree->AddChild(new CPlugTree);
    }
    m_Lines.SetCount(lines);
    // With no lines the array is also cleared.
    if (lines == 0)
        m_Lines.Clear();
    for (u32 i = 0; i < lines; ++i)
    {
        // With 4 lines, line i gets PhaseX = i pi/2, and PhaseY leads it by pi/3.
        m_Lines[i].PhaseX = SubwayTwoPi * static_cast<f32>(i) / static_cast<f32>(lines);
        m_Lines[i].PhaseY = m_Lines[i].PhaseX + SubwayPi / 3.f;
        BuildLine(tree->GetChild(i), i, letter);
    }
    if (cubes > 0)
    {
        // One box of CubeSize per side serves every cube built in this pass. Its red fill is
        // overridden by the shader colours BuildCube sets.
        const CMwNodRef<CPlugVisualBox> box(new CPlugVisualBox);
        const f32 red[4] = {1.f, 0.f, 0.f, 1.f};
        box->FillBox(m_CubeSize, m_CubeSize, m_CubeSize, red);
        const f32 colour[4] = {m_CubeColor.x, m_CubeColor.y, m_CubeColor.z, 1.f};
        m_Cubes.SetCount(cubes);
        for (u32 j = 0; j < cubes; ++j)
            BuildCube(tree->GetChild(lines + j), j, box.Get(), colour);
    }
    else
        m_Cubes.Clear(); // no cube built: no record left over
    // The root turns a quarter turn about Y only while the flag is set; clearing the flag leaves
    // any earlier root location as it was.
    if (m_IsRootRotated)
    {
        GmIso4 location;
        location.SetIdentity();
        location.m_Rot.RotateY(SubwayPi / 2.f);
        tree->SetLocation(location);
        tree->SetUseLocation(true);
    }
    tree->UpdateBBox(false);
}

// ---------------------------------------------------------------- motion

void CSceneToySubway::Behave()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // Without a command buffer the frame time is 0 and nothing moves.
    const f32 dt = core ? core->GetTimer().GetFrameSeconds() : 0.f;
    GmVec3 velocity{0.f, 0.f, 0.f};
    // Only the first segment's keys decide whether the toy is still on its route.
    CFuncKeysPath* keys = m_Path && m_Path->GetSegmentCount() ? m_Path->GetSegment(0) : nullptr;
    if (m_Path)
    {
        m_PathPosition += dt * m_SubwaySpeed;
        // For example, speed 5 and period 20 restart the ride at 100 and redraw the whole cloud.
        if (m_PathPosition > m_SubwaySpeed * m_SubwayPeriod)
        {
            m_PathPosition = 0.f;
            Rebuild();
        }
    }
    // A path without a segment is not ridden.
    const u32 keyCount = keys ? keys->GetKeyCount() : 0;
    // Past the last key of the first segment, the toy stays where it is until the loop restarts.
    // The sound is still placed, with zero velocity.
    if (keyCount && keys->GetXs()[keyCount - 1] > m_PathPosition)
    {
        GmIso4 location;
        CSceneSector* sector = nullptr;
        u32 hint = 0;
        m_Path->Evaluate(m_PathPosition, location, sector, hint);
        velocity = SubwayPathVelocity(*m_Path, m_PathPosition) * m_SubwaySpeed;
        SetLocation(location, nullptr);

        CPlugTree* tree = GetTree();
        // A period of 0 or less gives no motion.
        const f32 u = m_LetterScalePeriod > 0.f ? SubwayTwoPi * dt / m_LetterScalePeriod : 0.f;
        for (u32 i = 0; i < m_Lines.GetCount(); ++i)
        {
            SSubwayLine& line = m_Lines[i];
            line.PhaseX = SubwayWrap(line.PhaseX + u);
            line.PhaseY = SubwayWrap(line.PhaseY + u);
            // For example, LetterScaleX 0.5 at phase 0 stretches the line to 1.5 across.
            const f32 sx = 1.f + m_LetterScaleX * std::cos(line.PhaseX);
            const f32 sy = 1.f + m_LetterScaleY * std::sin(line.PhaseY);
            CPlugTree* child = tree && i < tree->GetChildCount() ? tree->GetChild(i) : nullptr;
            if (!child)
                continue;
            GmMat3 rotation = child->GetLocation().m_Rot;
            // The first two columns are replaced by pure axis scales, which drops any earlier turn
            // in them; the third column is kept.
            rotation.SetColumn(0, GmVec3{sx, 0.f, 0.f});
            rotation.SetColumn(1, GmVec3{0.f, sy, 0.f});
            child->SetLocationRotation(rotation);
        }
        const f32 turn = m_CubePeriod > 0.f ? SubwayTwoPi * dt / m_CubePeriod : 0.f;
        for (u32 j = 0; j < m_Cubes.GetCount(); ++j)
        {
            SSubwayCube& cube = m_Cubes[j];
            cube.Angle = SubwayWrap(cube.Angle + turn);
            GmMat3 rotation;
            rotation.SetIdentity();
            // Each cube turns about X by its angle, and that turn is then multiplied by its random
            // axis frame.
            rotation.RotateX(cube.Angle);
            rotation.PreMultiply(cube.Axis);
            const u32 index = m_Lines.GetCount() + j;
            if (tree && index < tree->GetChildCount())
                tree->GetChild(index)->SetLocationRotation(rotation);
        }
    }
    if (m_SubwaySound)
    {
        const GmIso4* own = GetLocation(nullptr);
        // The sound follows the toy (or the origin when the toy has no location), and its velocity
        // is the route derivative times speed.
        m_SubwaySound->SetPosition(own ? own->m_Trans : GmVec3{0.f, 0.f, 0.f}, true);
        m_SubwaySound->SetVelocity(velocity, true);
    }
}

void CSceneToySubway::ResetPosition()
{
    m_PathPosition = 0.f;
    if (!m_Path)
        return;
    GmIso4 location;
    CSceneSector* sector = nullptr;
    u32 hint = 0;
    // The route start also supplies the sector, which Behave does not pass on.
    m_Path->Evaluate(0.f, location, sector, hint);
    SetLocation(location, sector);
}

void CSceneToySubway::CreateDefaultPathFromCurrentLocation()
{
    const GmIso4* own = GetLocation(nullptr);
    const GmIso4 location = own ? *own : GmIso4Identity;
    const GmMat3& m = location.m_Rot;
    const GmVec3& t = location.m_Trans;
    // The route runs along the toy's own X axis, and every key keeps its orientation and its
    // Z-axis tangent.
    const GmVec3 x = m.GetColumn(0);
    const f32 d = m_DefaultPathLength;
    GmQuat q;
    q.SetFromMat3(m);
    const GmVec3 tangent = m.GetColumn(2);
    const CMwNodRef<CScenePath> path(new CScenePath);
    const CMwNodRef<CFuncKeysPath> keys(new CFuncKeysPath);
    keys->InsertKey(0.f, t, q, tangent);
    // Keys at parameters 4 and 6 share the midpoint, so the toy pauses there. For example, a
    // length of 100 stops it at 50 from the start, and the last key at 10 ends it at 100.
    keys->InsertKey(4.f, t + x * (d / 2.f), q, tangent);
    keys->InsertKey(6.f, t + x * (d / 2.f), q, tangent);
    keys->InsertKey(10.f, t + x * d, q, tangent);
    // The route is added in the toy's current sector and held through SetPath, so the local
    // references may be released.
    path->AddSegment(keys.Get(), GetSector());
    SetPath(path.Get());
}

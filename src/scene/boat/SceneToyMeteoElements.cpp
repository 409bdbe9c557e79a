/*
 * Gusts ("risées") and lulls ("molles") that drift over the water as rectangles and raise or lower
 * the flow speed beneath them. Rebuild splits the element count between lulls and gusts, respawns
 * each element at a random spot, life and size, and builds one quad mesh per kind under a shared
 * root tree. Step, run each update, ages and moves every element by the elapsed game time,
 * respawning expired ones and rewriting their quads. The quads' bounds feed ApplyToFlow. The
 * archive chunks restore the parameters (rebuilding every element) and the two shaders.
 */
#include "scene/boat/SceneToyMeteoElements.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/nod/MwId.h"
#include "light/GxLightAccess.h"
#include "plug/shader/PlugShader.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads.h"
#include "scene/boat/MeteoToyChunks.h"
#include "scene/boat/SceneToyMeteo.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <cmath>

MW_REGISTER_CLASS(CSceneToyMeteoElements, CSceneToy)

namespace
{
constexpr u32 ElementsPlain = MwAccess_Read | MwAccess_Write;

// The old shader chunk is read-only, so a write emits only the main chunk and the two-shader
// chunk.
constexpr SMwChunk ElementChunks[] = {{CSceneToyMeteoElements::ChunkMain, MwChunk_ReadWrite},
                                      {CSceneToyMeteoElements::ChunkShaderOld, MwChunk_Read},
                                      {CSceneToyMeteoElements::ChunkShaders, MwChunk_ReadWrite}};

CPlugVisualQuads* QuadsOf(CPlugTree* tree)
{
    // A null tree or a visual of another class gives null, which makes SetQuad skip its vertex
    // writes.
    CPlugVisual* visual = tree ? tree->GetVisual() : nullptr;
    return visual && visual->IsKindOf(CPlugVisualQuads::ClassId) ? static_cast<CPlugVisualQuads*>(visual)
                                                                 : nullptr;
}

// A shader node read from a chunk (null for anything else).
CPlugShader* ReadShader(CClassicArchive& ar)
{
    CMwNod* nod = nullptr;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugShader::ClassId);
    return static_cast<CPlugShader*>(nod);
}
} // namespace

f32 CMeteoElement::GetDisplayScale() const
{
    // Life counts down from m_TotalLife. With life 10, the thresholds are 8 and 2 and the fade
    // length is 2. Life 9 gives 1 - 1/2 = 0.5 while fading in, life 1 gives 0.5 while fading out,
    // and anything in between gives 1.
    if (m_Life >= m_FadeInThreshold)
        return 1.0f - (m_Life - m_FadeInThreshold) / m_FadeLength;
    if (m_Life < m_FadeOutThreshold)
        return m_Life / m_FadeLength;
    return 1.0f;
}

struct CSceneToyMeteoElements::SMwMembers
{
    using C = CSceneToyMeteoElements;
    static inline CMwMemberInfo NbMeteoElement =
        MwMemberValue(EMwType_Natural, Member_NbMeteoElement, "NbMeteoElement",
                      MW_FIELD(C, m_iNbMeteoElement), "NbMeteoElement", ElementsPlain | MwAccess_VirtualSet);
    static inline CMwMemberInfo MeteoElemHeight =
        MwMemberValue(EMwType_Real, Member_MeteoElemHeight, "MeteoElemHeight",
                      MW_FIELD(C, m_MeteoElementsHeight), "MeteoElemHeight", ElementsPlain);
    static inline CMwMemberInfoVec2 MinPos =
        MwMemberVec2(Member_MinPos, "MinPos", MW_FIELD(C, m_MinPosMeteoElement), "MinPos", ElementsPlain);
    static inline CMwMemberInfoVec2 MaxPos =
        MwMemberVec2(Member_MaxPos, "MaxPos", MW_FIELD(C, m_MaxPosMeteoElement), "MaxPos", ElementsPlain);
    static inline CMwMemberInfoVec2 MinSize =
        MwMemberVec2(Member_MinSize, "MinSize", MW_FIELD(C, m_MinSizeMeteoElement), "MinSize", ElementsPlain);
    static inline CMwMemberInfoVec2 MaxSize =
        MwMemberVec2(Member_MaxSize, "MaxSize", MW_FIELD(C, m_MaxSizeMeteoElement), "MaxSize", ElementsPlain);
    static inline CMwMemberInfoVec2 LifeTime =
        MwMemberVec2(Member_LifeTime, "LifeTime", MW_FIELD(C, m_LifeTime), "LifeTime", ElementsPlain);
    // The help text matches ComputeLullCount: the part of the x..y range below zero is the share
    // of the elements that are lulls.
    static inline CMwMemberInfoVec2 MolleVsRisee =
        MwMemberVec2(Member_MolleVsRisee, "MolleVsRisee", MW_FIELD(C, m_RiseeMolleCoef),
                     "MolleVsRisee <0 = Molle", ElementsPlain);
    static inline CMwMemberInfo* const Table[] = {
        &NbMeteoElement, &MeteoElemHeight, &MinPos, &MaxPos, &MinSize, &MaxSize, &LifeTime, &MolleVsRisee};
};
MW_REGISTER_MEMBERS(CSceneToyMeteoElements, CSceneToyMeteoElements::SMwMembers::Table)

CSceneToyMeteoElements::CSceneToyMeteoElements()
{
    // Step is driven by the update scheme from construction on.
    m_Mechs.AddFastCall(this, &CSceneToyMeteoElements::Step, EMwScheme_Update);
    // Seeding the last time here keeps the first Step from taking the whole clock as its step.
    // Without a command buffer instance, it keeps its initial value.
    if (CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance())
        m_LastTime = core->GetClock().GetLiveTime();
}

CSceneToyMeteoElements::~CSceneToyMeteoElements() = default;

u32 CSceneToyMeteoElements::GetChunkCount() const
{
    return MeteoToyChunks::Count(*this, ElementChunks);
}

u32 CSceneToyMeteoElements::GetChunkId(u32 index) const
{
    return MeteoToyChunks::Id(*this, index, ElementChunks);
}

u32 CSceneToyMeteoElements::GetChunkFlags(u32 chunkId) const
{
    return MeteoToyChunks::Flags(*this, chunkId, ElementChunks);
}

void CSceneToyMeteoElements::OnAddedToScene()
{
    CSceneToy::OnAddedToScene();
    // Entering a scene re-randomises every element and rebuilds both meshes.
    Rebuild();
}

// ---- Counts and respawn ----

u32 CSceneToyMeteoElements::ComputeLullCount(u32 n) const
{
    const f32 lo = m_RiseeMolleCoef.x;
    const f32 hi = m_RiseeMolleCoef.y;
    // Also catches an empty or reversed range and NaN; all elements are then gusts.
    if (!(hi > lo))
        return 0;
    // For example, lo = -1, hi = 3, n = 10 gives trunc(0.25 x 10) = 2 lulls. A range lying wholly
    // above zero gives a negative share, which clamps to 0. The clamp keeps the result at most n,
    // so n - lulls in Rebuild cannot wrap.
    const f32 share = std::trunc(-lo / (hi - lo) * static_cast<f32>(n));
    return static_cast<u32>(std::clamp(share, 0.0f, static_cast<f32>(n)));
}

void CSceneToyMeteoElements::Respawn(CMeteoElement& element) const
{
    // z is drawn before x. With a hook, the order of draws fixes which values each coordinate
    // gets.
    element.m_Z = MeteoRandomReal(m_MinPosMeteoElement.y, m_MaxPosMeteoElement.y);
    element.m_X = MeteoRandomReal(m_MinPosMeteoElement.x, m_MaxPosMeteoElement.x);
    // The bounds collapse to the centre until SetQuad widens them, so ApplyToFlow only touches a
    // fresh element after its quad is set.
    element.m_MinX = element.m_MaxX = element.m_X;
    element.m_MinZ = element.m_MaxZ = element.m_Z;
    // Since -sin(d + pi) = sin d and cos(d + pi) = -cos d, this is 0.6 x force along the direction
    // vector (sin d, -cos d).
    element.m_VelocityX = 0.6f * m_Force * -std::sin(m_Direction + Pi);
    element.m_VelocityZ = 0.6f * m_Force * std::cos(m_Direction + Pi);
    MeteoRandomReal(m_RiseeMolleCoef.x, m_RiseeMolleCoef.y); // drawn, not used
    const f32(&colour)[4] = element.m_bLull ? m_MolleColour : m_RiseeColour;
    std::copy(std::begin(colour), std::end(colour), element.m_Colour);
    // The floor keeps every respawned life at least MinLifeTime. The respawn loops in BuildMesh
    // and StepList repeat only while the life is not positive.
    const f32 life = std::max(MeteoRandomReal(m_LifeTime.x, m_LifeTime.y), MinLifeTime);
    element.m_Life = life;
    element.m_TotalLife = life;
    // The first and last fifth of the life are the fade-in and fade-out used by GetDisplayScale.
    element.m_FadeInThreshold = 0.8f * life;
    element.m_FadeLength = 0.2f * life;
    element.m_FadeOutThreshold = 0.2f * life;
    element.m_HalfX = MeteoRandomReal(m_MinSizeMeteoElement.x, m_MaxSizeMeteoElement.x) * 0.5f;
    element.m_HalfZ = MeteoRandomReal(m_MinSizeMeteoElement.y, m_MaxSizeMeteoElement.y) * 0.5f;
}

void CSceneToyMeteoElements::SetNbMeteoElement(u32 n)
{
    // A refused count leaves the old count and the current elements as they are; no rebuild
    // happens.
    if (n > MaxElementCount)
    {
        LogLine.Clear();
        LogLine.AppendFormat("MeteoElements: %u elements refused (at most %u)\r\n", n, MaxElementCount);
        LogFlush();
        return;
    }
    m_iNbMeteoElement = n;
    Rebuild();
}

void CSceneToyMeteoElements::Rebuild()
{
    const u32 n = m_iNbMeteoElement;
    const u32 lulls = ComputeLullCount(n);
    // Resizing the lists keeps no element's old state, because each one is respawned just below.
    m_Molles.SetCount(lulls);
    m_Risees.SetCount(n - lulls);
    for (CMeteoElement& element : m_Molles)
    {
        element.m_bLull = 1;
        Respawn(element);
    }
    for (CMeteoElement& element : m_Risees)
    {
        element.m_bLull = 0;
        Respawn(element);
    }
    // BuildMesh creates each tree on the first call, so both trees exist before the root adopts
    // them. Gusts are built first, which fixes the order of the random draws.
    BuildMesh(m_Risees, m_TreeRisee, "TreeRisee", m_ShaderRisee.Get());
    BuildMesh(m_Molles, m_TreeMolle, "TreeMolle", m_ShaderMolle.Get());
    // The root is made only once. Later rebuilds reuse the same trees and quads.
    if (!m_Root)
    {
        m_Root = new CPlugTree;
        m_Root->AddChild(m_TreeRisee);
        m_Root->AddChild(m_TreeMolle);
        SetTree(m_Root);
    }
}

// ---- Meshes ----

void CSceneToyMeteoElements::SetQuad(CMeteoElement& element, f32 scale, CPlugTree* tree) const
{
    // For example, X = 10, half width 4 and scale 0.5 give hx = 2 and bounds 8..12. The bounds are
    // updated even when the vertices cannot be written.
    const f32 hx = element.m_HalfX * scale;
    const f32 hz = element.m_HalfZ * scale;
    element.m_MinX = element.m_X - hx;
    element.m_MaxX = element.m_X + hx;
    element.m_MinZ = element.m_Z - hz;
    element.m_MaxZ = element.m_Z + hz;
    CPlugVisualQuads* quads = QuadsOf(tree);
    // An element whose four vertices lie past the visual's vertex count keeps its bounds but gets
    // no geometry.
    if (!quads || element.m_FirstVertex + 4 > quads->GetVertexCount())
        return;
    // The corners follow the order (+x, +z), (-x, +z), (+x, -z), (-x, -z), and each is paired with
    // the UV in the same row.
    static constexpr f32 Signs[4][2] = {{1.0f, 1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};
    static constexpr f32 Uvs[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    CPlugVertex* vertices = quads->GetVertices() + element.m_FirstVertex;
    GmVec2* uvs = quads->GetTexCoordSetCount() ? quads->GetTexCoordSet(0) : nullptr;
    for (u32 c = 0; c < 4; ++c)
    {
        vertices[c].m_Position =
            GmVec3{element.m_X + Signs[c][0] * hx, m_MeteoElementsHeight, element.m_Z + Signs[c][1] * hz};
        vertices[c].m_Normal = GmVec3{0.0f, 1.0f, 0.0f};
        std::copy(std::begin(element.m_Colour), std::end(element.m_Colour), vertices[c].m_Color);
        if (uvs)
            uvs[element.m_FirstVertex + c] = GmVec2{Uvs[c][0], Uvs[c][1]};
    }
}

void CSceneToyMeteoElements::BuildMesh(CExactArray<CMeteoElement>& elements, CPlugTree*& tree,
                                       const char* name, CPlugShader* shader)
{
    CPlugVisualQuads* quads = QuadsOf(tree);
    if (!tree)
        tree = new CPlugTree;
    // The existing quads visual of the tree is reused. The reference holds a new one alive until
    // the tree takes it.
    CMwNodRef<CPlugVisualQuads> hold(quads ? quads : new CPlugVisualQuads);
    quads = hold.Get();
    tree->SetId(MwId::CreateFromName(name));

    const u32 count = elements.GetCount();
    // Element i owns vertices 4i to 4i + 3. The count is reset on every build, and the texture
    // coordinates are redone from scratch.
    quads->SetVertexCount(4 * count);
    quads->RemoveAllTexCoords();
    quads->AddTexCoords(1.0f, 1.0f, 0.0f, 0.0f);
    quads->SetUseNormal(false);
    quads->SetUseColorVertex(true);
    quads->SetIsGeometryStatic(false);
    quads->SetIsIndexationStatic(true);
    tree->SetVisual(quads, nullptr, false);
    for (u32 i = 0; i < count; ++i)
    {
        CMeteoElement& element = elements[i];
        // Elements that have not been given a positive life are respawned before their quad is
        // set.
        while (element.m_Life <= 0.0f)
            Respawn(element);
        element.m_FirstVertex = 4 * i;
        SetQuad(element, element.GetDisplayScale(), tree);
    }
    GmBox box;
    // The box widens the spawn rectangle by a full maximum size on each side. This covers any quad
    // centred inside it, since a quad reaches at most half a size out.
    box.SetCorners(GmVec3{m_MinPosMeteoElement.x - m_MaxSizeMeteoElement.x, m_MeteoElementsHeight,
                          m_MinPosMeteoElement.y - m_MaxSizeMeteoElement.y},
                   GmVec3{m_MaxPosMeteoElement.x + m_MaxSizeMeteoElement.x, m_MeteoElementsHeight,
                          m_MaxPosMeteoElement.y + m_MaxSizeMeteoElement.y});
    quads->SetBBox(box);
    tree->UpdateBBox(false);
    // Without a shader, the tree keeps whatever shader it already had.
    if (shader)
        tree->SetShader(shader);
}

// ---- Per frame ----

void CSceneToyMeteoElements::StepList(CExactArray<CMeteoElement>& elements, CPlugTree* tree, f32 dt)
{
    if (!tree)
        return;
    for (CMeteoElement& element : elements)
    {
        // dt is in seconds. The scale is taken after any respawn, so a new element starts at its
        // faded-in size of 0.
        element.m_Life -= dt;
        while (element.m_Life <= 0.0f)
            Respawn(element);
        const f32 scale = element.GetDisplayScale();
        element.m_X += dt * element.m_VelocityX;
        element.m_Z += dt * element.m_VelocityZ;
        SetQuad(element, scale, tree);
    }
}

void CSceneToyMeteoElements::Step()
{
    const u32 now = GameTimeNow();
    // The unsigned difference stays correct across a wrap of the millisecond clock; for example,
    // 1500 - 1000 gives 0.5 s.
    const f32 dt = static_cast<f32>(now - m_LastTime) * 0.001f;
    m_LastTime = now;
    StepList(m_Risees, m_TreeRisee, dt);
    StepList(m_Molles, m_TreeMolle, dt);
}

// The direction argument is not changed; only the speed is adjusted.
void CSceneToyMeteoElements::ApplyToFlow(f32 x, f32 z, f32&, f32& speed) const
{
    const auto apply = [x, z, &speed](const CExactArray<CMeteoElement>& elements, f32 strength)
    {
        for (const CMeteoElement& e : elements)
        {
            // A zero half-size would divide by zero in h, so such elements are skipped.
            if (e.m_HalfX == 0.0f || e.m_HalfZ == 0.0f)
                continue;
            if (x < e.m_MinX || x > e.m_MaxX || z < e.m_MinZ || z > e.m_MaxZ)
                continue;
            const f32 dx = e.m_X - x;
            const f32 dz = e.m_Z - z;
            // The two factors fall from 1 at the centre. For example, dx = hx / 2 and dz = 0 give
            // 0.75, so a gust of strength 2 adds 1.5 and a lull of the same strength subtracts
            // 1.5. h uses the full half sizes, while the test above uses the faded bounds.
            const f32 h =
                (1.0f - dx * dx / (e.m_HalfX * e.m_HalfX)) * (1.0f - dz * dz / (e.m_HalfZ * e.m_HalfZ));
            speed += strength * h;
        }
    };
    apply(m_Risees, m_GustStrength);
    apply(m_Molles, -m_GustStrength);
}

// ---- Members and archive ----

u32 CSceneToyMeteoElements::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_NbMeteoElement)
        return CSceneToy::VirtualSet(path, value);
    u32 n = 0;
    // A count that is accepted here but above MaxElementCount is logged by SetNbMeteoElement,
    // which still reports success.
    if (!MwTakeValue(path, value, n))
        return MwParam_NullOrRange;
    SetNbMeteoElement(n);
    return MwParam_Ok;
}

u32 CSceneToyMeteoElements::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ChunkMain:
    {
        // The order is height, the six pairs (x then y), count, gust strength and veer angle.
        // Reading and writing must keep this order.
        ar.ArchiveReal(&m_MeteoElementsHeight);
        GmVec2* const vectors[] = {&m_MinPosMeteoElement,  &m_MaxPosMeteoElement, &m_MinSizeMeteoElement,
                                   &m_MaxSizeMeteoElement, &m_LifeTime,           &m_RiseeMolleCoef};
        for (GmVec2* v : vectors)
        {
            ar.ArchiveReal(&v->x);
            ar.ArchiveReal(&v->y);
        }
        u32 count = m_iNbMeteoElement;
        ar.ArchiveNat32(&count);
        ar.ArchiveReal(&m_GustStrength);
        ar.ArchiveReal(&m_VeerAngle);
        if (ar.IsWriting())
            return 0;
        // A refused count keeps the previous count. The rebuild still runs, so the other values
        // just read take effect.
        if (count > MaxElementCount)
        {
            LogLine.Clear();
            LogLine.AppendFormat("MeteoElements: %u elements refused (at most %u)\r\n", count,
                                 MaxElementCount);
            LogFlush();
        }
        else
            m_iNbMeteoElement = count;
        Rebuild();
        return 0;
    }
    case ChunkShaderOld:
    {
        // The old chunk carries only the gust shader. When the tree does not exist yet, the shader
        // is stored and BuildMesh applies it at the next rebuild.
        m_ShaderRisee = ReadShader(ar);
        if (m_TreeRisee && m_ShaderRisee)
            m_TreeRisee->SetShader(m_ShaderRisee.Get());
        return 0;
    }
    case ChunkShaders:
    {
        if (ar.IsWriting())
        {
            // The shader actually on each tree is written in preference to the stored one, gust
            // first and then lull, matching the read order.
            CMwNod* risee = m_TreeRisee ? m_TreeRisee->GetShader() : m_ShaderRisee.Get();
            CMwNod* molle = m_TreeMolle ? m_TreeMolle->GetShader() : m_ShaderMolle.Get();
            ar.ArchiveNodRef(risee);
            ar.ArchiveNodRef(molle);
            return 0;
        }
        m_ShaderRisee = ReadShader(ar);
        m_ShaderMolle = ReadShader(ar);
        if (m_TreeRisee && m_ShaderRisee)
            m_TreeRisee->SetShader(m_ShaderRisee.Get());
        if (m_TreeMolle && m_ShaderMolle)
            m_TreeMolle->SetShader(m_ShaderMolle.Get());
        return 0;
    }
    default:
        return CSceneToy::ArchiveChunk(ar, chunkId);
    }
}

/*
 * Implements the shared part of every visual: reflection members, archive chunks, flag setters,
 * the function link, and the storage of texture-coordinate sets and skin data. Texture-coordinate
 * sets are raw arrays held by pointer in m_TexCoordSets and freed by this class, and skin data is
 * a byte array of vertex count times the record size for the skin code. SetVertexCount,
 * CopyGeometryFrom and RemapVertices keep both sized to the vertex count and set the changed bits
 * the renderer clears. Most of the visual interface has empty or zero answers here, which derived
 * kinds replace, and SetVerticesColor and AdaptToShader work only through those virtuals.
 */
#include "plug/visual/PlugVisual.h"

#include <vector>

#include "plug/func/FuncVisual.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "geometry/GmFrustum.h"
#include "plug/shader/PlugReflect.h"
#include "plug/shader/PlugShader.h"
#include "plug/visual/PlugVisual3D.h"
#include "plug/visual/PlugVisualMath.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <cmath>
#include <cstring>

MW_REGISTER_ABSTRACT(CPlugVisual, CPlug)

namespace
{
// Members with these access bits have no field behind them; reads go through VirtualGet, and
// writes through VirtualSet when the write bits are present.
constexpr u32 Computed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
constexpr u32 ComputedRead = MwAccess_Read | MwAccess_VirtualGet;
constexpr u32 SpriteClassId = 0x09010000;
constexpr f32 Tolerance = 0.00001f;

// A vertex count of zero gives a null set, so a set pointer may be null whenever the geometry is
// empty.
GmVec2* NewSet(u32 entries)
{
    return entries ? new GmVec2[entries] : nullptr;
}

// A copy of the set with n entries, keeping the first min(old, n).
GmVec2* ResizedSet(const GmVec2* set, u32 old, u32 n)
{
    // When n is 0 the result is null, and the copy count min(old, 0) is also 0, so nothing is
    // written through it.
    GmVec2* out = NewSet(n);
    if (set)
        std::copy_n(set, std::min(old, n), out);
    return out;
}
} // namespace

struct CPlugVisual::SMwMembers
{
    static inline CMwMemberInfoAction Inverse =
        MwMemberAction(Member_Inverse, "Inverse", MW_ACTION(CPlugVisual, Inverse), "Inverse", MwAccess_Write);
    static inline CMwMemberInfo IsGeometryStatic = MwMemberValue(
        EMwType_Bool, Member_IsGeometryStatic, "IsGeometryStatic", MW_NO_FIELD, "StaticGeom", Computed);
    static inline CMwMemberInfo IsIndexationStatic = MwMemberValue(
        EMwType_Bool, Member_IsIndexationStatic, "IsIndexationStatic", MW_NO_FIELD, "StaticIndex", Computed);
    static inline CMwMemberInfo VertexCount = MwMemberValue(
        EMwType_Natural, Member_VertexCount, "VertexCount", MW_NO_FIELD, "VertexCount", ComputedRead);
    static inline CMwMemberInfo UseNormal =
        MwMemberValue(EMwType_Bool, Member_UseNormal, "UseNormal", MW_NO_FIELD, "Normal", Computed);
    static inline CMwMemberInfo UseColorVertex = MwMemberValue(
        EMwType_Bool, Member_UseColorVertex, "UseColorVertex", MW_NO_FIELD, "ColorVertex", Computed);
    static inline CMwMemberInfo TexCoordCount = MwMemberValue(
        EMwType_Natural, Member_TexCoordCount, "TexCoordCount", MW_NO_FIELD, "NbTexCoord", ComputedRead);
    static inline CMwMemberInfo SkinIndexCount = MwMemberValue(
        EMwType_Natural, Member_SkinIndexCount, "SkinIndexCount", MW_NO_FIELD, "NbSkinIndex", ComputedRead);
    static inline CMwMemberInfo SubVisualCount = MwMemberValue(
        EMwType_Natural, Member_SubVisualCount, "SubVisualCount", MW_NO_FIELD, "NbSubVisual", ComputedRead);
    static inline CMwMemberInfoClass FuncVisual =
        MwMemberClass(Member_FuncVisual, "FuncVisual", MW_NO_FIELD, "FuncVisual",
                      Computed | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualAdd | MwAccess_VirtualSub,
                      MwToolFlags_Default, &CFuncVisual::s_MwClassInfo);
    // The member ids in the header run consecutively from ClassId in this same order.
    static inline CMwMemberInfo* const Table[] = {
        &Inverse,        &IsGeometryStatic, &IsIndexationStatic, &VertexCount,    &UseNormal,
        &UseColorVertex, &TexCoordCount,    &SkinIndexCount,     &SubVisualCount, &FuncVisual};
};
MW_REGISTER_MEMBERS(CPlugVisual, CPlugVisual::SMwMembers::Table)

CPlugVisual::CPlugVisual() : m_Flags(NewFlags)
{
    // A negative half-size is what a visual starts with until geometry or SetBBox gives it a real
    // box.
    m_BBox.m_Center.Set(0, 0, 0);
    m_BBox.m_HalfSize.Set(-1, -1, -1);
}

// Geometry, sets, skin data and the function link are not copied. The skin code is cleared because
// the copy holds no skin data to match it.
CPlugVisual::CPlugVisual(const CPlugVisual& src)
    : CPlug(), m_Flags((src.m_Flags & ~Flag_SkinCode) | Flags_Changed)
{
    m_BBox.m_Center.Set(0, 0, 0);
    m_BBox.m_HalfSize.Set(-1, -1, -1);
}

CPlugVisual::~CPlugVisual()
{
    FreeTexCoordSets();
}

void CPlugVisual::FreeTexCoordSets()
{
    // Each set is a separate new[] array; detached sets are no longer in the list and are not
    // freed here.
    for (GmVec2* set : m_TexCoordSets)
        delete[] set;
    m_TexCoordSets.SetCount(0);
}

// ---------------------------------------------------------------- chunks

u32 CPlugVisual::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // These chunks are in the read-only chunk list and carry nothing this class reads.
    case ClassId:
    case ClassId + 2:
        return 0;
    case ClassId + 1:
        m_Id.Archive(ar);
        return 0;
    case ClassId + 3:
        ArchiveGeometryHeader(ar);
        return 0;
    case ClassId + 4:
    {
        // On writing, the current function is saved; on reading, the loaded reference replaces it,
        // and a null one drops the whole function link through SetFuncVisual.
        CMwNodRef<CFuncVisual> func(GetFuncVisual());
        PlugArchiveRef(ar, func, CFuncVisual::ClassId);
        if (!ar.IsWriting())
            SetFuncVisual(func.Get());
        return 0;
    }
    case ClassId + 5:
        ArchiveSubVisuals(ar);
        return 0;
    default:
        return CPlug::ArchiveChunk(ar, chunkId);
    }
}

void CPlugVisual::ArchiveGeometryHeader(CClassicArchive& ar)
{
    if (ar.IsWriting())
    {
        // When a rest copy of the same class exists, its geometry is copied over this visual
        // before writing, so the file holds the undeformed shape rather than the deformed one.
        CPlugVisual* rest = GetRestCopy();
        if (rest && rest->GetClassId() == GetClassId())
            CopyGeometryFrom(rest, nullptr);
    }
    u32 geometryStatic = HasFlag(Flag_IsGeometryStatic);
    u32 indexationStatic = HasFlag(Flag_IsIndexationStatic);
    u32 sets = m_TexCoordSets.GetCount();
    u32 skin = GetSkinCode();
    u32 vertices = GetVertexCount();
    ar.ArchiveBool(&geometryStatic);
    ar.ArchiveBool(&indexationStatic);
    ar.ArchiveNat32(&sets);
    ar.ArchiveNat32(&skin);
    ar.ArchiveNat32(&vertices);
    if (!ar.IsWriting())
    {
        if (skin > MaxSkinCode)
            throw CClassicBufferException(0, CFastString("skin code out of range"));
        // Both counts are checked before anything is sized by them. Each
        // vertex needs its sets, its skin record and at least its record in
        // a later chunk: in binary 8 bytes a set and 32 for the smallest
        // record (2D); in text a byte at least for each value (two a set,
        // one for the skin record and one for the later record).
        PlugCheckCount(ar, sets, 4);
        // For example, in binary with 2 sets and skin code 2, each vertex needs 16 + 8 + 32 = 56
        // bytes, so the vertex count is checked against 56 bytes each.
        const u64 perVertex = ar.IsText() ? u64(sets) * 2u + (skin ? 1u : 0u) + 1u
                                          : u64(sets) * 8u + SkinRecordBytes[skin] + 32u;
        PlugCheckRecordCount(ar, vertices, perVertex);
        SetIsGeometryStatic(geometryStatic != 0);
        SetIsIndexationStatic(indexationStatic != 0);
        // Surplus sets are freed from the end, and the remaining ones are replaced by fresh arrays
        // of `vertices` entries that the loop below fills.
        while (m_TexCoordSets.GetCount() > sets)
        {
            delete[] m_TexCoordSets[m_TexCoordSets.GetCount() - 1];
            m_TexCoordSets.SetCount(m_TexCoordSets.GetCount() - 1);
        }
        const u32 old = m_TexCoordSets.GetCount();
        m_TexCoordSets.SetCount(sets);
        for (u32 i = 0; i < sets; ++i)
        {
            if (i < old)
                delete[] m_TexCoordSets[i];
            m_TexCoordSets[i] = NewSet(vertices);
        }
        // The skin code goes into the flag bits before SetVertexCount, which sizes skin data by
        // that code. The explicit SetCount afterwards fixes the skin data at vertices × record
        // bytes either way.
        m_Flags = (m_Flags & ~Flag_SkinCode) | skin;
        SetVertexCount(vertices);
        if (skin)
            m_SkinData.SetCount(vertices * SkinRecordBytes[skin]);
        else
            m_SkinData.SetCount(0);
    }
    for (u32 i = 0; i < sets; ++i)
        for (u32 k = 0; k < vertices; ++k)
            ar.ArchiveReal(&m_TexCoordSets[i][k].x, 2);
    // Skin data is archived as raw bytes, vertex after vertex, each record SkinRecordBytes[skin]
    // long.
    if (skin && vertices)
        ar.ArchiveData(m_SkinData.GetData(), vertices * SkinRecordBytes[skin]);
    u32 color = HasFlag(Flag_UseColorVertex);
    ar.ArchiveBool(&color);
    u32 bones = m_SkinBindLocations.GetCount();
    ar.ArchiveNat32(&bones);
    if (!ar.IsWriting())
    {
        SetFlag(Flag_UseColorVertex, color != 0);
        // Each bone is 12 reals of 4 bytes, 9 for the rotation and 3 for the translation, which
        // gives the 48 passed here.
        PlugCheckCount(ar, bones, 48);
        m_SkinBindLocations.SetCount(bones);
    }
    for (GmIso4& bone : m_SkinBindLocations)
    {
        ar.ArchiveReal(bone.m_Rot.m, 9);
        ar.ArchiveReal(&bone.m_Trans.x, 3);
    }
}

void CPlugVisual::ArchiveSubVisuals(CClassicArchive& ar)
{
    u32 count = m_SubVisuals.GetCount();
    ar.ArchiveNat32(&count);
    if (!ar.IsWriting())
    {
        // Records are read as loaded and only checked against the geometry later, in OnLoaded.
        PlugCheckCount(ar, count, CPlugSubVisual::Bytes);
        m_SubVisuals.SetCount(count);
    }
    for (CPlugSubVisual& sub : m_SubVisuals)
    {
        ar.ArchiveNat32(&sub.m_FirstVertex);
        ar.ArchiveNat32(&sub.m_FirstIndex);
        ar.ArchiveNat32(&sub.m_IndexCount);
    }
}

void CPlugVisual::OnLoaded()
{
    CPlug::OnLoaded();
    // Runs after loading so that the vertex and index counts come from the finished geometry.
    CheckSubVisuals();
}

void CPlugVisual::CheckSubVisuals()
{
    if (!m_SubVisuals.GetCount())
        return;
    const u32 vertices = GetVertexCount();
    const u32 indices = GetIndexCount(nullptr);
    u32 kept = 0;
    u32 lastFirst = 0;
    // A record is kept when its first vertex does not go back before the last kept one and lies
    // within the vertices, and when its index range fits the index buffer. Kept records are
    // compacted to the front in their order. For example, with 100 vertices, 300 indices and
    // records starting at vertices 0, 50 and 40, the third is dropped because 40 < 50.
    for (u32 i = 0; i < m_SubVisuals.GetCount(); ++i)
    {
        const CPlugSubVisual sub = m_SubVisuals[i];
        const bool ok = sub.m_FirstVertex >= lastFirst && sub.m_FirstVertex <= vertices &&
                        u64(sub.m_FirstIndex) + sub.m_IndexCount <= indices;
        if (!ok)
            continue;
        lastFirst = sub.m_FirstVertex;
        m_SubVisuals[kept++] = sub;
    }
    if (kept == m_SubVisuals.GetCount())
        return;
    LogLine.Clear();
    LogLine << "Warning : " << (m_SubVisuals.GetCount() - kept)
            << " sub-visuals out of the geometry dropped\r\n";
    LogFlush();
    m_SubVisuals.SetCount(kept);
}

// ---------------------------------------------------------------- members

u32 CPlugVisual::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_IsGeometryStatic:
        return MwAnswerValue<u32>(path, out, HasFlag(Flag_IsGeometryStatic));
    case Member_IsIndexationStatic:
        return MwAnswerValue<u32>(path, out, HasFlag(Flag_IsIndexationStatic));
    case Member_VertexCount:
        return MwAnswerValue<u32>(path, out, GetVertexCount());
    case Member_UseNormal:
        return MwAnswerValue<u32>(path, out, HasFlag(Flag_UseNormal));
    case Member_UseColorVertex:
        return MwAnswerValue<u32>(path, out, HasFlag(Flag_UseColorVertex));
    case Member_TexCoordCount:
        return MwAnswerValue<u32>(path, out, m_TexCoordSets.GetCount());
    case Member_SkinIndexCount:
        return MwAnswerValue<u32>(path, out, GetSkinCode());
    case Member_SubVisualCount:
        return MwAnswerValue<u32>(path, out, m_SubVisuals.GetCount());
    case Member_FuncVisual:
        return MwAnswerNod(path, out, GetFuncVisual());
    default:
        return CPlug::VirtualGet(path, out);
    }
}

u32 CPlugVisual::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    // The four boolean members share the tail below: the case picks the setter, and the value is
    // then read as a u32, where any nonzero value means true.
    void (CPlugVisual::*setter)(bool) = nullptr;
    switch (id)
    {
    case Member_IsGeometryStatic:
        setter = &CPlugVisual::SetIsGeometryStatic;
        break;
    case Member_IsIndexationStatic:
        setter = &CPlugVisual::SetIsIndexationStatic;
        break;
    case Member_UseNormal:
        setter = &CPlugVisual::SetUseNormal;
        break;
    case Member_UseColorVertex:
        setter = &CPlugVisual::SetUseColorVertex;
        break;
    case Member_FuncVisual:
    {
        u32 result = MwParam_Ok;
        // A path that goes deeper than the member is handed to the current function itself. Only a
        // path ending at the member replaces the function, and it accepts null or a node of the
        // function class.
        if (MwForwardPastNod(path, GetFuncVisual(), result,
                             [&](CMwNod& func) { return func.ParamSet(path, value); }))
            return result;
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (nod && !nod->IsKindOf(CFuncVisual::ClassId))
            return MwParam_NullOrRange;
        SetFuncVisual(static_cast<CFuncVisual*>(nod));
        return MwParam_Ok;
    }
    default:
        return CPlug::VirtualSet(path, value);
    }
    u32 on;
    if (!MwTakeValue(path, value, on))
        return MwParam_NullOrRange;
    (this->*setter)(on != 0);
    return MwParam_Ok;
}

// Adds and removals past the function go to it; on the member itself they
// do nothing.
u32 CPlugVisual::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_FuncVisual)
        return CPlug::VirtualAdd(path, value);
    u32 result = MwParam_Ok;
    MwForwardPastNod(path, GetFuncVisual(), result, [&](CMwNod& func) { return func.ParamAdd(path, value); });
    return result;
}

u32 CPlugVisual::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_FuncVisual)
        return CPlug::VirtualSub(path, value);
    u32 result = MwParam_Ok;
    MwForwardPastNod(path, GetFuncVisual(), result, [&](CMwNod& func) { return func.ParamSub(path, value); });
    return result;
}

// ---------------------------------------------------------------- flags

void CPlugVisual::SetFlagMarking(u32 flag, bool on, u32 changed)
{
    // The flag is known to differ from `on` at this point, so XOR flips exactly that bit. The
    // changed bits are only added and never cleared here.
    if (HasFlag(flag) != on)
        m_Flags = (m_Flags ^ flag) | changed;
}

void CPlugVisual::SetUseColorVertex(bool on)
{
    SetFlagMarking(Flag_UseColorVertex, on, Flag_GeometryChanged);
}

void CPlugVisual::SetUseNormal(bool on)
{
    SetFlagMarking(Flag_UseNormal, on, Flag_GeometryChanged);
}

void CPlugVisual::SetIsGeometryStatic(bool on)
{
    SetFlagMarking(Flag_IsGeometryStatic, on, Flag_GeometryChanged);
}

void CPlugVisual::SetIsIndexationStatic(bool on)
{
    SetFlagMarking(Flag_IsIndexationStatic, on, Flag_IndexationChanged);
}

void CPlugVisual::SetSkinCode(u32 code)
{
    // Codes above 4 are clamped to 4. For example, code 3 gives 12 bytes a vertex, so 10 vertices
    // give 120 bytes of skin data.
    code = std::min(code, MaxSkinCode);
    m_Flags = (m_Flags & ~Flag_SkinCode) | code;
    m_SkinData.SetCount(GetVertexCount() * SkinRecordBytes[code]);
}

void CPlugVisual::SetVerticesColor(f32 r, f32 g, f32 b, f32 a)
{
    const f32 color[4] = {r, g, b, a};
    // Each block call advances the cursor, and -1 ends the walk. The base class returns -1 at
    // once, so on it this method colours nothing.
    for (s32 cursor = Vertex3DBlocksBegin(); cursor != -1;)
    {
        u32 count = 0;
        CPlugVertex* data = nullptr;
        Vertex3DBlocksNext(cursor, count, data);
        for (u32 i = 0; i < count; ++i)
            std::copy_n(color, 4, data[i].m_Color);
    }
    for (s32 cursor = Vertex2DBlocksBegin(); cursor != -1;)
    {
        u32 count = 0;
        CPlugVertex2D* data = nullptr;
        Vertex2DBlocksNext(cursor, count, data);
        // The 2D record carries its colour at byte 16 of its 32 bytes.
        for (u32 i = 0; i < count; ++i)
            std::memcpy(reinterpret_cast<u8*>(data) + 32 * i + 16, color, sizeof color);
    }
}

// ---------------------------------------------------------------- function link

void CPlugVisual::SetFuncVisual(CFuncVisual* func)
{
    if (!func)
    {
        // Dropping the link also drops the rest copy and the stored stamp.
        m_FuncLink.reset();
        return;
    }
    if (!m_FuncLink)
        m_FuncLink = std::make_unique<CPlugVisualFuncLink>();
    m_FuncLink->m_FuncVisual = func;
}

CFuncVisual* CPlugVisual::GetFuncVisual() const
{
    return m_FuncLink ? m_FuncLink->m_FuncVisual.Get() : nullptr;
}

CPlugVisual* CPlugVisual::GetRestCopy() const
{
    return m_FuncLink ? m_FuncLink->m_RestCopy.Get() : nullptr;
}

u32 CPlugVisual::CreateRestCopy()
{
    if (!m_FuncLink)
        return 0;
    // Any previous rest copy is let go before duplicating, so a failure leaves no rest copy at
    // all.
    m_FuncLink->m_RestCopy = nullptr;
    CMwNod* copy = this;
    if (!DuplicateNod(copy, false) || !copy || !copy->IsKindOf(CPlugVisual::ClassId))
    {
        // A copy that was made but is not a visual is put into a reference that ends at the
        // return, so it is not kept; when `copy` still points at this visual, nothing is wrapped.
        CMwNodRef<CMwNod> drop(copy != this ? copy : nullptr);
        return 0;
    }
    m_FuncLink->m_RestCopy = static_cast<CPlugVisual*>(copy);
    return 1;
}

// ---------------------------------------------------------------- base answers

u32 CPlugVisual::GetKind() const
{
    return EPlugVisualKind_Default;
}
void CPlugVisual::AdaptShader(CPlugShader*) {}
CPlugVisual* CPlugVisual::CreateCopy() const
{
    return nullptr;
}
CPlugVisual* CPlugVisual::CreateReplacement(u32, u32)
{
    return nullptr;
}
s32 CPlugVisual::Vertex3DBlocksBegin()
{
    return -1;
}
void CPlugVisual::Vertex3DBlocksNext(s32& cursor, u32& count, CPlugVertex*& data)
{
    cursor = -1;
    count = 0;
    data = nullptr;
}
s32 CPlugVisual::Vertex2DBlocksBegin()
{
    return -1;
}
void CPlugVisual::Vertex2DBlocksNext(s32& cursor, u32& count, CPlugVertex2D*& data)
{
    cursor = -1;
    count = 0;
    data = nullptr;
}
u32 CPlugVisual::GetVertexCount() const
{
    return 0;
}
u32 CPlugVisual::GetTexCoordEntryCount() const
{
    return 0;
}
u32 CPlugVisual::CopyVertices(CPlugVertex*) const
{
    return 0;
}
void CPlugVisual::GetIndexBuffer(u32& count, u16*& indices)
{
    count = 0;
    indices = nullptr;
}
u32 CPlugVisual::GetIndexCount(u16** indices)
{
    if (indices)
        *indices = nullptr;
    return 0;
}
void CPlugVisual::CopyIndices(u16*) {}
u32 CPlugVisual::BuildEdgeList()
{
    return 0;
}
void CPlugVisual::CopyEdges(u16*) {}
bool CPlugVisual::IsInFrustum(const GmFrustum& frustum, const GmIso4& location) const
{
    GmBox box;
    box.SetTransformed(m_BBox, location);
    return frustum.IntersectsBox(box, false);
}

void CPlugVisual::ExportTriangleRecords(SPlugTriangleExport& out)
{
    const u32 indexCount = GetIndexCount(nullptr);
    // Leftover indices that do not make a full triangle are ignored; for example, 8 indices give 2
    // triangles. The array is allocated even for 0 triangles.
    const u32 triangles = indexCount / 3;
    out.m_TriangleCount = triangles;
    out.m_Triangles.reset(new SPlugTriangleExport::STriangle[triangles]);
    if (triangles == 0)
        return;
    std::vector<u16> indices(indexCount);
    CopyIndices(indices.data());
    const u32 vertexCount = GetVertexCount();
    std::vector<CPlugVertex> vertices(vertexCount);
    if (vertexCount)
        CopyVertices(vertices.data());
    for (u32 t = 0; t < triangles; ++t)
        for (u32 corner = 0; corner < 3; ++corner)
        {
            // An index past the vertices (never after a clean load) gives a zero vertex.
            const u16 index = indices[t * 3 + corner];
            out.m_Triangles[t].m_Vertices[corner] = index < vertexCount ? vertices[index] : CPlugVertex{};
        }
}

bool CPlugVisual::FindTexTriangleInRect(const GmRect&, u32, u32&, void*)
{
    return false;
}
bool CPlugVisual::FindTexTriangleAt(const GmVec2&, u32, u32&, void*)
{
    return false;
}
bool CPlugVisual::GetVertexAtTexCoord(const GmVec2&, CPlugVertex&, u32, u32&)
{
    return false;
}
void CPlugVisual::Inverse() {}
u32 CPlugVisual::WeldVertices(f32, f32, f32, f32)
{
    return 0;
}
void CPlugVisual::TransformRigid(const GmIso4&) {}
bool CPlugVisual::HasGeometry() const
{
    return false;
}
bool CPlugVisual::RayIntersect(const GmVec3&, const GmVec3&, bool, f32&, GmVec3*, SPlugRayHit*)
{
    return false;
}
void CPlugVisual::UpdateBBox() {}
void CPlugVisual::ComputeNormals() {}
void CPlugVisual::ClearGeometry() {}

void CPlugVisual::Transform(const GmIso4& m)
{
    TransformBones(m);
}

void CPlugVisual::TransformBones(const GmIso4& m)
{
    for (GmIso4& bone : m_SkinBindLocations)
    {
        // Only each bone's translation is turned by m's rotation; the bone rotations and m's
        // translation are not applied here.
        bone.m_Trans = PlugRotate(m.m_Rot, bone.m_Trans);
    }
}

// ---------------------------------------------------------------- geometry

void CPlugVisual::SetVertexCount(u32 count)
{
    // The count itself lives in the derived class. This method only brings the sets and skin data
    // to the new size, keeping the first min(old, count) entries.
    const u32 old = GetVertexCount();
    if (count == old)
        return;
    for (GmVec2*& set : m_TexCoordSets)
    {
        GmVec2* resized = ResizedSet(set, old, count);
        delete[] set;
        set = resized;
    }
    if (const u32 bytes = SkinRecordBytes[GetSkinCode()])
    {
        CExactArray<u8> data;
        data.SetCount(count * bytes);
        // For example, with 8-byte records, 10 old vertices and 4 new ones, the first 32 bytes are
        // copied, capped at the size the skin data really has.
        std::copy_n(m_SkinData.GetData(), std::min(m_SkinData.GetCount(), std::min(old, count) * bytes),
                    data.GetData());
        m_SkinData = data;
    }
    m_Flags |= Flags_Changed;
}

void CPlugVisual::CopyGeometryFrom(const CPlugVisual* src, const u16* remap)
{
    if (!src || src == this)
        return;
    // The sets are rebuilt with n entries, so n is taken from the source and not from this visual.
    FreeTexCoordSets();
    const u32 n = src->GetVertexCount();
    // Entry j goes to remap[j] (0xFFFF drops it); the others stay unset.
    const auto target = [remap, n](u32 j) -> u32 { return remap ? (remap[j] < n ? remap[j] : n) : j; };
    m_TexCoordSets.SetCount(src->m_TexCoordSets.GetCount());
    for (u32 s = 0; s < m_TexCoordSets.GetCount(); ++s)
    {
        const GmVec2* from = src->m_TexCoordSets[s];
        GmVec2* to = NewSet(n);
        for (u32 j = 0; j < n && from; ++j)
            if (target(j) < n)
                to[target(j)] = from[j];
        m_TexCoordSets[s] = to;
    }
    // Flags are taken from the source before reading the skin code, so the record size follows the
    // source's skin.
    m_Flags = src->m_Flags;
    const u32 bytes = SkinRecordBytes[GetSkinCode()];
    m_SkinData.SetCount(n * bytes);
    // The loop stops at the first source record that lies past the end of the source's skin data.
    for (u32 j = 0; bytes && j < n && (j + 1) * bytes <= src->m_SkinData.GetCount(); ++j)
        if (target(j) < n)
            std::copy_n(&src->m_SkinData[j * bytes], bytes, &m_SkinData[target(j) * bytes]);
    m_BBox = src->m_BBox;
    m_SkinBindLocations = src->m_SkinBindLocations;
    m_Flags |= Flags_Changed;
}

void CPlugVisual::RemapVertices(u32 count, const SPlugRemap* records)
{
    const u32 old = GetVertexCount();
    for (GmVec2*& set : m_TexCoordSets)
    {
        // New entry i takes old entry records[i].m_Source. A source at or past the old count
        // leaves the entry default, and the same rule applies to the skin records below.
        GmVec2* to = NewSet(count);
        for (u32 i = 0; i < count; ++i)
            if (records[i].m_Source < old)
                to[i] = set[records[i].m_Source];
        delete[] set;
        set = to;
    }
    if (const u32 bytes = SkinRecordBytes[GetSkinCode()])
    {
        CExactArray<u8> data;
        data.SetCount(count * bytes);
        for (u32 i = 0; i < count; ++i)
            if (records[i].m_Source < old && (records[i].m_Source + 1) * bytes <= m_SkinData.GetCount())
                std::copy_n(&m_SkinData[records[i].m_Source * bytes], bytes, &data[i * bytes]);
        m_SkinData = data;
    }
    m_Flags |= Flags_Changed;
}

// ---------------------------------------------------------------- texture coordinates

void CPlugVisual::GetTexCoordsCopy(GmVec2*& out, u32)
{
    const u32 n = GetTexCoordEntryCount();
    // At least one entry is allocated, so the caller always gets an array to free, even when there
    // are no entries.
    out = new GmVec2[n ? n : 1];
    if (m_TexCoordSets.GetCount() && m_TexCoordSets[0])
    {
        std::copy_n(m_TexCoordSets[0], n, out);
        return;
    }
    // Without a first set, coordinates are generated instead. For example, n = 10 gives d =
    // floor(√10) − 1 = 2 and last = 9, so entry i is (i / 2, i / 9). With n = 0 or 1, d is 1,
    // since the value is raised to at least 2 before subtracting 1.
    const u32 d = std::max(static_cast<u32>(std::floor(std::sqrt(static_cast<f32>(n)))), 2u) - 1;
    const f32 last = n > 1 ? static_cast<f32>(n - 1) : 1.0f;
    for (u32 i = 0; i < n; ++i)
    {
        out[i].x = static_cast<f32>(i) / static_cast<f32>(d);
        out[i].y = static_cast<f32>(i) / last;
    }
}

void CPlugVisual::GetTexCoordsAndCount(GmVec2*& out, u32& count)
{
    GetTexCoordsCopy(out, 0);
    count = GetTexCoordEntryCount();
}

s32 CPlugVisual::AddTexCoords(f32 scaleU, f32 scaleV, f32 offsetU, f32 offsetV)
{
    GmVec2* set = nullptr;
    GetTexCoordsCopy(set, 0);
    // When both scales are within Tolerance of 1, the copy is added unchanged and the offsets are
    // not applied.
    if (!(std::fabs(scaleU - 1) < Tolerance && std::fabs(scaleV - 1) < Tolerance))
        for (u32 i = 0, n = GetTexCoordEntryCount(); i < n; ++i)
        {
            set[i].x = set[i].x * scaleU + offsetU;
            set[i].y = set[i].y * scaleV + offsetV;
        }
    const u32 index = m_TexCoordSets.GetCount();
    m_TexCoordSets.SetCount(index + 1);
    m_TexCoordSets[index] = set;
    m_Flags |= Flag_GeometryChanged;
    return static_cast<s32>(index);
}

s32 CPlugVisual::AddTexCoordSet(GmVec2* set)
{
    if (!set)
        return -1;
    // Adding a pointer that is already listed returns its index instead of listing it twice. The
    // visual then holds the pointer, and RemoveTexCoordSet or FreeTexCoordSets will delete[] it.
    for (u32 i = 0; i < m_TexCoordSets.GetCount(); ++i)
        if (m_TexCoordSets[i] == set)
            return static_cast<s32>(i);
    const u32 index = m_TexCoordSets.GetCount();
    m_TexCoordSets.SetCount(index + 1);
    m_TexCoordSets[index] = set;
    m_Flags |= Flag_GeometryChanged;
    return static_cast<s32>(index);
}

bool CPlugVisual::RemoveTexCoordSetPtr(GmVec2* set)
{
    for (u32 i = 0; set && i < m_TexCoordSets.GetCount(); ++i)
        if (m_TexCoordSets[i] == set)
            return RemoveTexCoordSet(static_cast<s32>(i));
    // A pointer that is not listed ends in the -1 case, which returns false.
    return RemoveTexCoordSet(-1);
}

bool CPlugVisual::DetachTexCoordSetPtr(GmVec2* set)
{
    for (u32 i = 0; set && i < m_TexCoordSets.GetCount(); ++i)
        if (m_TexCoordSets[i] == set)
            return DetachTexCoordSet(static_cast<s32>(i));
    return DetachTexCoordSet(-1);
}

bool CPlugVisual::DetachTexCoordSet(s32 index)
{
    if (index < 0 || static_cast<u32>(index) >= m_TexCoordSets.GetCount())
        return false;
    const u32 n = m_TexCoordSets.GetCount();
    // Later sets shift down one place and keep their order; for example, detaching index 0 of
    // three sets makes sets 1 and 2 into 0 and 1. The array itself is not freed, so the caller
    // owns it from then on.
    for (u32 i = static_cast<u32>(index); i + 1 < n; ++i)
        m_TexCoordSets[i] = m_TexCoordSets[i + 1];
    m_TexCoordSets.SetCount(n - 1);
    m_Flags |= Flag_GeometryChanged;
    return true;
}

bool CPlugVisual::RemoveTexCoordSet(s32 index)
{
    if (index < 0 || static_cast<u32>(index) >= m_TexCoordSets.GetCount())
        return false;
    // The pointer is taken before detaching, because detaching shifts the list.
    GmVec2* set = m_TexCoordSets[static_cast<u32>(index)];
    DetachTexCoordSet(index);
    delete[] set;
    return true;
}

void CPlugVisual::RemoveAllTexCoords()
{
    FreeTexCoordSets();
    m_Flags |= Flag_GeometryChanged;
}

void CPlugVisual::DetachAllTexCoords()
{
    // The pointers are dropped without delete[], so whoever took them must free them.
    m_TexCoordSets.SetCount(0);
    m_Flags |= Flag_GeometryChanged;
}

void CPlugVisual::AdaptToShader(CPlugShader*& shader, CPlugShader* fallback)
{
    if (!shader)
        return;
    // Visuals of the class SpriteClassId get no added sets; all other visuals get generated sets
    // until they have as many as the shader reads.
    if (!IsKindOf(SpriteClassId))
        while (m_TexCoordSets.GetCount() < shader->GetTexCoordCount())
            AddTexCoords(1, 1, 0, 0);
    if (shader->HasFlag(CPlugShader::Flag_UsesVertexDiffuse) && !HasFlag(Flag_UseColorVertex))
        SetUseColorVertex(true);
    if (shader->HasFlag(CPlugShader::Flag_UsesVertexTangent))
    {
        CPlugVisual3D* visual =
            IsKindOf(CPlugVisual3D::ClassId) ? static_cast<CPlugVisual3D*>(this) : nullptr;
        // Tangents come only from CPlugVisual3D. When the visual is of another class, or its
        // tangents are missing and cannot be computed, the caller's shader pointer is swapped for
        // the fallback, which may itself be null.
        if (!visual || (!visual->HasTangents() && !visual->UpdateTangents(0, false)))
            shader = fallback;
    }
}

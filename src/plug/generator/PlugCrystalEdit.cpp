// The editing operations of the crystal: each forwards to its mesh operation
// and records what the live output has to redo at the next Update.
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalEditLists.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalVertex.h"
#include "plug/generator/PlugCrystal.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisual3D.h"
#include "plug/visual/PlugVisualIndexedLines.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace
{
// Yields the node as a shader only when it is of the shader class or derives from it. Null and any
// other node kind give null, so a face whose material is not a shader queues a record with no
// shader.
CPlugShader* EditAsShader(CMwNod* nod)
{
    return nod && nod->IsKindOf(CPlugShader::ClassId) ? static_cast<CPlugShader*>(nod) : nullptr;
}

// Each normal component is compared on its own against GroupNormalTolerance, not the vector
// length, and the test is strict. So (0,0,1) and (0,0.000005,1) match, while (0,0.00002,1) does
// not, and a difference of exactly the tolerance fails.
bool SameNormal(const CCrystalFace* a, const CCrystalFace* b)
{
    const GmVec3 d = a->m_Normal - b->m_Normal;
    return std::fabs(d.x) < CPlugCrystal::GroupNormalTolerance &&
           std::fabs(d.y) < CPlugCrystal::GroupNormalTolerance &&
           std::fabs(d.z) < CPlugCrystal::GroupNormalTolerance;
}
} // namespace

// ---------------------------------------------------------------------------
// Records

void CPlugCrystal::AddFaceChange(u32 kind, CCrystalFace* face)
{
    // Null faces are dropped. The node is looked up now, while the face still exists, so a removal
    // record keeps naming the node even after a mesh operation frees the face.
    if (face)
        m_FaceChanges.Add(CrystalFaceChange{kind, face, GetFaceNode(face)});
}

void CPlugCrystal::AddFaceChanges(u32 kind, const CCrystalFaceList& faces)
{
    for (CCrystalFace* face : faces)
        AddFaceChange(kind, face);
}

void CPlugCrystal::AddMaterialChange(u32 kind, CCrystalFace* face, CPlugShader* shader)
{
    if (!face)
        return;
    // The shader starts null so MwStoreRef takes a fresh reference. The record then owns one
    // reference, which RestoreRecords, DeleteFace or RemovePendingOverrides give back when they
    // discard the record.
    CrystalMaterialChange change{kind, face, nullptr};
    MwStoreRef(change.m_Shader, shader);
    m_MaterialChanges.Add(change);
}

void CPlugCrystal::AddMaterialChanges(u32 kind, const CCrystalFaceList& faces)
{
    // Each record carries the face's current material, and only when that material is a shader.
    for (CCrystalFace* face : faces)
        if (face)
            AddMaterialChange(kind, face, EditAsShader(face->m_Material.Get()));
}

void CPlugCrystal::HoldRecords(const std::vector<CCrystalFace*>& faces, SHeldRecords& held)
{
    // A hash set makes each membership test a lookup. Both buffers below are compacted in place
    // with a write index that never passes the read index, so surviving records keep their order.
    // Example: [Created f1, Removed f2, Created f3] with f1 and f2 named leaves [Removed (face
    // null, node of f2), Created f3] and holds Created f1.
    const std::unordered_set<const CCrystalFace*> named(faces.begin(), faces.end());
    u32 kept = 0;
    for (u32 i = 0; i < m_FaceChanges.GetCount(); ++i)
    {
        CrystalFaceChange change = m_FaceChanges[i];
        if (named.count(change.m_Face))
        {
            // A removal must still take its node out at Update even after the face is freed. It
            // stays in the buffer with only the face pointer cleared, while creations are held
            // because the created face may not survive.
            if (change.m_Kind != CrystalFaceChange::Kind_Created)
            {
                change.m_Face = nullptr;
                m_FaceChanges[kept++] = change;
            }
            else
                held.m_FaceChanges.push_back(change);
        }
        else
            m_FaceChanges[kept++] = change;
    }
    // Held records keep the shader references they own; those references move to held and are not
    // released here.
    m_FaceChanges.SetCount(kept);
    kept = 0;
    for (u32 i = 0; i < m_MaterialChanges.GetCount(); ++i)
    {
        // Every material record naming a listed face is held, whatever its kind.
        const CrystalMaterialChange change = m_MaterialChanges[i];
        if (named.count(change.m_Face))
            held.m_MaterialChanges.push_back(change);
        else
            m_MaterialChanges[kept++] = change;
    }
    m_MaterialChanges.SetCount(kept);
}

void CPlugCrystal::RestoreRecords(SHeldRecords& held, const CCrystalFaceList& made)
{
    // A held record survives only when its face is still in the mesh and is not among the faces
    // the operation made. Records of made faces are dropped: the callers that need them record the
    // made faces anew afterwards, while the conversions only raise Update_FullRebuild.
    const std::unordered_set<const CCrystalFace*> fresh(made.begin(), made.end());
    std::unordered_set<const CCrystalFace*> live;
    for (CCrystalFace* face : m_Mesh->m_Faces)
        live.insert(face);
    auto survives = [&](const CCrystalFace* face) { return live.count(face) && !fresh.count(face); };
    for (const CrystalFaceChange& change : held.m_FaceChanges)
        if (survives(change.m_Face))
            m_FaceChanges.Add(change);
    // A dropped material record gives back the shader reference it owned. Restored records keep
    // theirs and are appended after whatever the buffers gained meanwhile.
    for (CrystalMaterialChange& change : held.m_MaterialChanges)
        if (survives(change.m_Face))
            m_MaterialChanges.Add(change);
        else
            MwStoreRef(change.m_Shader, nullptr);
    // Emptying held means no record in it still names a shader whose reference was moved or
    // released. A second restore from the same held adds nothing.
    held = SHeldRecords();
}

// ---------------------------------------------------------------------------
// Mesh editing

void CPlugCrystal::ConvertFacesToPatches(const CCrystalFaceList& faces, CCrystalFaceList* out)
{
    // Without a mesh nothing is recorded, and out is left untouched.
    if (!m_Mesh)
        return;
    const std::vector<CCrystalFace*> listed = CrystalUniqueElements(faces);
    SHeldRecords held;
    HoldRecords(listed, held);
    CCrystalFaceList made;
    // The mesh gets the caller's list as given. The unique list is used only to pick which records
    // to set aside.
    m_Mesh->ConvertToPatches(faces, &made);
    RestoreRecords(held, made);
    if (out)
        *out = made;
    // No creation or removal records are queued here. The conversion only asks Update for a full
    // rebuild.
    m_UpdateFlags |= Update_FullRebuild;
}

void CPlugCrystal::ConvertPatchesToFaces(const CCrystalFaceList& faces, CCrystalFaceList* out)
{
    if (!m_Mesh)
        return;
    const std::vector<CCrystalFace*> listed = CrystalUniqueElements(faces);
    SHeldRecords held;
    HoldRecords(listed, held);
    CCrystalFaceList made;
    // Same steps as ConvertFacesToPatches, with the mesh's conversion back to plain faces.
    m_Mesh->ConvertToPlain(faces, &made);
    RestoreRecords(held, made);
    if (out)
        *out = made;
    m_UpdateFlags |= Update_FullRebuild;
}

void CPlugCrystal::AddTriangleFace(CCrystalFace*& out, CCrystalVertex* a, CCrystalVertex* b,
                                   CCrystalVertex* c)
{
    // A missing mesh or corner makes out null, and then nothing is recorded.
    out = m_Mesh && a && b && c ? m_Mesh->AddTriangle(a, b, c) : nullptr;
    if (!out)
        return;
    // Only a creation record is queued. Unlike DuplicateFaces, no material record is added and
    // Update_MaterialChanges is not raised.
    AddFaceChange(CrystalFaceChange::Kind_Created, out);
    m_UpdateFlags |= Update_Mesh | Update_FaceChanges;
}

void CPlugCrystal::AddQuadFace(CCrystalFace*& out, CCrystalVertex* a, CCrystalVertex* b, CCrystalVertex* c,
                               CCrystalVertex* d)
{
    out = m_Mesh && a && b && c && d ? m_Mesh->AddQuad(a, b, c, d) : nullptr;
    if (!out)
        return;
    AddFaceChange(CrystalFaceChange::Kind_Created, out);
    m_UpdateFlags |= Update_Mesh | Update_FaceChanges;
}

void CPlugCrystal::DeleteFace(CCrystalFace* face)
{
    if (!m_Mesh || !face)
        return;
    // Order matters here. The node is removed and the visual link cleared while the face still
    // exists; then its pending records are pulled out and their shader references released. Only
    // after that does the mesh remove the face, so no queued record names it.
    RemoveFaceNode(GetFaceNode(face));
    face->m_Visual = nullptr;
    SHeldRecords held;
    // Held creations of this face are discarded. Removal records already queued for it stay in the
    // buffer with their face cleared.
    HoldRecords({face}, held);
    for (CrystalMaterialChange& change : held.m_MaterialChanges)
        MwStoreRef(change.m_Shader, nullptr);
    m_Mesh->RemoveFace(face);
    m_UpdateFlags |= Update_Mesh | Update_BBox;
}

void CPlugCrystal::DeleteEdge(CCrystalEdge* edge)
{
    if (!m_Mesh || !edge)
        return;
    // Only flags are raised; no face records are written for an edge removal.
    m_Mesh->RemoveEdge(edge);
    m_UpdateFlags |= Update_Mesh | Update_BBox;
}

void CPlugCrystal::MarkElements(const CCrystalFaceList* faces, const CCrystalEdgeList* edges,
                                const CCrystalVertexList* vertices)
{
    // Marking records nothing and raises no update flag.
    if (m_Mesh)
        m_Mesh->MarkElements(faces, edges, vertices);
}

void CPlugCrystal::MoveVertices(const CCrystalVertexList& vertices, const GmVec3& offset)
{
    if (!m_Mesh)
        return;
    // The vertex transforms share one pattern: the mesh moves the vertices, and the crystal only
    // raises Update_Mesh and Update_BBox. No face records are written.
    m_Mesh->TranslateVertices(vertices, offset);
    m_UpdateFlags |= Update_Mesh | Update_BBox;
}

void CPlugCrystal::RotateVertices(const CCrystalVertexList& vertices, f32 degrees, const GmVec3& centre,
                                  const GmVec3& axis)
{
    if (!m_Mesh)
        return;
    m_Mesh->RotateVertices(vertices, degrees, centre, axis);
    m_UpdateFlags |= Update_Mesh | Update_BBox;
}

void CPlugCrystal::TwistVertices(const CCrystalVertexList& vertices, f32 degrees, const GmVec3& centre,
                                 const GmVec3& axis)
{
    if (!m_Mesh)
        return;
    // The twist forwards to the mesh's BendVertices with the same arguments.
    m_Mesh->BendVertices(vertices, degrees, centre, axis);
    m_UpdateFlags |= Update_Mesh | Update_BBox;
}

void CPlugCrystal::ScaleVertices(const CCrystalVertexList& vertices, const GmVec3& scale,
                                 const GmVec3& centre)
{
    if (!m_Mesh)
        return;
    m_Mesh->ScaleVertices(vertices, scale, centre);
    m_UpdateFlags |= Update_Mesh | Update_BBox;
}

void CPlugCrystal::DuplicateFaces(const CCrystalFaceList& faces, CCrystalFaceList* out)
{
    if (!m_Mesh)
        return;
    CCrystalFaceList made;
    // Duplicates are new faces. Each gets a creation record and a Kind_Set record holding its
    // material, so Update both builds a node and applies a shader.
    m_Mesh->DuplicateFaces(faces, &made);
    AddFaceChanges(CrystalFaceChange::Kind_Created, made);
    AddMaterialChanges(CrystalMaterialChange::Kind_Set, made);
    if (out)
        *out = made;
    m_UpdateFlags |= Update_Mesh | Update_FaceChanges | Update_MaterialChanges;
}

void CPlugCrystal::AddDisc(const GmVec3& centre, f32 radius, u32 count, const GmVec3& axis, bool fill,
                           CCrystalFaceList* out)
{
    if (!m_Mesh)
        return;
    CCrystalFaceList made;
    // Without fill the mesh gets no output list. No faces are recorded and out becomes an empty
    // list, yet all three flags are still raised.
    m_Mesh->AddCircle(centre, radius, count, axis, fill ? &made : nullptr);
    AddFaceChanges(CrystalFaceChange::Kind_Created, made);
    if (out)
        *out = made;
    m_UpdateFlags |= Update_Mesh | Update_FaceChanges | Update_MaterialChanges;
}

void CPlugCrystal::MirrorFaces(const GmVec3& axis, const GmVec3& centre, const CCrystalFaceList& faces,
                               CCrystalFaceList* out)
{
    if (!m_Mesh)
        return;
    const std::vector<CCrystalFace*> listed = CrystalUniqueElements(faces);
    // Removals are queued before holding, so HoldRecords keeps them with the face cleared.
    // Example: mirroring f1 and f2 leaves two removal records naming only the old nodes, then a
    // creation and a Kind_Set record for each made face.
    for (CCrystalFace* face : listed)
        AddFaceChange(CrystalFaceChange::Kind_Removed, face);
    SHeldRecords held;
    HoldRecords(listed, held);
    CCrystalFaceList made;
    m_Mesh->MirrorFaces(axis, centre, faces, &made);
    RestoreRecords(held, made);
    // Made faces are recorded after RestoreRecords, so a listed face that is also made ends up
    // with only these fresh records, not doubled ones.
    AddFaceChanges(CrystalFaceChange::Kind_Created, made);
    AddMaterialChanges(CrystalMaterialChange::Kind_Set, made);
    if (out)
        *out = made;
    m_UpdateFlags |= Update_Mesh | Update_FaceChanges | Update_MaterialChanges;
}

void CPlugCrystal::ExtrudeFaces(bool edgeData, const CCrystalFaceList& faces, CCrystalFaceList* out)
{
    if (!m_Mesh)
        return;
    CCrystalFaceList made;
    // The source faces are not recorded as removed. Only the made faces get creation and material
    // records.
    m_Mesh->ExtrudeFaces(edgeData, faces, &made);
    AddFaceChanges(CrystalFaceChange::Kind_Created, made);
    AddMaterialChanges(CrystalMaterialChange::Kind_Set, made);
    if (out)
        *out = made;
    m_UpdateFlags |= Update_Mesh | Update_FaceChanges | Update_MaterialChanges;
}

void CPlugCrystal::ExtrudeEdges(bool edgeData, const CCrystalEdgeList& edges, CCrystalFaceList* out)
{
    if (!m_Mesh)
        return;
    CCrystalFaceList made;
    m_Mesh->ExtrudeEdges(edgeData, edges, &made);
    AddFaceChanges(CrystalFaceChange::Kind_Created, made);
    AddMaterialChanges(CrystalMaterialChange::Kind_Set, made);
    if (out)
        *out = made;
    m_UpdateFlags |= Update_Mesh | Update_FaceChanges | Update_MaterialChanges;
}

u32 CPlugCrystal::WeldMarkedBorders(const CCrystalFaceList& faces, f32 tolerance)
{
    if (!m_Mesh)
        return 0;
    // The mesh takes a raw pointer and count here. Flags are raised only when it reports a nonzero
    // count, so a weld that joins nothing leaves Update idle.
    const u32 welded = m_Mesh->WeldLinkFaces(faces.GetData(), faces.GetCount(), tolerance);
    if (welded)
        m_UpdateFlags |= Update_Mesh;
    return welded;
}

u32 CPlugCrystal::DetachMarkedFaces(const CCrystalFaceList& faces)
{
    if (!m_Mesh)
        return 0;
    // As with welding, Update_Mesh is raised only for a nonzero count, and no face records are
    // written.
    const u32 detached = m_Mesh->DetachFaces(faces);
    if (detached)
        m_UpdateFlags |= Update_Mesh;
    return detached;
}

void CPlugCrystal::RotateFaceCorners(bool forward, bool withUVs, const CCrystalFaceList& faces,
                                     CCrystalFaceList* out)
{
    if (!m_Mesh)
        return;
    const std::vector<CCrystalFace*> listed = CrystalUniqueElements(faces);
    // Same removal, hold, restore and re-record sequence as MirrorFaces, with the mesh rotating
    // the face corners.
    for (CCrystalFace* face : listed)
        AddFaceChange(CrystalFaceChange::Kind_Removed, face);
    SHeldRecords held;
    HoldRecords(listed, held);
    CCrystalFaceList made;
    m_Mesh->RotateCorners(forward, withUVs, faces, &made);
    RestoreRecords(held, made);
    AddFaceChanges(CrystalFaceChange::Kind_Created, made);
    AddMaterialChanges(CrystalMaterialChange::Kind_Set, made);
    if (out)
        *out = made;
    m_UpdateFlags |= Update_Mesh | Update_FaceChanges | Update_MaterialChanges;
}

void CPlugCrystal::FlipFaces(const CCrystalFaceList& faces, CCrystalFaceList* out)
{
    if (!m_Mesh)
        return;
    const std::vector<CCrystalFace*> listed = CrystalUniqueElements(faces);
    for (CCrystalFace* face : listed)
        AddFaceChange(CrystalFaceChange::Kind_Removed, face);
    SHeldRecords held;
    HoldRecords(listed, held);
    CCrystalFaceList made;
    m_Mesh->FlipFaces(faces, &made);
    RestoreRecords(held, made);
    AddFaceChanges(CrystalFaceChange::Kind_Created, made);
    AddMaterialChanges(CrystalMaterialChange::Kind_Set, made);
    if (out)
        *out = made;
    m_UpdateFlags |= Update_Mesh | Update_FaceChanges | Update_MaterialChanges;
}

void CPlugCrystal::DuplicateEdges(const CCrystalEdgeList& edges, CCrystalEdgeList* out)
{
    if (!m_Mesh)
        return;
    // The caller's out list goes straight to the mesh. Edges have no pending records.
    m_Mesh->DuplicateEdges(edges, out);
    m_UpdateFlags |= Update_Mesh | Update_BBox;
}

bool CPlugCrystal::JoinTrianglesToQuads(const CCrystalFaceList& faces, CCrystalFaceList* out)
{
    // Only triangles and triangle patches among the listed faces are recorded as replaced. The
    // mesh still receives the whole list.
    return ReplaceFacesOfKinds(faces, out, ECrystalFace_Triangle, ECrystalFace_TrianglePatch,
                               &CCrystalMesh::JoinTrianglesToQuads);
}

bool CPlugCrystal::SplitQuadsToTriangles(const CCrystalFaceList& faces, CCrystalFaceList* out)
{
    return ReplaceFacesOfKinds(faces, out, ECrystalFace_Quad, ECrystalFace_QuadPatch,
                               &CCrystalMesh::TriangulateQuads);
}

bool CPlugCrystal::ReplaceFacesOfKinds(const CCrystalFaceList& faces, CCrystalFaceList* out, u32 kindA,
                                       u32 kindB, MeshFaceOperation operation)
{
    if (!m_Mesh)
        return false;
    const std::vector<CCrystalFace*> listed = CrystalUniqueElements(faces);
    // The face-change count is remembered so the removal records added below can be cut off when
    // the operation changes nothing.
    const u32 before = m_FaceChanges.GetCount();
    std::vector<CCrystalFace*> replaced;
    for (CCrystalFace* face : listed)
        if (face->GetKind() == kindA || face->GetKind() == kindB)
        {
            AddFaceChange(CrystalFaceChange::Kind_Removed, face);
            replaced.push_back(face);
        }
    SHeldRecords held;
    HoldRecords(replaced, held);
    CCrystalFaceList made;
    // The operation is called through a member-function pointer on the mesh and gets the full
    // caller list, not only the faces of the two kinds.
    const u32 changed = (m_Mesh->*operation)(faces, &made);
    // This runs even when nothing changed. Then made is empty and every listed face survives, so
    // all held records are appended back.
    RestoreRecords(held, made);
    if (out)
        *out = made;
    if (!changed)
    {
        // The min keeps SetCount from growing the buffer when holding took out more creation
        // records than the removals added. Then nothing is recorded or flagged, and false is
        // returned.
        m_FaceChanges.SetCount(std::min(before, m_FaceChanges.GetCount()));
        return false;
    }
    AddFaceChanges(CrystalFaceChange::Kind_Created, made);
    AddMaterialChanges(CrystalMaterialChange::Kind_Set, made);
    m_UpdateFlags |= Update_Mesh | Update_FaceChanges | Update_MaterialChanges;
    return true;
}

void CPlugCrystal::SetFaceUVs(CCrystalFace* face, u32 set, const GmVec2* corners)
{
    // The set must index an existing channel of the face. A null face or corners, or a missing
    // mesh, does nothing.
    if (!m_Mesh || !face || !corners || set >= face->m_TexCoordChannels.GetCount())
        return;
    m_Mesh->SetChannelCoords(face, set, corners);
    m_UpdateFlags |= Update_Mesh;
}

void CPlugCrystal::SetFaceVisible(CCrystalFace* face, bool visible)
{
    if (!face)
        return;
    face->m_IsVisible = visible ? 1 : 0;
    // Visibility reaches the live node at once when the face has one. Update_Mesh is raised as
    // well, with no mesh required.
    if (CPlugTree* node = GetFaceNode(face))
        node->SetFlag(CPlugTree::Flag_IsVisible, visible);
    m_UpdateFlags |= Update_Mesh;
}

void CPlugCrystal::SetFaceColorSwitches(CCrystalFace* face, bool second, bool first)
{
    if (!m_Mesh || !face)
        return;
    // Mind the parameter order: first sets m_UseVertexColors and second sets m_HasColor.
    face->m_UseVertexColors = first ? 1 : 0;
    face->m_HasColor = second ? 1 : 0;
    m_Mesh->m_ChangedFlags |= 2;
    // The colour-setup record carries the face's current shader, alongside Update_ColorSetup.
    AddMaterialChange(CrystalMaterialChange::Kind_ColorSetup, face, EditAsShader(face->m_Material.Get()));
    m_UpdateFlags |= Update_Mesh | Update_ColorSetup;
}

CCrystalVertex* CPlugCrystal::AddVertex(const GmVec3& position)
{
    // Adding a vertex records nothing and raises no flag.
    return m_Mesh ? m_Mesh->AddVertex(position) : nullptr;
}

CCrystalEdge* CPlugCrystal::AddEdge(CCrystalVertex* a, CCrystalVertex* b)
{
    if (!m_Mesh || !a || !b)
        return nullptr;
    CCrystalEdge* edge = m_Mesh->AddEdge(a, b);
    // The flags are raised whatever the mesh returns, including a null edge.
    m_UpdateFlags |= Update_Mesh | Update_BBox;
    return edge;
}

CCrystalEdge* CPlugCrystal::FindEdge(CCrystalVertex* a, CCrystalVertex* b) const
{
    return m_Mesh ? m_Mesh->FindEdge(a, b) : nullptr;
}

CCrystalVertex* CPlugCrystal::FindVertex(const GmVec3& position, f32 squaredTolerance) const
{
    return m_Mesh ? m_Mesh->FindVertex(position, squaredTolerance) : nullptr;
}

// ---------------------------------------------------------------------------
// Materials

void CPlugCrystal::SetFaceMaterial(CCrystalFace* face, CPlugShader* shader)
{
    if (!face)
        return;
    // The face's channel count is made to match the shader's texture coordinate count, and a null
    // shader trims it to none. Example: a 2-set shader adds two channels to a face with none, or
    // removes one from a face with three. A failed add stops the loop instead of spinning.
    const u32 wanted = shader ? shader->GetTexCoordCount() : 0;
    while (face->m_TexCoordChannels.GetCount() < wanted)
        if (face->AddTexCoordChannel() < 0)
            break;
    while (face->m_TexCoordChannels.GetCount() > wanted)
        face->RemoveLastTexCoordChannel();
    face->m_Material = shader;
    AddMaterialChange(CrystalMaterialChange::Kind_Set, face, shader);
    m_UpdateFlags |= Update_MaterialChanges;
}

void CPlugCrystal::SetFaceShaderOverride(CCrystalFace* face, CPlugShader* shader)
{
    if (!face)
        return;
    // A non-null shader pushes an override. Null instead queues removal of the node's current
    // override, recorded with that override. With no node or no override, no record is queued, but
    // the flag is still raised.
    if (shader)
        AddMaterialChange(CrystalMaterialChange::Kind_PushOverride, face, shader);
    else if (CPlugTree* node = GetFaceNode(face))
        if (CPlugShader* current = node->GetShaderOverride())
            AddMaterialChange(CrystalMaterialChange::Kind_RemoveOverride, face, current);
    m_UpdateFlags |= Update_MaterialChanges;
}

void CPlugCrystal::ApplyDefaultMaterial(CPlugShader* shader)
{
    if (!m_Mesh || !shader)
        return;
    // Faces whose material is a shader using any map keep it. Every other face (no material, a
    // non-shader material, or a shader using no maps) gets its own copy of the given shader,
    // through SetFaceMaterial, so its channels follow the copy.
    for (CCrystalFace* face : m_Mesh->m_Faces)
    {
        CPlugShader* material = EditAsShader(face->m_Material.Get());
        if (material && material->GetUsedMapCount() != 0)
            continue;
        CMwNodRef<CPlugShader> copy = shader->DuplicateSharingBitmaps();
        // A copy that fails leaves that face unchanged.
        if (copy)
            SetFaceMaterial(face, copy.Get());
    }
}

void CPlugCrystal::RemovePendingOverrides(CCrystalFace* face)
{
    // Removal swaps in the last record and does not advance i, so the moved record is checked too;
    // the order of the rest changes. Example: [Push f, Set g, Remove f] becomes [Remove f, Set g],
    // then [Set g], and both f records release their shaders.
    for (u32 i = 0; i < m_MaterialChanges.GetCount();)
    {
        CrystalMaterialChange& change = m_MaterialChanges[i];
        if (change.m_Face == face && (change.m_Kind == CrystalMaterialChange::Kind_PushOverride ||
                                      change.m_Kind == CrystalMaterialChange::Kind_RemoveOverride))
        {
            MwStoreRef(change.m_Shader, nullptr);
            m_MaterialChanges[i] = m_MaterialChanges[m_MaterialChanges.GetCount() - 1];
            m_MaterialChanges.RemoveLast();
        }
        else
            ++i;
    }
}

// ---------------------------------------------------------------------------
// Grouping

bool CPlugCrystal::GroupFaces(const CCrystalFaceList& faces, CCrystalFaceList* out)
{
    const std::vector<CCrystalFace*> listed = CrystalUniqueElements(faces);
    // A missing mesh or an empty list groups nothing.
    if (!m_Mesh || listed.empty())
        return false;
    // Every listed face must be ungrouped and within tolerance of the first face's normal. One
    // failure rejects the whole list before anything changes.
    for (CCrystalFace* face : listed)
        if (face->m_FlatGroup != -1 || !SameNormal(face, listed[0]))
            return false;
    // The mesh's counter advances even when no group node is made. The node id is the number
    // masked with MwId::ValueMask, which UngroupFaces repeats to find the node.
    const u32 number = m_Mesh->m_NextFlatGroupId++;
    const MwId id(number & MwId::ValueMask);
    CPlugTree* group = nullptr;
    // Without live output only the faces' m_FlatGroup values change.
    if (m_GroupsTree)
    {
        group = new CPlugTree;
        group->SetIsRooted(false);
        group->SetId(id);
        m_GroupsTree->AddChild(group);
    }
    for (CCrystalFace* face : listed)
    {
        // Face nodes move from their current parent into the group node only when both live
        // subtrees exist.
        if (CPlugTree* node = GetFaceNode(face); node && group && m_FacesTree)
        {
            if (CPlugTree* parent = node->GetParent())
                parent->RemoveChild(node);
            group->AddChild(node);
        }
        face->m_FlatGroup = static_cast<s32>(number);
        if (out)
            out->Add(face);
    }
    m_UpdateFlags |= Update_BBox | Update_Visibility;
    return true;
}

bool CPlugCrystal::UngroupFaces(const CCrystalFaceList& faces, CCrystalFaceList* out)
{
    const std::vector<CCrystalFace*> listed = CrystalUniqueElements(faces);
    // All listed faces must share the first face's group and be within tolerance of its normal.
    if (!m_Mesh || listed.empty() || listed[0]->m_FlatGroup == -1)
        return false;
    for (CCrystalFace* face : listed)
        if (face->m_FlatGroup != listed[0]->m_FlatGroup || !SameNormal(face, listed[0]))
            return false;
    const MwId id(static_cast<u32>(listed[0]->m_FlatGroup) & MwId::ValueMask);
    CPlugTree* group = m_GroupsTree ? m_GroupsTree->GetChildById(id) : nullptr;
    // With the group node present, each of its children returns to the faces tree. Every mesh face
    // whose node shares that child's visual is ungrouped, so the whole group is released, listed
    // or not. The scan costs faces times group size.
    if (group && m_FacesTree)
    {
        while (group->GetChildCount())
        {
            CPlugTree* child = group->RemoveChild(0u);
            // A null removal ends the loop, so it cannot spin on a child that will not come out.
            if (!child)
                break;
            m_FacesTree->AddChild(child);
            for (CCrystalFace* face : m_Mesh->m_Faces)
                if (CPlugTree* node = GetFaceNode(face); node && node->GetVisual() == child->GetVisual())
                {
                    face->m_FlatGroup = -1;
                    if (out)
                        out->Add(face);
                }
        }
        // The emptied group node is deleted from the groups tree.
        m_GroupsTree->DeleteChild(group);
    }
    else
        for (CCrystalFace* face : listed)
        {
            face->m_FlatGroup = -1;
            if (out)
                out->Add(face);
        }
    m_UpdateFlags |= Update_BBox | Update_Visibility;
    return true;
}

// ---------------------------------------------------------------------------
// Import

void CPlugCrystal::ImportTree(CPlugTree* tree, const GmIso4& location)
{
    if (!tree)
        return;
    // Importing with no mesh first gives the crystal a new empty one through SetMesh.
    if (!m_Mesh)
        SetMesh(new CCrystalMesh);
    // Import writes no face or material records and raises no update flag.
    ImportTreeNode(tree, location);
}

void CPlugCrystal::ImportTreeNode(CPlugTree* tree, const GmIso4& parentLocation)
{
    // Locations build up down the tree. A node that uses its location composes it with its
    // parent's, and any other node inherits the parent's unchanged.
    GmIso4 location = parentLocation;
    if (tree->UsesLocation())
        location.SetProduct(tree->GetLocation(), parentLocation);
    CPlugVisual* visual = tree->GetVisual();
    // Only nodes of exactly the base tree class with a visual are converted. Other nodes are only
    // walked through to their children.
    if (tree->GetClassId() == CPlugTree::ClassId && visual)
    {
        const u32 vertexCount = visual->GetVertexCount();
        std::vector<CPlugVertex> vertices(vertexCount);
        if (vertexCount)
            visual->CopyVertices(vertices.data());
        const u32 indexCount = visual->GetIndexCount(nullptr);
        std::vector<u16> indices(indexCount);
        if (indexCount)
            visual->CopyIndices(indices.data());
        CPlugShader* shader = tree->GetShader();
        // Vertex colours are switched on when a generic shader uses any colour-vertex flag, or
        // none of ambient, diffuse and emissive. Example: diffuse alone gives off; diffuse with
        // diffuse CV gives on; no lighting flags gives on. Non-generic shaders leave it off.
        bool colourSwitch = false;
        if (shader && shader->IsKindOf(CPlugShaderGeneric::ClassId))
        {
            const CPlugShaderGeneric* generic = static_cast<const CPlugShaderGeneric*>(shader);
            const bool cv = generic->HasGenericFlag(CPlugShaderGeneric::Flag_UseAmbientCV) ||
                            generic->HasGenericFlag(CPlugShaderGeneric::Flag_UseDiffuseCV) ||
                            generic->HasGenericFlag(CPlugShaderGeneric::Flag_UseEmissiveCV);
            const bool lit = generic->HasGenericFlag(CPlugShaderGeneric::Flag_UseAmbient) ||
                             generic->HasGenericFlag(CPlugShaderGeneric::Flag_UseDiffuse) ||
                             generic->HasGenericFlag(CPlugShaderGeneric::Flag_UseEmissive);
            colourSwitch = cv || !lit;
        }
        const u32 sets = visual->GetTexCoordSetCount();
        CCrystalFaceList made;
        // Every three indices form one triangle, and a trailing partial triangle is ignored.
        // Example: seven indices give faces at t = 0 and t = 3; t = 6 stops because 8 is not below
        // 7.
        for (u32 t = 0; t + 2 < indexCount; t += 3)
        {
            const u16 idx[3] = {indices[t], indices[t + 1], indices[t + 2]};
            // An out-of-range index skips only that triangle.
            if (idx[0] >= vertexCount || idx[1] >= vertexCount || idx[2] >= vertexCount)
                continue;
            CCrystalFace* face = m_Mesh->AddFace(ECrystalFace_Triangle);
            if (!face)
                continue;
            face->m_Material = shader;
            face->m_UseVertexColors = colourSwitch ? 1 : 0;
            // One channel is added per texture coordinate set of the visual. A missing set still
            // adds its channel, but leaves its corners unset.
            for (u32 s = 0; s < sets; ++s)
            {
                const GmVec2* coords = visual->GetTexCoordSet(s);
                const s32 channel = face->AddTexCoordChannel();
                if (channel < 0 || !coords)
                    continue;
                const GmVec2 pairs[3] = {coords[idx[0]], coords[idx[1]], coords[idx[2]]};
                face->SetChannelCorners(static_cast<u32>(channel), pairs, 3);
            }
            CCrystalVertex* corners[3];
            for (u32 k = 0; k < 3; ++k)
            {
                const CPlugVertex& source = vertices[idx[k]];
                GmVec3 p;
                // Positions are moved into the built-up location before lookup, so points shared
                // across imported nodes land on one vertex.
                p.SetTransformed(source.m_Position, location);
                // A vertex within squared distance 1e-10 (distance 1e-5) is reused. Only a new
                // vertex takes the source's normal and colour, so the first triangle to reach a
                // point sets them.
                CCrystalVertex* vertex = m_Mesh->FindVertex(p, 1e-10f);
                if (!vertex)
                {
                    vertex = m_Mesh->AddVertex(p);
                    vertex->m_Normal = source.m_Normal;
                    std::copy(source.m_Color, source.m_Color + 4, vertex->m_Color);
                }
                corners[k] = vertex;
                face->SetVertex(vertex, k);
            }
            // The face is prepared and its normal updated only after all three corners are set.
            face->RunPrepareRebuild();
            face->RunUpdateNormal();
            // Each side gets an edge unless the mesh already has one, so triangles sharing a side
            // share its edge.
            for (u32 k = 0; k < 3; ++k)
                if (!m_Mesh->FindEdge(corners[k], corners[(k + 1) % 3]))
                    m_Mesh->AddEdge(corners[k], corners[(k + 1) % 3]);
            made.Add(face);
        }
        // Only the triangles of this node are offered to the mesh for joining into quads.
        // Triangles of different nodes are never joined together.
        if (made.GetCount())
            m_Mesh->JoinTrianglesToQuads(made, nullptr);
        // The changed flags are assigned, not combined, once for each imported node with a visual,
        // even when no triangle was made.
        m_Mesh->m_ChangedFlags = CCrystalMesh::ChangedGeometry;
    }
    // Children are walked with the location built up at this node; the recursion goes as deep as
    // the tree does.
    for (u32 i = 0; i < tree->GetChildCount(); ++i)
        if (CPlugTree* child = tree->GetChild(i))
            ImportTreeNode(child, location);
}

// ---------------------------------------------------------------------------
// Diagnostic views

CPlugTree* CPlugCrystal::BuildEdgeLinesTree() const
{
    // The caller owns the returned tree even without a mesh, when it is empty.
    CPlugTree* tree = new CPlugTree;
    if (!m_Mesh)
        return tree;
    // Each mesh vertex is mapped to its slot in the line vertex array. All line vertices are
    // white.
    std::unordered_map<const CCrystalVertex*, u32> indexOf;
    const u32 vertexCount = m_Mesh->m_Vertices.GetCount();
    // At least one element is allocated, so an empty mesh still yields a valid array.
    CPlugVertex* vertices = new CPlugVertex[vertexCount ? vertexCount : 1];
    for (u32 i = 0; i < vertexCount; ++i)
    {
        const CCrystalVertex* v = m_Mesh->m_Vertices[i];
        indexOf[v] = i;
        vertices[i] = CPlugVertex{v->m_Position, v->m_Normal, {1.0f, 1.0f, 1.0f, 1.0f}};
    }
    std::vector<u16> pairs;
    for (const CCrystalEdge* edge : m_Mesh->m_Edges)
    {
        if (!edge)
            continue;
        const auto a = indexOf.find(edge->m_VertexA);
        const auto b = indexOf.find(edge->m_VertexB);
        // An end that is not a vertex of the mesh (or past 16-bit indices)
        // leaves the edge out.
        if (a == indexOf.end() || b == indexOf.end() || a->second > 0xFFFF || b->second > 0xFFFF)
            continue;
        pairs.push_back(static_cast<u16>(a->second));
        pairs.push_back(static_cast<u16>(b->second));
    }
    // At least one index slot exists as well. The index count passed on is two per kept edge, for
    // example three edges give six.
    u16* indices = new u16[pairs.empty() ? 1 : pairs.size()];
    std::copy(pairs.begin(), pairs.end(), indices);
    CMwNodRef<CPlugVisualIndexedLines> lines = new CPlugVisualIndexedLines;
    lines->SetGeometry(vertexCount, vertices, static_cast<u32>(pairs.size()), indices);
    lines->UpdateBBox();
    tree->SetVisual(lines.Get(), nullptr, true);
    tree->UpdateBBox(true);
    return tree;
}

CPlugTree* CPlugCrystal::BuildFaceCodeTree() const
{
    CPlugTree* tree = new CPlugTree;
    if (!m_Mesh)
        return tree;
    std::vector<u32> codes;
    std::vector<std::vector<CCrystalFace*>> groups;
    for (CCrystalFace* face : m_Mesh->m_Faces)
    {
        // Faces are bucketed by the low 8 bits of their surface id, with buckets in order of first
        // appearance. The linear find per face is cheap while codes are few.
        const u32 c = face->m_SurfaceId & 0xFF;
        auto it = std::find(codes.begin(), codes.end(), c);
        if (it == codes.end())
        {
            codes.push_back(c);
            groups.emplace_back();
            it = codes.end() - 1;
        }
        groups[static_cast<size_t>(it - codes.begin())].push_back(face);
    }
    for (size_t g = 0; g < codes.size(); ++g)
    {
        // The code plus one is masked to six bits; bits 3 and 0 make red, 4 and 1 green, 5 and 2
        // blue, each as (2·high+low)/3. Example: code 4 gives d = 5 and colour (1/3, 0, 1/3);
        // codes 63 and 255 both give d = 0, black.
        const u32 d = (codes[g] + 1) & 63;
        auto bit = [d](u32 i) { return static_cast<f32>((d >> i) & 1); };
        const f32 rgb[3] = {(2 * bit(3) + bit(0)) / 3.0f, (2 * bit(4) + bit(1)) / 3.0f,
                            (2 * bit(5) + bit(2)) / 3.0f};
        CMwNodRef<CPlugShaderMaterial> shader = new CPlugShaderMaterial;
        shader->SetUseAmbientDiffuse(false, false);
        shader->SetEmissive(true, rgb, false);
        // made keeps a reference on each visual through the merge. visuals is the plain pointer
        // list SetMergedVisual takes.
        std::vector<CMwNodRef<CPlugVisual>> made;
        CFastBuffer<CPlugVisual*> visuals;
        for (CCrystalFace* face : groups[g])
        {
            CMwNodRef<CPlugVisual> visual = MakeFaceVisual(face);
            // Faces of a kind without a visual are left out of the bucket's merge.
            if (!visual)
                continue;
            visuals.Add(visual.Get());
            made.push_back(visual);
        }
        CPlugTree* node = new CPlugTree;
        tree->AddChild(node);
        // The node is added even when no face in the bucket had a visual, and is merged from an
        // empty list.
        node->SetMergedVisual(shader.Get(), visuals);
        // Once merged, each face visual gives its borrowed geometry back to its face, before made
        // drops the references at the end of this pass.
        for (CMwNodRef<CPlugVisual>& visual : made)
            ReclaimGeometry(visual.Get());
    }
    // Bounding boxes of the whole tree are updated once, after all buckets are built.
    tree->UpdateBBox(true);
    return tree;
}

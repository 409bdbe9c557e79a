// The crystal mesh's editing operations on vertices and on single faces:
// circles, transforms, marks, copies, mirroring, flipping, corner rotation
// and the change between plain and patch faces.
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalEditLists.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalQuad.h"
#include "modeling/CrystalTriangle.h"
#include "modeling/CrystalVertex.h"

#include <cmath>
#include <initializer_list>
#include <vector>

namespace
{
// 2 pi and pi / 180 as the operations use them.
constexpr f32 TwoPi = 6.2831855f;
constexpr f32 DegreesToRadians = 0.017453293f;

// Index of the first nonzero component of the axis, or 3 when it is zero.
u32 FirstAxis(const GmVec3& axis)
{
    for (u32 i = 0; i < 3; ++i)
        if (axis.GetComponent(i) != 0.0f)
            return i;
    return 3;
}

// The corners of a face, in corner order.
void GetCorners(const CCrystalFace* face, CCrystalVertex** corners)
{
    for (u32 i = 0; i < face->GetVertexCount(); ++i)
        corners[i] = face->GetCorner(i);
}
} // namespace

// Builds a face of the given kind on the given corners and copies the model's texture channels,
// attributes and material onto it; the model face is not changed.
CCrystalFace* CCrystalMesh::AddFaceLike(const CCrystalFace* model, u32 kind, CCrystalVertex* const* corners,
                                        const u8* map, bool flatGroup)
{
    CCrystalFace* face = AddFace(kind);
    if (!face)
        return nullptr;
    const u32 n = face->GetVertexCount();
    const u32 modelCorners = model->GetVertexCount();
    for (u32 c = 0; c < model->m_TexCoordChannels.GetCount(); ++c)
    {
        const s32 index = face->AddTexCoordChannel();
        if (index < 0)
            continue;
        GmVec2* pairs = face->m_TexCoordChannels[u32(index)].m_Corners;
        const GmVec2* from = model->m_TexCoordChannels[c].m_Corners;
        for (u32 k = 0; k < n; ++k)
        {
            // map[k] picks the model corner whose coordinates go to new corner k; a source index
            // at or above the model's corner count leaves that pair as AddTexCoordChannel set it.
            const u32 source = map ? map[k] : k;
            if (source < modelCorners)
                pairs[k] = from[source];
        }
    }
    CopyFaceAttributes(model, face);
    face->m_Material = model->m_Material;
    if (flatGroup)
        face->m_FlatGroup = model->m_FlatGroup;
    // Corners are set after the attributes are copied, and the normal is worked out only once all
    // of them are in place.
    for (u32 k = 0; k < n; ++k)
        face->SetVertex(corners[k], k);
    face->UpdateNormal();
    return face;
}

// The new face is built before the model is removed, because AddFaceLike still reads the model's
// channels and attributes.
CCrystalFace* CCrystalMesh::ReplaceFace(CCrystalFace* model, u32 kind, CCrystalVertex* const* corners,
                                        const u8* map)
{
    CCrystalFace* face = AddFaceLike(model, kind, corners, map);
    RemoveFace(model);
    return face;
}

void CCrystalMesh::AddCircle(const GmVec3& centre, f32 radius, u32 count, const GmVec3& axis,
                             CCrystalFaceList* faces)
{
    const u32 a = FirstAxis(axis);
    // Fewer than three points, a zero radius or a zero axis return at once: nothing is added, the
    // output list is not reset and the change flag is not set.
    if (count < 3 || radius == 0.0f || a == 3)
        return;
    const f32 step = TwoPi / f32(count);
    std::vector<CCrystalVertex*> v(count);
    for (u32 i = 0; i < count; ++i)
    {
        // The circle lies in the plane across the first nonzero axis component; with the z axis,
        // point 0 sits at offset (0, r, 0) and point 1 of four at (-r, 0, 0).
        const f32 c = radius * std::cos(f32(i) * step);
        const f32 s = radius * std::sin(f32(i) * step);
        GmVec3 offset;
        if (a == 0)
            offset.Set(0.0f, c, s);
        else if (a == 1)
            offset.Set(s, 0.0f, c);
        else
            offset.Set(-s, c, 0.0f);
        v[i] = AddVertex(centre + offset);
    }
    for (u32 i = 0; i < count; ++i)
        EnsureEdge(v[i], v[(i + 1) % count]);
    if (faces)
    {
        CrystalResetOutput(faces, count);
        const u32 n = count;
        const u32 m = n / 2;
        // Diagonals join v[n-2-k] to v[1+k] until the two ends are neighbours or one apart; for
        // six points this adds only v4 to v1.
        for (u32 k = 0; n - 2 - k > 1 + k && n - 2 - k - (1 + k) > 1; ++k)
            EnsureEdge(v[n - 2 - k], v[1 + k]);
        // Any negative axis component reverses the corner order of every face made below.
        const bool reversed = axis.x < 0.0f || axis.y < 0.0f || axis.z < 0.0f;
        auto add = [&](u32 kind, std::initializer_list<CCrystalVertex*> corners)
        {
            CCrystalFace* face = AddFace(kind);
            u32 k = 0;
            for (CCrystalVertex* corner : corners)
                face->SetVertex(corner, k++);
            face->UpdateNormal();
            faces->Add(face);
        };
        // Quads fill the polygon as a strip from the v0/v[n-1] side; six points give {v4, v1, v5,
        // v0} and {v3, v2, v4, v1}, with no triangle.
        for (u32 k = 0; k + 2 <= m; ++k)
        {
            if (reversed)
                add(ECrystalFace_Quad, {v[k + 1], v[n - 2 - k], v[k], v[n - 1 - k]});
            else
                add(ECrystalFace_Quad, {v[n - 2 - k], v[k + 1], v[n - 1 - k], v[k]});
        }
        // An odd count leaves one triangle at the far end; five points give one quad and the
        // triangle v2, v1, v3, and three points give only the triangle v1, v0, v2.
        if (n % 2 == 1)
        {
            if (reversed)
                add(ECrystalFace_Triangle, {v[m], v[m + 1], v[m - 1]});
            else
                add(ECrystalFace_Triangle, {v[m], v[m - 1], v[m + 1]});
        }
    }
    m_ChangedFlags = ChangedGeometry;
}

void CCrystalMesh::TranslateVertices(const CCrystalVertexList& vertices, const GmVec3& offset)
{
    // CrystalUniqueElements makes sure a vertex listed twice is moved only once.
    for (CCrystalVertex* v : CrystalUniqueElements(vertices))
        v->m_Position += offset;
    m_ChangedFlags = ChangedGeometry;
}

void CCrystalMesh::RotateVertices(const CCrystalVertexList& vertices, f32 degrees, const GmVec3& centre,
                                  const GmVec3& axis)
{
    const u32 a = FirstAxis(axis);
    // The change flag is set before the zero-axis return, so even a call that moves nothing marks
    // the geometry as changed.
    m_ChangedFlags = ChangedGeometry;
    if (a == 3)
        return;
    const f32 angle = degrees * DegreesToRadians;
    const f32 c = std::cos(angle), s = std::sin(angle);
    // The turn is about the single coordinate axis picked by FirstAxis, so an axis of (0, 1, 1)
    // turns about y. Positions turn about the centre, while normals turn with no offset.
    auto turn = [a, c, s](const GmVec3& p) -> GmVec3
    {
        if (a == 0)
            return {p.x, c * p.y - s * p.z, s * p.y + c * p.z};
        if (a == 1)
            return {c * p.x + s * p.z, p.y, c * p.z - s * p.x};
        return {c * p.x - s * p.y, s * p.x + c * p.y, p.z};
    };
    for (CCrystalVertex* v : CrystalUniqueElements(vertices))
    {
        v->m_Position = centre + turn(v->m_Position - centre);
        v->m_Normal = turn(v->m_Normal);
    }
}

void CCrystalMesh::BendVertices(const CCrystalVertexList& vertices, f32 degrees, const GmVec3& centre,
                                const GmVec3& axis)
{
    m_ChangedFlags = ChangedGeometry;
    const std::vector<CCrystalVertex*> list = CrystalUniqueElements(vertices);
    if (axis.y == 0.0f || list.empty())
        return;
    // The vertex nearest the centre becomes the pivot q, and p, the cross product of the unit
    // direction from the centre to q with the axis, is the direction along which the bend grows.
    const CCrystalVertex* nearest = list[0];
    for (const CCrystalVertex* v : list)
        if ((v->m_Position - centre).GetSquaredLength() < (nearest->m_Position - centre).GetSquaredLength())
            nearest = v;
    const GmVec3 q = nearest->m_Position;
    GmVec3 d = q - centre;
    if (d.GetSquaredLength() > 1e-10f)
        d.Normalize();
    const GmVec3 p = d.Cross(axis);
    std::vector<f32> across(list.size());
    f32 largest = 0.0f;
    for (size_t i = 0; i < list.size(); ++i)
    {
        // Each vertex's signed distance along p sets its share of the bend, and the largest
        // absolute distance scales the shares.
        across[i] = (list[i]->m_Position - q).Dot(p);
        if (std::fabs(across[i]) > largest)
            largest = std::fabs(across[i]);
    }
    // Without any extent across the bend (one vertex, or all on the bend's
    // plane) the angle would be 0 / 0.
    if (!(largest > 1e-6f))
        return;
    for (size_t i = 0; i < list.size(); ++i)
    {
        CCrystalVertex* v = list[i];
        // The farthest vertex gets the full angle. With 90 degrees and distances from -2 to 4, a
        // vertex at 4 turns 90 degrees and one at -2 turns -45 degrees.
        const f32 theta = degrees * across[i] / largest * DegreesToRadians;
        const f32 c = std::cos(theta), s = std::sin(theta);
        // x and z are taken relative to the centre after the vertex's offset along p is removed.
        const f32 x = v->m_Position.x - across[i] * p.x - centre.x;
        const f32 z = v->m_Position.z - across[i] * p.z - centre.z;
        // x and z turn about the centre and come back; y moves by the
        // centre's y, and keeps its share of the bend's offset.
        v->m_Position.Set(c * x + s * z + centre.x, v->m_Position.y + centre.y, c * z - s * x + centre.z);
        // Normals turn by the same angle in the x-z plane only.
        const f32 nx = v->m_Normal.x, nz = v->m_Normal.z;
        v->m_Normal.x = c * nx + s * nz;
        v->m_Normal.z = c * nz - s * nx;
    }
}

void CCrystalMesh::ScaleVertices(const CCrystalVertexList& vertices, const GmVec3& factors,
                                 const GmVec3& centre)
{
    // Each component is scaled about the centre by its own factor, and normals are left as they
    // are.
    for (CCrystalVertex* v : CrystalUniqueElements(vertices))
    {
        const GmVec3 r = v->m_Position - centre;
        v->m_Position = centre + GmVec3{r.x * factors.x, r.y * factors.y, r.z * factors.z};
    }
    m_ChangedFlags = ChangedGeometry;
}

void CCrystalMesh::MarkElements(const CCrystalFaceList* faces, const CCrystalEdgeList* edges,
                                const CCrystalVertexList* vertices)
{
    // m_Index is used here as a mark: all vertices are cleared to 0, then every listed vertex,
    // face corner and edge endpoint gets 1. Null entries are skipped.
    for (CCrystalVertex* v : m_Vertices)
        v->m_Index = 0;
    if (vertices)
        for (CCrystalVertex* v : *vertices)
            if (v)
                v->m_Index = 1;
    if (faces)
        for (const CCrystalFace* face : *faces)
            if (face)
                for (u32 k = 0; k < face->GetVertexCount(); ++k)
                    if (CCrystalVertex* corner = face->GetCorner(k))
                        corner->m_Index = 1;
    if (edges)
        for (const CCrystalEdge* edge : *edges)
            if (edge)
            {
                if (edge->m_VertexA)
                    edge->m_VertexA->m_Index = 1;
                if (edge->m_VertexB)
                    edge->m_VertexB->m_Index = 1;
            }
    m_ChangedFlags = ChangedGeometry;
}

void CCrystalMesh::DuplicateFaces(const CCrystalFaceList& faces, CCrystalFaceList* out)
{
    // Faces that lack a corner are skipped and add nothing to the output, so the output can be
    // shorter than the input.
    const std::vector<CCrystalFace*> list = CrystalUniqueElements(faces);
    CrystalResetOutput(out, u32(list.size()));
    // Clearing every vertex's m_Index first means that only copies made in this call are marked 1.
    // FindVertexExactMarked can then reuse them, so two selected faces that share an edge still
    // share its two copied vertices.
    for (CCrystalVertex* v : m_Vertices)
        v->m_Index = 0;
    for (CCrystalFace* face : m_Faces)
        face->m_Mark = 0;
    for (CCrystalEdge* edge : m_Edges)
        if (edge)
            edge->m_Mark = 0;
    for (CCrystalFace* face : list)
    {
        if (!face->HasAllCorners())
            continue;
        const u32 n = face->GetVertexCount();
        CCrystalVertex* old[4] = {}; // a triangle leaves the fourth null
        CCrystalVertex* copies[4];
        GetCorners(face, old);
        for (u32 k = 0; k < n; ++k)
        {
            // The copies are the only vertices marked 1.
            copies[k] = FindVertexExactMarked(old[k]->m_Position, 1);
            if (!copies[k])
            {
                copies[k] = AddVertex(old[k]->m_Position);
                copies[k]->m_Normal = old[k]->m_Normal;
                for (u32 c = 0; c < 4; ++c)
                    copies[k]->m_Color[c] = old[k]->m_Color[c];
                copies[k]->m_Index = 1;
            }
        }
        const u8* winding = n == 3 ? CrystalTriangleWinding : CrystalQuadWinding;
        for (u32 s = 0; s < n; ++s)
        {
            const u32 from = winding[s], to = winding[(s + 1) % n];
            // An edge already made for a neighbouring copy is kept. A new edge takes its
            // attributes from the matching original edge when there is one.
            if (FindEdge(copies[from], copies[to]))
                continue;
            CCrystalEdge* copy = EnsureEdge(copies[from], copies[to]);
            if (const CCrystalEdge* original = FindEdge(old[from], old[to]))
                copy->CopyFrom(*original);
        }
        // Passing false leaves the copy out of the model's flat group.
        CrystalAddOutput(out, AddFaceLike(face, face->GetKind(), copies, nullptr, false));
    }
    m_ChangedFlags = ChangedGeometry;
}

void CCrystalMesh::DuplicateEdges(const CCrystalEdgeList& edges, CCrystalEdgeList* out)
{
    const std::vector<CCrystalEdge*> list = CrystalUniqueElements(edges);
    CrystalResetOutput(out, u32(list.size()));
    for (CCrystalEdge* edge : m_Edges)
        if (edge)
            edge->m_Mark = 0;
    for (CCrystalVertex* v : m_Vertices)
        v->m_Index = 0;
    // The same marking keeps one copy per position, so edges that shared a vertex still share its
    // copy.
    auto copyOf = [this](const CCrystalVertex* v)
    {
        CCrystalVertex* copy = FindVertexExactMarked(v->m_Position, 1);
        if (!copy)
        {
            copy = AddVertex(v->m_Position);
            copy->m_Normal = v->m_Normal;
            copy->m_Index = 1;
        }
        return copy;
    };
    for (const CCrystalEdge* edge : list)
    {
        if (!edge->m_VertexA || !edge->m_VertexB)
            continue;
        CCrystalVertex* a = copyOf(edge->m_VertexA);
        CCrystalVertex* b = copyOf(edge->m_VertexB);
        // EnsureEdge may hand back an edge already made in this call, and CopyFrom then overwrites
        // it with this edge's attributes.
        CCrystalEdge* copy = EnsureEdge(a, b);
        copy->CopyFrom(*edge);
        CrystalAddOutput(out, copy);
    }
    m_ChangedFlags = ChangedGeometry;
}

void CCrystalMesh::PermuteCorners(const CCrystalFaceList& faces, CCrystalFaceList* out,
                                  const u8* triangleOrder, const u8* quadOrder, bool moveCoords)
{
    static constexpr u8 InPlace[4] = {0, 1, 2, 3};
    const std::vector<CCrystalFace*> list = CrystalUniqueElements(faces);
    CrystalResetOutput(out, u32(list.size()));
    // order[k] names the old corner that becomes new corner k. Each face is replaced, so the
    // output holds new faces and the inputs are removed.
    for (CCrystalFace* face : list)
    {
        if (!face->HasAllCorners())
            continue;
        const u32 n = face->GetVertexCount();
        const u8* order = n == 3 ? triangleOrder : quadOrder;
        CCrystalVertex* old[4] = {}; // a triangle leaves the fourth null
        CCrystalVertex* corners[4];
        GetCorners(face, old);
        for (u32 k = 0; k < n; ++k)
            corners[k] = old[order[k]];
        // With moveCoords the texture coordinates follow their vertices; with InPlace they stay at
        // their corner slots while the vertices move.
        CrystalAddOutput(out, ReplaceFace(face, face->GetKind(), corners, moveCoords ? order : InPlace));
    }
    m_ChangedFlags = ChangedGeometry;
}

namespace
{
// Swapping the first two corners reverses a face's winding.
constexpr u8 ReversedTriangle[3] = {1, 0, 2};
constexpr u8 ReversedQuad[4] = {1, 0, 3, 2};
} // namespace

void CCrystalMesh::MirrorFaces(const GmVec3& axis, const GmVec3& centre, const CCrystalFaceList& faces,
                               CCrystalFaceList* out)
{
    const u32 a = FirstAxis(axis);
    if (a == 3)
    {
        // A zero axis only empties the output and marks the geometry changed.
        CrystalResetOutput(out, 0);
        m_ChangedFlags = ChangedGeometry;
        return;
    }
    // PermuteCorners does not touch m_Index, so these cleared marks make sure each shared vertex
    // is reflected only once.
    for (CCrystalVertex* v : m_Vertices)
        v->m_Index = 0;
    CCrystalFaceList made;
    PermuteCorners(faces, &made, ReversedTriangle, ReversedQuad, false);
    // A coordinate x is reflected to 2c - x about the centre's component c, so with c = 1 the
    // value 3 becomes -1.
    const f32 plane = 2.0f * centre.GetComponent(a);
    for (CCrystalFace* face : made)
        for (u32 k = 0; k < face->GetVertexCount(); ++k)
        {
            CCrystalVertex* v = face->GetCorner(k);
            if (v->m_Index == 1)
                continue;
            v->m_Position.SetComponent(a, plane - v->m_Position.GetComponent(a));
            v->m_Index = 1;
        }
    // Normals are updated only after every corner has moved, because a face's normal depends on
    // all of its corners.
    for (CCrystalFace* face : made)
        face->UpdateNormal();
    if (out)
        *out = made;
    m_ChangedFlags = ChangedGeometry;
}

void CCrystalMesh::FlipFaces(const CCrystalFaceList& faces, CCrystalFaceList* out)
{
    // moveCoords is true, so texture coordinates stay with their vertices when the winding is
    // reversed.
    PermuteCorners(faces, out, ReversedTriangle, ReversedQuad, true);
}

void CCrystalMesh::RotateCorners(bool forward, bool moveCoords, const CCrystalFaceList& faces,
                                 CCrystalFaceList* out)
{
    static constexpr u8 TriangleForward[3] = {1, 2, 0};
    static constexpr u8 TriangleBackward[3] = {2, 0, 1};
    // QuadForward maps new corners 0, 1, 3, 2 to old corners 1, 3, 2, 0, which is one step along
    // the sequence 0, 1, 3, 2. QuadBackward takes the step the other way.
    static constexpr u8 QuadForward[4] = {1, 3, 0, 2};
    static constexpr u8 QuadBackward[4] = {2, 0, 3, 1};
    PermuteCorners(faces, out, forward ? TriangleForward : TriangleBackward,
                   forward ? QuadForward : QuadBackward, moveCoords);
}

namespace
{
// The kind of the same corner count, patch or plain.
u32 PatchKindOf(u32 kind)
{
    // Only the corner count of the kind is used, so any three-corner kind maps to the triangle
    // forms and every other kind to the quad forms.
    return CrystalCornerCountOfKind(kind) == 3 ? ECrystalFace_TrianglePatch : ECrystalFace_QuadPatch;
}
u32 PlainKindOf(u32 kind)
{
    return CrystalCornerCountOfKind(kind) == 3 ? ECrystalFace_Triangle : ECrystalFace_Quad;
}
} // namespace

void CCrystalMesh::ConvertToPatches(const CCrystalFaceList& faces, CCrystalFaceList* out)
{
    ConvertKinds(faces, out, true);
}

void CCrystalMesh::ConvertToPlain(const CCrystalFaceList& faces, CCrystalFaceList* out)
{
    ConvertKinds(faces, out, false);
}

// Each face is replaced by a face of the other form on the same corners. The null map copies
// texture coordinates corner for corner.
void CCrystalMesh::ConvertKinds(const CCrystalFaceList& faces, CCrystalFaceList* out, bool toPatches)
{
    const std::vector<CCrystalFace*> list = CrystalUniqueElements(faces);
    CrystalResetOutput(out, u32(list.size()));
    for (CCrystalFace* face : list)
    {
        if (!face->HasAllCorners())
            continue;
        CCrystalVertex* corners[4];
        GetCorners(face, corners);
        const u32 kind = toPatches ? PatchKindOf(face->GetKind()) : PlainKindOf(face->GetKind());
        CrystalAddOutput(out, ReplaceFace(face, kind, corners, nullptr));
    }
    m_ChangedFlags = ChangedGeometry;
}

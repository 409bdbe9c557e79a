// Flat crystal forms built from outside bytes: every form is checked and
// built into meshes (with and without kinds, with and without edges); a built
// mesh must export to a form that builds again. The mesh built with the
// form's kinds and with edges is then given curves and rebuilt: the rebuild
// keeps its face and edge counts, and when every position is finite and
// within 1000 of the origin every built vertex is finite.
//
// Input: face count, position count, normal count (one byte each); per face
// its corner count, kind and channel count (bytes, taken as they come), 8
// position and 8 normal indices (bytes), a grey level per corner (byte) and,
// for up to 4 channels, a (u, v) pair of signed bytes per corner; then the
// positions as raw little-endian floats and the normals as signed bytes.
// Then the curves: the subdivision level (byte); per edge of the built mesh,
// in list order, a flags byte (bit 0 curved, 1 straight, 2 the keys of the
// faces it borders, 3 one more key, 4 a guide, followed by the guide's edge
// index, range start and range end bytes, 5 a line id); a grid byte (nonzero:
// face (byte - 1) gets a default bicubic grid when it is a quad patch)
// followed by the sub-grid index to build (byte).
// Missing bytes read as zero.
#include "foundation/base/Log.h"
#include "geometry/GxBicubicGrid.h"
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalFlat.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalQuadPatch.h"
#include "modeling/CrystalVertex.h"
#include "modeling/Modeling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
class CByteReader
{
public:
    CByteReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    u8 Byte() { return m_Pos < m_Size ? m_Data[m_Pos++] : 0; }
    s8 Signed() { return static_cast<s8>(Byte()); }
    f32 Real()
    {
        u32 bits = 0;
        for (u32 i = 0; i < 4; ++i)
            bits |= u32(Byte()) << (8 * i);
        f32 value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Pos = 0;
};

void ReadForm(CByteReader& in, CCrystalFlatMesh& flat, std::vector<u32>& kinds)
{
    const u32 faceCount = in.Byte();
    const u32 positionCount = in.Byte();
    const u32 normalCount = in.Byte();
    flat.AllocFaces(faceCount);
    kinds.assign(faceCount, 0);
    for (u32 k = 0; k < faceCount; ++k)
    {
        SCrystalFlatFace& face = flat.m_Faces[k];
        face.m_CornerCount = in.Byte();
        kinds[k] = in.Byte();
        face.m_ChannelCount = in.Byte();
        for (u32 m = 0; m < SCrystalFlatFace::MaxCorners; ++m)
            face.m_PositionIndices[m] = in.Byte();
        for (u32 m = 0; m < SCrystalFlatFace::MaxCorners; ++m)
            face.m_NormalIndices[m] = in.Byte();
        const u32 corners = std::min<u32>(face.m_CornerCount, SCrystalFlatFace::MaxCorners);
        for (u32 m = 0; m < corners; ++m)
            std::fill_n(face.m_CornerColors[m], 4, f32(in.Byte()) / 255.0f);
        for (u32 e = 0; e < std::min<u32>(face.m_ChannelCount, SCrystalFlatFace::MaxChannels); ++e)
            for (u32 m = 0; m < corners; ++m)
                face.m_ChannelCoords[e][m].Set(f32(in.Signed()) / 16.0f, f32(in.Signed()) / 16.0f);
    }
    flat.AllocPositions(positionCount);
    for (u32 i = 0; i < positionCount; ++i)
        flat.m_Positions[i].Set(in.Real(), in.Real(), in.Real());
    flat.AllocNormals(normalCount);
    for (u32 i = 0; i < normalCount; ++i)
        flat.m_Normals[i].Set(f32(in.Signed()) / 127.0f, f32(in.Signed()) / 127.0f,
                              f32(in.Signed()) / 127.0f);
}

// A mesh built from a form exports a form that passes the check and builds
// the same number of faces again.
void CheckExport(CCrystalMesh& mesh)
{
    CCrystalFlatMesh out;
    mesh.ExportToFlat(out);
    std::vector<u32> kinds(out.m_FaceCount);
    for (u32 k = 0; k < out.m_FaceCount; ++k)
        kinds[k] = mesh.m_Faces[k]->GetKind();
    if (out.m_FaceCount != mesh.m_Faces.GetCount() || out.m_PositionCount != mesh.m_Vertices.GetCount() ||
        !out.Check(kinds.data()))
        std::abort();
    CCrystalMesh again;
    if (!again.MakeFromFlat(out, kinds.data(), false) || again.m_Faces.GetCount() != out.m_FaceCount)
        std::abort();
}

bool IsFinite(const GmVec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Gives the mesh's edges curves, face keys and guides as the bytes say, then
// rebuilds it.
void CurveAndRebuild(CByteReader& in, CCrystalMesh& mesh)
{
    mesh.SetDefaultSubdivLevel(in.Byte());
    const u32 edgeCount = mesh.m_Edges.GetCount();
    for (u32 e = 0; e < edgeCount; ++e)
    {
        CCrystalEdge* edge = mesh.m_Edges[e];
        const u8 flags = in.Byte();
        edge->m_IsCurved = flags & 1;
        edge->m_IsStraight = (flags >> 1) & 1;
        if (flags & 4)
        {
            // The key of a face is its list position plus one, as a file
            // would carry it on every edge of the face.
            for (u32 f = 0; f < mesh.m_Faces.GetCount(); ++f)
                if (mesh.m_Faces[f]->UsesEdge(edge) && !edge->HasFaceKey(f + 1))
                    edge->AddFaceKey(f + 1);
        }
        if (flags & 8)
            edge->AddFaceKey(1000 + e);
        if (flags & 16)
        {
            CCrystalEdge* guide = mesh.m_Edges[in.Byte() % edgeCount];
            edge->m_GuideStart = f32(in.Byte()) / 255.0f;
            edge->m_GuideEnd = f32(in.Byte()) / 255.0f;
            if (guide != edge)
            {
                edge->m_Guide = guide;
                guide->m_IsGuide = 1;
            }
        }
        if (flags & 32)
            edge->m_LineId = e + 1;
    }
    const u32 grid = in.Byte();
    const u32 target = in.Byte();
    if (grid != 0 && mesh.m_Faces.GetCount() != 0)
    {
        CCrystalFace* face = mesh.m_Faces[(grid - 1) % mesh.m_Faces.GetCount()];
        if (face->GetKind() == ECrystalFace_QuadPatch)
        {
            auto* patch = static_cast<CCrystalQuadPatch*>(face);
            auto attached = std::make_unique<CGxBicubicGrid>();
            attached->SetDefault();
            patch->AttachGrid(std::move(attached));
            patch->m_TargetLevel = target;
        }
    }

    bool bounded = true;
    for (const CCrystalVertex* v : mesh.m_Vertices)
        bounded = bounded && IsFinite(v->m_Position) && std::fabs(v->m_Position.x) <= 1000.0f &&
                  std::fabs(v->m_Position.y) <= 1000.0f && std::fabs(v->m_Position.z) <= 1000.0f;
    const u32 faces = mesh.m_Faces.GetCount();
    mesh.m_ChangedFlags = CCrystalMesh::ChangedGeometry;
    mesh.Update();
    if (mesh.m_ChangedFlags != 0 || mesh.m_Faces.GetCount() != faces || mesh.m_Edges.GetCount() != edgeCount)
        std::abort();
    for (CCrystalFace* face : mesh.m_Faces)
    {
        const SCrystalBuiltVertex* built = face->GetBuiltVertices();
        for (u32 i = 0; bounded && i < face->GetBuiltVertexCount(); ++i)
            if (!IsFinite(built[i].m_Position) || !IsFinite(built[i].m_Normal))
                std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Started = (ModelingStartup(), true);
    (void)s_Started;
    // Refused forms write a log line each; the in-memory collector, which
    // copies its whole text per line, would slow every run down.
    GetLog().SetOutput(nullptr);
    CByteReader in(data, size);
    CCrystalFlatMesh flat;
    std::vector<u32> kinds;
    ReadForm(in, flat, kinds);

    for (const u32* kindsArg : {static_cast<const u32*>(kinds.data()), static_cast<const u32*>(nullptr)})
    {
        const bool valid = flat.Check(kindsArg);
        for (bool edges : {false, true})
        {
            CCrystalMesh mesh;
            const bool made = mesh.MakeFromFlat(flat, kindsArg, edges);
            if (made != valid)
                std::abort();
            if (!made)
            {
                if (mesh.m_Faces.GetCount() || mesh.m_Vertices.GetCount() || mesh.m_Edges.GetCount())
                    std::abort();
                continue;
            }
            if (mesh.m_Faces.GetCount() != flat.m_FaceCount || mesh.m_Edges.GetCount() > 4 * flat.m_FaceCount)
                std::abort();
            CheckExport(mesh);
            if (kindsArg && edges)
                CurveAndRebuild(in, mesh);
        }
    }
    return 0;
}

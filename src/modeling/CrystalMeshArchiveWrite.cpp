// Writing the crystal mesh body, and the dispatch of CCrystalMesh::Archive.
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/FastString.h"
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalFlat.h"
#include "modeling/CrystalLink.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalQuadPatch.h"
#include "modeling/CrystalSelection.h"
#include "modeling/CrystalVertex.h"

#include <cstring>
#include <unordered_map>
#include <vector>

namespace
{
constexpr u32 Missing = 0xFFFFFFFFu;

// Writes positions, normals and faces in order, each list after its count; every face corner gives
// a position index, a normal index and a colour, and the face's texture channels follow the
// corners.
void WriteFlat(CClassicArchive& ar, const CCrystalFlatMesh& flat)
{
    const u32 reserved = 0;
    ar.WriteNat32(&reserved);
    ar.WriteNat32(&flat.m_PositionCount);
    for (u32 i = 0; i < flat.m_PositionCount; ++i)
        ar.WriteReal(&flat.m_Positions[i].x, 3);
    ar.WriteNat32(&flat.m_NormalCount);
    for (u32 i = 0; i < flat.m_NormalCount; ++i)
        ar.WriteReal(&flat.m_Normals[i].x, 3);
    ar.WriteNat32(&flat.m_FaceCount);
    for (u32 k = 0; k < flat.m_FaceCount; ++k)
    {
        const SCrystalFlatFace& face = flat.m_Faces[k];
        ar.WriteNat32(&face.m_CornerCount);
        for (u32 m = 0; m < face.m_CornerCount; ++m)
        {
            ar.WriteNat32(&face.m_PositionIndices[m]);
            ar.WriteNat32(&face.m_NormalIndices[m]);
            // Alpha first.
            const f32* c = face.m_CornerColors[m];
            // The colour is stored with alpha last but written with alpha first, so {0.1, 0.2,
            // 0.3, 1.0} is written as {1.0, 0.1, 0.2, 0.3}.
            const f32 argb[4] = {c[3], c[0], c[1], c[2]};
            ar.WriteReal(argb, 4);
        }
        ar.WriteNat32(&face.m_ChannelCount);
        // Each channel writes its tag and then one coordinate pair for every corner, so a quad
        // with two channels writes two tags and eight pairs.
        for (u32 e = 0; e < face.m_ChannelCount; ++e)
        {
            ar.WriteNat32(&face.m_ChannelTags[e]);
            for (u32 m = 0; m < face.m_CornerCount; ++m)
                ar.WriteReal(&face.m_ChannelCoords[e][m].x, 2);
        }
    }
}

void WriteFace(CClassicArchive& ar, const CCrystalFace& face)
{
    ar.WriteInt32(&face.m_FlatGroup);
    ar.WriteBool(&face.m_HasColor);
    ar.WriteBool(&face.m_UseVertexColors);
    // The colour is written only when m_HasColor is set, so the record's length depends on that
    // flag.
    if (face.m_HasColor)
        ar.WriteReal(face.m_Color, 4);
    ar.WriteNat32(&face.m_SurfaceId);
    ar.WriteNat32(&face.m_SmoothGroup);
    // Only quad patches add a flag that tells whether they have a grid.
    if (face.GetKind() == ECrystalFace_QuadPatch)
    {
        const u32 hasGrid = static_cast<const CCrystalQuadPatch&>(face).GetGrid() ? 1 : 0;
        ar.WriteBool(&hasGrid);
    }
}

// Writes the count and then the values; an empty list writes only a zero.
void WriteIndices(CClassicArchive& ar, const std::vector<u32>& indices)
{
    const u32 n = u32(indices.size());
    ar.WriteNat32(&n);
    if (n)
        ar.WriteNat32(indices.data(), n);
}

// Maps each pointer to its position in the list; emplace keeps the first position when a pointer
// appears twice.
template <class T>
std::unordered_map<const T*, u32> IndexMap(const std::vector<T*>& list)
{
    std::unordered_map<const T*, u32> map;
    map.reserve(list.size());
    for (u32 i = 0; i < list.size(); ++i)
        map.emplace(list[i], i);
    return map;
}

template <class T, class List>
std::vector<u32> IndicesOf(const List& elements, const std::unordered_map<const T*, u32>& map)
{
    std::vector<u32> out;
    out.reserve(elements.GetCount());
    for (const T* element : elements)
    {
        auto it = map.find(element);
        out.push_back(it == map.end() ? Missing : it->second);
    }
    return out;
}
} // namespace

void CCrystalMesh::Archive(CClassicArchive& archive)
{
    if (archive.IsWriting())
        ArchiveWrite(archive);
    else
        ArchiveRead(archive);
}

// Copies the source by writing it into a memory buffer and reading that buffer back into this
// mesh.
void CCrystalMesh::CopyFromArchive(CCrystalMesh& source)
{
    DeleteElements();
    CClassicBufferMemory* stream = new CClassicBufferMemory();
    CClassicArchive archive;
    archive.OpenWrite(stream);
    source.Archive(archive);
    archive.CloseWrite();
    archive.OpenRead(stream);
    try
    {
        Archive(archive);
    }
    catch (const CClassicBufferException&)
    {
        DeleteElements();
    }
    // CloseRead hands back the memory stream made above, and it is deleted here.
    delete archive.CloseRead();
}

void CCrystalMesh::ArchiveWrite(CClassicArchive& ar)
{
    // The version number comes first, then the default subdivision level and the level-of-detail
    // table with its count.
    const u32 version = ArchiveVersion;
    ar.WriteNat32(&version);
    ar.WriteNat32(&m_DefaultSubdivLevel);
    const u32 levels = m_LodTable.GetCount();
    ar.WriteNat32(&levels);
    for (const SCrystalLodLevel& level : m_LodTable)
    {
        // Raw 8-byte records.
        u8 bytes[8];
        std::memcpy(bytes, &level.m_Level, 4);
        std::memcpy(bytes + 4, &level.m_Distance, 4);
        ar.WriteData(bytes, 8);
    }

    // The file holds the un-stitched geometry.
    for (CCrystalLink* link : m_Links)
        link->SwapSavedPositions();

    // Edges with a null entry or a missing endpoint are left out, so every edge index written
    // later (edge records, guides, selections) counts only the kept edges.
    std::vector<CCrystalEdge*> edges;
    edges.reserve(m_Edges.GetCount());
    for (CCrystalEdge* edge : m_Edges)
        if (edge && edge->m_VertexA && edge->m_VertexB)
            edges.push_back(edge);
    std::vector<CCrystalVertex*> vertices(m_Vertices.begin(), m_Vertices.end());
    const auto vertexIndex = IndexMap(vertices);
    const auto edgeIndex = IndexMap(edges);

    const u32 edgeCount = u32(edges.size());
    ar.WriteNat32(&edgeCount);
    for (const CCrystalEdge* edge : edges)
    {
        // at() throws if an endpoint is not in m_Vertices, which stops the write part way.
        u32 a = vertexIndex.at(edge->m_VertexA);
        u32 b = vertexIndex.at(edge->m_VertexB);
        u32 orientation = edge->m_Orientation;
        // Endpoints are stored lowest index first; when they are swapped, the orientation is
        // mapped by 3 - orientation so it still names the same way along the edge.
        if (b < a)
        {
            std::swap(a, b);
            if (orientation == ECrystalOrientation_AToB || orientation == ECrystalOrientation_BToA)
                orientation = 3 - orientation;
        }
        ar.WriteNat32(&a);
        ar.WriteNat32(&b);
        ar.WriteBool(&edge->m_IsCurved);
        const u32 keys = edge->m_FaceKeys.GetCount();
        ar.WriteNat32(&keys);
        if (keys)
            ar.WriteData(edge->m_FaceKeys.begin(), 4 * keys);
        ar.WriteNat32(&edge->m_LineId);
        ar.WriteNat32(&orientation);
        // A guide that is null or was filtered out is written as -1, and then no guide range
        // follows.
        s32 guide = -1;
        if (edge->m_Guide)
            if (auto it = edgeIndex.find(edge->m_Guide); it != edgeIndex.end())
                guide = s32(it->second);
        ar.WriteInt32(&guide);
        if (guide != -1)
        {
            ar.WriteReal(&edge->m_GuideStart);
            ar.WriteReal(&edge->m_GuideEnd);
        }
    }

    CCrystalFlatMesh flat;
    ExportToFlat(flat);
    WriteFlat(ar, flat);
    // Face kinds are written as one block with no count of its own; the face count written with
    // the flat mesh sets its length.
    std::vector<u32> kinds(m_Faces.GetCount());
    for (u32 k = 0; k < kinds.size(); ++k)
        kinds[k] = m_Faces[k]->GetKind();
    if (!kinds.empty())
        ar.WriteNat32(kinds.data(), u32(kinds.size()));
    for (const CCrystalFace* face : m_Faces)
        WriteFace(ar, *face);
    for (const CCrystalVertex* v : m_Vertices)
    {
        // Each vertex record is a constant 0.5 followed by the vertex's four colour values.
        const f32 reserved = 0.5f;
        ar.WriteReal(&reserved);
        ar.WriteReal(v->m_Color, 4);
    }

    ar.WriteNat32(&m_NextFlatGroupId);
    const u32 linkCount = m_Links.GetCount();
    ar.WriteNat32(&linkCount);
    for (CCrystalLink* link : m_Links)
    {
        std::vector<u32> indices;
        for (u32 i = 0; i < link->m_VertexCount; ++i)
        {
            auto it = vertexIndex.find(link->m_Vertices[i]);
            indices.push_back(it == vertexIndex.end() ? 0 : it->second);
        }
        WriteIndices(ar, indices);
        ar.WriteInt32(&link->m_Id);
    }
    // A zero and an empty string end the link section.
    const u32 reserved = 0;
    ar.WriteNat32(&reserved);
    const CFastString empty;
    ar.WriteString(&empty);
    for (CCrystalLink* link : m_Links)
        link->UnswapSavedPositions();

    const u32 weights = m_SmoothWeights.GetCount();
    ar.WriteNat32(&weights);
    if (weights)
        ar.WriteData(m_SmoothWeights.begin(), 4 * weights);

    const u32 selections = m_Selections.GetCount();
    ar.WriteNat32(&selections);
    std::vector<CCrystalFace*> faces(m_Faces.begin(), m_Faces.end());
    const auto faceIndex = IndexMap(faces);
    // Face, edge and vertex references are written as indices into the lists used above, with
    // Missing for any element not in those lists.
    for (const CCrystalSelection* selection : m_Selections)
    {
        ar.WriteString(&selection->m_Name);
        ar.WriteNat32(&selection->m_Value);
        ar.WriteReal(&selection->m_Weight);
        WriteIndices(ar, IndicesOf<CCrystalFace>(selection->m_Faces, faceIndex));
        WriteIndices(ar, IndicesOf<CCrystalEdge>(selection->m_Edges, edgeIndex));
        WriteIndices(ar, IndicesOf<CCrystalVertex>(selection->m_Vertices, vertexIndex));
    }
}

// Reading the crystal mesh body, every version from 0 to 16. Counts are
// checked against the bytes that remain before anything is allocated, and
// every index against its list; a damaged body raises CClassicBufferException.
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/Log.h"
#include "geometry/GxBicubicGrid.h"
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalFlat.h"
#include "modeling/CrystalLink.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalQuadPatch.h"
#include "modeling/CrystalSelection.h"
#include "modeling/CrystalVertex.h"

#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

namespace
{
// A surface id stored as this all-ones value is read as 0.
constexpr u32 Unset = 0xFFFFFFFFu;

// Logs the reason, then throws CClassicBufferException carrying it. It never returns, so code
// after a Refuse call can assume the check passed.
[[noreturn]] void Refuse(const char* what)
{
    LogLine.Clear();
    LogLine.AppendFormat("Crystal mesh refused: %s\r\n", what);
    LogFlush();
    CFastString text;
    text.Append(what);
    throw CClassicBufferException(0, text);
}

// Refuses a count of entries that cannot fit in the bytes left: each entry
// takes at least bytesEach bytes in a binary archive and one line (two
// bytes) per typed value in a text one; raw blocks take their bytes in both.
void CheckRoom(CClassicArchive& ar, u64 count, u32 bytesEach, u32 valuesEach, const char* what)
{
    // The fewest bytes one entry can take. For positions (12 bytes, 3 values) a binary archive
    // needs 12 per entry and a text one 6. A valuesEach of 0 marks a raw block, which costs
    // bytesEach either way.
    const u64 each = ar.IsText() && valuesEach != 0 ? 2ull * valuesEach : bytesEach;
    const CClassicBuffer* buffer = ar.GetBuffer();
    // For the u32 counts passed here the 64-bit product cannot wrap. An archive without a buffer
    // is refused as well.
    if (!buffer || count * each > buffer->GetRemaining())
        Refuse(what);
}

u32 ReadU32(CClassicArchive& ar)
{
    // Starts at 0 so the function never returns an uninitialized value.
    u32 v = 0;
    ar.ReadNat32(&v);
    return v;
}

void ReadFlat(CClassicArchive& ar, CCrystalFlatMesh& flat)
{
    // A leading u32 of the flat block is read and discarded.
    ReadU32(ar);
    const u32 positions = ReadU32(ar);
    CheckRoom(ar, positions, 12, 3, "position count");
    flat.AllocPositions(positions);
    for (u32 i = 0; i < positions; ++i)
        ar.ReadReal(&flat.m_Positions[i].x, 3);
    const u32 normals = ReadU32(ar);
    CheckRoom(ar, normals, 12, 3, "normal count");
    flat.AllocNormals(normals);
    for (u32 i = 0; i < normals; ++i)
        ar.ReadReal(&flat.m_Normals[i].x, 3);
    const u32 faces = ReadU32(ar);
    // A face record is at least a triangle without channels.
    CheckRoom(ar, faces, 4 + 3 * 24 + 4, 2 + 3 * 6, "face count");
    flat.AllocFaces(faces);
    for (u32 k = 0; k < faces; ++k)
    {
        SCrystalFlatFace& face = flat.m_Faces[k];
        face.m_CornerCount = ReadU32(ar);
        // Refused before any corner is read, so the corner loop below never runs past four
        // corners.
        if (face.m_CornerCount != 3 && face.m_CornerCount != 4)
            Refuse("corner count not 3 or 4");
        for (u32 m = 0; m < face.m_CornerCount; ++m)
        {
            // The indices are not checked here; flat.Check does that after the whole form is read.
            face.m_PositionIndices[m] = ReadU32(ar);
            face.m_NormalIndices[m] = ReadU32(ar);
            f32 argb[4];
            ar.ReadReal(argb, 4);
            // The first of the four stored values goes to slot 3 and the others move down one, so
            // the file's argb order becomes r, g, b, a in m_CornerColors.
            face.m_CornerColors[m][0] = argb[1];
            face.m_CornerColors[m][1] = argb[2];
            face.m_CornerColors[m][2] = argb[3];
            face.m_CornerColors[m][3] = argb[0];
        }
        face.m_ChannelCount = ReadU32(ar);
        // Checked before the channel loop writes m_ChannelTags and m_ChannelCoords.
        if (face.m_ChannelCount > SCrystalFlatFace::MaxChannels)
            Refuse("channel count above 4");
        for (u32 e = 0; e < face.m_ChannelCount; ++e)
        {
            face.m_ChannelTags[e] = ReadU32(ar);
            for (u32 m = 0; m < face.m_CornerCount; ++m)
                ar.ReadReal(&face.m_ChannelCoords[e][m].x, 2);
        }
    }
}

void ReadFace(CClassicArchive& ar, CCrystalFace& face, u32 version)
{
    // Every version stores the flat group; each field below is present only from the version that
    // added it.
    ar.ReadInt32(&face.m_FlatGroup);
    if (version >= 11)
    {
        ar.ReadBool(&face.m_HasColor);
        ar.ReadBool(&face.m_UseVertexColors);
        // The four colour values are present only when the flag is set.
        if (face.m_HasColor)
            ar.ReadReal(face.m_Color, 4);
    }
    if (version >= 12)
    {
        face.m_SurfaceId = ReadU32(ar);
        if (face.m_SurfaceId == Unset)
            face.m_SurfaceId = 0;
    }
    if (version >= 15)
        face.m_SmoothGroup = ReadU32(ar);
    // Only a flag is stored for the grid; an attached grid gets SetDefault's values, not data from
    // the body.
    if (version >= 5 && face.GetKind() == ECrystalFace_QuadPatch)
    {
        u32 hasGrid = 0;
        ar.ReadBool(&hasGrid);
        if (hasGrid)
        {
            auto grid = std::make_unique<CGxBicubicGrid>();
            grid->SetDefault();
            static_cast<CCrystalQuadPatch&>(face).AttachGrid(std::move(grid));
        }
    }
}

void LogSelfGuide()
{
    LogLine.Clear();
    LogLine.Append("Error : Self guide -> Guide cleaned.\r\n");
    LogFlush();
}

// Reads a u32 count and that many indices, keeping those below limit (the
// writer stores 4294967295 for an element missing from its list).
std::vector<u32> ReadIndices(CClassicArchive& ar, u32 limit, const char* what)
{
    const u32 n = ReadU32(ar);
    CheckRoom(ar, n, 4, 1, what);
    std::vector<u32> all(n);
    if (n)
        ar.ReadNat32(all.data(), n);
    std::vector<u32> kept;
    kept.reserve(n);
    // Out-of-range entries are dropped silently rather than refused, so a selection keeps
    // whichever of its elements are listed.
    for (u32 index : all)
        if (index < limit)
            kept.push_back(index);
    return kept;
}

void ReadLodTable(CClassicArchive& ar, CCrystalMesh& mesh)
{
    // The default level comes first. SetDefaultSubdivLevel caps it at 5 and applies it to the
    // patches made later, including those MakeFromFlat builds below.
    mesh.SetDefaultSubdivLevel(ReadU32(ar));
    const u32 levels = ReadU32(ar);
    CheckRoom(ar, levels, 8, 0, "level table count");
    // The entries are one raw block of 8 bytes each, the level then the distance. memcpy copies
    // them out of the byte buffer without relying on its alignment.
    std::vector<u8> bytes(size_t(levels) * 8);
    if (levels)
        ar.ReadData(bytes.data(), levels * 8);
    mesh.m_LodTable.SetCount(levels);
    for (u32 i = 0; i < levels; ++i)
    {
        std::memcpy(&mesh.m_LodTable[i].m_Level, &bytes[8 * i], 4);
        std::memcpy(&mesh.m_LodTable[i].m_Distance, &bytes[8 * i + 4], 4);
    }
}

// The edges keep their indices in their own fields until resolved.
void ReadEdge(CClassicArchive& ar, CCrystalEdge* edge, u32 version)
{
    // The vertices are read only after all edges, so the file's vertex indices stay in the edge
    // until ResolveEdges checks and replaces them.
    edge->m_FileVertexA = ReadU32(ar);
    edge->m_FileVertexB = ReadU32(ar);
    ar.ReadBool(&edge->m_IsCurved);
    const u32 keys = ReadU32(ar);
    CheckRoom(ar, keys, 4, 0, "face key count");
    edge->m_FaceKeys.SetCount(keys);
    // One default side per face key, so the two lists always have equal counts.
    edge->m_FaceSides.SetCount(keys);
    for (u32 k = 0; k < keys; ++k)
        edge->m_FaceSides[k] = SCrystalFaceSide();
    if (keys)
        ar.ReadData(edge->m_FaceKeys.begin(), 4 * keys);
    // Versions 7 to 10 store only a flag, kept as 0 or 1 until NumberOldLines numbers it. Before
    // version 7 the edge keeps the line id NewEdge gave it.
    if (version >= 7 && version <= 10)
        edge->m_LineId = ReadU32(ar) != 0 ? 1 : 0;
    else if (version >= 11)
        edge->m_LineId = ReadU32(ar);
    if (version >= 8)
        edge->m_Orientation = ReadU32(ar);
    // -1 means no guide; the two guide parameters follow only when a guide index is stored.
    edge->m_FileGuide = -1;
    if (version >= 14)
    {
        ar.ReadInt32(&edge->m_FileGuide);
        if (edge->m_FileGuide != -1)
        {
            ar.ReadReal(&edge->m_GuideStart);
            ar.ReadReal(&edge->m_GuideEnd);
        }
    }
    // Checked after the whole record is read; the edge is already in the mesh's list when this
    // refuses.
    if (edge->m_Orientation > ECrystalOrientation_BToA)
        Refuse("edge orientation above 2");
}

// The edge count read.
u32 ReadEdges(CClassicArchive& ar, CCrystalMesh& mesh, u32 version)
{
    const u32 edgeCount = ReadU32(ar);
    // An edge record is at least its two vertex indices and its key count (12 bytes, 3 values).
    CheckRoom(ar, edgeCount, 12, 3, "edge count");
    mesh.m_Edges.SetCount(edgeCount);
    // The list is nulled before any edge is made, and each edge enters it before its record is
    // read. A throw part-way therefore leaves only null or owned pointers for the destructor.
    for (u32 i = 0; i < edgeCount; ++i)
        mesh.m_Edges[i] = nullptr;
    for (u32 i = 0; i < edgeCount; ++i)
    {
        CCrystalEdge* edge = mesh.NewEdge();
        mesh.m_Edges[i] = edge;
        ReadEdge(ar, edge, version);
    }
    return edgeCount;
}

// The faces and vertices, made from the flat form, then their attributes;
// the vertex count.
u32 ReadFacesAndVertices(CClassicArchive& ar, CCrystalMesh& mesh, u32 version)
{
    CCrystalFlatMesh flat;
    ReadFlat(ar, flat);
    std::vector<u32> kinds(flat.m_FaceCount);
    if (flat.m_FaceCount)
        ar.ReadNat32(kinds.data(), flat.m_FaceCount);
    // buildEdges is false because the edges were already read. An invalid form or kind list
    // refuses the body instead of building nothing.
    if (!flat.Check(kinds.data()) || !mesh.MakeFromFlat(flat, kinds.data(), false))
        Refuse("flat form");
    // The attribute records follow in face-list order, one per face MakeFromFlat built.
    for (CCrystalFace* face : mesh.m_Faces)
        ReadFace(ar, *face, version);
    for (CCrystalVertex* v : mesh.m_Vertices)
    {
        f32 reserved;
        // A per-vertex value that is read and discarded; the colour follows from version 11.
        ar.ReadReal(&reserved);
        if (version >= 11)
            ar.ReadReal(v->m_Color, 4);
    }
    const u32 vertexCount = mesh.m_Vertices.GetCount();
    for (u32 i = 0; i < vertexCount; ++i)
        mesh.m_Vertices[i]->m_Index = i;
    return vertexCount;
}

// Each edge's vertices and guide from the indices read.
void ResolveEdges(CCrystalMesh& mesh, u32 edgeCount, u32 vertexCount)
{
    for (CCrystalEdge* edge : mesh.m_Edges)
    {
        // All indices are checked before any edge is changed, so a refusal leaves every edge
        // unresolved.
        if (edge->m_FileVertexA >= vertexCount || edge->m_FileVertexB >= vertexCount)
            Refuse("edge vertex index outside the list");
        // A guide index is either -1 or a position in the edge list.
        if (edge->m_FileGuide < -1 || edge->m_FileGuide >= s32(edgeCount))
            Refuse("guide index outside the list");
    }
    for (CCrystalEdge* edge : mesh.m_Edges)
    {
        CCrystalVertex* a = mesh.m_Vertices[edge->m_FileVertexA];
        CCrystalVertex* b = mesh.m_Vertices[edge->m_FileVertexB];
        edge->m_VertexA = a;
        edge->m_VertexB = b;
        // SortVertices puts the pair in the mesh's edge order, whatever order the file stored it
        // in.
        edge->SortVertices();
        edge->m_Guide = nullptr;
        if (edge->m_FileGuide == -1)
            continue;
        CCrystalEdge* guide = mesh.m_Edges[u32(edge->m_FileGuide)];
        // An edge guiding itself is logged and left without a guide.
        if (guide == edge)
        {
            LogSelfGuide();
            continue;
        }
        edge->m_Guide = guide;
        // The target is flagged as a guide and no longer straight.
        guide->m_IsGuide = 1;
        guide->m_IsStraight = 0;
    }
    // A chain of guides that leads back onto itself is cut where it closes.
    for (CCrystalEdge* edge : mesh.m_Edges)
    {
        // Walks the guide chain from each edge, recording the edges it passes. For A guided by B,
        // B by C and C by A, the walk from A meets A again at C, so C's guide is cut.
        std::unordered_set<const CCrystalEdge*> chain{edge};
        for (CCrystalEdge* e = edge; e->m_Guide; e = e->m_Guide)
        {
            if (!chain.insert(e->m_Guide).second)
            {
                LogSelfGuide();
                e->m_Guide = nullptr;
                break;
            }
        }
    }
    for (CCrystalEdge* edge : mesh.m_Edges)
    {
        // The file fields are cleared only after every edge is resolved.
        edge->m_FileVertexA = 0;
        edge->m_FileVertexB = 0;
        edge->m_FileGuide = -1;
    }
}

// Bodies before version 11 only flag line edges: each gets its own id.
void NumberOldLines(CCrystalMesh& mesh)
{
    // The counter is incremented before use, so flagged edges get ids 2, 3, 4 and so on in list
    // order. Unflagged edges keep 0.
    u32 counter = 1;
    for (CCrystalEdge* edge : mesh.m_Edges)
    {
        if (edge->m_LineId == 0)
            continue;
        edge->m_LineId = ++counter;
        // An old line edge without an orientation gets AToB.
        if (edge->m_Orientation == ECrystalOrientation_None)
            edge->m_Orientation = ECrystalOrientation_AToB;
    }
}

void ReadLinks(CClassicArchive& ar, CCrystalMesh& mesh, u32 version, u32 vertexCount)
{
    const u32 links = ReadU32(ar);
    CheckRoom(ar, links, 4, 1, "link count");
    mesh.m_Links.Reserve(links);
    for (u32 l = 0; l < links; ++l)
    {
        // Made with -1 so it keeps its default id until version 10 supplies one. It joins m_Links
        // before its record is read, so a refusal leaves it owned by the mesh.
        CCrystalLink* link = mesh.AddLink(-1);
        const u32 n = ReadU32(ar);
        CheckRoom(ar, n, 4, 1, "link vertex count");
        std::vector<u32> indices(n);
        if (n)
            ar.ReadNat32(indices.data(), n);
        std::vector<CCrystalVertex*> vertices(n);
        for (u32 i = 0; i < n; ++i)
        {
            // Unlike a selection index, a bad link vertex index refuses the whole body.
            if (indices[i] >= vertexCount)
                Refuse("link vertex index outside the list");
            vertices[i] = mesh.m_Vertices[indices[i]];
        }
        link->SetLinkVertices(vertices.data(), n);
        if (version == 9)
        {
            CFastString text;
            ar.ReadString(&text);
        }
        if (version >= 10)
            ar.ReadInt32(&link->m_Id);
    }
}

void ReadSmoothWeights(CClassicArchive& ar, CCrystalMesh& mesh)
{
    const u32 weights = ReadU32(ar);
    CheckRoom(ar, weights, 4, 0, "smoothing weight count");
    // The values are one raw block; the list is replaced only after the whole block is read.
    std::vector<f32> values(weights, CCrystalMesh::DefaultSmoothWeight);
    if (weights)
        ar.ReadData(values.data(), 4 * weights);
    mesh.m_SmoothWeights.Clear();
    for (f32 w : values)
        mesh.m_SmoothWeights.Add(w);
}

void ReadSelections(CClassicArchive& ar, CCrystalMesh& mesh, u32 vertexCount)
{
    const u32 selections = ReadU32(ar);
    // A selection record is at least 24 bytes: the name's length, the value, the weight and the
    // three index counts; 6 values in text.
    CheckRoom(ar, selections, 24, 6, "selection count");
    for (u32 s = 0; s < selections; ++s)
    {
        // The selection joins m_Selections before its record is read, so a throw leaves it owned
        // by the mesh.
        auto* selection = new CCrystalSelection();
        mesh.m_Selections.Add(selection);
        ar.ReadString(&selection->m_Name);
        selection->m_Value = ReadU32(ar);
        ar.ReadReal(&selection->m_Weight);
        for (u32 i : ReadIndices(ar, mesh.m_Faces.GetCount(), "selection face count"))
            selection->AddFace(mesh.m_Faces[i]);
        for (u32 i : ReadIndices(ar, mesh.m_Edges.GetCount(), "selection edge count"))
            selection->AddEdge(mesh.m_Edges[i]);
        for (u32 i : ReadIndices(ar, vertexCount, "selection vertex count"))
            selection->AddVertex(mesh.m_Vertices[i]);
        selection->m_Mesh = &mesh;
    }
}
} // namespace

void CCrystalMesh::ArchiveRead(CClassicArchive& ar)
{
    // The old elements go first. The selections stay, and those read below are appended to them.
    DeleteElements();
    const u32 version = ReadU32(ar);
    // Refused before anything else is read.
    if (version > ArchiveVersion)
        Refuse("version above 16");
    if (version >= 13)
        ReadLodTable(ar, *this);
    // The reads follow the body's order: the edges, then the faces and vertices they index, then
    // the resolution that needs both counts.
    const u32 edgeCount = ReadEdges(ar, *this, version);
    const u32 vertexCount = ReadFacesAndVertices(ar, *this, version);
    ResolveEdges(*this, edgeCount, vertexCount);
    if (version < 11)
        NumberOldLines(*this);

    // Read in every version, after the faces and vertices.
    m_NextFlatGroupId = ReadU32(ar);
    if (version >= 7)
        ReadLinks(ar, *this, version, vertexCount);
    if (version >= 10)
    {
        // From version 10 the body holds a u32 and a string here, which are read and discarded.
        ReadU32(ar);
        CFastString text;
        ar.ReadString(&text);
    }
    if (version >= 15)
        ReadSmoothWeights(ar, *this);
    if (version >= 16)
        ReadSelections(ar, *this, vertexCount);
    // Update does nothing while m_ChangedFlags is 0. Setting the flag forces the rebuild pass over
    // the read mesh, which leaves the flags at 0.
    m_ChangedFlags = ChangedGeometry;
    Update();
}

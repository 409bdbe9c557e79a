/*
 * Converts crystal meshes to and from a flat indexed form: position, normal and extra arrays plus
 * fixed-size face records holding corner indices, corner colours, and texture-channel tags and
 * coordinates. BuildFromRecords fills the form from generated vertex records, ExportToFlat fills
 * it from a mesh, and MakeFromFlat appends the faces, vertices and optional edges of a form that
 * Check accepts to a mesh. WeldPositions merges a form's positions that lie within a tolerance of
 * each other, and AppendWelded adds a second form whose positions snap to the first's. Both find
 * candidates with a sweep over positions sorted along x and renumber face corners through an
 * old-to-new index map.
 */
#include "modeling/CrystalFlat.h"

#include "foundation/base/Log.h"
#include "modeling/CrystalEdge.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalVertex.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
// A new zeroed array of count entries (null for none) and its count.
template <class T>
void AllocZeroed(std::unique_ptr<T[]>& array, u32& arrayCount, u32 count)
{
    arrayCount = count;
    // The () value-initialises every entry, so the new array starts zeroed; count 0 leaves null,
    // and reset frees the previous array.
    array.reset(count ? new T[count]() : nullptr);
}
} // namespace

void CCrystalFlatMesh::AllocFaces(u32 count)
{
    AllocZeroed(m_Faces, m_FaceCount, count);
}

void CCrystalFlatMesh::AllocPositions(u32 count)
{
    AllocZeroed(m_Positions, m_PositionCount, count);
}

void CCrystalFlatMesh::AllocNormals(u32 count)
{
    AllocZeroed(m_Normals, m_NormalCount, count);
}

void CCrystalFlatMesh::AllocExtra(u32 count)
{
    AllocZeroed(m_Extra, m_ExtraCount, count);
}

void CCrystalFlatMesh::BuildFromRecords(u32 vertexCount, const SCrystalBuiltVertex* records, u32 faceCount,
                                        const u32* corners, const u32* cornerCounts, u32 extraCount,
                                        const u32* extra, const u32* channelTags, const f32* channelCoords)
{
    // Each record gives the position and the normal at the same index, so the two counts stay
    // equal.
    AllocPositions(vertexCount);
    AllocNormals(vertexCount);
    for (u32 i = 0; i < vertexCount; ++i)
    {
        m_Positions[i] = records[i].m_Position;
        m_Normals[i] = records[i].m_Normal;
    }
    AllocExtra(extraCount);
    for (u32 i = 0; i < extraCount; ++i)
        m_Extra[i] = extra[i];

    AllocFaces(faceCount);
    // The corner indices are one run for all faces: each face takes the next cornerCounts[k]
    // entries, up to MaxCorners.
    const u32* next = corners;
    for (u32 k = 0; k < faceCount; ++k)
    {
        SCrystalFlatFace& face = m_Faces[k];
        face.m_CornerCount = cornerCounts[k];
        for (u32 m = 0; m < face.m_CornerCount && m < SCrystalFlatFace::MaxCorners; ++m)
        {
            const u32 index = *next++;
            face.m_PositionIndices[m] = index;
            // Normals are indexed like positions.
            face.m_NormalIndices[m] = index;
            for (u32 c = 0; c < 4; ++c)
                face.m_CornerColors[m][c] = index < vertexCount ? records[index].m_Color[c] : 0.0f;
            // Texture data is read only when extraCount is nonzero; with zero, channelCoords and
            // channelTags may be null, as MakeFromVertexRecords passes them.
            if (extraCount != 0)
            {
                // The coordinates are sixteen floats per face, one (u, v) pair per corner, and
                // only channel 0 is filled; e.g. face 2, corner 1 reads floats 34 and 35.
                const f32* pair = channelCoords + 16 * k + 2 * m;
                face.m_ChannelCoords[0][m].Set(pair[0], pair[1]);
            }
        }
        face.m_ChannelCount = 0;
        if (extraCount != 0)
        {
            // Tags are four slots per face; the list ends at the first 0xFFFFFFFF or after
            // MaxChannels.
            while (face.m_ChannelCount < SCrystalFlatFace::MaxChannels &&
                   channelTags[4 * k + face.m_ChannelCount] != 0xFFFFFFFFu)
            {
                face.m_ChannelTags[face.m_ChannelCount] = channelTags[4 * k + face.m_ChannelCount];
                ++face.m_ChannelCount;
            }
        }
    }
}

namespace
{
void LogRefusedForm(const char* reason, u32 face)
{
    // Reuses the shared LogLine and flushes it at once.
    LogLine.Clear();
    LogLine.AppendFormat("Crystal flat mesh refused: %s (face %u)\r\n", reason, face);
    LogFlush();
}
} // namespace

// Refuses at the first problem and logs its reason; kinds, when given, needs one entry per face,
// and problems that concern the whole form are logged with face 0.
bool CCrystalFlatMesh::Check(const u32* kinds) const
{
    if ((m_FaceCount && !m_Faces) || (m_PositionCount && !m_Positions) || (m_NormalCount && !m_Normals))
    {
        LogRefusedForm("missing array", 0);
        return false;
    }
    // MakeFromFlat reads the normal at each position index, so there must be at least as many
    // normals.
    if (m_NormalCount < m_PositionCount)
    {
        LogRefusedForm("fewer normals than positions", 0);
        return false;
    }
    for (u32 k = 0; k < m_FaceCount; ++k)
    {
        const SCrystalFlatFace& face = m_Faces[k];
        if (face.m_CornerCount != 3 && face.m_CornerCount != 4)
        {
            LogRefusedForm("corner count not 3 or 4", k);
            return false;
        }
        // Kinds above 3 are refused before CrystalCornerCountOfKind, which would count 4 corners
        // for them.
        if (kinds && (kinds[k] > ECrystalFace_TrianglePatch ||
                      CrystalCornerCountOfKind(kinds[k]) != face.m_CornerCount))
        {
            LogRefusedForm("kind does not match the corners", k);
            return false;
        }
        if (face.m_ChannelCount > SCrystalFlatFace::MaxChannels)
        {
            LogRefusedForm("too many channels", k);
            return false;
        }
        for (u32 m = 0; m < face.m_CornerCount; ++m)
        {
            // MakeFromFlat indexes its new vertices with these without testing them again.
            if (face.m_PositionIndices[m] >= m_PositionCount || face.m_NormalIndices[m] >= m_NormalCount)
            {
                LogRefusedForm("corner index outside its array", k);
                return false;
            }
        }
    }
    return true;
}

namespace
{
// x as a sort key that orders every value (NaN after everything).
f32 SweepKey(const GmVec3& p)
{
    // NaN compares false with everything, which would break the sort's ordering; mapping it to
    // infinity sorts it last.
    return std::isnan(p.x) ? INFINITY : p.x;
}

// Indices 0..n-1 ordered along x (ties by index).
std::vector<u32> SortAlongX(const GmVec3* positions, u32 n)
{
    std::vector<u32> order(n);
    for (u32 i = 0; i < n; ++i)
        order[i] = i;
    // stable_sort keeps equal keys in index order.
    std::stable_sort(order.begin(), order.end(),
                     [positions](u32 a, u32 b) { return SweepKey(positions[a]) < SweepKey(positions[b]); });
    return order;
}

// Renumbers the face's corner indices through map (indices outside it stay);
// a corner's normal index follows its new position index.
void RenumberCorners(SCrystalFlatFace& face, const std::vector<u32>& map)
{
    for (u32 m = 0; m < face.m_CornerCount && m < SCrystalFlatFace::MaxCorners; ++m)
    {
        const u32 old = face.m_PositionIndices[m];
        // Indices beyond the map are left alone.
        if (old >= map.size())
            continue;
        face.m_PositionIndices[m] = map[old];
        face.m_NormalIndices[m] = map[old];
    }
}
} // namespace

void CCrystalFlatMesh::WeldPositions(f32 tolerance)
{
    const u32 n = m_PositionCount;
    // Squared distances are compared strictly with tolerance squared, so tolerance 0 merges
    // nothing.
    const f32 limit = tolerance * tolerance;
    const std::vector<u32> order = SortAlongX(m_Positions.get(), n);

    // Sweep along x keeping the kept positions within the tolerance behind.
    std::vector<u32> target(n);
    std::vector<u32> keptInSweep;
    size_t windowStart = 0;
    for (u32 i : order)
    {
        const GmVec3& p = m_Positions[i];
        // keptInSweep is in x order, so a keeper whose x is more than tolerance below p can match
        // neither p nor any later position, and it is passed over for good.
        while (windowStart < keptInSweep.size() && m_Positions[keptInSweep[windowStart]].x < p.x - tolerance)
            ++windowStart;
        target[i] = i;
        // Each position joins the first keeper within tolerance, and a merged position never
        // becomes a keeper, so merges do not chain: with tolerance 1 and x 0, 0.8 and 1.6 on one
        // line, 0.8 joins 0, while 1.6 stays on its own because 0 has left the window.
        for (size_t w = windowStart; w < keptInSweep.size(); ++w)
        {
            // A position with a NaN coordinate fails every distance test, so it neither joins a
            // keeper nor takes others.
            if ((m_Positions[keptInSweep[w]] - p).GetSquaredLength() < limit)
            {
                target[i] = keptInSweep[w];
                break;
            }
        }
        if (target[i] == i)
            keptInSweep.push_back(i);
    }

    // Kept positions keep their order; merged ones take their keeper's index.
    std::vector<u32> map(n);
    u32 kept = 0;
    // New indices follow the keepers' original index order, not the sweep order.
    for (u32 i = 0; i < n; ++i)
        if (target[i] == i)
            map[i] = kept++;
    // Works in any order: target is always a keeper, and this pass leaves a keeper's map entry
    // unchanged.
    for (u32 i = 0; i < n; ++i)
        map[i] = map[target[i]];

    std::unique_ptr<GmVec3[]> positions(kept ? new GmVec3[kept]() : nullptr);
    std::unique_ptr<GmVec3[]> normals(kept ? new GmVec3[kept]() : nullptr);
    for (u32 i = 0; i < n; ++i)
    {
        if (target[i] != i)
            continue;
        positions[map[i]] = m_Positions[i];
        // A keeper keeps its own normal, and a keeper past the old normal count gets a zero
        // normal; the merged positions' normals are dropped, and both counts become the kept
        // count.
        if (i < m_NormalCount)
            normals[map[i]] = m_Normals[i];
    }
    m_Positions = std::move(positions);
    m_Normals = std::move(normals);
    m_PositionCount = kept;
    m_NormalCount = kept;
    // Face corners are renumbered in place through map.
    for (u32 k = 0; k < m_FaceCount; ++k)
        RenumberCorners(m_Faces[k], map);
}

void CCrystalFlatMesh::AppendWelded(const CCrystalFlatMesh& other, f32 tolerance)
{
    // Only the positions already here are weld candidates: appended positions are not searched, so
    // two of other's positions never join each other.
    const u32 own = m_PositionCount;
    const f32 limit = tolerance * tolerance;
    const std::vector<u32> order = SortAlongX(m_Positions.get(), own);
    // keys[s] is the sweep key of the s-th position in x order, so keys is sorted and lower_bound
    // can find where the window starts.
    std::vector<f32> keys(own);
    for (u32 s = 0; s < own; ++s)
        keys[s] = SweepKey(m_Positions[order[s]]);

    std::vector<GmVec3> positions(m_Positions.get(), m_Positions.get() + own);
    std::vector<GmVec3> normals(own, GmVec3{0.0f, 0.0f, 0.0f});
    // Own positions beyond the normal count start with a zero normal.
    for (u32 i = 0; i < own && i < m_NormalCount; ++i)
        normals[i] = m_Normals[i];

    std::vector<u32> map(other.m_PositionCount);
    for (u32 j = 0; j < other.m_PositionCount; ++j)
    {
        const GmVec3& p = other.m_Positions[j];
        const GmVec3 normal = j < other.m_NormalCount ? other.m_Normals[j] : GmVec3{0.0f, 0.0f, 0.0f};
        u32 weld = own;
        // A position with a NaN x never welds and is appended.
        if (!std::isnan(p.x))
        {
            // The window runs from the first key at or above p.x - tolerance to the last key at or
            // below p.x + tolerance; the first own position strictly within tolerance wins.
            for (size_t s = std::lower_bound(keys.begin(), keys.end(), p.x - tolerance) - keys.begin();
                 s < own && keys[s] <= p.x + tolerance; ++s)
            {
                if ((m_Positions[order[s]] - p).GetSquaredLength() < limit)
                {
                    weld = order[s];
                    break;
                }
            }
        }
        if (weld < own)
        {
            map[j] = weld;
            // The normal is renormalised after each addition, so when several positions weld to
            // one, the later normals weigh more than they would in a plain mean.
            normals[weld] += normal;
            normals[weld].Normalize();
        }
        else
        {
            // Positions that do not weld go after all earlier ones, in other's order.
            map[j] = u32(positions.size());
            positions.push_back(p);
            normals.push_back(normal);
        }
    }

    const u32 count = u32(positions.size());
    AllocPositions(count);
    AllocNormals(count);
    std::copy(positions.begin(), positions.end(), m_Positions.get());
    std::copy(normals.begin(), normals.end(), m_Normals.get());

    // Own face records keep their indices because own positions keep theirs; other's records are
    // copied whole, tags and channels included, then renumbered, and m_Extra stays as it is.
    std::unique_ptr<SCrystalFlatFace[]> faces = std::move(m_Faces);
    const u32 ownFaces = m_FaceCount;
    AllocFaces(ownFaces + other.m_FaceCount);
    std::copy(faces.get(), faces.get() + ownFaces, m_Faces.get());
    for (u32 k = 0; k < other.m_FaceCount; ++k)
    {
        m_Faces[ownFaces + k] = other.m_Faces[k];
        RenumberCorners(m_Faces[ownFaces + k], map);
    }
}

void CCrystalMesh::ExportToFlat(CCrystalFlatMesh& flat)
{
    const u32 faceCount = m_Faces.GetCount();
    const u32 vertexCount = m_Vertices.GetCount();
    flat.AllocFaces(faceCount);
    flat.AllocPositions(vertexCount);
    flat.AllocNormals(vertexCount);
    flat.AllocExtra(0);
    for (u32 i = 0; i < vertexCount; ++i)
    {
        CCrystalVertex* v = m_Vertices[i];
        flat.m_Positions[i] = v->m_Position;
        flat.m_Normals[i] = v->m_Normal;
        // m_Index is set before the faces are written because the corner indices are read from it;
        // every corner must be a vertex of this mesh.
        v->m_Index = i;
    }
    for (u32 j = 0; j < faceCount; ++j)
    {
        const CCrystalFace* face = m_Faces[j];
        SCrystalFlatFace& record = flat.m_Faces[j];
        record.m_CornerCount = face->GetVertexCount();
        for (u32 k = 0; k < record.m_CornerCount; ++k)
        {
            const CCrystalVertex* corner = face->GetCorner(k);
            record.m_PositionIndices[k] = corner->m_Index;
            record.m_NormalIndices[k] = corner->m_Index;
            for (u32 c = 0; c < 4; ++c)
                record.m_CornerColors[k][c] = corner->m_Color[c];
        }
        // The record has room for four channels; a face never gets more from
        // a form, and any beyond are not exported.
        record.m_ChannelCount = std::min(face->m_TexCoordChannels.GetCount(), SCrystalFlatFace::MaxChannels);
        for (u32 e = 0; e < record.m_ChannelCount; ++e)
        {
            // Tags start at zero, then tag 0 takes the face's index, even for a face with no
            // channel.
            record.m_ChannelTags[e] = 0;
            for (u32 k = 0; k < 4; ++k)
                record.m_ChannelCoords[e][k] = face->m_TexCoordChannels[e].m_Corners[k];
        }
        record.m_ChannelTags[0] = j;
    }
}

namespace
{
struct SVertexPairHash
{
    size_t operator()(const std::pair<const CCrystalVertex*, const CCrystalVertex*>& p) const
    {
        const std::hash<const void*> h;
        // The hash depends on order; the pairs are ordered with Precedes before lookup, so both
        // orders of an edge share one key.
        return h(p.first) * 31u ^ h(p.second);
    }
};
} // namespace

bool CCrystalMesh::MakeFromFlat(const CCrystalFlatMesh& flat, const u32* kinds, bool buildEdges)
{
    // A refused form leaves the mesh unchanged.
    if (!flat.Check(kinds))
        return false;
    const u32 faceBase = m_Faces.GetCount();
    const u32 vertexBase = m_Vertices.GetCount();
    const u32 edgeBase = m_Edges.GetCount();
    m_Faces.SetCount(faceBase + flat.m_FaceCount);
    m_Vertices.SetCount(vertexBase + flat.m_PositionCount);
    if (buildEdges)
    {
        // Four slots per face bound the edge count because each face adds at most four sides; the
        // slots start null, and the unused ones are dropped at the end.
        m_Edges.SetCount(edgeBase + 4 * flat.m_FaceCount);
        for (u32 i = edgeBase; i < m_Edges.GetCount(); ++i)
            m_Edges[i] = nullptr;
    }

    for (u32 k = 0; k < flat.m_FaceCount; ++k)
    {
        // Without kinds, a face is a plain triangle or a plain quad according to its corner count.
        const u32 kind =
            kinds ? kinds[k]
                  : (flat.m_Faces[k].m_CornerCount == 3 ? ECrystalFace_Triangle : ECrystalFace_Quad);
        m_Faces[faceBase + k] = NewFace(kind);
    }
    for (u32 j = 0; j < flat.m_PositionCount; ++j)
    {
        CCrystalVertex* v = NewVertex();
        v->m_Position = flat.m_Positions[j];
        // The normal comes from the position index; the records' normal indices are not read here.
        v->m_Normal = flat.m_Normals[j];
        m_Vertices[vertexBase + j] = v;
    }

    // The new edges only join new vertices, so the pairs made here are all
    // the matches there can be; the null slots fill from the front, as the
    // scan of EnsureEdge would fill them.
    std::unordered_map<std::pair<const CCrystalVertex*, const CCrystalVertex*>, CCrystalEdge*,
                       SVertexPairHash>
        made;
    u32 nextSlot = edgeBase;
    auto ensure = [&](CCrystalVertex* a, CCrystalVertex* b)
    {
        // Ordering the ends makes a side shared by two faces map to one edge.
        if (CCrystalVertex::Precedes(b, a))
            std::swap(a, b);
        auto [it, added] = made.try_emplace({a, b}, nullptr);
        if (added)
            it->second = PlaceNewEdge(a, b, nextSlot++);
    };
    // QuadSides covers the four sides of the grid winding 0 -> 1 -> 3 -> 2, each with its ends in
    // either order.
    static constexpr u8 QuadSides[4][2] = {{0, 1}, {0, 2}, {3, 2}, {3, 1}};
    static constexpr u8 TriangleSides[3][2] = {{0, 1}, {1, 2}, {2, 0}};

    for (u32 k = 0; k < flat.m_FaceCount; ++k)
    {
        const SCrystalFlatFace& record = flat.m_Faces[k];
        CCrystalFace* face = m_Faces[faceBase + k];
        const u32 n = record.m_CornerCount;
        CCrystalVertex* corners[4];
        for (u32 m = 0; m < n; ++m)
        {
            corners[m] = m_Vertices[vertexBase + record.m_PositionIndices[m]];
            face->SetVertex(corners[m], m);
            // Colours go to the shared vertex, so a vertex used by several faces keeps the colours
            // of the last record that uses it.
            for (u32 c = 0; c < 4; ++c)
                corners[m]->m_Color[c] = record.m_CornerColors[m][c];
        }
        if (buildEdges)
        {
            const u8(*sides)[2] = n == 4 ? QuadSides : TriangleSides;
            for (u32 s = 0; s < n; ++s)
                ensure(corners[sides[s][0]], corners[sides[s][1]]);
        }
    }

    for (u32 k = 0; k < flat.m_FaceCount; ++k)
    {
        const SCrystalFlatFace& record = flat.m_Faces[k];
        CCrystalFace* face = m_Faces[faceBase + k];
        for (u32 m = 0; m < record.m_ChannelCount; ++m)
        {
            // A kind with no channels returns -1 and the record's coordinates are dropped; channel
            // tags are not used here.
            const s32 index = face->AddTexCoordChannel();
            if (index >= 0)
                face->SetChannelCorners(u32(index), record.m_ChannelCoords[m], record.m_CornerCount);
        }
    }

    if (buildEdges)
    {
        // Closes the gaps left by unused slots and keeps the edge order.
        u32 kept = edgeBase;
        for (u32 i = edgeBase; i < m_Edges.GetCount(); ++i)
            if (m_Edges[i])
                m_Edges[kept++] = m_Edges[i];
        m_Edges.SetCount(kept);
        RemoveUnusedVertices();
    }
    // Assigned, not combined, so any earlier changed flags are replaced.
    m_ChangedFlags = ChangedGeometry;
    return true;
}

bool CCrystalMesh::MakeFromVertexRecords(u32 vertexCount, const SCrystalBuiltVertex* records, u32 faceCount,
                                         const u32* corners, const u32* kinds, bool buildEdges)
{
    std::vector<u32> cornerCounts(faceCount);
    // kinds is required here, and it sets how many corner indices each face takes from corners.
    for (u32 k = 0; k < faceCount; ++k)
        cornerCounts[k] = CrystalCornerCountOfKind(kinds[k]);
    CCrystalFlatMesh flat;
    // With no extra data, no channel coordinates or tags are read, and the records' colours become
    // the corner colours.
    flat.BuildFromRecords(vertexCount, records, faceCount, corners, cornerCounts.data(), 0, nullptr, nullptr,
                          nullptr);
    return MakeFromFlat(flat, kinds, buildEdges);
}

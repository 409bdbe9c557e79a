// CCrystalFlatMesh: the index-based form of a crystal mesh: positions,
// normals and one fixed-size record per face with corner indices, corner
// colours and texture-coordinate channels. Meshes are exported to it and
// built from it (CCrystalMesh::ExportToFlat, MakeFromFlat).
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec3.h"

#include <memory>

struct CPlugVertex;
using SCrystalBuiltVertex = CPlugVertex;

struct SCrystalFlatFace
{
    static constexpr u32 MaxCorners = 8;
    static constexpr u32 MaxChannels = 4;

    u32 m_CornerCount;
    u32 m_PositionIndices[MaxCorners];
    u32 m_NormalIndices[MaxCorners];
    f32 m_CornerColors[MaxCorners][4];
    GmVec2 m_ChannelCoords[MaxChannels][MaxCorners];
    u32 m_ChannelTags[MaxChannels];
    u32 m_ChannelCount;
};
static_assert(sizeof(SCrystalFlatFace) == 4 + 32 + 32 + 128 + 256 + 16 + 4, "flat face record layout");

class CCrystalFlatMesh
{
public:
    CCrystalFlatMesh() = default;
    CCrystalFlatMesh(const CCrystalFlatMesh&) = delete;
    CCrystalFlatMesh& operator=(const CCrystalFlatMesh&) = delete;
    virtual ~CCrystalFlatMesh() = default;

    // Each makes a new zeroed array of count entries and sets its count.
    void AllocFaces(u32 count);
    void AllocPositions(u32 count);
    void AllocNormals(u32 count);
    void AllocExtra(u32 count);

    // Fills the form from vertex records (record i gives position i and
    // normal i) and a corner list consumed face after face (32-bit indices,
    // so that a mesh of more than 65535 vertices keeps its corners); with extra
    // values, channel 0 of face k takes the pairs of its 16-value coordinate
    // block and its channel tags are its four tags up to the first -1.
    void BuildFromRecords(u32 vertexCount, const SCrystalBuiltVertex* records, u32 faceCount,
                          const u32* corners, const u32* cornerCounts, u32 extraCount, const u32* extra,
                          const u32* channelTags, const f32* channelCoords);

    // Whether a mesh can be built from the form: corner counts 3 or 4 and
    // matching the kinds (when given), kinds 0 to 3, at most 4 channels, no
    // fewer normals than positions and every corner index inside its array.
    // A refusal is written to the log.
    bool Check(const u32* kinds) const;

    // Merges positions closer than the tolerance: the first kept of a close
    // group stays, the faces' indices are renumbered and the arrays hold only
    // the kept positions (a corner's normal index follows its position index).
    void WeldPositions(f32 tolerance);
    // Appends the other form's faces and positions; an appended position
    // within the tolerance of one of this form's welds onto it (the kept
    // normal becomes the normalised sum of both).
    void AppendWelded(const CCrystalFlatMesh& other, f32 tolerance);

    u32 m_ExtraCount = 0;
    u32 m_FaceCount = 0;
    u32 m_PositionCount = 0;
    u32 m_NormalCount = 0;
    std::unique_ptr<SCrystalFlatFace[]> m_Faces;
    std::unique_ptr<GmVec3[]> m_Positions;
    std::unique_ptr<GmVec3[]> m_Normals;
    std::unique_ptr<u32[]> m_Extra;
};

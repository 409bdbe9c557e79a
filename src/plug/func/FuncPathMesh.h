// CFuncPathMesh: the walkable deck of a boat on which its crew moves between
// named spots. It holds the visual its floor is made from (a 3-D visual,
// counted), the named locations of the deck (CFuncPathMeshLocation, one
// counted reference per entry: a file may list a location twice, another
// node may hold it) and the PathMesh built from the visual's upward-facing
// triangles.
//
// Setting the visual (SetVisual, or the member Visual; a longer member path
// goes on to the visual itself) or OffsetVisualPos (whole or one component)
// rebuilds the mesh: the offset is stored but not applied to the triangles.
// An index triple that names a vertex beyond the visual's, or with two
// exactly equal corners, is skipped.
//
// Chunks: 0x05020000 (read only, empty) and 0x05020001 (u32 count, then one
// reference per location; null entries are dropped, another class fails the
// read). The visual and the offset are not archived: the boat gives its deck
// visual at run time.
#pragma once

#include "anim/Func.h"
#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmVec3.h"
#include "plug/func/FuncPathMeshLocation.h"
#include "plug/func/PathMesh.h"

class CPlugVisual;

class CFuncPathMesh : public CFunc
{
    MW_DECLARE_CLASS(CFuncPathMesh, 0x05020000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CFunc, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberVisual = ClassId;
    static constexpr u32 MemberOffsetVisualPos = ClassId + 1;
    static constexpr u32 ChunkEmpty = ClassId;
    static constexpr u32 ChunkLocations = ClassId + 1;
    // The id GetTriangleId answers when no triangle is found.
    static constexpr u32 NoTriangle = PathMesh::NoTriangle;

    using LocationList = CExactArray<CMwNodRef<CFuncPathMeshLocation>>;

    CFuncPathMesh();
    // Releases the locations and the visual, deletes the mesh.
    ~CFuncPathMesh() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // Takes the new visual before the old one is dropped; a visual (not
    // none) rebuilds the floor from its triangles (a visual that is not 3-D
    // gives an empty floor).
    void SetVisual(CPlugVisual* visual);
    CPlugVisual* GetVisual() const { return m_Visual; }
    void SetOffsetVisualPos(const GmVec3& offset);
    const GmVec3& GetOffsetVisualPos() const { return m_OffsetVisualPos; }

    // The id of the triangle under the point; NoTriangle when none is.
    u32 GetTriangleId(const GmVec3& point);
    // The way from the start point (in the triangle of that id) to the goal
    // into out: true when found; false leaves out as it was.
    bool FindPath(CFastBuffer<PathMeshWaypoint>& out, u32 startId, const GmVec3& start, const GmVec3& goal);

    // Appends the location (one counted reference).
    void AppendLocation(CFuncPathMeshLocation* location);
    const LocationList& GetLocations() const { return m_Locations; }
    const CFastBuffer<PathMeshTriangle*>& GetTriangles() const { return m_Mesh.GetTriangles(); }
    PathMesh& GetMesh() { return m_Mesh; }

private:
    void Rebuild();
    void ReadLocations(CClassicArchive& ar);

    LocationList m_Locations;
    GmVec3 m_OffsetVisualPos = {0.0f, 0.0f, 0.0f};
    CPlugVisual* m_Visual = nullptr; // counted (MwStoreRef)
    PathMesh m_Mesh;
};

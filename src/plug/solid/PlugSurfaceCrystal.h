// CPlugSurfaceCrystal: a collision surface holding a triangle mesh with its
// box tree. Files hold the mesh in its own archive form; older files hold a
// list of 3- and 4-corner polygon records, turned into triangles on reading.
#pragma once

#include "geometry/GmSurf.h"
#include "plug/solid/PlugSurface.h"

class CCrystalFace;
class CCrystalMesh;

class CPlugSurfaceCrystal : public CPlugSurface
{
    MW_DECLARE_CLASS(CPlugSurfaceCrystal, 0x0900D000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlugSurface, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Debug = ClassId,
    };
    // Bytes of one older polygon record.
    static constexpr u32 PolygonRecordBytes = 72;

    CPlugSurfaceCrystal();
    ~CPlugSurfaceCrystal() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    u32 GetSurfType() const override;
    // The surface's box is the root box of the mesh's tree.
    void UpdateBBox() override;
    void Transform(const GmIso4& iso) override;
    const GmSurf* GetGeom() const override;
    void SetMaterial(u8 id, u8 flags) override;

    // The handler of the Debug action: nothing to do.
    void Debug();

    GmSurf& GetMesh() { return m_Mesh; }
    const GmSurf& GetMesh() const { return m_Mesh; }

    // Replaces the mesh by the triangles of the given 72-byte polygon records
    // (3 corners: one triangle, 4: two, others none), each with its own
    // vertices and the record's normal, then builds the tree and the box.
    void SetFromPolygonRecords(const u8* records, u32 count);
    // Replaces the mesh by the triangles of the crystal mesh's faces that
    // take part in collisions (no flat group, visible, material flags byte
    // not 3), merges vertices closer than the squared distance 0.00001 and
    // builds the tree and the box.
    void BuildFromMesh(CCrystalMesh& mesh);
    // The triangles a face gives the surface (0 when it takes no part).
    static u32 CountFaceTriangles(const CCrystalFace& face);
    static bool TakesPart(const CCrystalFace& face);

private:
    void ReadPolygonList(CClassicArchive& ar);

    GmSurf m_Mesh;
};

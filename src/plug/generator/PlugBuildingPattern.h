// CPlugBuildingPattern: one building block of a kit. Its own cell grid gives
// its shape (held through m_Solid, whose crystal tree is generated from the
// grid), its model solid is what a building instances wherever the pattern
// is placed, and its rotation steps say how tools may turn it.
//
// The grid holds one main instance (CBuildingPatternInstance): the first
// instance met scanning the cells k, then j, then i; its pattern id is the
// pattern's id in a building ((serial | kit index << 16) + 1), MainInstanceId
// until a kit takes the pattern.
//
// Chunks: 0x09053002 the model (a solid reference); 0x09053003 the rotation
// steps (X, Y, Z), the major flag, the name and the grid body.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"
#include "plug/base/Plug.h"

#include <memory>

class CBuildingPatternInstance;
class CCrystalBuilding;
class CPlugSolid;
class CPlugTree;

class CPlugBuildingPattern : public CPlug
{
    MW_DECLARE_CLASS(CPlugBuildingPattern, 0x09053000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlug, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite}, {ClassId + 3, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Name = ClassId,
        Member_Model,
        Member_MajorPattern,
        Member_RotationStepY,
        Member_RotationStepX,
        Member_RotationStepZ,
        Member_UnitWidth,
        Member_UnitHeight,
        Member_BBoxMinX,
        Member_BBoxMinY,
        Member_BBoxMinZ,
        Member_BBoxMaxX,
        Member_BBoxMaxY,
        Member_BBoxMaxZ,
        Member_ModelLocation,
    };
    enum : u32
    {
        Chunk_Model = ClassId + 2,
        Chunk_Shape = ClassId + 3,
    };
    // ERotStep.
    enum : u32
    {
        RotStep_None = 0,
        RotStep_180 = 1,
        RotStep_90 = 2,
        RotStepCount = 3,
    };
    enum EAxis : u32
    {
        Axis_X,
        Axis_Y,
        Axis_Z,
    };
    static constexpr const char* RotationRefusedLine =
        "Requested rotation step not available, because block Width <> block Height!";
    // The direction given when the cells' directions cancel out.
    static constexpr GmVec3 FallbackDirection{0.44022545f, 0.17609018f, -0.8804509f};

    CPlugBuildingPattern();
    ~CPlugBuildingPattern() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // Takes the grid (owned from now on, through m_Solid) as the pattern's
    // shape: the shape solid is built from it, the model becomes the given
    // solid (without one, a solid whose tree duplicates the shape's tree),
    // then the grid's pieces are cleared and one main instance covers its
    // non-empty cells.
    void SetBuilding(std::unique_ptr<CCrystalBuilding> grid, CPlugSolid* model);
    // The pattern's grid; null before SetBuilding or a shape chunk.
    CCrystalBuilding* GetBuilding() const { return m_Building; }
    // The grid's unit exponents (0, 0 without a grid).
    void GetUnitSize(s32& w, s32& h) const;

    // The first instance of the grid (k, j, i order); null without one.
    CBuildingPatternInstance* GetMainInstance() const;
    // The main instance's pattern id: the pattern's id in a building.
    u32 GetId() const;
    void SetId(u32 id);

    // 255 without cells; the code (1 to 9) all the non-empty cells of state
    // below 255 share through the shape table; 0 otherwise.
    u32 GetGroupCode() const;
    // A copy of the model's tree when a crystal with links generates it;
    // null otherwise. The caller owns the copy.
    CPlugTree* GetHiddenCopy() const;
    // The unit direction summed from the non-empty cells' corners.
    GmVec3 GetShapeDirection() const;

    // Refuses 90-degree steps about X or Z when the unit width and height
    // differ (with the log line); false for a refused or unknown value.
    bool SetRotationStep(EAxis axis, u32 step);
    u32 GetRotationStep(EAxis axis) const
    {
        return axis == Axis_X ? m_RotationStepX : axis == Axis_Y ? m_RotationStepY : m_RotationStepZ;
    }

    CPlugSolid* GetModel() const { return m_Model.Get(); }
    void SetModel(CPlugSolid* model);
    CPlugSolid* GetShapeSolid() const { return m_Solid.Get(); }
    const CFastString& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }
    bool IsMajorPattern() const { return m_MajorPattern != 0; }
    void SetMajorPattern(bool major) { m_MajorPattern = major ? 1u : 0u; }

private:
    // Builds m_Solid around the grid (generated, wrapped in a new crystal on
    // a new crystal tree) and lets the previous shape (and grid) go.
    void BuildShape(CCrystalBuilding* grid);
    void ArchiveShape(CClassicArchive& ar);

    u32 m_RotationStepX = RotStep_None;
    u32 m_RotationStepY = RotStep_90;
    u32 m_RotationStepZ = RotStep_None;
    u32 m_MajorPattern = 0;
    CMwNodRef<CPlugSolid> m_Model;
    CCrystalBuilding* m_Building = nullptr;
    CMwNodRef<CPlugSolid> m_Solid;
    CFastString m_Name;
};

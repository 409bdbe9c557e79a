// CPlugTreeBuilding: a tree that builds a building out of a grid of cells
// (CCrystalBuilding). The grid becomes a crystal mesh for the walls (child
// "Scenery"), and every pattern instance placed in the grid becomes an
// instance of its pattern's model, sorted by the pattern's shape into fixed
// group nodes so that a view hides the groups that turn away from it.
//
// Children, made by the constructor and never changed from outside: 0
// "Scenery", 1 "Various", 2 to 10 "Group_0" to "Group_8", 11 "Hidden" (never
// visible). The grid is owned by a hidden crystal tree (m_CrystalTree) whose
// crystal holds it as its mesh. The building holds one reference on the
// shared cell tables while it lives.
//
// A pattern id is (serial | kit index << 16) + 1; 0 is none.
//
// Chunks: the children chunk only while the grid has no cells; 0x09061002
// (u32 10, the kits, the grid body, u32 ShaderToBeUsed) only while it has.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberInfo.h"
#include "modeling/CrystalCellContent.h"
#include "plug/generator/PlugBuildingKit.h"
#include "plug/tree/PlugTree.h"

#include <memory>

class CBuildingPatternInstance;
class CClassicArchive;
class CCrystalBuilding;
class CPlugBuildingPattern;
class CPlugTreeCrystal;

class CPlugTreeBuilding : public CPlugTree
{
    MW_DECLARE_CLASS(CPlugTreeBuilding, 0x09061000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_ShaderToBeUsed = ClassId,
    };
    enum : u32
    {
        Chunk_Building = ClassId + 2,
    };
    enum : u32
    {
        Child_Scenery = 0,
        Child_Various = 1,
        Child_Group0 = 2,
        Child_Group8 = 10,
        Child_Hidden = 11,
        ChildCount = 12,
    };
    // The version word before the kit count.
    static constexpr u32 KitListVersion = 10;
    // What AddKit answers when it refuses a kit (no index takes it).
    static constexpr s32 Refused = -1;

    // A pattern instance placed by the last Generate, with its tree.
    struct BuildingPlacement
    {
        CBuildingPatternInstance* m_Instance = nullptr;
        CPlugTree* m_Tree = nullptr;
        u32 m_Serial = 0;
    };

    CPlugTreeBuilding();
    ~CPlugTreeBuilding() override;

    // ---- CMwNod ----
    u32 GetChunkCount() const override;
    u32 GetChunkId(u32 index) const override;
    u32 GetChunkFlags(u32 chunkId) const override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // ---- CPlugTree: the child list is the building's own ----
    void AddChild(CPlugTree*) override {}
    void SetChild(CPlugTree*, u32) override {}
    void DeleteAllChilds() override {}
    void DeleteChild(u32) override {}
    void DeleteChild(CPlugTree*) override {}
    CPlugTree* RemoveChild(u32) override { return nullptr; }
    CPlugTree* RemoveChild(CPlugTree*) override { return nullptr; }
    // This node when its id matches, else the search of "Hidden" only.
    CPlugTree* FindById(MwId id) override;
    // This node when it has a model whose node id matches; no search below.
    CPlugTree* FindByModelId(MwId id) override;
    void Generate(bool force) override;
    void UpdateForView(const GmFrustum& frustum, const GmBox& viewBox, const GmIso4& view,
                       const GmIso4& camera, bool& visible) override;
    // Children 0 to 10 merged each into a new building (no kits, no cells).
    void Merge(CPlugTree*& out, const TreeMergeParams& params) override;

    // ---- The grid ----
    CCrystalBuilding& GetBuilding() { return *m_Building; }
    CPlugTreeCrystal* GetCrystalTree() const { return m_CrystalTree.Get(); }
    // The content factory for grid bodies: pattern instances.
    static CrystalCellContentFactory GetPatternFactory();
    // Reads a grid body into a new grid that replaces this one (the old one
    // with its crystal tree goes); a failed read throws
    // CClassicBufferException and keeps the current grid.
    void ReadBuilding(CClassicArchive& ar);
    void GetUnitSize(s32& w, s32& h) const;
    // Other exponents than the current ones first empty the grid's cells.
    void SetUnitSize(s32 w, s32 h);

    // ---- Kits ----
    u32 GetKitCount() const { return m_Kits.GetCount(); }
    const CFastBuffer<CMwNodRef<CPlugBuildingKit>>& GetKits() const { return m_Kits; }
    CPlugBuildingKit* GetKit(u32 index) const
    {
        return index < m_Kits.GetCount() ? m_Kits[index].Get() : nullptr;
    }
    // u32 10, the count, then the kits as node references with body. Read
    // kits that are missing or not kits are dropped (the list closes up);
    // each kit is told its index. A count beyond the remaining bytes fails
    // the read.
    void ArchiveKits(CClassicArchive& ar);
    // The kit's index: a new one, or the one it has (with its log line);
    // Refused, with a log line, for a kit of another unit size.
    s32 AddKit(CPlugBuildingKit* kit);
    // The kit leaves (the later kits move down and are told their index);
    // the grid's cells are emptied.
    void RemoveKit(u32 index);
    // Replaces the kit at the index.
    void SetKit(u32 index, CPlugBuildingKit* kit);

    // ---- Patterns ----
    // The pattern's id; 0 for a pattern of another unit size, an unknown kit
    // or a refusal of the kit.
    u32 AddPattern(u32 kitIndex, CPlugBuildingPattern* pattern);
    // The pattern leaves its kit, and its instances the cells.
    void RemovePattern(CPlugBuildingPattern* pattern);
    u32 FindPatternId(const CPlugBuildingPattern* pattern) const;
    // The pattern of the id; otherwise the first pattern of the first kit;
    // otherwise none.
    CPlugBuildingPattern* GetPatternById(u32 id) const;

    u32 GetShaderToBeUsed() const { return m_ShaderToBeUsed; }
    void SetShaderToBeUsed(u32 index) { m_ShaderToBeUsed = index; }
    const CFastBuffer<BuildingPlacement>& GetPlacements() const { return m_Placements; }
    // The next serial the program gives a placement.
    static u32 GetNextPlacementSerial();

    // The group code of a pattern code under an instance rotation.
    static u32 RotateGroupCode(u32 code, const GmMat3& rotation);

private:
    // A new hidden crystal tree wrapping the grid (no generation).
    void WrapGrid(std::unique_ptr<CCrystalBuilding> grid);
    // Deletes the children of the twelve children and forgets the placements.
    void ClearChildContents();
    void MakeChildren();
    void DropAllChildren();
    // Deletes a node taken out of the building's subtree; a node a load in
    // progress still counts is held instead, so that it goes when that load
    // has let it go and the building lets it go.
    void Discard(CPlugTree* node);
    // The parent's child deleted (or held, as Discard).
    void DiscardChild(CPlugTree* parent, CPlugTree* node);
    // Some count is not 0 (the chunk choice and Generate's first step).
    bool HasCells() const;
    // Every count is not 0: there are regular cells to visit.
    bool HasRegularCells() const;
    void TellKitIndices(u32 from);
    void ArchiveBuildingChunk(CClassicArchive& ar);
    void ReadChildsChunk(CClassicArchive& ar, u32 chunkId);
    void GenerateScenery();
    void PlaceInstances(CFastBuffer<BuildingPlacement>& previous, CFastBuffer<BuildingPlacement>& placed);
    CPlugTree* PlaceInstance(CPlugBuildingPattern& pattern, CPlugShader* shader, u32 groupCode,
                             CBuildingPatternInstance& instance);
    void RemovePlacedTree(CPlugTree* tree);

    CCrystalBuilding* m_Building = nullptr;
    CFastBuffer<CMwNodRef<CPlugBuildingKit>> m_Kits;
    u32 m_ShaderToBeUsed = 0;
    CFastBuffer<BuildingPlacement> m_Placements;
    CMwNodRef<CPlugTreeCrystal> m_CrystalTree;
    CFastBuffer<CMwNodRef<CPlugTree>> m_Discarded;
};

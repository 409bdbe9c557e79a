// CPlugTreeBuilding: a tree owning one building generator (CCrystalBuilding)
// and the building kits its pieces come from. It holds a reference on the
// shared cell tables for as long as it lives.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwClassInfo.h"
#include "modeling/CrystalCellContent.h"
#include "plug/generator/PlugBuildingKit.h"
#include "plug/tree/PlugTree.h"

#include <memory>

class CClassicArchive;
class CCrystalBuilding;

class CPlugTreeBuilding : public CPlugTree
{
    MW_DECLARE_CLASS(CPlugTreeBuilding, 0x09061000)

public:
    // The version word before the kit count.
    static constexpr u32 KitListVersion = 10;

    CPlugTreeBuilding();
    ~CPlugTreeBuilding() override;

    CCrystalBuilding& GetBuilding() { return *m_Building; }
    // Replaces the generator (a building just read); null gives an empty one.
    void SetBuilding(std::unique_ptr<CCrystalBuilding> building);
    // Reads a generator body (CCrystalBuilding::Archive) into a new
    // generator that replaces this one. A failed read throws
    // CClassicBufferException and keeps the current generator.
    void ReadBuilding(CClassicArchive& ar);
    // The factory of the pieces a body names; none until the building
    // resources bring their pieces (a body that names one then fails).
    static CrystalCellContentFactory GetPatternFactory() { return nullptr; }
    void GetUnits(s32& w, s32& h) const;
    // Other exponents than the current ones: every piece leaves the cells,
    // then the generator takes the unit size. The current ones change nothing.
    void SetUnits(s32 w, s32 h);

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
    // Refuses a kit with pieces of another unit size, keeps a kit already in
    // the list where it is, appends any other; each with its log line.
    // Returns whether the kit was appended.
    bool AddKit(CPlugBuildingKit* kit);
    // The kit at the index leaves the list (which closes up) and the pieces
    // leave the cells.
    void RemoveKit(u32 index);
    // Replaces the kit at the index.
    void SetKit(u32 index, CPlugBuildingKit* kit);

    // The generator's faces brought up to date, then every face shown.
    void Generate(bool force) override;

    // Piece operations; without pieces the building answers as one that has
    // none: handle 0, no piece.
    u32 AddPattern(u32 kitIndex, CMwNod* pattern);
    void RemovePattern(CMwNod* pattern);
    u32 FindPatternHandle(const CMwNod* pattern) const;
    CMwNod* GetPattern(u32 handle) const;

private:
    void TellKitIndices();

    std::unique_ptr<CCrystalBuilding> m_Building;
    CFastBuffer<CMwNodRef<CPlugBuildingKit>> m_Kits;
};

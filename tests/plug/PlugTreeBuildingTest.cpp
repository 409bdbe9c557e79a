// The building tree: its generator, unit sizes, kit list and log lines, and
// the two classes answering in the resource engine.
#include "plug/tree/PlugTreeBuilding.h"

#include "foundation/LogCapture.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "modeling/CrystalBuilding.h"
#include "modeling/CrystalCellTables.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalGridCell.h"
#include "plug/base/PlugEngine.h"

#include <gtest/gtest.h>

namespace
{
CMwNodRef<CPlugBuildingKit> Kit(s32 w, s32 h, u32 patterns)
{
    CMwNodRef<CPlugBuildingKit> kit = new CPlugBuildingKit;
    kit->SetUnits(w, h);
    kit->SetPatternCount(patterns);
    return kit;
}

TEST(PlugTreeBuilding, EngineMakesTreeAndKit)
{
    CPlugEngine engine;
    CMwNodRef<CMwNod> tree = engine.CreateNodByClassId(CPlugTreeBuilding::ClassId, nullptr);
    ASSERT_NE(tree.Get(), nullptr);
    EXPECT_TRUE(tree->IsKindOf(0x0904F000)); // a tree
    CMwNodRef<CMwNod> kit = engine.CreateNodByClassId(CPlugBuildingKit::ClassId, nullptr);
    ASSERT_NE(kit.Get(), nullptr);
    EXPECT_EQ(kit->GetClassId(), 0x09054000u);
}

TEST(PlugTreeBuilding, HoldsTheCellTablesAndGenerates)
{
    const u32 refs = GetCellTablesRefCount();
    CMwNodRef<CPlugTreeBuilding> tree = new CPlugTreeBuilding;
    EXPECT_GE(GetCellTablesRefCount(), refs + 1);
    CCrystalBuilding& building = tree->GetBuilding();
    building.CreateCell(0, 0, 0)->SetState(1);
    tree->Generate(false);
    EXPECT_EQ(building.m_Faces.GetCount(), 0u);
    tree->Generate(true);
    ASSERT_EQ(building.m_Faces.GetCount(), 1u);
    EXPECT_EQ(building.m_Faces[0]->m_IsVisible, 1u);

    tree->SetUnits(2, 1);
    s32 w = 0, h = 0;
    tree->GetUnits(w, h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(building.m_CellSize[0], 4.0f);
    EXPECT_EQ(building.GetCellState(0, 0, 0), 1u);
}

TEST(PlugTreeBuilding, KitRules)
{
    CMwNodRef<CPlugTreeBuilding> tree = new CPlugTreeBuilding;
    tree->SetUnits(1, 0);
    const CMwNodRef<CPlugBuildingKit> wrong = Kit(2, 3, 4);
    const CMwNodRef<CPlugBuildingKit> empty = Kit(5, 5, 0);
    const CMwNodRef<CPlugBuildingKit> right = Kit(1, 0, 2);

    GetLog().GetCollector().Reset();
    EXPECT_FALSE(tree->AddKit(wrong.Get()));
    EXPECT_NE(LogText().find("The kit cannot be used for this building: size (2,3) is <> from required size "
                             "(1,0) !"),
              std::string::npos);
    EXPECT_EQ(tree->GetKitCount(), 0u);

    EXPECT_TRUE(tree->AddKit(empty.Get())); // no pieces: any unit size
    EXPECT_TRUE(tree->AddKit(right.Get()));
    EXPECT_EQ(right->GetIndex(), 1u);
    EXPECT_EQ(right->GetRefCount(), 2u);

    GetLog().GetCollector().Reset();
    EXPECT_FALSE(tree->AddKit(right.Get()));
    EXPECT_NE(LogText().find("This kit is already in the building (n\xC2\xB0 1)."), std::string::npos);
    EXPECT_EQ(tree->GetKitCount(), 2u);

    tree->RemoveKit(0);
    ASSERT_EQ(tree->GetKitCount(), 1u);
    EXPECT_EQ(tree->GetKit(0), right.Get());
    EXPECT_EQ(right->GetIndex(), 0u);
    EXPECT_EQ(empty->GetRefCount(), 1u);
}

// The kit list's body: u32 10 and the count; a count beyond the bytes left
// fails before anything is allocated for it.
TEST(PlugTreeBuilding, KitListBody)
{
    CMwNodRef<CPlugTreeBuilding> tree = new CPlugTreeBuilding;
    CClassicBufferMemory memory;
    {
        CClassicArchive ar;
        ar.OpenWrite(&memory);
        tree->ArchiveKits(ar);
        ar.DetachBuffer();
    }
    EXPECT_EQ(memory.GetSize(), 8u);
    {
        CClassicArchive ar;
        ar.OpenRead(&memory);
        EXPECT_NO_THROW(tree->ArchiveKits(ar));
        ar.DetachBuffer();
    }
    CClassicBufferMemory bad;
    {
        CClassicArchive ar;
        ar.OpenWrite(&bad);
        const u32 words[2] = {10, 0xFFFFFFFFu};
        ar.WriteNat32(words, 2);
        ar.DetachBuffer();
    }
    CClassicArchive ar;
    ar.OpenRead(&bad);
    EXPECT_THROW(tree->ArchiveKits(ar), CClassicBufferException);
    ar.DetachBuffer();
}
} // namespace

// Building kits, patterns and pattern instances: serials and ids, the serial
// table's probing and its limits, the kit chunk written and read back, the
// rotation-step refusal, the group codes and the placed copy of an instance.
#include "plug/generator/PlugBuildingKit.h"
#include "plug/generator/BuildingPatternInstance.h"
#include "plug/generator/PlugBuildingPattern.h"

#include "foundation/LogCapture.h"
#include "foundation/MwMemberTestUtil.h"
#include "foundation/base/Log.h"
#include "modeling/CrystalBuilding.h"
#include "modeling/CrystalGridCell.h"
#include "plug/PlugBuildingTestUtil.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/tree/PlugTreeBuilding.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(PlugBuildingKit, SerialsIdsAndRemoval)
{
    // A kit that no building has placed reports kit index -1, and AddPattern returns the serial it
    // gives: here 0 to 4 in the order of adding, because nothing has been removed yet.
    CMwNodRef<CPlugBuildingKit> kit = new CPlugBuildingKit;
    EXPECT_EQ(kit->GetKitIndex(), -1);
    CMwNodRef<CPlugBuildingPattern> patterns[5];
    for (u32 n = 0; n < 5; ++n)
    {
        patterns[n] = MakeBuildingTestPattern(1, 0);
        EXPECT_EQ(kit->AddPattern(patterns[n].Get()), s32(n));
    }
    // The id is (kitIndex << 16 | serial) + 1; with the index still -1 the high half reads 0xFFFF,
    // so serial 0 gives 0xFFFF0001.
    EXPECT_EQ(patterns[0]->GetId(), 0xFFFF0001u) << "not yet in a building";
    kit->SetKitIndex(3);
    // The ids follow the kit index without re-adding: index 3 with serial 0 gives 0x00030001, and
    // serial 4 gives (3 << 16 | 4) + 1 = 0x00030005.
    EXPECT_EQ(patterns[0]->GetId(), (3u << 16) + 1);
    EXPECT_EQ(patterns[4]->GetId(), ((4u | 3u << 16)) + 1);

    GetLog().GetCollector().Reset();
    // Adding a pattern the kit already holds gives back its existing serial and logs a line; no
    // new serial is taken.
    EXPECT_EQ(kit->AddPattern(patterns[2].Get()), 2);
    EXPECT_NE(LogText().find("This pattern is already in the kit (n\xC2\xB0 2)."), std::string::npos);
    // The kit's patterns were all made with unit size (1,0), so a (2,0) pattern gets Refused and a
    // log line naming both sizes.
    const CMwNodRef<CPlugBuildingPattern> wide = MakeBuildingTestPattern(2, 0);
    GetLog().GetCollector().Reset();
    EXPECT_EQ(kit->AddPattern(wide.Get()), CPlugBuildingKit::Refused);
    EXPECT_NE(LogText().find(
                  "The pattern cannot be used for this kit: size (2,0) is <> from required size (1,0) !"),
              std::string::npos);

    // Removing serial 3 closes the gap in index order: index 3 now holds serial 4, and the
    // serial-to-index lookup gives the new positions.
    kit->RemovePatternBySerial(3);
    ASSERT_EQ(kit->GetPatternCount(), 4u);
    const s32 expected[4] = {0, 1, 2, 4};
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(kit->SerialOfIndex(i), expected[i]);
        EXPECT_EQ(kit->IndexOfSerial(u32(expected[i])), s32(i));
    }
    EXPECT_FALSE(kit->HasSerial(3));
    // A count of 1 means only the test's array still holds the removed pattern, so the kit dropped
    // its own reference.
    EXPECT_EQ(patterns[3]->GetRefCount(), 1u);
    // Serials are not reused.
    EXPECT_EQ(kit->AddPattern(patterns[3].Get()), 5);
}

// A full kit refuses; serials 127 apart share a start, and freeing an entry
// in the middle of a probe run keeps the later ones reachable.
TEST(PlugBuildingKit, SerialTableLimitsAndProbeRuns)
{
    // MaxPatternCount is 127, and the helper fills every entry of the serial table with serials 0
    // to 126.
    CMwNodRef<CPlugBuildingKit> kit = MakeBuildingTestKit(0, 0, CPlugBuildingKit::MaxPatternCount);
    ASSERT_EQ(kit->GetPatternCount(), 127u);
    const CMwNodRef<CPlugBuildingPattern> extra = MakeBuildingTestPattern(0, 0);
    GetLog().GetCollector().Reset();
    // A full kit refuses the next pattern, logs, and keeps its count at 127.
    EXPECT_EQ(kit->AddPattern(extra.Get()), CPlugBuildingKit::Refused);
    EXPECT_NE(LogText().find("The kit is full"), std::string::npos);
    EXPECT_EQ(kit->GetPatternCount(), 127u);

    // Freeing serial 1 opens entry 1. Serials are never reused, so the next one is 127, and 127
    // mod 127 = 0 makes it probe from the taken entry 0.
    kit->RemovePatternBySerial(1);
    ASSERT_EQ(kit->AddPattern(extra.Get()), 127); // starts at entry 0, lands in entry 1
    // With entry 0 empty, each lookup below (serial to presence, serial to pattern, pattern to
    // serial) has to step past the freed start entry to reach serial 127 in entry 1.
    kit->RemovePatternBySerial(0);
    EXPECT_TRUE(kit->HasSerial(127));
    EXPECT_EQ(kit->GetPatternBySerial(127), extra.Get());
    EXPECT_EQ(kit->FindSerial(extra.Get()), 127);
}

TEST(PlugBuildingKit, ChunkWrittenAndReadBackKeepsSerials)
{
    CSystemEngine system;
    CMwNodRef<CPlugBuildingKit> kit = MakeBuildingTestKit(0, 1, 4);
    // Leaving serials 0, 2 and 3 makes serials differ from indices, so the read copy must carry
    // the serials themselves rather than renumber from 0.
    kit->RemovePatternBySerial(1);
    kit->SetDefaultMaterial(7);
    kit->SetDefaultMaterial(16); // ignored
    kit->SetIsPark(true);
    kit->SetTexCorner(7, 0.5f);
    // DuplicateNod replaces the pointer it is given with the new nod. The inequality check shows
    // that a separate copy was read back, and the ref below takes it over.
    CMwNod* copy = kit.Get();
    ASSERT_TRUE(DuplicateNod(copy, false));
    ASSERT_NE(copy, kit.Get());
    CMwNodRef<CPlugBuildingKit> read(static_cast<CPlugBuildingKit*>(copy));
    ASSERT_EQ(read->GetPatternCount(), 3u);
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(read->SerialOfIndex(i), kit->SerialOfIndex(i));
    // The next serial survives as 4 although only three patterns remain, so a serial freed before
    // the copy is not handed out again after it.
    EXPECT_EQ(read->GetNextSerial(), 4u);
    EXPECT_EQ(read->GetDefaultMaterial(), 7u);
    EXPECT_TRUE(read->IsPark());
    // Only corner 7 was set; corner 2 keeps its default of 1.0 through the chunk.
    EXPECT_EQ(read->GetTexCorners()[7], 0.5f);
    EXPECT_EQ(read->GetTexCorners()[2], 1.0f);
    s32 w = 0, h = 0;
    // The kit was made with unit size (0,1), so the read height is 1.
    read->GetUnitSize(w, h);
    EXPECT_EQ(h, 1);
    // The copy has no kit index, so its pattern at index 2, which has serial 3, gets id 0xFFFF0000
    // + 3 + 1 = 0xFFFF0004.
    EXPECT_EQ(read->GetPattern(2)->GetId(), 0xFFFF0004u);
}

TEST(PlugBuildingPattern, RotationStepsAndRefusal)
{
    // A (1,0) pattern starts with step 2 about Y and step 0 about X and Z.
    CMwNodRef<CPlugBuildingPattern> pattern = MakeBuildingTestPattern(1, 0);
    EXPECT_EQ(pattern->GetRotationStep(CPlugBuildingPattern::Axis_X), 0u);
    EXPECT_EQ(pattern->GetRotationStep(CPlugBuildingPattern::Axis_Y), 2u);
    EXPECT_EQ(pattern->GetRotationStep(CPlugBuildingPattern::Axis_Z), 0u);
    GetLog().GetCollector().Reset();
    // The width and height exponents differ (1 against 0), so step 2 about X is refused with the
    // log line and the old step is kept; Z refuses step 2 for the same reason.
    EXPECT_FALSE(pattern->SetRotationStep(CPlugBuildingPattern::Axis_X, 2));
    EXPECT_NE(
        LogText().find("Requested rotation step not available, because block Width <> block Height!\r\n"),
        std::string::npos);
    EXPECT_EQ(pattern->GetRotationStep(CPlugBuildingPattern::Axis_X), 0u);
    EXPECT_FALSE(pattern->SetRotationStep(CPlugBuildingPattern::Axis_Z, 2));
    // On the same unequal pattern, step 1 about X and step 0 about Y are accepted; only step 2
    // about X or Z was refused.
    EXPECT_TRUE(pattern->SetRotationStep(CPlugBuildingPattern::Axis_X, 1));
    EXPECT_TRUE(pattern->SetRotationStep(CPlugBuildingPattern::Axis_Y, 0));
    // With equal exponents (1,1), step 2 about Z is accepted.
    const CMwNodRef<CPlugBuildingPattern> square = MakeBuildingTestPattern(1, 1);
    EXPECT_TRUE(square->SetRotationStep(CPlugBuildingPattern::Axis_Z, 2));
}

TEST(PlugBuildingPattern, GroupCodesAndMainInstance)
{
    // A one-cell pattern whose cell has one of these states gets its position in the table plus
    // one as group code: 170 gives 1, 51 gives 9.
    const u32 states[9] = {170, 85, 15, 240, 10, 160, 5, 80, 51};
    for (u32 n = 0; n < 9; ++n)
        EXPECT_EQ(MakeBuildingTestPattern(0, 0, {{0, 0, 0, u8(states[n])}})->GetGroupCode(), n + 1)
            << states[n];
    // Two cells of state 85 plus one cell of state 255 still give 85's code, 2.
    EXPECT_EQ(MakeBuildingTestPattern(0, 0, {{0, 0, 0, 85}, {1, 0, 0, 85}, {0, 0, 1, 255}})->GetGroupCode(),
              2u);
    // Two cells with different states (85 and 170) give code 0.
    EXPECT_EQ(MakeBuildingTestPattern(0, 0, {{0, 0, 0, 85}, {1, 0, 0, 170}})->GetGroupCode(), 0u);
    // A pattern with no building gives code 255 and has no main instance.
    CMwNodRef<CPlugBuildingPattern> none = new CPlugBuildingPattern;
    EXPECT_EQ(none->GetGroupCode(), 255u);
    EXPECT_EQ(none->GetMainInstance(), nullptr);

    // The main instance: anchored at the first filled cell, covering the range.
    CMwNodRef<CPlugBuildingPattern> two = MakeBuildingTestPattern(0, 0, {{1, 0, 0, 85}, {0, 1, 0, 85}});
    // The cells are (1,0,0) and (0,1,0). With (1,0,0) as the anchor, the range runs in x from 0 -
    // 1 = -1 to 0, and in y from 0 to 1.
    const CBuildingPatternInstance* main = two->GetMainInstance();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->m_PatternId, CBuildingPatternInstance::MainInstanceId);
    EXPECT_EQ(main->m_CellMin[0], -1);
    EXPECT_EQ(main->m_CellMax[0], 0);
    EXPECT_EQ(main->m_CellMax[1], 1);
    CCrystalCellContent* piece = nullptr;
    SCrystalCellPos offset;
    // Cell (0,1,0) holds the main instance with an offset that leads back to the anchor: (0,1,0) +
    // (1,-1,0) = (1,0,0).
    ASSERT_TRUE(two->GetBuilding()->GetCell({0, 1, 0}, piece, offset));
    EXPECT_EQ(piece, main);
    EXPECT_EQ(offset, (SCrystalCellPos{1, -1, 0}));
    // The shape direction has unit length; a pattern without a building gives FallbackDirection.
    const GmVec3 d = two->GetShapeDirection();
    EXPECT_NEAR(d.GetSquaredLength(), 1.f, 1e-5f);
    EXPECT_TRUE(none->GetShapeDirection().IsNear(CPlugBuildingPattern::FallbackDirection));
}

TEST(BuildingPatternInstance, DefaultsAndPlacedCopy)
{
    // A default instance is empty and visible, with serial -1 and an unassigned tree id.
    CBuildingPatternInstance instance;
    EXPECT_TRUE(instance.IsEmpty());
    EXPECT_TRUE(instance.IsVisible());
    EXPECT_EQ(instance.m_Serial, -1);
    EXPECT_TRUE(instance.m_TreeId.IsUnassigned());
    // A pattern id and a max corner of (2,0,1) make IsVisible report false.
    instance.m_PatternId = 9;
    instance.m_CellMax[0] = 2;
    instance.m_CellMax[2] = 1;
    EXPECT_FALSE(instance.IsVisible());

    // One quarter turn about the vertical (code 4) with cells of 2: the copy
    // lands at (-2, 0, 0).
    std::unique_ptr<CCrystalCellContent> turned(instance.CloneRotated(4, {0.f, 0.f, 0.f}, {2.f, 2.f, 2.f}));
    // The clone keeps the pattern id and is marked dirty.
    const auto& copy = static_cast<const CBuildingPatternInstance&>(*turned);
    EXPECT_EQ(copy.m_PatternId, 9u);
    EXPECT_EQ(copy.m_IsDirty, 1u);
    EXPECT_NEAR(copy.m_Location.m_Trans.x, -2.f, 1e-4f);
    EXPECT_NEAR(copy.m_Location.m_Trans.y, 0.f, 1e-4f);
    EXPECT_NEAR(copy.m_Location.m_Trans.z, 0.f, 1e-4f);
    // About k: (x, y, z) -> (-y, x, z).
    EXPECT_EQ(copy.m_CellMin[1], 0);
    EXPECT_EQ(copy.m_CellMax[1], 2);
    EXPECT_EQ(copy.m_CellMax[2], 1);
    // With a translation.
    std::unique_ptr<CCrystalCellContent> moved(instance.CloneRotated(0, {1.f, 2.f, 3.f}, {2.f, 2.f, 2.f}));
    EXPECT_TRUE(
        static_cast<const CBuildingPatternInstance&>(*moved).m_Location.m_Trans.IsNear({1.f, 2.f, 3.f}));
}

// An instance leaves only the cells that point back to its anchor, and a
// box from a file larger than the grid visits the grid only.
TEST(BuildingPatternInstance, RemoveFromGridClearsItsCells)
{
    std::unique_ptr<CCrystalBuilding> grid =
        MakeBuildingTestGrid(0, 0, {{0, 0, 0, 85}, {1, 0, 0, 85}, {2, 0, 0, 85}});
    // The x range, -1000000 to 2000000000, reaches far beyond the three-cell grid.
    auto* instance = new CBuildingPatternInstance;
    instance->m_PatternId = 3;
    instance->m_CellMin[0] = -1000000;
    instance->m_CellMax[0] = 2000000000;
    auto* other = new CBuildingPatternInstance;
    // Cell (1,0,0) points back to the anchor with offset (-1,0,0); cell (2,0,0) holds another
    // instance.
    grid->SetCell({0, 0, 0}, instance, {});
    grid->SetCell({1, 0, 0}, instance, {-1, 0, 0});
    grid->SetCell({2, 0, 0}, other, {});
    // After removal, (1,0,0) is empty and (2,0,0) still holds the other instance, because that
    // cell points to different content.
    instance->RemoveFromGrid(*grid, {0, 0, 0});
    CCrystalCellContent* piece = nullptr;
    SCrystalCellPos offset;
    ASSERT_TRUE(grid->GetCell({1, 0, 0}, piece, offset));
    EXPECT_EQ(piece, nullptr);
    ASSERT_TRUE(grid->GetCell({2, 0, 0}, piece, offset));
    EXPECT_EQ(piece, other);
}
} // namespace

namespace
{
// Engine files of kits, patterns and buildings, each kept as a seed of the
// knv_read target; the damaged kit must fail its load.
TEST(PlugBuildingFiles, SavedAndLoadedAsSeeds)
{
    // Removing serial 1 of three leaves serials 0 and 2, so after loading, index 1 holds serial 2
    // and the next serial is 3.
    CMwNodRef<CPlugBuildingKit> kit = MakeBuildingTestKit(0, 1, 3);
    kit->RemovePatternBySerial(1);
    // SaveAndLoadWithSeed saves the kit as an engine file kept under that seed name and returns
    // the nod loaded from it.
    CMwNodRef<CMwNod> read = SaveAndLoadWithSeed(*kit, "building-kit-patterns");
    ASSERT_TRUE(read && read->IsKindOf(CPlugBuildingKit::ClassId));
    auto& readKit = static_cast<CPlugBuildingKit&>(*read);
    EXPECT_EQ(readKit.SerialOfIndex(1), 2);
    EXPECT_EQ(readKit.GetNextSerial(), 3u);

    // A full table of 127 patterns comes back with every entry.
    CMwNodRef<CPlugBuildingKit> full = MakeBuildingTestKit(0, 0, CPlugBuildingKit::MaxPatternCount);
    read = SaveAndLoadWithSeed(*full, "building-kit-full-table");
    ASSERT_TRUE(read);
    EXPECT_EQ(static_cast<CPlugBuildingKit&>(*read).GetPatternCount(), 127u);

    // Two cells of state 15 give code 3; the loaded main instance reaches x max 1, and the shape
    // solid and the model load with it.
    CMwNodRef<CMwNod> pattern = SaveAndLoadWithSeed(
        *MakeBuildingTestPattern(1, 0, {{0, 0, 0, 15}, {1, 0, 0, 15}}), "building-pattern");
    ASSERT_TRUE(pattern && pattern->IsKindOf(CPlugBuildingPattern::ClassId));
    auto& readPattern = static_cast<CPlugBuildingPattern&>(*pattern);
    EXPECT_EQ(readPattern.GetGroupCode(), 3u);
    ASSERT_NE(readPattern.GetMainInstance(), nullptr);
    EXPECT_EQ(readPattern.GetMainInstance()->m_CellMax[0], 1);
    ASSERT_NE(readPattern.GetShapeSolid(), nullptr);
    EXPECT_NE(readPattern.GetModel(), nullptr);

    // A kit chunk naming serial 0 twice.
    CMwNodRef<CPlugBuildingKit> two = MakeBuildingTestKit(0, 0, 2);
    CSystemEngine engine;
    CClassicBufferMemory stream;
    // Binary, uncompressed (options 0 would take the memory file's text form).
    ASSERT_TRUE(
        CSystemNodArchive(&engine).SaveToMemoryKeepFid(&stream, two.Get(), CSystemNodArchive::Option_Embed));
    // Byte 5 of the saved header is 'B', the binary form that the raw search below depends on.
    ASSERT_EQ(stream.GetData()[5], 'B');
    std::string bytes(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    // The run is searched as raw u32 values, so the kit chunk must hold them in this order and
    // layout.
    const u32 pairs[5] = {2, 0, 0, 1, 1}; // next serial, {0, 0}, {1, 1}
    const std::string run(reinterpret_cast<const char*>(pairs), sizeof(pairs));
    const size_t at = bytes.find(run);
    ASSERT_NE(at, std::string::npos);
    // Offset 12 is the fourth u32 of the run, the first value of the second pair.
    bytes[at + 12] = 0; // {1, 1} becomes {0, 1}
    // The damaged bytes are also kept as a seed; loading them from memory must fail and leave out
    // null.
    WriteKnvReadSeedBytes("building-kit-serial-twice", bytes);
    CClassicBufferMemory damaged;
    damaged.Write(bytes.data(), u32(bytes.size()));
    CMwNod* out = nullptr;
    CSystemNodArchive loader(&engine);
    loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
    EXPECT_FALSE(loader.LoadFromMemoryKeepFid(&damaged, out));
    EXPECT_EQ(out, nullptr);
}
} // namespace

namespace
{
// The reflected members: their order and labels, and the rules behind the
// kit's default material and shader, the pattern's rotation steps and the
// kit's pattern list (which keeps a copy of a pattern added through it).
TEST(PlugBuildingMembers, TablesAndRules)
{
    const CMwClassInfo& kitInfo = CPlugBuildingKit::s_MwClassInfo;
    // The 18 kit members have ids ClassId + 0 to ClassId + 17 in table order, with these labels.
    ASSERT_EQ(kitInfo.GetMemberCount(), 18u);
    const char* kitLabels[] = {"Patterns",
                               "Available shaders",
                               "Default Shader",
                               "Default material",
                               "Default Smooth",
                               "tex[0].u",
                               "tex[0].v",
                               "tex[1].u",
                               "tex[1].v",
                               "tex[2].u",
                               "tex[2].v",
                               "tex[3].u",
                               "tex[3].v",
                               "Unit Width",
                               "Unit Height",
                               "Is a park?",
                               "Displacement amplitude",
                               "Vertex Count"};
    for (u32 i = 0; i < 18; ++i)
    {
        EXPECT_EQ(kitInfo.GetMemberTable()[i]->m_MemberId, CPlugBuildingKit::ClassId + i);
        EXPECT_STREQ(kitInfo.GetMemberTable()[i]->m_Label, kitLabels[i]);
    }
    // The pattern class has 15 members; the tree building class has one, its shader index.
    const CMwClassInfo& patternInfo = CPlugBuildingPattern::s_MwClassInfo;
    ASSERT_EQ(patternInfo.GetMemberCount(), 15u);
    EXPECT_STREQ(patternInfo.GetMemberTable()[3]->m_Name, "RotationStepY");
    EXPECT_STREQ(patternInfo.GetMemberTable()[4]->m_Label, "X axis rotation");
    EXPECT_STREQ(patternInfo.GetMemberTable()[14]->m_Label, "Model Location");
    ASSERT_EQ(CPlugTreeBuilding::s_MwClassInfo.GetMemberCount(), 1u);
    EXPECT_STREQ(CPlugTreeBuilding::s_MwClassInfo.GetMemberTable()[0]->m_Label, "Shader index");

    CSystemEngine system;
    // One (1,0) pattern gives unit width 1, which is read back through its member.
    CMwNodRef<CPlugBuildingKit> kit = MakeBuildingTestKit(1, 0, 1);
    const u32 seven = 7, sixteen = 16;
    // Setting the default material through its member behaves like SetDefaultMaterial: 7 is taken,
    // and 16 leaves 7.
    EXPECT_EQ(MemberSet(*kit, CPlugBuildingKit::Member_DefaultMaterial, &seven), u32(MwParam_Ok));
    MemberSet(*kit, CPlugBuildingKit::Member_DefaultMaterial, &sixteen);
    EXPECT_EQ(kit->GetDefaultMaterial(), 7u);
    EXPECT_EQ(MemberGet<s32>(*kit, CPlugBuildingKit::Member_UnitWidth), 1);
    const f32 corner = 0.25f;
    // Member DefaultShaderTex0u + 3 is tex[1].v in the label table; + 6 is tex[3].u, still at its
    // default 1.0.
    EXPECT_EQ(MemberSet(*kit, CPlugBuildingKit::Member_DefaultShaderTex0u + 3, &corner), u32(MwParam_Ok));
    EXPECT_EQ(MemberGet<f32>(*kit, CPlugBuildingKit::Member_DefaultShaderTex0u + 3), 0.25f);
    EXPECT_EQ(MemberGet<f32>(*kit, CPlugBuildingKit::Member_DefaultShaderTex0u + 6), 1.0f);

    // Adding through Patterns keeps a copy, with a new serial.
    const CMwNodRef<CPlugBuildingPattern> given = MakeBuildingTestPattern(1, 0);
    // A path of the single member Patterns, with its cursor reset, lets ParamAdd add to the kit's
    // pattern list.
    CMwMemberPath path(1);
    path.SetFromMemberIds({CPlugBuildingKit::Member_Patterns});
    path.ResetCursor();
    EXPECT_EQ(kit->ParamAdd(&path, given.Get()), u32(MwParam_Ok));
    ASSERT_EQ(kit->GetPatternCount(), 2u);
    // The kit holds a copy: index 1 is not the given pattern, the given one has no serial (-1) in
    // the kit, and the copy got serial 1.
    EXPECT_NE(kit->GetPattern(1), given.Get());
    EXPECT_EQ(kit->FindSerial(given.Get()), -1);
    EXPECT_EQ(kit->SerialOfIndex(1), 1);

    // The pattern's rotation step through its member: refused with the line.
    CPlugBuildingPattern& pattern = *kit->GetPattern(0);
    const u32 ninety = 2;
    GetLog().GetCollector().Reset();
    MemberSet(pattern, CPlugBuildingPattern::Member_RotationStepZ, &ninety);
    EXPECT_EQ(pattern.GetRotationStep(CPlugBuildingPattern::Axis_Z), 0u);
    EXPECT_NE(LogText().find(CPlugBuildingPattern::RotationRefusedLine), std::string::npos);
    // A Y step of 7 is not taken; the step stays 2.
    MemberSet(pattern, CPlugBuildingPattern::Member_RotationStepY, &seven);
    EXPECT_EQ(pattern.GetRotationStep(CPlugBuildingPattern::Axis_Y), 2u) << "no such step";
}
} // namespace

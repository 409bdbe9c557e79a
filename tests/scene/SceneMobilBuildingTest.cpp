// The building mobil: what its construction makes, its unit and kit members
// with the tree's rules and log lines, its two read-only chunks (kits checked
// and dropped, the generator read anew), the regeneration after a load, and
// its seeds of the scene-toy fuzz target.
#include "scene/toys/SceneMobilBuilding.h"

#include "foundation/LogCapture.h"
#include "foundation/MwMemberTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "hms/HmsItem.h"
#include "modeling/CrystalBuilding.h"
#include "modeling/CrystalCellTables.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalGridCell.h"
#include "plug/generator/BuildingPatternInstance.h"
#include "plug/generator/PlugBuildingKit.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTreeBuilding.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include "SalvorinPaths.h"
#include "SceneTestUtil.h"
#include "plug/PlugBuildingTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using CBuildingMobil = CSceneMobilBuilding;

// A piece of the test's own in a building cell; counts the live ones.
class CBuildingMobilTestPiece : public CCrystalCellContent
{
public:
    // Each piece raises the shared live count and its destructor lowers it; the fixture's
    // destructor expects zero, so every piece placed in a test must end up deleted by the building
    // or the test fails.
    CBuildingMobilTestPiece() { ++s_Live; }
    ~CBuildingMobilTestPiece() override { --s_Live; }
    bool IsVisible() const override { return true; }
    u32 RemoveFromGrid(CCrystalBuilding&, CCrystalGridCell*, CCrystalGridCell*, const SCrystalCellPos&,
                       const SCrystalCellPos&) override
    {
        // The piece deletes itself when taken off the grid, so the building must not touch the
        // pointer after this call; this is how the live count drops when a unit size changes or a
        // kit is removed.
        delete this;
        return 0;
    }
    CCrystalCellContent* CloneRotated(u32, const GmVec3&, const GmVec3&) const override
    {
        // A rotated copy is a brand-new piece with the default value, and it counts toward the
        // live total like any other piece.
        return new CBuildingMobilTestPiece;
    }
    // The same call serves both directions: it writes the value on save and reads it back on load,
    // as a 32-bit natural.
    void Archive(CClassicArchive& archive, s32) override { archive.ArchiveNat32(&m_Value); }

    // Only the archive uses the value; a piece read back or cloned starts from 7 until an archive
    // overwrites it.
    u32 m_Value = 7;
    // The count is static and shared by every test, so one test that leaks a piece can also throw
    // off the destructor check of the tests after it.
    static inline s32 s_Live = 0;
};

// Width, height and pattern count go straight to the shared helper; for example, (1, 2, 3) gives a
// kit with three patterns, as the chunk test checks after a load.
CMwNodRef<CPlugBuildingKit> BuildingMobilKit(s32 w, s32 h, u32 patterns)
{
    return MakeBuildingTestKit(w, h, patterns);
}

// Writes the mobil's chunk the way an older file holds it (the class itself
// only reads it): the kit list as given (any nodes, null included), the
// generator's body, and for the second chunk the trailing bool. The body
// bytes may be replaced to make a damaged file.
class CBuildingMobilWriter : public CSceneMobilBuilding
{
public:
    // Only the chosen chunk becomes read-write, so only it is saved. The other building chunk
    // answers 0 so that it is not written, and every other chunk keeps the base class's flags,
    // which lets the file carry exactly one of the two building chunks.
    u32 GetChunkFlags(u32 chunkId) const override
    {
        if (chunkId == m_Chunk)
            return MwChunk_ReadWrite;
        if (chunkId == ClassId || chunkId == ClassId + 1)
            return 0;
        return CSceneMobilBuilding::GetChunkFlags(chunkId);
    }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        // Reads and every other chunk go to the base class, so the bytes load back through the
        // real mobil's reading code.
        if (chunkId != m_Chunk || !ar.IsWriting())
            return CSceneMobilBuilding::ArchiveChunk(ar, chunkId);
        u32 version = CPlugTreeBuilding::KitListVersion;
        // A non-zero m_KitCount claims a count the list does not match; for example, 0x7FFFFFFF
        // with no kits written declares far more kits than the bytes hold.
        u32 count = m_KitCount ? m_KitCount : static_cast<u32>(m_Kits.size());
        ar.WriteNat32(&version);
        ar.WriteNat32(&count);
        // Every entry is written as a node reference in list order, nulls and non-kit nodes
        // included, so the reader has to filter them out itself.
        for (CMwNod* nod : m_Kits)
            ar.ArchiveNodRef(nod);
        // A replacement body stands in for the generator's own archive, which is how the
        // damaged-file cases write a bad version or a short body.
        if (m_Body)
            m_Body(ar);
        else
            m_Building.Archive(ar, nullptr);
        // Only the second chunk carries the trailing bool, and it is always written as 1.
        if (chunkId == ClassId + 1)
        {
            u32 flag = 1;
            ar.WriteBool(&flag);
        }
        return 0;
    }

    // The writer defaults to the first building chunk; the tests set ClassId + 1 to get the form
    // that ends with the flag.
    u32 m_Chunk = ClassId;
    std::vector<CMwNod*> m_Kits;
    u32 m_KitCount = 0; // written in place of the list's size when not 0
    // This building is written only when no replacement body is set; tests give it cells and a
    // unit size before the save.
    CCrystalBuilding m_Building;
    std::function<void(CClassicArchive&)> m_Body;
};

class SceneMobilBuildingTest : public CSceneFixture
{
protected:
    // Each test starts from a freshly built mobil, which already holds a building tree.
    SceneMobilBuildingTest() : m_Mobil(new CBuildingMobil) {}
    // Runs after every test body and checks that no test piece outlived it.
    ~SceneMobilBuildingTest() override { EXPECT_EQ(CBuildingMobilTestPiece::s_Live, 0); }

    // The tree is dereferenced without a check, so this helper only works while the mobil has a
    // building tree; a mobil whose solid holds another tree has none.
    CPlugTreeBuilding& Tree() { return *m_Mobil->GetBuildingTree(); }
    CCrystalBuilding& Building() { return Tree().GetBuilding(); }

    // A one-step path naming the member. The cursor is reset before the call so the walk starts at
    // that first step.
    static u32 Add(CMwNod& nod, u32 memberId, CMwNod* value)
    {
        CMwMemberPath path(1);
        path.SetFromMemberIds({memberId});
        path.ResetCursor();
        return nod.ParamAdd(&path, value);
    }
    // The index is passed by address as the value of a removal at the member.
    static u32 Sub(CMwNod& nod, u32 memberId, u32 index)
    {
        CMwMemberPath path(1);
        path.SetFromMemberIds({memberId});
        path.ResetCursor();
        return nod.ParamSub(&path, &index);
    }

    // Saves the writer and loads the bytes back as a building mobil; null
    // when the load fails.
    CMwNodRef<CBuildingMobil> SaveAndLoad(CBuildingMobilWriter& writer, std::vector<u8>* bytes = nullptr)
    {
        CClassicBufferMemory saved;
        // Saving runs the writer's chunk overrides, so the bytes hold whichever building chunk the
        // writer picked.
        EXPECT_TRUE(CSystemNodArchive(&m_Engine).SaveToMemoryKeepFid(&saved, &writer, 0));
        std::vector<u8> data(saved.GetData(), saved.GetData() + saved.GetSize());
        // The caller can keep the raw bytes, to cut them or to turn them into fuzz seeds.
        if (bytes)
            *bytes = data;
        return Load(data);
    }
    CMwNodRef<CBuildingMobil> Load(const std::vector<u8>& data)
    {
        CClassicBufferMemory stream;
        // The bytes are copied into a new memory stream so that each load reads from the start of
        // a fresh copy.
        stream.Write(data.data(), static_cast<u32>(data.size()));
        CMwNod* out = nullptr;
        bool loaded = false;
        {
            // The loader lives in its own scope, so it is destroyed before the stream's file id is
            // removed from the engine.
            CSystemNodArchive loader(&m_Engine);
            loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
            // Any other root class makes the load fail instead of handing back a node of the wrong
            // kind.
            loader.SetExpectedClassId(CBuildingMobil::ClassId);
            loaded = loader.LoadFromMemory(&stream, out);
        }
        m_Engine.RemoveMemoryFid(&stream);
        // Success and a non-null node must go together: a failed load must not return a node, and
        // a successful one must.
        EXPECT_EQ(loaded, out != nullptr);
        CMwNodRef<CBuildingMobil> held;
        if (out)
        {
            EXPECT_TRUE(out->IsKindOf(CBuildingMobil::ClassId));
            // The reference taken here keeps the loaded node alive after this function returns.
            held = static_cast<CBuildingMobil*>(out);
        }
        return held;
    }

    CSystemEngine m_Engine;
    CMwNodRef<CBuildingMobil> m_Mobil;
};
} // namespace

TEST_F(SceneMobilBuildingTest, ConstructionMembersAndChunks)
{
    // The class identifier is fixed; the member ids and both chunk ids are derived from it by
    // adding 0, 1 and 2.
    EXPECT_EQ(CBuildingMobil::ClassId, 0x0A02E000u);
    EXPECT_EQ(CBuildingMobil::s_MwClassInfo.GetParent(), &CSceneMobil::s_MwClassInfo);
    ASSERT_NE(m_Mobil->GetItem()->GetSolid(), nullptr);
    ASSERT_NE(m_Mobil->GetBuildingTree(), nullptr);
    EXPECT_EQ(m_Mobil->GetTree()->GetClassId(), CPlugTreeBuilding::ClassId);
    // A new mobil's item starts in the build collision group.
    EXPECT_EQ(m_Mobil->GetItem()->GetCollisionGroup(), u32(EHmsCollisionGroup_Build));

    const CMwClassInfo& info = CBuildingMobil::s_MwClassInfo;
    ASSERT_EQ(info.GetMemberCount(), 3u);
    const char* const names[] = {"UnitWidth", "UnitHeight", "Kits"};
    const char* const labels[] = {"Unit Width", "Unit Height", "Building kits"};
    for (u32 i = 0; i < 3; ++i)
    {
        // Member ids run on from the class id: UnitWidth is ClassId, UnitHeight ClassId + 1, Kits
        // ClassId + 2.
        EXPECT_EQ(info.GetMemberTable()[i]->m_MemberId, CBuildingMobil::ClassId + i);
        EXPECT_STREQ(info.GetMemberTable()[i]->m_Name, names[i]);
        EXPECT_STREQ(info.GetMemberTable()[i]->m_Label, labels[i]);
    }
    EXPECT_EQ(info.GetMemberTable()[0]->m_TypeCode, u32(EMwType_Integer));
    // Kits is a container member whose elements must be building kits, the rule the Add and Set
    // tests rely on.
    const CMwMemberInfoContainer* kits = info.GetMemberTable()[2]->AsContainer();
    ASSERT_NE(kits, nullptr);
    EXPECT_STREQ(kits->m_ElemName, "Kit");
    EXPECT_EQ(kits->m_ElemClassInfo, &CPlugBuildingKit::s_MwClassInfo);

    // Both building chunks can only be read; a save writes neither of them, which is why the
    // writer subclass exists.
    EXPECT_EQ(m_Mobil->GetChunkFlags(CBuildingMobil::ClassId), u32(MwChunk_Read));
    EXPECT_EQ(m_Mobil->GetChunkFlags(CBuildingMobil::ClassId + 1), u32(MwChunk_Read));
    const u32 chunks = m_Mobil->GetChunkCount();
    // The two building chunks come last, right after the parent mobil's seventh chunk (ClassId +
    // 6).
    EXPECT_EQ(m_Mobil->GetChunkId(chunks - 2), CBuildingMobil::ClassId);
    EXPECT_EQ(m_Mobil->GetChunkId(chunks - 1), CBuildingMobil::ClassId + 1);
    EXPECT_EQ(m_Mobil->GetChunkId(chunks - 3), CSceneMobil::ClassId + 6);

    // The mobil holds the shared cell tables as long as it lives.
    const u32 refs = GetCellTablesRefCount();
    {
        const CMwNodRef<CBuildingMobil> other(new CBuildingMobil);
        // One mobil adds at least two references to the cell tables, one held by the mobil and one
        // by its tree.
        EXPECT_GE(GetCellTablesRefCount(), refs + 2) << "the mobil's and its tree's";
    }
    // Releasing the mobil gives back every reference it took, yet the tables stay built.
    EXPECT_EQ(GetCellTablesRefCount(), refs);
    EXPECT_TRUE(AreCellTablesBuilt());
}

TEST_F(SceneMobilBuildingTest, UnitMembersLeaveTheBuildingAloneUnlessTheyChange)
{
    Building().CreateCell(0, 0, 0)->SetState(1);
    Building().CreateCell(1, 0, 0)->SetState(2);
    Building().SetCell({0, 0, 0}, new CBuildingMobilTestPiece, {});
    // The second cell points at the same piece, with an offset of -1 back to the cell that owns
    // it.
    Building().SetCell({1, 0, 0}, Building().FindCell(0, 0, 0)->m_Pattern, {-1, 0, 0});
    EXPECT_EQ(MemberGet<s32>(*m_Mobil, CBuildingMobil::Member_UnitWidth), 0);

    // The current value: the piece stays, nothing is marked.
    Building().m_GenFlags = 0;
    const s32 zero = 0;
    EXPECT_EQ(MemberSet(*m_Mobil, CBuildingMobil::Member_UnitWidth, &zero), u32(MwParam_Ok));
    EXPECT_EQ(MemberSet(*m_Mobil, CBuildingMobil::Member_UnitHeight, &zero), u32(MwParam_Ok));
    EXPECT_EQ(CBuildingMobilTestPiece::s_Live, 1);
    EXPECT_EQ(Building().m_GenFlags, 0u);
    // A unit of 0 gives a cell size of 1.
    EXPECT_EQ(Building().m_CellSize[0], 1.f);

    // Another width: the piece leaves every cell, the corners stay, the cells grow.
    const s32 two = 2;
    // A new width removes the piece from every cell but keeps the cells' states. Width 2 gives a
    // cell size of 4 along x and leaves y at 1; height -1 later gives 0.5.
    EXPECT_EQ(MemberSet(*m_Mobil, CBuildingMobil::Member_UnitWidth, &two), u32(MwParam_Ok));
    EXPECT_EQ(CBuildingMobilTestPiece::s_Live, 0);
    EXPECT_EQ(Building().FindCell(1, 0, 0)->m_Pattern, nullptr);
    EXPECT_EQ(Building().GetCellState(0, 0, 0), 1u);
    EXPECT_EQ(Building().GetCellState(1, 0, 0), 2u);
    EXPECT_EQ(Building().m_CellSize[0], 4.f);
    EXPECT_EQ(Building().m_CellSize[1], 1.f);
    const s32 minusOne = -1;
    EXPECT_EQ(MemberSet(*m_Mobil, CBuildingMobil::Member_UnitHeight, &minusOne), u32(MwParam_Ok));
    EXPECT_EQ(MemberGet<s32>(*m_Mobil, CBuildingMobil::Member_UnitWidth), 2);
    EXPECT_EQ(MemberGet<s32>(*m_Mobil, CBuildingMobil::Member_UnitHeight), -1);
    EXPECT_EQ(Building().m_CellSize[1], 0.5f);
    // A null value for the member is refused as null or out of range.
    EXPECT_EQ(MemberSet(*m_Mobil, CBuildingMobil::Member_UnitHeight, nullptr), u32(MwParam_NullOrRange));
}

TEST_F(SceneMobilBuildingTest, KitsAddedWithTheTreesRulesAndLogLines)
{
    const s32 one = 1;
    // Width 1 with height still 0 makes the required kit size (1,0), the size the log line
    // reports.
    MemberSet(*m_Mobil, CBuildingMobil::Member_UnitWidth, &one);
    const CMwNodRef<CPlugBuildingKit> wrong = BuildingMobilKit(2, 3, 4);
    const CMwNodRef<CPlugBuildingKit> patternless = BuildingMobilKit(5, 5, 0);
    const CMwNodRef<CPlugBuildingKit> right = BuildingMobilKit(1, 0, 2);

    GetLog().GetCollector().Reset();
    // A kit of the wrong size still answers Ok, but it is only logged. It is not added, and its
    // reference count stays at the test's single reference.
    EXPECT_EQ(Add(*m_Mobil, CBuildingMobil::Member_Kits, wrong.Get()), u32(MwParam_Ok));
    EXPECT_NE(LogText().find("The kit cannot be used for this building: size (2,3) is <> from required size "
                             "(1,0) !\r\n"),
              std::string::npos);
    EXPECT_EQ(Tree().GetKitCount(), 0u);
    EXPECT_EQ(wrong->GetRefCount(), 1u);

    // A kit with no patterns goes in despite its size (5,5), so the size is not enforced for it
    // here.
    EXPECT_EQ(Add(*m_Mobil, CBuildingMobil::Member_Kits, patternless.Get()), u32(MwParam_Ok));
    EXPECT_EQ(Add(*m_Mobil, CBuildingMobil::Member_Kits, right.Get()), u32(MwParam_Ok));
    ASSERT_EQ(Tree().GetKitCount(), 2u);
    EXPECT_EQ(right->GetKitIndex(), 1);
    // The tree now holds the second reference to the kit, and the kit records its place in the
    // list.
    EXPECT_EQ(right->GetRefCount(), 2u);

    GetLog().GetCollector().Reset();
    // Adding the same kit again answers Ok but only logs the index it already has; the count and
    // the reference count stay the same.
    EXPECT_EQ(Add(*m_Mobil, CBuildingMobil::Member_Kits, right.Get()), u32(MwParam_Ok));
    EXPECT_NE(LogText().find("This kit is already in the building (n\xC2\xB0 1).\r\n"), std::string::npos);
    EXPECT_EQ(Tree().GetKitCount(), 2u);
    EXPECT_EQ(right->GetRefCount(), 2u);

    // Nothing but kits enter the list.
    const CMwNodRef<CPlugTree> notAKit(new CPlugTree);
    // A node of another class and a null node are both refused as null or out of range, and the
    // list keeps its two kits.
    EXPECT_EQ(Add(*m_Mobil, CBuildingMobil::Member_Kits, notAKit.Get()), u32(MwParam_NullOrRange));
    EXPECT_EQ(Add(*m_Mobil, CBuildingMobil::Member_Kits, nullptr), u32(MwParam_NullOrRange));
    EXPECT_EQ(Tree().GetKitCount(), 2u);

    // Read as a list and by element; a removal at the member removes nothing.
    CMwMemberPath path(1);
    path.SetFromMemberIds({CBuildingMobil::Member_Kits});
    path.ResetCursor();
    CMwValueHolder out;
    ASSERT_EQ(m_Mobil->ParamGet(&path, &out), u32(MwParam_Ok));
    // Read as a whole, the member answers the tree's own kit list by address, not a copy.
    EXPECT_EQ(out.m_Value, &Tree().GetKits());
    CMwMemberPath element(2);
    element.SetFromMemberIds({CBuildingMobil::Member_Kits});
    // A second step, index 1, turns the path into a read of one element, which answers the kit
    // node itself.
    element.Append(1, MwPathKind_Index);
    element.ResetCursor();
    ASSERT_EQ(m_Mobil->ParamGet(&element, &out), u32(MwParam_Ok));
    EXPECT_EQ(out.m_Value, right.Get()) << "a node element answers the node";
    // A removal through the member answers Ok but leaves every kit in place; RemoveKit is the call
    // that takes kits out.
    EXPECT_EQ(Sub(*m_Mobil, CBuildingMobil::Member_Kits, 0), u32(MwParam_Ok));
    EXPECT_EQ(Tree().GetKitCount(), 2u);
}

TEST_F(SceneMobilBuildingTest, KitElementsReplacedAndReachedThrough)
{
    const CMwNodRef<CPlugBuildingKit> first = BuildingMobilKit(0, 0, 0);
    const CMwNodRef<CPlugBuildingKit> second = BuildingMobilKit(0, 0, 0);
    const CMwNodRef<CPlugBuildingKit> other = BuildingMobilKit(0, 0, 1);
    // AddKit returns the new kit's index, 0 for the first kit and 1 for the second.
    ASSERT_EQ(Tree().AddKit(first.Get()), 0);
    ASSERT_EQ(Tree().AddKit(second.Get()), 1);

    // A set at element 1 puts the new kit in that place and gives it index 1. The kit it replaces
    // loses the tree's reference.
    EXPECT_EQ(MemberSet(*m_Mobil, CBuildingMobil::Member_Kits, other.Get(), {1}), u32(MwParam_Ok));
    EXPECT_EQ(Tree().GetKit(1), other.Get());
    EXPECT_EQ(other->GetKitIndex(), 1);
    EXPECT_EQ(second->GetRefCount(), 1u) << "the replaced kit is let go";

    const CMwNodRef<CPlugTree> notAKit(new CPlugTree);
    // A non-kit, a null node and the index 2 past the last kit are all refused, and kit 0 stays as
    // it was.
    EXPECT_EQ(MemberSet(*m_Mobil, CBuildingMobil::Member_Kits, notAKit.Get(), {0}), u32(MwParam_NullOrRange));
    EXPECT_EQ(MemberSet(*m_Mobil, CBuildingMobil::Member_Kits, nullptr, {0}), u32(MwParam_NullOrRange));
    EXPECT_EQ(MemberSet(*m_Mobil, CBuildingMobil::Member_Kits, second.Get(), {2}), u32(MwParam_NullOrRange));
    EXPECT_EQ(Tree().GetKit(0), first.Get());

    // Past the element the kit answers for its own members (the least kit
    // has only the node's identifier, read only and unnamed here).
    const auto idNamePath = []
    {
        auto path = std::make_unique<CMwMemberPath>(3);
        path->SetFromMemberIds({CBuildingMobil::Member_Kits});
        path->Append(0, MwPathKind_Index);
        // The third step names a member by the address of its info entry; the first entry of the
        // base node class is the identifier.
        path->Append(reinterpret_cast<uptr>(CMwNod::s_MwClassInfo.GetMemberTable()[0]), MwPathKind_Member);
        path->ResetCursor();
        return path;
    };
    CMwValueHolder out;
    ASSERT_EQ(m_Mobil->ParamGet(idNamePath().get(), &out), u32(MwParam_Ok));
    ASSERT_NE(out.m_Value, nullptr);
    EXPECT_STREQ(static_cast<const CFastString*>(out.m_Value)->GetText(), "");
    CMwMemberPath own(1);
    own.Append(reinterpret_cast<uptr>(CMwNod::s_MwClassInfo.GetMemberTable()[0]), MwPathKind_Member);
    const CFastString name("Walls");
    own.ResetCursor();
    // Setting the identifier directly on the kit fails, because the member is read only.
    const u32 kitsOwnSet = first->ParamSet(&own, &name);
    EXPECT_NE(kitsOwnSet, u32(MwParam_Ok));
    // Through the element the mobil returns exactly the kit's own answer, for a set here and for
    // an add below.
    EXPECT_EQ(m_Mobil->ParamSet(idNamePath().get(), &name), kitsOwnSet);
    own.ResetCursor();
    // The cursor is reset again because the previous call moved it along the path.
    const u32 kitsOwnAdd = first->ParamAdd(&own, &name);
    EXPECT_EQ(m_Mobil->ParamAdd(idNamePath().get(), &name), kitsOwnAdd);
    EXPECT_EQ(Tree().GetKit(0), first.Get());
    EXPECT_EQ(Tree().GetKitCount(), 2u);

    // Removing a kit by index closes the list up and empties the cells.
    Building().CreateCell(0, 0, 0)->SetState(3);
    Building().SetCell({0, 0, 0}, new CBuildingMobilTestPiece, {});
    // Removing kit 0 moves the remaining kit down to index 0 and takes the piece out of the cell.
    // The piece deletes itself, but the cell's state of 3 is kept.
    m_Mobil->RemoveKit(0);
    ASSERT_EQ(Tree().GetKitCount(), 1u);
    EXPECT_EQ(Tree().GetKit(0), other.Get());
    EXPECT_EQ(other->GetKitIndex(), 0);
    EXPECT_EQ(CBuildingMobilTestPiece::s_Live, 0);
    EXPECT_EQ(Building().GetCellState(0, 0, 0), 3u);
    EXPECT_EQ(m_Mobil->FindPatternId(other->GetPattern(0)), 1u);
    EXPECT_EQ(m_Mobil->GetPatternById(0x10001), other->GetPattern(0));
    // With a null pattern, AddPattern answers 0.
    EXPECT_EQ(m_Mobil->AddPattern(0, nullptr), 0u);
}

TEST_F(SceneMobilBuildingTest, BothChunksReadKitsAndANewGenerator)
{
    const CMwNodRef<CPlugBuildingKit> walls = BuildingMobilKit(1, 2, 3);
    const CMwNodRef<CPlugBuildingKit> roofs = BuildingMobilKit(1, 2, 0);
    // The same checks run for both chunk forms; the only difference between them is the trailing
    // flag.
    for (u32 chunk : {CBuildingMobil::ClassId, CBuildingMobil::ClassId + 1})
    {
        SCOPED_TRACE(chunk);
        CMwNodRef<CBuildingMobilWriter> writer(new CBuildingMobilWriter);
        writer->m_Chunk = chunk;
        writer->m_Kits = {walls.Get(), roofs.Get()};
        // A unit size of (1, 2) in the written building comes back as the mobil's width and height
        // members.
        writer->m_Building.SetUnitSize(1, 2);
        writer->m_Building.CreateCell(0, 0, 0)->SetState(1);
        writer->m_Building.CreateCell(2, 1, 0)->SetState(0);
        // A different collision group is saved on purpose: after the load the item is back in the
        // build group.
        writer->GetItem()->SetCollisionGroup(EHmsCollisionGroup_Detection);

        CMwNodRef<CBuildingMobil> loaded = SaveAndLoad(*writer);
        ASSERT_TRUE(loaded);
        CPlugTreeBuilding* tree = loaded->GetBuildingTree();
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->GetKitCount(), 2u);
        for (u32 k = 0; k < 2; ++k)
        {
            ASSERT_NE(tree->GetKit(k), nullptr);
            EXPECT_EQ(tree->GetKit(k)->GetKitIndex(), s32(k));
            EXPECT_EQ(tree->GetKit(k)->GetClassId(), CPlugBuildingKit::ClassId);
        }
        // The kit is written as a node reference, so its patterns come back with it.
        EXPECT_EQ(tree->GetKit(0)->GetPatternCount(), 3u) << "the kit comes with its patterns";
        EXPECT_EQ(MemberGet<s32>(*loaded, CBuildingMobil::Member_UnitWidth), 1);
        EXPECT_EQ(MemberGet<s32>(*loaded, CBuildingMobil::Member_UnitHeight), 2);
        CCrystalBuilding& building = tree->GetBuilding();
        EXPECT_EQ(building.GetCellState(0, 0, 0), 1u);
        EXPECT_EQ(building.GetCellState(2, 1, 0), 256u);
        EXPECT_EQ(building.GetCellState(1, 0, 0), 0u);
        // The tree had no geometry: regenerated after the load.
        ASSERT_EQ(building.m_Faces.GetCount(), 1u);
        EXPECT_EQ(building.m_Faces[0]->m_IsVisible, 1u);
        EXPECT_EQ(loaded->GetItem()->GetCollisionGroup(), u32(EHmsCollisionGroup_Build));
    }
}

TEST_F(SceneMobilBuildingTest, ReadKitListDropsNullsAndNodesThatAreNoKits)
{
    const CMwNodRef<CPlugBuildingKit> a = BuildingMobilKit(0, 0, 0);
    const CMwNodRef<CPlugBuildingKit> b = BuildingMobilKit(0, 0, 0);
    const CMwNodRef<CPlugTree> tree(new CPlugTree);
    CMwNodRef<CBuildingMobilWriter> writer(new CBuildingMobilWriter);
    // Nulls at both ends and a plain tree between the kits are dropped; the two kits that remain
    // are numbered 0 and 1 again.
    writer->m_Kits = {nullptr, a.Get(), tree.Get(), b.Get(), nullptr};
    CMwNodRef<CBuildingMobil> loaded = SaveAndLoad(*writer);
    ASSERT_TRUE(loaded);
    CPlugTreeBuilding* building = loaded->GetBuildingTree();
    ASSERT_EQ(building->GetKitCount(), 2u);
    for (u32 k = 0; k < 2; ++k)
    {
        ASSERT_NE(building->GetKit(k), nullptr);
        EXPECT_EQ(building->GetKit(k)->GetKitIndex(), s32(k));
    }
}

TEST_F(SceneMobilBuildingTest, DamagedChunksFailTheLoadCleanly)
{
    struct SCase
    {
        const char* m_What;
        u32 m_KitCount;
        std::function<void(CClassicArchive&)> m_Body;
    };
    const SCase cases[] = {
        {"a kit count beyond the bytes left", 0x7FFFFFFF, nullptr},
        {"a body that names a piece, with no piece factory", 0,
         [](CClassicArchive& ar)
         {
             CCrystalBuilding building;
             building.CreateCell(0, 0, 0)->SetState(1);
             // The body names a test piece, which a load has no factory to build, so the read
             // fails; the piece made here must still be freed.
             building.SetCell({0, 0, 0}, new CBuildingMobilTestPiece, {});
             building.Archive(ar, nullptr);
         }},
        {"a body of an unknown version", 0,
         [](CClassicArchive& ar)
         {
             // A version word with no body after it; the tests expect 6 to be refused as unknown.
             s32 version = 6;
             ar.WriteInt32(&version);
         }},
        {"a body cut short", 0,
         [](CClassicArchive& ar)
         {
             // A version word of 5 and nothing else, so the body ends before the reader gets what
             // it needs.
             s32 version = 5;
             ar.WriteInt32(&version);
         }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_What);
        CMwNodRef<CBuildingMobilWriter> writer(new CBuildingMobilWriter);
        writer->m_KitCount = c.m_KitCount;
        writer->m_Body = c.m_Body;
        std::vector<u8> bytes;
        // Each damaged save must fail to load and give back no node.
        EXPECT_FALSE(SaveAndLoad(*writer, &bytes));
        // The saved body is cut anywhere: the load fails or succeeds, and
        // never leaves a null kit.
        for (size_t cut = bytes.size() / 2; cut < bytes.size(); cut += 7)
        {
            std::vector<u8> shorter(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            CMwNodRef<CBuildingMobil> loaded = Load(shorter);
            CPlugTreeBuilding* tree = loaded ? loaded->GetBuildingTree() : nullptr;
            // Whatever loads, success or not, must hold no null kit.
            for (u32 k = 0; tree && k < tree->GetKitCount(); ++k)
            {
                EXPECT_NE(tree->GetKit(k), nullptr);
            }
        }
    }
    // By the end of the loop, every piece made by the bodies and by partial loads must have been
    // freed.
    EXPECT_EQ(CBuildingMobilTestPiece::s_Live, 0);
}

TEST_F(SceneMobilBuildingTest, ASolidWithAnotherTreeDropsTheBuildingBody)
{
    CMwNodRef<CBuildingMobilWriter> writer(new CBuildingMobilWriter);
    // The solid gets a plain tree, so the loaded mobil finds no building tree to read the body
    // into.
    writer->SetTree(new CPlugTree);
    const CMwNodRef<CPlugBuildingKit> kit = BuildingMobilKit(0, 0, 0);
    writer->m_Kits = {kit.Get()};
    writer->m_Building.CreateCell(0, 0, 0)->SetState(1);
    GetLog().GetCollector().Reset();
    CMwNodRef<CBuildingMobil> loaded = SaveAndLoad(*writer);
    ASSERT_TRUE(loaded);
    // The building body is dropped, and the log says there is no building tree.
    EXPECT_EQ(loaded->GetBuildingTree(), nullptr);
    EXPECT_NE(LogText().find("no building tree"), std::string::npos);
    const s32 one = 1;
    // Without a building tree the unit and kit members refuse every change, and no pattern id can
    // be found.
    EXPECT_EQ(MemberSet(*loaded, CBuildingMobil::Member_UnitWidth, &one), u32(MwParam_NullOrRange));
    EXPECT_EQ(Add(*loaded, CBuildingMobil::Member_Kits, kit.Get()), u32(MwParam_NullOrRange));
    EXPECT_EQ(loaded->FindPatternId(nullptr), 0u);
    EXPECT_EQ(loaded->GetItem()->GetCollisionGroup(), u32(EHmsCollisionGroup_Build));
}

// A saved mobil writes its building with the solid's tree: it comes back
// with its kits, their patterns and the cells' placed patterns.
TEST_F(SceneMobilBuildingTest, SavedMobilComesBackWithItsKits)
{
    const CMwNodRef<CPlugBuildingKit> walls = BuildingMobilKit(0, 0, 2);
    const CMwNodRef<CPlugBuildingKit> roofs = BuildingMobilKit(0, 0, 1);
    ASSERT_EQ(Tree().AddKit(walls.Get()), 0);
    ASSERT_EQ(Tree().AddKit(roofs.Get()), 1);
    // The cell states and the placed pattern instance are what the save must carry and the load
    // must bring back.
    Building().CreateCell(0, 0, 0)->SetState(85);
    auto* instance = new CBuildingPatternInstance;
    // The instance stores the id of the second kit's first pattern, which the load must map back
    // to that same pattern.
    instance->m_PatternId = roofs->GetPattern(0)->GetId();
    Building().SetCell({0, 0, 0}, instance, {});
    Building().CreateCell(1, 0, 0)->SetState(5);
    // Generating before the save gives the tree geometry to write along with the building.
    Tree().Generate(false);

    CClassicBufferMemory saved;
    ASSERT_TRUE(CSystemNodArchive(&m_Engine).SaveToMemoryKeepFid(&saved, m_Mobil.Get(), 0));
    const std::vector<u8> data(saved.GetData(), saved.GetData() + saved.GetSize());
    CMwNodRef<CBuildingMobil> loaded = Load(data);
    ASSERT_TRUE(loaded);
    CPlugTreeBuilding* tree = loaded->GetBuildingTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->GetKitCount(), 2u);
    EXPECT_EQ(tree->GetKit(0)->GetPatternCount(), 2u);
    EXPECT_EQ(tree->GetKit(1)->GetKitIndex(), 1);
    EXPECT_EQ(tree->GetBuilding().GetCellState(1, 0, 0), 5u);
    CCrystalCellContent* piece = nullptr;
    SCrystalCellPos offset;
    ASSERT_TRUE(tree->GetBuilding().GetCell({0, 0, 0}, piece, offset));
    ASSERT_NE(piece, nullptr);
    const u32 id = static_cast<CBuildingPatternInstance*>(piece)->m_PatternId;
    // The expected id is (1 << 16) + 1, the value kept from the pattern's own id; looking it up
    // must give the loaded second kit's first pattern.
    EXPECT_EQ(id, (1u << 16) + 1);
    EXPECT_EQ(loaded->GetPatternById(id), tree->GetKit(1)->GetPattern(0));
}

TEST_F(SceneMobilBuildingTest, OnLoadedRegeneratesOnlyATreeWithoutGeometry)
{
    Building().CreateCell(0, 0, 0)->SetState(1);
    m_Mobil->GetItem()->SetCollisionGroup(EHmsCollisionGroup_Actor);

    // "Scenery" has a child of its own: the geometry is there.
    CPlugTree* scenery = Tree().GetChild(0);
    scenery->AddChild(new CPlugTree);
    // With a child present there is no regeneration and no face is made, yet the collision group
    // is still reset to the build group.
    m_Mobil->OnLoaded();
    EXPECT_EQ(Building().m_Faces.GetCount(), 0u);
    EXPECT_EQ(m_Mobil->GetItem()->GetCollisionGroup(), u32(EHmsCollisionGroup_Build));

    // An empty "Scenery": regenerated, every face shown.
    scenery->DeleteAllChilds();
    m_Mobil->OnLoaded();
    ASSERT_EQ(Building().m_Faces.GetCount(), 1u);
    EXPECT_EQ(Building().m_Faces[0]->m_IsVisible, 1u);
}

// The seeds of the scene-toy fuzz target. Their first byte picks the class
// from the target's list, so it is found in the target's source; with
// SALVORIN_WRITE_FUZZ_SEEDS naming a folder the seeds are written there.
TEST_F(SceneMobilBuildingTest, FuzzSeedsPickTheBuildingMobil)
{
    // The fuzz folder is found relative to the test data folder.
    const std::filesystem::path fuzz = std::filesystem::path(g_SalvorinTestData) / ".." / ".." / "fuzz";
    std::ifstream source(fuzz / "scene_toy_chunks.cpp");
    ASSERT_TRUE(source.good());
    std::stringstream text;
    text << source.rdbuf();
    const std::string all = text.str();
    // Only the text between the list's opening and its closing "};" is scanned.
    const size_t from = all.find("s_ToyClasses[] = {");
    ASSERT_NE(from, std::string::npos);
    const size_t to = all.find("};", from);
    u32 count = 0;
    s32 index = -1;
    // Each "::ClassId" in that text counts as one entry, and count ends up as the length of the
    // list.
    for (size_t at = all.find("::ClassId", from); at < to; at = all.find("::ClassId", at + 1))
    {
        // The name starts right after the last space, comma, brace or newline before "::ClassId";
        // in "{CA::ClassId, CSceneMobilBuilding::ClassId" the second entry gives index 1.
        const size_t name = all.find_last_of(" ,{\n", at) + 1;
        if (all.compare(name, at - name, "CSceneMobilBuilding") == 0)
            index = static_cast<s32>(count);
        ++count;
    }
    ASSERT_GE(index, 0) << "the building mobil is in the target's list";

    const CMwNodRef<CPlugBuildingKit> kit = BuildingMobilKit(0, 1, 0);
    std::vector<std::pair<std::string, std::vector<u8>>> seeds;
    for (u32 chunk : {CBuildingMobil::ClassId, CBuildingMobil::ClassId + 1})
    {
        CMwNodRef<CBuildingMobilWriter> writer(new CBuildingMobilWriter);
        writer->m_Chunk = chunk;
        // The written list holds the same kit twice with a null between, so the seed exercises
        // both filtering and the duplicate path.
        writer->m_Kits = {kit.Get(), nullptr, kit.Get()};
        writer->m_Building.SetUnitSize(0, 1);
        for (s32 i = 0; i < 3; ++i)
            writer->m_Building.CreateCell(i, 0, i)->SetState(static_cast<u8>(1 + 37 * i));
        std::vector<u8> bytes;
        // A seed must load cleanly before it is kept.
        ASSERT_TRUE(SaveAndLoad(*writer, &bytes));
        // The class index goes in front of the saved bytes as the seed's first byte.
        bytes.insert(bytes.begin(), static_cast<u8>(index));
        seeds.emplace_back(chunk == CBuildingMobil::ClassId ? "building-kits-and-cells"
                                                            : "building-kits-cells-and-flag",
                           bytes);
    }
    CMwNodRef<CBuildingMobilWriter> plain(new CBuildingMobilWriter);
    std::vector<u8> bytes;
    ASSERT_TRUE(SaveAndLoad(*plain, &bytes));
    bytes.insert(bytes.begin(), static_cast<u8>(index));
    seeds.emplace_back("building-empty", bytes);

    // Seeds are written to disk only when the variable names a folder; otherwise they are built
    // and checked, then dropped.
    if (const char* folder = std::getenv("SALVORIN_WRITE_FUZZ_SEEDS"))
        for (const auto& [name, data] : seeds)
        {
            std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        }

    // The kept seeds reach this class.
    u32 kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fuzz / "corpus" / "scene_toy_chunks"))
    {
        // Only corpus files whose names start with "building-" are checked.
        if (entry.path().filename().string().rfind("building-", 0) != 0)
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const int first = in.get();
        ASSERT_NE(first, EOF);
        // The first byte is compared modulo the list's length, so any byte that lands on this
        // class's index passes.
        EXPECT_EQ(static_cast<u32>(first) % count, static_cast<u32>(index)) << entry.path();
        ++kept;
    }
    // At least three building seeds must be kept in the corpus.
    EXPECT_GE(kept, 3u);
}

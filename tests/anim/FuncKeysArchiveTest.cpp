/*
 * Checks how the key-function classes are archived. Every class makes a round trip through both
 * the binary and the text form. The tests also check the order and flags of the chunks a path
 * declares, the raw bytes the text form keeps, and how old chunks are read and dropped. Bodies
 * whose counts outrun their bytes must throw the archive's exception before any array is sized.
 * CFuncRoundTrip saves and reloads whole nodes, CMemoryArchive feeds one chunk's bytes to
 * ArchiveChunk, and ReadFails wraps that call to tell a clean read from a thrown failure.
 */
#include "FuncKeysArrays.h"
#include "FuncKeysRoundTrip.h"
#include "anim/FuncKeysCmd.h"
#include "anim/FuncKeysNatural.h"
#include "anim/FuncKeysPath.h"
#include "anim/FuncKeysReal.h"
#include "anim/FuncKeysReals.h"
#include "foundation/MwArchiveTestUtil.h"
#include "foundation/cmd/MwCmd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Copies an exact array into a std::vector so EXPECT_EQ compares element by element and prints
// both sides on a mismatch.
template <typename T>
std::vector<T> Items(const CExactArray<T>& array)
{
    return std::vector<T>(array.begin(), array.end());
}

bool SameQuats(const CExactArray<GmQuat>& a, const CExactArray<GmQuat>& b)
{
    // Compares bit patterns, 16 bytes per quaternion, so values must be identical rather than
    // near. The zero-count case is decided before memcmp, so an empty array's data pointer is
    // never read.
    return a.GetCount() == b.GetCount() &&
           (a.GetCount() == 0 || !std::memcmp(a.GetData(), b.GetData(), 16 * a.GetCount()));
}

// The bool parameter picks the form passed to CFuncRoundTrip::Copy: false for binary, true for
// text.
class FuncKeysArchive : public testing::TestWithParam<bool>
{
protected:
    CFuncRoundTrip m_RoundTrip;
};

TEST_P(FuncKeysArchive, EveryClassRoundTrips)
{
    // The same fixture body runs twice, once per form, through INSTANTIATE_TEST_SUITE_P with
    // testing::Bool().
    const bool text = GetParam();
    CMwNodRef<CFuncKeysReal> real = new CFuncKeysReal;
    real->SetIdName("Polar");
    SetArray(real->GetXs(), {0.0f, 0.5f, 1.25f});
    SetArray(real->GetYs(), {1.0f, -2.0f, 3.5f});
    CMwNodRef<CFuncKeysReal> real2 = m_RoundTrip.Copy(real.Get(), text);
    ASSERT_TRUE(real2);
    EXPECT_EQ(Items(real2->GetXs()), Items(real->GetXs()));
    EXPECT_EQ(Items(real2->GetYs()), Items(real->GetYs()));
    // The id name set with SetIdName must come back equal, not just the key arrays.
    EXPECT_EQ(*real2->GetMwIdPtr(), *real->GetMwIdPtr());

    CMwNodRef<CFuncKeysReals> reals = new CFuncKeysReals;
    // Four values for two times at a value count of two; the count itself is checked to survive
    // the copy.
    reals->SetValueCount(2);
    SetArray(reals->GetXs(), {0.0f, 1.0f});
    SetArray(reals->GetValues(), {1.0f, 2.0f, 3.0f, 6.0f});
    CMwNodRef<CFuncKeysReals> reals2 = m_RoundTrip.Copy(reals.Get(), text);
    ASSERT_TRUE(reals2);
    EXPECT_EQ(reals2->GetValueCount(), 2u);
    EXPECT_EQ(Items(reals2->GetValues()), Items(reals->GetValues()));

    CMwNodRef<CFuncKeysNatural> natural = new CFuncKeysNatural;
    SetArray(natural->GetXs(), {0.0f, 1.0f});
    // The largest u32 value checks that naturals keep every bit, in text form as well as binary.
    SetArray(natural->GetNaturals(), {5u, 0xFFFFFFFFu});
    CMwNodRef<CFuncKeysNatural> natural2 = m_RoundTrip.Copy(natural.Get(), text);
    ASSERT_TRUE(natural2);
    EXPECT_EQ(Items(natural2->GetNaturals()), Items(natural->GetNaturals()));

    CMwNodRef<CFuncKeysPath> path = new CFuncKeysPath;
    GmQuat q;
    q.SetAxisAngle(0.7f, GmVec3{0, 1, 0});
    path->InsertKey(0.0f, GmVec3{1, 2, 3}, q, GmVec3{0.5f, 0, 0});
    path->InsertKey(2.0f, GmVec3{4, 5, 6}, q, GmVec3{0, 0.25f, 0});
    path->SetDrawMode(CFuncKeysPath::UniformBetaSpline);
    path->SetTension(3.0f);
    path->SetSkew(0.5f);
    path->SetUseTangentOrientation(true);
    path->SetStartCondition(true, GmVec3{-1, -2, -3}, q);
    // The end rotation uses exact halves, so it can be compared with EXPECT_EQ below, while the
    // start rotation from SetAxisAngle is only compared within a tolerance.
    path->SetEndCondition(true, GmVec3{7, 8, 9}, GmQuat{0.5f, 0.5f, 0.5f, 0.5f});
    CMwNodRef<CFuncKeysPath> path2 = m_RoundTrip.Copy(path.Get(), text);
    ASSERT_TRUE(path2);
    EXPECT_EQ(Items(path2->GetXs()), Items(path->GetXs()));
    EXPECT_EQ(Items(path2->GetTranslations()), Items(path->GetTranslations()));
    EXPECT_TRUE(SameQuats(path2->GetQuats(), path->GetQuats()));
    EXPECT_EQ(Items(path2->GetTangents()), Items(path->GetTangents()));
    // UniformBetaSpline comes back as draw mode 5.
    EXPECT_EQ(path2->GetDrawMode(), 5u);
    EXPECT_EQ(path2->GetTension(), 3.0f);
    EXPECT_EQ(path2->GetSkew(), 0.5f);
    EXPECT_TRUE(path2->UsesTangentOrientation());
    ASSERT_TRUE(path2->HasStartCondition());
    ASSERT_TRUE(path2->HasEndCondition());
    EXPECT_EQ(path2->GetStartPoint(), (GmVec3{-1, -2, -3}));
    EXPECT_EQ(path2->GetEndPoint(), (GmVec3{7, 8, 9}));
    EXPECT_NEAR(path2->GetStartRotation().y, q.y, 1e-6f); // reals: "%f" in text
    EXPECT_EQ(path2->GetEndRotation().w, 0.5f);

    // Commands: held counted, a null reference kept as none.
    CMwNodRef<CFuncKeysCmd> cmds = new CFuncKeysCmd;
    SetArray(cmds->GetXs(), {0.0f, 1.0f});
    // Two command slots, of which only the first is filled; the second stays null so the copy must
    // keep a none there.
    cmds->GetCmds().SetCount(2);
    cmds->GetCmds()[0] = new CMwCmd;
    CMwNodRef<CFuncKeysCmd> cmds2 = m_RoundTrip.Copy(cmds.Get(), text);
    ASSERT_TRUE(cmds2);
    ASSERT_NE(cmds2->GetCmd(0), nullptr);
    // The loaded command is a new node, not the one saved, and the copy is its only holder, so its
    // reference count is 1.
    EXPECT_NE(cmds2->GetCmd(0), cmds->GetCmd(0));
    EXPECT_EQ(cmds2->GetCmd(0)->GetRefCount(), 1u);
    EXPECT_EQ(cmds2->GetCmd(1), nullptr);
    // An index past the two slots also answers null rather than failing.
    EXPECT_EQ(cmds2->GetCmd(2), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothForms, FuncKeysArchive, testing::Bool());

TEST(FuncKeysChunks, AncestorsFirstOldOnesReadOnly)
{
    CMwNodRef<CFuncKeysPath> path = new CFuncKeysPath;
    const u32 ids[] = {0x01001000, 0x05002000, 0x05002001, 0x05002002, 0x05002003,
                       0x05003000, 0x05004000, 0x0500A000, 0x0500A001, 0x0500A002};
    // Ten chunks, the base node's chunk first and then the module's chunks in rising id order. The
    // flags split them into two groups: by the test's name, flag 1 marks the old chunks that are
    // only read and flag 3 the current ones.
    ASSERT_EQ(path->GetChunkCount(), 10u);
    for (u32 i = 0; i < 10; ++i)
        EXPECT_EQ(path->GetChunkId(i), ids[i]);
    for (u32 id : {0x05002000u, 0x05002002u, 0x0500A000u, 0x0500A001u})
        EXPECT_EQ(path->GetChunkFlags(id), 1u) << std::hex << id;
    for (u32 id : {0x05002001u, 0x05002003u, 0x05003000u, 0x05004000u, 0x0500A002u})
        EXPECT_EQ(path->GetChunkFlags(id), 3u) << std::hex << id;
}

TEST(FuncKeysChunks, TextFormKeepsRawBytes)
{
    CMwNodRef<CFuncKeysReal> real = new CFuncKeysReal;
    SetArray(real->GetXs(), {1.0f, 2.0f});
    // A text-form archive; the times chunk writes its count as a text line and then the elements
    // as raw bytes, not as text numbers.
    CMemoryArchive out(true);
    ASSERT_EQ(real->ArchiveChunk(out.Get(), CFuncKeys::ChunkTimes), 0u);
    const std::string expected = std::string("2\r\n") + std::string("\x00\x00\x80\x3F\x00\x00\x00\x40", 8);
    EXPECT_EQ(out.Text(), expected);
}

TEST(FuncKeysChunks, OldChunksAreReadAndDropped)
{
    CMwNodRef<CFuncKeysReal> real = new CFuncKeysReal;
    CMemoryArchive name(std::string("OldName\r\n"), true);
    // The old name and old range chunks must consume their whole body (nothing remaining) and
    // leave nothing on the node to check.
    EXPECT_EQ(real->ArchiveChunk(name.Get(), CFuncKeys::ChunkOldName), 0u);
    EXPECT_EQ(name.Stream().GetRemaining(), 0u);
    CMemoryArchive range(std::vector<u8>{0, 0, 0x80, 0x3F, 0, 0, 0, 0x40});
    EXPECT_EQ(real->ArchiveChunk(range.Get(), CFuncKeys::ChunkOldRange), 0u);
    EXPECT_EQ(range.Stream().GetRemaining(), 0u);

    // The oldest path body: no tangent, mode 2 and its tension; then one with an end condition.
    CMwNodRef<CFuncKeysPath> path = new CFuncKeysPath;
    CMemoryArchive old(std::vector<u8>{0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0x80, 0xBF});
    // The expectations below show what this old body sets: draw mode 2 and tension -1.
    EXPECT_EQ(path->ArchiveChunk(old.Get(), CFuncKeysPath::ChunkOld), 0u);
    EXPECT_EQ(path->GetDrawMode(), 2u);
    EXPECT_EQ(path->GetTension(), -1.0f);
    std::vector<u8> conditions = {0, 0, 0, 0, 0, 0, 0, 0, /* no start */ 0, 0, 0, 0, /* end */ 1, 0, 0, 0};
    for (f32 v : {1.0f, 2.0f, 3.0f, 1.0f, 0.0f, 0.0f, 0.0f})
    {
        u8 b[4];
        std::memcpy(b, &v, 4);
        // Each real is appended in the machine's byte order; the test reads the first three back
        // as the end point.
        conditions.insert(conditions.end(), b, b + 4);
    }
    CMemoryArchive withEnd(conditions);
    EXPECT_EQ(path->ArchiveChunk(withEnd.Get(), CFuncKeysPath::ChunkConditions), 0u);
    // Reading the conditions chunk leaves the draw mode at 0, replacing the 2 the old body set.
    EXPECT_EQ(path->GetDrawMode(), 0u);
    EXPECT_FALSE(path->HasStartCondition());
    ASSERT_TRUE(path->HasEndCondition());
    EXPECT_EQ(path->GetEndPoint(), (GmVec3{1, 2, 3}));
    EXPECT_EQ(withEnd.Stream().GetRemaining(), 0u);
}

// Reads one chunk from the bytes; true when it failed with the archive's exception.
bool ReadFails(CMwNod* nod, u32 chunkId, const std::vector<u8>& bytes, bool text = false)
{
    CMemoryArchive in(bytes, text);
    try
    {
        nod->ArchiveChunk(in.Get(), chunkId);
    }
    catch (const CClassicBufferException& e)
    {
        // An exception with an empty message does not count as the expected failure, and a read
        // that throws nothing returns false.
        return e.m_Text.GetLength() > 0;
    }
    return false;
}

TEST(FuncKeysChunks, CountsBeyondTheBytesFailBeforeSizing)
{
    CMwNodRef<CFuncKeysPath> path = new CFuncKeysPath;
    const std::vector<u8> huge = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
    // Each of these bodies starts with a count that needs more bytes than follow, so the read must
    // throw instead of sizing an array to that count.
    EXPECT_TRUE(ReadFails(path.Get(), CFuncKeys::ChunkTimes, huge));
    EXPECT_TRUE(ReadFails(path.Get(), CFuncKeysTrans::ChunkValues,
                          {3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_TRUE(ReadFails(path.Get(), CFuncKeysTransQuat::ChunkValues, huge));
    EXPECT_TRUE(ReadFails(path.Get(), CFuncKeysPath::ChunkCurrent, huge));
    // The failed reads left the key count and the translations empty, so nothing was sized before
    // the throw.
    EXPECT_EQ(path->GetKeyCount(), 0u);
    EXPECT_EQ(path->GetTranslations().GetCount(), 0u);
    CMwNodRef<CFuncKeysReal> real = new CFuncKeysReal;
    EXPECT_TRUE(ReadFails(real.Get(), CFuncKeysReal::ChunkValues, {2, 0, 0, 0, 1, 2, 3, 4}));
    // In text form the count is a text line, and the raw bytes after it are too few for that
    // count.
    EXPECT_TRUE(ReadFails(real.Get(), CFuncKeys::ChunkTimes, {'9', '9', '\r', '\n', 1, 2, 3, 4}, true));
    CMwNodRef<CFuncKeysNatural> natural = new CFuncKeysNatural;
    EXPECT_TRUE(ReadFails(natural.Get(), CFuncKeysNatural::ChunkValues, huge));
    CMwNodRef<CFuncKeysCmd> cmds = new CFuncKeysCmd;
    EXPECT_TRUE(ReadFails(cmds.Get(), CFuncKeysCmd::ChunkValues, {5, 0, 0, 0, 0, 0, 0, 0}));

    // Reals: m beyond the values it is backed by.
    CMwNodRef<CFuncKeysReals> reals = new CFuncKeysReals;
    EXPECT_TRUE(
        ReadFails(reals.Get(), CFuncKeysReals::ChunkValues, {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x80, 0x3F}));
    EXPECT_TRUE(ReadFails(reals.Get(), CFuncKeysReals::ChunkValues, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    // Neither failed reads body changed the value count, which is still 0.
    EXPECT_EQ(reals->GetValueCount(), 0u);
    // A body the reader accepts does set the value count to 2, which shows that the earlier reads
    // were rejected rather than ignored.
    EXPECT_FALSE(ReadFails(reals.Get(), CFuncKeysReals::ChunkValues, {2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(reals->GetValueCount(), 2u);
}

TEST(FuncKeysChunks, AReferenceOfAnotherClassFailsTheLoad)
{
    CFuncRoundTrip roundTrip;
    CMwNodRef<CFuncKeysCmd> cmds = new CFuncKeysCmd;
    SetArray(cmds->GetXs(), {0.0f});
    cmds->GetCmds().SetCount(1);
    cmds->GetCmds()[0] = new CMwCmd;
    std::vector<u8> bytes = roundTrip.Save(cmds.Get(), false);
    // The unchanged bytes must load, so the failure below comes only from the class id swap.
    ASSERT_TRUE(roundTrip.Load(bytes));
    // The inline command becomes a node that is not a command (its body has
    // only the chunks of CMwNod, as the command's).
    ASSERT_GE(ReplaceClassId(bytes, CMwCmd::ClassId, CFuncKeysReals::ClassId), 1u);
    EXPECT_FALSE(roundTrip.Load(bytes));
}
} // namespace

// The leash: the distance band kept in one pass from the anchor outwards,
// velocities along the chain removed; the line through the box centres; the
// chain edited by the procedures (index clamped, the leash placed in the
// first mobil's sector); the bounds' setter; the chunks (the minimum not
// stored); mobils released while linked are unlinked.
#include "scene/toys/SceneToyLeash.h"

#include "../foundation/MwMemberTestUtil.h"
#include "../foundation/MwTestPaths.h"
#include "../hms/HmsCollisionWorld.h"
#include "SceneTestUtil.h"
#include "SceneToyMotorbikeTestUtil.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedLines.h"
#include "plug/visual/PlugVisualTriangles.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace MwTestPaths;

class CLeashTest : public CSceneFixture
{
protected:
    CLeashTest() : m_Leash(new CSceneToyLeash) {}
    ~CLeashTest() override
    {
        for (CMwNodRef<CSceneMobil>& mobil : m_Mobils)
            if (mobil->GetScene())
                mobil->Detach();
        if (m_Leash->GetScene())
            m_Leash->Detach();
    }

    // A mobil with a solid body and a tree whose box is centred at centre
    // (own axes), placed in the sector at x unless told not to.
    CSceneMobil* MakeMobil(f32 x, bool placed = true, GmVec3 centre = {0.f, 0.f, 0.f})
    {
        CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
        auto* root = new CPlugTree;
        root->SetBBox(GmBox{centre, {0.5f, 0.5f, 0.5f}});
        mobil->SetSolid(NewSolid(root));
        mobil->GetItem()->SetDynamicType(EHmsDynamicType_Solid);
        if (placed)
            m_Sector->AddMobil(mobil.Get(), SceneAt(x, 0.f, 0.f));
        m_Mobils.push_back(mobil);
        return mobil.Get();
    }
    static GmVec3 Position(CSceneMobil* mobil) { return mobil->GetLocation(nullptr)->m_Trans; }
    static GmVec3 Velocity(CSceneMobil* mobil)
    {
        GmVec3 v{0.f, 0.f, 0.f};
        mobil->GetItem()->GetLinearVelocity(v);
        return v;
    }
    // A leash whose tree carries a line visual, as a file gives it.
    CPlugVisualIndexedLines* GiveLine()
    {
        CMwNodRef<CPlugVisualIndexedLines> lines(new CPlugVisualIndexedLines);
        auto* root = new CPlugTree;
        root->SetVisual(lines.Get(), nullptr, false);
        m_Leash->SetTree(root);
        m_Leash->OnLoaded();
        return m_Leash->GetLineVisual();
    }
    // Calls a procedure member with its arguments.
    void Call(u32 memberId, CMwNod* mobil, const u32* index)
    {
        CMwMemberPath path;
        std::vector<SElem> elements = {M(memberId), Arg(&mobil, MwPathKind_ArgNod)};
        if (index)
            elements.push_back(Arg(const_cast<u32*>(index), MwPathKind_ArgNatural));
        Fill(path, elements);
        EXPECT_EQ(m_Leash->ParamSet(&path, nullptr), MwParam_Ok);
    }

    CMwNodRef<CSceneToyLeash> m_Leash;
    std::vector<CMwNodRef<CSceneMobil>> m_Mobils;
};

TEST_F(CLeashTest, ConstructionNamesTheLeashAndSetsTheBand)
{
    EXPECT_STREQ(m_Leash->GetMwIdPtr()->GetName().GetText(), "Leash");
    EXPECT_EQ(m_Leash->m_InterMinLength, 4.f);
    EXPECT_EQ(m_Leash->m_InterMaxLength, 8.f);
    EXPECT_EQ(m_Leash->GetMemberCount(), 23u);
    EXPECT_EQ(m_Leash->GetChunkCount(), 15u);
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(CSceneToyLeash::Member_LinkMobilToLeach)->m_Name,
                 "LinkMobilToLeach");
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(CSceneToyLeash::Member_UnlinkMobilFromLeach)->m_Name,
                 "UnlinkMobilFromLeach");
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(CSceneToyLeash::Member_InterMinLength)->m_Label, "MinLength");
}

// Two mobils at distance d after one step: where the second ends and its velocity.
TEST_F(CLeashTest, SecondMobilIsKeptInTheBand)
{
    const struct
    {
        f32 start, expected;
    } cases[] = {{10.f, 8.f}, {3.f, 4.f}, {6.f, 6.f}, {0.f, 4.f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.start);
        CMwNodRef<CSceneToyLeash> leash(new CSceneToyLeash);
        CSceneMobil* anchor = MakeMobil(0.f);
        CSceneMobil* second = MakeMobil(c.start);
        second->GetItem()->SetLinearVelocity({2.f, 3.f, -1.f});
        leash->LinkMobil(anchor, 0);
        leash->LinkMobil(second, 1);
        leash->StepConstraint();
        EXPECT_EQ(Position(anchor), (GmVec3{0.f, 0.f, 0.f}));
        EXPECT_EQ(Position(second), (GmVec3{c.expected, 0.f, 0.f}));
        const GmVec3 v = Velocity(second);
        if (c.start == c.expected)
            EXPECT_EQ(v, (GmVec3{2.f, 3.f, -1.f}));
        else
        {
            // Along +x (the coincident case's direction too) removed, the rest damped.
            EXPECT_FLOAT_EQ(v.x, 0.f);
            EXPECT_FLOAT_EQ(v.y, 3.f * 0.99f);
            EXPECT_FLOAT_EQ(v.z, -0.99f);
        }
        leash->Detach();
    }
}

TEST_F(CLeashTest, OnePassCorrectsEachMobilAgainstTheCorrectedOneBefore)
{
    CSceneMobil* a = MakeMobil(0.f);
    CSceneMobil* b = MakeMobil(10.f);
    CSceneMobil* c = MakeMobil(20.f);
    for (CSceneMobil* mobil : {a, b, c})
        m_Leash->LinkMobil(mobil, 99);
    m_Leash->StepConstraint();
    EXPECT_EQ(Position(a).x, 0.f);
    EXPECT_EQ(Position(b).x, 8.f);
    EXPECT_EQ(Position(c).x, 16.f); // 12 from the corrected second
}

TEST_F(CLeashTest, SingleMobilDrawsNothingAndIsNeverMoved)
{
    CPlugVisualIndexedLines* line = GiveLine();
    ASSERT_NE(line, nullptr);
    CSceneMobil* only = MakeMobil(30.f);
    m_Leash->LinkMobil(only, 0);
    EXPECT_FALSE(m_Leash->GetTree()->IsVisible());
    EXPECT_EQ(line->GetVertexCount(), 1u);
    EXPECT_EQ(line->GetIndices().GetCount(), 0u);
    m_Leash->StepConstraint();
    EXPECT_EQ(Position(only).x, 30.f);
}

TEST_F(CLeashTest, LineRunsThroughTheBoxCentresInTheLeashSector)
{
    CPlugVisualIndexedLines* line = GiveLine();
    ASSERT_NE(line, nullptr);
    CSceneMobil* a = MakeMobil(0.f, true, {0.f, 1.f, 0.f});
    CSceneMobil* b = MakeMobil(5.f, true, {0.f, 2.f, 0.f});
    CSceneMobil* c = MakeMobil(9.f, true, {1.f, 0.f, 0.f});
    m_Leash->LinkMobil(a, 0); // places the leash in a's sector
    EXPECT_EQ(m_Leash->GetSector(), m_Sector);
    m_Leash->LinkMobil(b, 1);
    m_Leash->LinkMobil(c, 2);
    EXPECT_TRUE(m_Leash->GetTree()->IsVisible());
    ASSERT_EQ(line->GetVertexCount(), 3u);
    const CFastBuffer<u16>& indices = line->GetIndices();
    ASSERT_EQ(indices.GetCount(), 4u);
    EXPECT_EQ((std::vector<u16>{indices[0], indices[1], indices[2], indices[3]}),
              (std::vector<u16>{0, 1, 1, 2}));
    const CPlugVertex* v = line->GetVertices();
    EXPECT_EQ(v[0].m_Position, (GmVec3{0.f, 1.f, 0.f}));
    EXPECT_EQ(v[1].m_Position, (GmVec3{5.f, 2.f, 0.f}));
    EXPECT_EQ(v[2].m_Position, (GmVec3{10.f, 0.f, 0.f}));
    EXPECT_EQ(v[2].m_Normal, (GmVec3{0.1f, 2.f, 0.f}));
    EXPECT_EQ(v[1].m_Color[0], 1.f);
    EXPECT_EQ(v[1].m_Color[3], 1.f);
    // Unlinking the middle one leaves two vertices and one segment.
    m_Leash->UnlinkMobil(b);
    EXPECT_EQ(line->GetVertexCount(), 2u);
    EXPECT_EQ(line->GetIndices().GetCount(), 2u);
}

// A mobil out of the leash's sector is skipped by the line: its vertex lies on
// the placed mobil before it (the first placed one for a leading mobil), so
// every vertex is written on every update and the leash's box runs over the
// placed mobils only. The line is either given before the chain is linked or
// made after it (a fresh visual with no vertex yet).
TEST_F(CLeashTest, LineVertexOfASkippedMobilLiesOnItsPlacedNeighbour)
{
    for (const bool lineFirst : {true, false})
    {
        SCOPED_TRACE(lineFirst ? "line given first" : "line made after the chain");
        m_Leash = new CSceneToyLeash;
        if (lineFirst)
        {
            ASSERT_NE(GiveLine(), nullptr);
        }
        CSceneMobil* a = MakeMobil(2.f);
        CSceneMobil* c = MakeMobil(9.f);
        m_Leash->LinkMobil(a, 0); // places the leash in the sector
        m_Leash->LinkMobil(MakeMobil(0.f, false), 0);
        m_Leash->LinkMobil(MakeMobil(0.f, false), 2);
        m_Leash->LinkMobil(c, 3);
        m_Leash->LinkMobil(MakeMobil(0.f, false), 4);
        if (!lineFirst)
            m_Leash->CreateLine();
        CPlugVisualIndexedLines* line = m_Leash->GetLineVisual();
        ASSERT_NE(line, nullptr);
        m_Leash->UpdateLine();
        ASSERT_EQ(line->GetVertexCount(), 5u);
        const f32 expected[] = {2.f, 2.f, 2.f, 9.f, 9.f};
        const CPlugVertex* v = line->GetVertices();
        for (u32 i = 0; i < 5; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(v[i].m_Position, (GmVec3{expected[i], 0.f, 0.f}));
            EXPECT_EQ(v[i].m_Normal, (GmVec3{0.1f, static_cast<f32>(i), 0.f}));
            for (u32 k = 0; k < 4; ++k)
                EXPECT_EQ(v[i].m_Color[k], 1.f);
        }
        // A line of width (the one made) grows by each vertex's half width.
        const f32 w = line->GetMode() != 0 ? 0.1f : 0.f;
        const GmBox& box = m_Leash->GetTree()->GetBBox();
        const GmVec3 min = box.GetMin();
        const GmVec3 max = box.GetMax();
        EXPECT_FLOAT_EQ(min.x, 2.f - w);
        EXPECT_FLOAT_EQ(max.x, 9.f + w);
        EXPECT_FLOAT_EQ(min.y, -w);
        EXPECT_FLOAT_EQ(max.z, w);

        // A mobil drawn before and skipped now follows its neighbour too.
        c->Detach();
        m_Leash->UpdateLine();
        for (u32 i = 0; i < 5; ++i)
            EXPECT_EQ(v[i].m_Position, (GmVec3{2.f, 0.f, 0.f})) << i;
        m_Leash->Detach();
    }
}

TEST_F(CLeashTest, TreeVisualOtherThanALineGivesNoLine)
{
    CMwNodRef<CPlugVisualTriangles> triangles(new CPlugVisualTriangles);
    auto* root = new CPlugTree;
    root->SetVisual(triangles.Get(), nullptr, false);
    m_Leash->SetTree(root);
    m_Leash->OnLoaded();
    EXPECT_EQ(m_Leash->GetLineVisual(), nullptr);
    CSceneMobil* a = MakeMobil(0.f);
    CSceneMobil* b = MakeMobil(5.f);
    m_Leash->LinkMobil(a, 0);
    m_Leash->LinkMobil(b, 1);
    m_Leash->UpdateLine(); // nothing to write into
    EXPECT_EQ(triangles->GetVertexCount(), 0u);
}

TEST_F(CLeashTest, ProceduresLinkAtTheClampedIndexAndUnlink)
{
    CSceneMobil* a = MakeMobil(0.f);
    CSceneMobil* b = MakeMobil(5.f);
    CSceneMobil* c = MakeMobil(9.f, false);
    const u32 zero = 0, five = 5;
    Call(CSceneToyLeash::Member_LinkMobilToLeach, a, &zero);
    Call(CSceneToyLeash::Member_LinkMobilToLeach, b, &zero); // before a
    Call(CSceneToyLeash::Member_LinkMobilToLeach, c, &five); // appended at 2
    Call(CSceneToyLeash::Member_LinkMobilToLeach, a, &five); // already linked
    ASSERT_EQ(m_Leash->GetLinkedCount(), 3u);
    EXPECT_EQ(m_Leash->GetLinked(0), b);
    EXPECT_EQ(m_Leash->GetLinked(1), a);
    EXPECT_EQ(m_Leash->GetLinked(2), c);
    Call(CSceneToyLeash::Member_LinkMobilToLeach, m_Leash.Get(), &zero); // never itself
    Call(CSceneToyLeash::Member_UnlinkMobilFromLeach, a, nullptr);
    Call(CSceneToyLeash::Member_UnlinkMobilFromLeach, a, nullptr); // not linked any more
    ASSERT_EQ(m_Leash->GetLinkedCount(), 2u);
    EXPECT_EQ(m_Leash->GetLinked(1), c);
    EXPECT_EQ(a->GetRefCount(), 2u); // the test and the scene
}

TEST_F(CLeashTest, BoundsSetterMovesTheOtherBound)
{
    const f32 twenty = 20.f, one = 1.f;
    EXPECT_EQ(MemberSet(*m_Leash, CSceneToyLeash::Member_InterMinLength, &twenty), MwParam_Ok);
    EXPECT_EQ(m_Leash->m_InterMinLength, 20.f);
    EXPECT_EQ(m_Leash->m_InterMaxLength, 20.f);
    EXPECT_EQ(MemberSet(*m_Leash, CSceneToyLeash::Member_InterMaxLength, &one), MwParam_Ok);
    EXPECT_EQ(m_Leash->m_InterMinLength, 1.f);
    EXPECT_EQ(m_Leash->m_InterMaxLength, 1.f);
    EXPECT_EQ(MemberGet<f32>(*m_Leash, CSceneToyLeash::Member_InterMaxLength), 1.f);
}

TEST_F(CLeashTest, LinkedMobilIsHeldAndSkippedOutOfTheLeashSector)
{
    CSceneMobil* a = MakeMobil(0.f);
    CSceneMobil* b = MakeMobil(20.f);
    CSceneMobil* c = MakeMobil(30.f);
    m_Leash->LinkMobil(a, 0);
    m_Leash->LinkMobil(b, 1);
    m_Leash->LinkMobil(c, 2);
    EXPECT_EQ(b->GetRefCount(), 3u); // the test, the scene and the leash
    b->Detach();
    m_Mobils.erase(m_Mobils.begin() + 1); // the test lets b go: the leash keeps it
    ASSERT_EQ(m_Leash->GetLinkedCount(), 3u);
    EXPECT_EQ(m_Leash->GetLinked(1)->GetRefCount(), 1u);
    // b has no place in the sector: skipped; c is tested against a.
    m_Leash->StepConstraint();
    EXPECT_EQ(Position(c).x, 8.f);
    m_Leash->UpdateLine();
    m_Leash->UnlinkMobil(m_Leash->GetLinked(1)); // its last reference
    EXPECT_EQ(m_Leash->GetLinkedCount(), 2u);
}

TEST_F(CLeashTest, ChunksKeepTheMaximumAndTheChainNotTheMinimum)
{
    CSceneMobil* a = MakeMobil(0.f, false);
    CSceneMobil* b = MakeMobil(5.f, false);
    m_Leash->LinkMobil(a, 0);
    m_Leash->LinkMobil(b, 1);
    m_Leash->SetInterMaxLength(12.f);
    m_Leash->SetInterMinLength(2.f);
    CMwNodRef<CPlugTree> other(new CPlugTree);
    CMotorbikeRefArchive ar;
    ar.m_Nods = {a, b, other.Get()};
    CClassicBufferMemory stream;
    ar.OpenWrite(&stream);
    m_Leash->ArchiveChunk(ar, CSceneToyLeash::ClassId);
    m_Leash->ArchiveChunk(ar, CSceneToyLeash::ClassId + 1);
    ar.CloseWrite();
    // version 10, count 2, references 1 and 2
    EXPECT_EQ(stream.GetSize(), 4u + 4 + 4 + 2 * 4);

    CMwNodRef<CSceneToyLeash> back(new CSceneToyLeash);
    stream.Rewind();
    ar.OpenRead(&stream);
    back->ArchiveChunk(ar, CSceneToyLeash::ClassId);
    back->ArchiveChunk(ar, CSceneToyLeash::ClassId + 1);
    ar.CloseRead();
    EXPECT_EQ(back->m_InterMaxLength, 12.f);
    EXPECT_EQ(back->m_InterMinLength, 4.f);
    ASSERT_EQ(back->GetLinkedCount(), 2u);
    EXPECT_EQ(back->GetLinked(0), a);
    EXPECT_EQ(back->GetLinked(1), b);

    // Nulls, other classes and repeats are dropped; a count of 0 keeps the chain.
    CClassicBufferMemory bad;
    MotorbikePutWords(bad, {10, 5, 0, 3, 2, 2, 1, 10, 0});
    bad.Rewind();
    ar.OpenRead(&bad);
    back->ArchiveChunk(ar, CSceneToyLeash::ClassId + 1);
    ASSERT_EQ(back->GetLinkedCount(), 2u);
    EXPECT_EQ(back->GetLinked(0), b);
    EXPECT_EQ(back->GetLinked(1), a);
    back->ArchiveChunk(ar, CSceneToyLeash::ClassId + 1);
    ar.CloseRead();
    EXPECT_EQ(back->GetLinkedCount(), 2u);
    EXPECT_EQ(a->GetRefCount(), 3u); // the test and both leashes
    back.Reset();
    EXPECT_EQ(a->GetRefCount(), 2u);
}

TEST_F(CLeashTest, ChainCountBeyondTheBytesFailsTheRead)
{
    CMotorbikeRefArchive ar;
    CClassicBufferMemory bytes;
    MotorbikePutWords(bytes, {10, 0x40000000, 1});
    bytes.Rewind();
    ar.OpenRead(&bytes);
    EXPECT_THROW(m_Leash->ArchiveChunk(ar, CSceneToyLeash::ClassId + 1), CClassicBufferException);
    ar.CloseRead();
    EXPECT_EQ(m_Leash->GetLinkedCount(), 0u);
}

TEST_F(CLeashTest, CreateLineMakesADynamicLineOfWidth)
{
    m_Leash->CreateLine();
    CPlugVisualIndexedLines* line = m_Leash->GetLineVisual();
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->HasFlag(CPlugVisual::Flag_IsGeometryStatic));
    EXPECT_TRUE(line->HasFlag(CPlugVisual::Flag_IsIndexationStatic));
    EXPECT_EQ(line->GetMode(), 1u);
    ASSERT_NE(m_Leash->GetTree(), nullptr);
    EXPECT_FALSE(m_Leash->GetTree()->IsVisible());
    // Placed all at one point, their dynamics reset.
    CSceneMobil* a = MakeMobil(0.f);
    CSceneMobil* b = MakeMobil(5.f);
    b->GetItem()->SetLinearVelocity({1.f, 0.f, 0.f});
    m_Leash->LinkMobil(a, 0);
    m_Leash->LinkMobil(b, 1);
    m_Leash->PlaceAll({2.f, 3.f, 4.f}, m_Sector);
    EXPECT_EQ(Position(a), (GmVec3{2.f, 3.f, 4.f}));
    EXPECT_EQ(Position(b), (GmVec3{2.f, 3.f, 4.f}));
    EXPECT_EQ(Velocity(b), (GmVec3{0.f, 0.f, 0.f}));
}

TEST_F(CLeashTest, CommandsRunInTheScene)
{
    CSceneMobil* a = MakeMobil(0.f);
    CSceneMobil* b = MakeMobil(10.f);
    m_Leash->LinkMobil(a, 0); // the leash enters a's sector and scene
    m_Leash->LinkMobil(b, 1);
    ASSERT_NE(m_Leash->GetScene(), nullptr);
    Frame(20);
    EXPECT_EQ(Position(b).x, 8.f);
}
} // namespace

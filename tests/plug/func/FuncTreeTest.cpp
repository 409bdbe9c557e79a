// The tree functions: rotation, bending, the elevator with its velocity and
// boxes, the sub-visual sequence, their chunks (older forms too) and members.
#include "../PlugTreeTestUtil.h"
#include "FuncTreeVisualTestUtil.h"
#include "anim/FuncEngine.h"
#include "anim/FuncKeysArrays.h"
#include "plug/func/FuncTreeBend.h"
#include "plug/func/FuncTreeElevator.h"
#include "plug/func/FuncTreeRotate.h"
#include "plug/func/FuncTreeSubVisualSequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Each concrete tree function is built from its class id by the engine, reports that id back and
// derives from CFuncTree; the pairs give the IsActive value each one is expected to report, and
// only the sub-visual sequence is expected inactive.
TEST(FuncTree, MadeByIdThroughTheFunctionEngine)
{
    CFuncEngine engine;
    const std::pair<u32, bool> classes[] = {{CFuncTreeRotate::ClassId, true},
                                            {CFuncTreeBend::ClassId, true},
                                            {CFuncTreeElevator::ClassId, true},
                                            {CFuncTreeSubVisualSequence::ClassId, false}};
    for (const auto& [id, active] : classes)
    {
        CMwNodRef<CMwNod> nod = engine.CreateNodByClassId(id, nullptr);
        ASSERT_TRUE(nod) << std::hex << id;
        EXPECT_EQ(nod->GetClassId(), id);
        ASSERT_TRUE(nod->IsKindOf(CFuncTree::ClassId));
        EXPECT_EQ(static_cast<CFuncTree*>(nod.Get())->IsActive(), active) << std::hex << id;
    }
    EXPECT_EQ(engine.CreateNodByClassId(CFuncTree::ClassId, nullptr), nullptr); // abstract
}

// The rotation is worked out from the phase as a fraction of one full turn about the normalised
// axis, and only the rotation part of the node's location changes.
TEST(FuncTree, RotateTurnsAboutItsUnitAxisAndKeepsTheTranslation)
{
    CMwNodRef<CPlugTree> tree = new CPlugTree;
    tree->SetLocationTranslation({1, 2, 3});
    CMwNodRef<CFuncTreeRotate> rotate = new CFuncTreeRotate;
    FuncExpectVec(rotate->GetAxis(), 1, 0, 0);
    rotate->SetAxis({0, 0, 2}); // made unit length
    FuncApplyState state;
    rotate->Apply(0.25f, tree.Get(), state); // a quarter turn about z: x goes to y
    // The columns are the images of the x, y and z axes: a quarter turn about z sends x to y and y
    // to -x, and z stays.
    const GmMat3& r = tree->GetLocation().m_Rot;
    FuncExpectVec(r.GetColumn(0), 0, 1, 0);
    FuncExpectVec(r.GetColumn(1), -1, 0, 0);
    FuncExpectVec(r.GetColumn(2), 0, 0, 1);
    FuncExpectVec(tree->GetLocation().m_Trans, 1, 2, 3);
    // The rotation is set from the phase rather than added to the last one. Phase 0.5 is a half
    // turn, so x goes to -x; adding it to the earlier quarter turn would give three quarters and
    // send x to -y.
    rotate->Apply(0.5f, tree.Get(), state);
    FuncExpectVec(tree->GetLocation().m_Rot.GetColumn(0), -1, 0, 0);

    // An axis of squared length 1e-10 or less leaves the node as it is.
    const GmIso4 before = tree->GetLocation();
    // 1e-5 squared is exactly 1e-10, so this checks the boundary value, which still counts as too
    // short.
    rotate->SetAxis({1e-5f, 0, 0});
    rotate->Apply(0.1f, tree.Get(), state);
    EXPECT_EQ(tree->GetLocation().m_Rot.GetColumn(0), before.m_Rot.GetColumn(0));
    EXPECT_FALSE(state); // the slot is not used
}

// On the first Apply to a node, the bend records that node's location as its base, or the identity
// if the node did not use its location, and turns UsesLocation on. It then sets m[1] to
// amplitude·cos(2π·phase) and m[7] to amplitude·cos(2π·phase + 1).
TEST(FuncTree, BendTakesItsBaseOncePerNodeAndSwaysTheUpAxis)
{
    CMwNodRef<CPlugTree> tree = new CPlugTree;
    ASSERT_FALSE(tree->UsesLocation());
    GmIso4 placed = GmIso4Identity;
    placed.m_Trans = {4, 5, 6};
    tree->SetLocation(placed); // not used yet: the base is the identity
    CMwNodRef<CFuncTreeBend> bend = new CFuncTreeBend;
    EXPECT_FLOAT_EQ(bend->GetAmplitude(), 0.008f);
    bend->SetAmplitude(0.5f);
    FuncApplyState state;
    bend->Apply(0.25f, tree.Get(), state);
    EXPECT_TRUE(tree->UsesLocation());
    const GmMat3& r = tree->GetLocation().m_Rot;
    // At phase 0.25, cos(π/2) is about 0, so m[1] is near 0; the tolerance covers the rounded π.
    EXPECT_NEAR(r.m[1], 0.5f * std::cos(2 * 3.1415927f * 0.25f), 1e-6f);
    // m[7] is one radian ahead of m[1]: 0.5·cos(π/2 + 1).
    EXPECT_NEAR(r.m[7], 0.5f * std::cos(2 * 3.1415927f * 0.25f + 1), 1e-6f);
    // The diagonal entries of the identity base are expected to stay exactly 1, so the sway leaves
    // them as they are.
    EXPECT_EQ(r.m[0], 1.f);
    EXPECT_EQ(r.m[4], 1.f);
    // The translation comes from the identity base, not from the {4, 5, 6} that was set while the
    // location was unused.
    FuncExpectVec(tree->GetLocation().m_Trans, 0, 0, 0);

    // The same node again: the base stays, whatever the node's location became.
    tree->SetLocationTranslation({7, 7, 7});
    // At phase 0, m[1] is 0.5·cos(0) = 0.5. The translation stays 0 even after the move to {7, 7,
    // 7}, because the base is not read again for the same node.
    bend->Apply(0.f, tree.Get(), state);
    FuncExpectVec(tree->GetLocation().m_Trans, 0, 0, 0);
    EXPECT_NEAR(tree->GetLocation().m_Rot.m[1], 0.5f, 1e-6f);

    // Another node: its own location (already in use) becomes the base.
    CMwNodRef<CPlugTree> other = new CPlugTree;
    // This node uses its location before the first Apply, so {4, 5, 6} becomes the base and
    // replaces the first node's base.
    other->SetUseLocation(true);
    other->SetLocation(placed);
    bend->Apply(0.f, other.Get(), state);
    FuncExpectVec(other->GetLocation().m_Trans, 4, 5, 6);
    // At phase 0, m[7] is 0.5·cos(1).
    EXPECT_NEAR(other->GetLocation().m_Rot.m[7], 0.5f * std::cos(1.f), 1e-6f);
    bend->Apply(0.f, nullptr, state); // nothing
}

// With 3 levels, a period of 6 and a step duration of 0.5, the cases fit three legs (0→1, 1→2,
// 2→0). Each leg takes a third of the period, 2 s, and stands for its first half and moves for its
// second half, 1 s.
TEST(FuncTree, ElevatorStandsAndMovesBetweenLevels)
{
    CMwNodRef<CFuncTreeElevator> elevator = new CFuncTreeElevator;
    EXPECT_EQ(elevator->GetLevelCount(), 1u);
    EXPECT_EQ(elevator->GetLevelHeight(), 16.f);
    EXPECT_EQ(elevator->GetMoveStepDuration(), 1.f);
    FuncExpectVec(elevator->GetMoveAxis(), 0, 1, 0);
    elevator->SetLevelCount(3);
    elevator->SetLevelHeight(10);
    elevator->SetMoveStepDuration(0.5f);
    elevator->SetPeriod(6);
    struct SCase
    {
        // Phase of the period, then the expected distance along the axis, then the expected signed
        // speed in units per second.
        f32 m_Phase;
        f32 m_Position;
        f32 m_Speed;
    };
    const SCase cases[] = {
        {0.1f, 0, 0},                    // standing at level 0
        {0.25f, 5, 10},                  // half way to level 1: 10 in one second
        {0.45f, 10, 0},                  // standing at level 1
        {0.5f, 10, 10},                  // leaving level 1
        {11.f / 12.f, 10, -20},          // half way down from level 2 to 0
        {1.f, 20 * (1 - 0.99994f), -20}, // as 0.99999: nearly back at 0
        {1.5f, 20 * (1 - 0.99994f), -20},
        {-0.5f, 0, 0},
    };
    for (const SCase& c : cases)
    {
        // Start at -1 so an output that is never written fails the check.
        f32 position = -1;
        f32 speed = -1;
        // A phase above 1 gives the same result as 1, not the result of 0.5, and -0.5 gives
        // standing at level 0, so the phase is held inside the period and does not wrap.
        elevator->GetPositionAndSpeed(c.m_Phase, position, speed);
        EXPECT_NEAR(position, c.m_Position, 1e-3f) << c.m_Phase;
        EXPECT_NEAR(speed, c.m_Speed, 1e-3f) << c.m_Phase;
    }
}

// Apply moves the node along the move axis, gives the node a velocity and refreshes the boxes of
// the node and every ancestor up to the top.
TEST(FuncTree, ElevatorSetsTheNodeItsVelocityAndTheBoxesUpToTheTop)
{
    CMwNodRef<CPlugTree> top = new CPlugTree;
    CPlugTree* middle = new CPlugTree;
    top->AddChild(middle);
    // A unit box from 0 to 1, so its centre z is 0.5.
    CPlugTree* cabin = middle->AddVisualChild(NewBoxVisual({0, 0, 0}, {1, 1, 1}));
    cabin->SetUseLocation(true);
    top->UpdateBBox(true);
    EXPECT_NEAR(top->GetBBox().m_Center.z, 0.5f, 1e-5f);
    EXPECT_EQ(cabin->GetVelocity(), nullptr); // none until a function moves the node

    CMwNodRef<CFuncTreeElevator> elevator = new CFuncTreeElevator;
    elevator->SetLevelCount(3);
    elevator->SetLevelHeight(10);
    elevator->SetMoveStepDuration(0.5f);
    elevator->SetPeriod(6);
    elevator->SetMoveAxis({0, 0, 1});
    FuncApplyState state;
    // Phase 0.25 is the half-way case from the table: 5 along z at a speed of 10.
    elevator->Apply(0.25f, cabin, state);
    FuncExpectVec(cabin->GetLocation().m_Trans, 0, 0, 5);
    ASSERT_NE(cabin->GetVelocity(), nullptr);
    FuncExpectVec(*cabin->GetVelocity(), 0, 0, 10);
    // The box centre moves by the 5: 0.5 + 5 = 5.5, in the cabin, the middle node and the top
    // alike.
    EXPECT_NEAR(cabin->GetBBox().m_Center.z, 5.5f, 1e-5f);
    EXPECT_NEAR(middle->GetBBox().m_Center.z, 5.5f, 1e-5f);
    EXPECT_NEAR(top->GetBBox().m_Center.z, 5.5f, 1e-5f);

    // Phase 0.1 is a standing case. The existing velocity is overwritten with zero, not left at
    // the last speed.
    elevator->Apply(0.1f, cabin, state);
    FuncExpectVec(cabin->GetLocation().m_Trans, 0, 0, 0);
    FuncExpectVec(*cabin->GetVelocity(), 0, 0, 0);
}

// With a period or a level count of 0 a move has no duration: the speed is
// 0, never infinite or not a number.
TEST(FuncTree, ElevatorWithoutPeriodOrLevelsHasNoSpeed)
{
    CMwNodRef<CFuncTreeElevator> elevator = new CFuncTreeElevator;
    elevator->SetLevelCount(3);
    elevator->SetLevelHeight(10);
    elevator->SetMoveStepDuration(0.5f);
    elevator->SetPeriod(0);
    CMwNodRef<CPlugTree> tree = new CPlugTree;
    FuncApplyState state;
    elevator->Apply(0.25f, tree.Get(), state);
    // The position is still computed without a period, 5 along the default y axis at phase 0.25;
    // only the speed drops to 0.
    FuncExpectVec(tree->GetLocation().m_Trans, 0, 5, 0);
    FuncExpectVec(*tree->GetVelocity(), 0, 0, 0);

    elevator->SetPeriod(6);
    // With no levels and no step duration, every phase gives position 0 and speed 0.
    elevator->SetLevelCount(0);
    elevator->SetMoveStepDuration(0);
    for (f32 phase : {0.f, 0.5f, 1.f})
    {
        elevator->Apply(phase, tree.Get(), state);
        FuncExpectVec(tree->GetLocation().m_Trans, 0, 0, 0);
        FuncExpectVec(*tree->GetVelocity(), 0, 0, 0);
    }
}

// The sequence writes the sub-visual index bits of the tree's flags from the key's natural value,
// and the test checks each time that the other flag bits stay unchanged.
TEST(FuncTree, SubVisualSequenceSetsTheLow15BitsOfTheKeyValue)
{
    CMwNodRef<CFuncTreeSubVisualSequence> sequence = new CFuncTreeSubVisualSequence;
    CMwNodRef<CPlugTree> tree = new CPlugTree;
    // Index 5 is set first, so the keyless Apply below shows the index is overwritten with 0, not
    // kept.
    tree->SetFlag(5u << CPlugTree::SubVisualShift, true);
    const u32 others = tree->GetFlags() & ~CPlugTree::SubVisualMask;
    FuncApplyState state;

    // Without keys: index 0.
    sequence->Apply(0.7f, tree.Get(), state);
    EXPECT_EQ(tree->GetSubVisualIndex(), 0u);
    EXPECT_EQ(tree->GetFlags() & ~CPlugTree::SubVisualMask, others);

    CFuncKeysNatural* keys = sequence->GetSubKeys();
    SetArray(keys->GetXs(), {0.f, 1.f, 2.f});
    // 0x18002 has bits above the low 15, and its low 15 bits are 2, which the cases expect. Keys
    // at 0, 1 and 2 fit phases scaled by the last key time: 0.51 becomes 1.02, just past key 1.
    SetArray(keys->GetNaturals(), {1u, 0x18002u, 5u});
    // A step through the keys (a key's own time still reads the key before
    // it); a record of another kind in the slot is replaced by the key cursor.
    struct CForeignRecord : CFuncApplyRecord
    {
    };
    state = std::make_unique<CForeignRecord>();
    const struct
    {
        f32 m_Phase;
        u32 m_Index;
    } cases[] = {{0.f, 1}, {0.49f, 1}, {0.51f, 2}, {0.99f, 2}, {1.f, 2}, {0.25f, 1}};
    for (const auto& c : cases)
    {
        sequence->Apply(c.m_Phase, tree.Get(), state);
        EXPECT_EQ(tree->GetSubVisualIndex(), c.m_Index) << c.m_Phase;
        EXPECT_EQ(tree->GetFlags() & ~CPlugTree::SubVisualMask, others);
    }
    // After the foreign record, the slot holds the key cursor.
    EXPECT_NE(dynamic_cast<CFuncKeysCursorRecord*>(state.get()), nullptr);
    // 0x7FFF is the largest value that fits in 15 bits and comes through whole; phase 0 reads key
    // 0.
    keys->GetNaturals()[0] = 0x7FFF;
    sequence->Apply(0.f, tree.Get(), state);
    EXPECT_EQ(tree->GetSubVisualIndex(), 0x7FFFu);
    EXPECT_EQ(tree->GetFlags() & ~CPlugTree::SubVisualMask, others);
}

// Each function's own members and chunks come last in its lists; each chunk pair is an id and its
// flags.
TEST(FuncTree, MembersAndChunksFollowThoseOfThePlugFunction)
{
    CMwNodRef<CFuncTreeBend> bend = new CFuncTreeBend;
    EXPECT_EQ(FuncLastMemberIds(*bend, 1), (std::vector<u32>{0x0501F000}));
    EXPECT_EQ(FuncLastChunks(*bend, 1), (std::vector<std::pair<u32, u32>>{{0x0501F000, 3}}));
    CMwNodRef<CFuncTreeRotate> rotate = new CFuncTreeRotate;
    EXPECT_EQ(rotate->GetMemberCount() + 1, bend->GetMemberCount()); // no member of its own
    EXPECT_EQ(FuncLastChunks(*rotate, 1), (std::vector<std::pair<u32, u32>>{{0x0501E000, 3}}));
    CMwNodRef<CFuncTreeElevator> elevator = new CFuncTreeElevator;
    EXPECT_EQ(FuncLastMemberIds(*elevator, 4),
              (std::vector<u32>{0x05032000, 0x05032001, 0x05032002, 0x05032003}));
    EXPECT_EQ(FuncLastChunks(*elevator, 2),
              (std::vector<std::pair<u32, u32>>{{0x05032000, 1}, {0x05032001, 3}}));
    CMwNodRef<CFuncTreeSubVisualSequence> sequence = new CFuncTreeSubVisualSequence;
    EXPECT_EQ(FuncLastMemberIds(*sequence, 1), (std::vector<u32>{0x05031000}));
    EXPECT_EQ(FuncLastChunks(*sequence, 2),
              (std::vector<std::pair<u32, u32>>{{0x05031000, 3}, {0x05031001, 3}}));

    // The elevator adds four members and one chunk more than the rotate.
    EXPECT_EQ(elevator->GetMemberCount(), rotate->GetMemberCount() + 4);
    EXPECT_EQ(elevator->GetChunkCount(), rotate->GetChunkCount() + 1);

    // Members: the elevator's through its fields; the keys read only.
    const f32 height = 2.5f;
    EXPECT_EQ(FuncSetMember(*elevator, CFuncTreeElevator::Member_LevelHeight, &height), MwParam_Ok);
    EXPECT_EQ(elevator->GetLevelHeight(), 2.5f);
    const u32 levels = 7;
    EXPECT_EQ(FuncSetMember(*elevator, CFuncTreeElevator::Member_LevelCount, &levels), MwParam_Ok);
    EXPECT_EQ(elevator->GetLevelCount(), 7u);
    EXPECT_EQ(FuncGetNodMember(*sequence, CFuncTreeSubVisualSequence::Member_SubKeys),
              sequence->GetSubKeys());
    CMwNodRef<CFuncKeysNatural> stranger = new CFuncKeysNatural;
    // Setting the keys member to another node is refused. The sequence's own keys stay held once,
    // so neither the read above nor the failed set kept a reference.
    EXPECT_NE(FuncSetMember(*sequence, CFuncTreeSubVisualSequence::Member_SubKeys, stranger.Get()),
              MwParam_Ok);
    EXPECT_EQ(sequence->GetSubKeys()->GetRefCount(), 1u);
}

// Each function is saved and loaded in the binary form and the text form, and both files are kept
// as fuzz seeds under the given name.
TEST(FuncTree, ChunksRoundTrip)
{
    CMwNodRef<CFuncTreeRotate> rotate = new CFuncTreeRotate;
    rotate->SetAxis({0.5f, -2, 3});
    for (const auto& copy : FuncRoundTrips(rotate.Get(), "tree_rotate"))
        EXPECT_EQ(copy->GetAxis(), (GmVec3{0.5f, -2, 3}));

    CMwNodRef<CFuncTreeBend> bend = new CFuncTreeBend;
    bend->SetAmplitude(0.125f);
    for (const auto& copy : FuncRoundTrips(bend.Get(), "tree_bend"))
        EXPECT_EQ(copy->GetAmplitude(), 0.125f);

    CMwNodRef<CFuncTreeElevator> elevator = new CFuncTreeElevator;
    elevator->SetLevelCount(4);
    elevator->SetLevelHeight(2.5f);
    elevator->SetMoveStepDuration(0.25f);
    elevator->SetMoveAxis({1, 0, 0});
    for (const auto& copy : FuncRoundTrips(elevator.Get(), "tree_elevator"))
    {
        EXPECT_EQ(copy->GetLevelCount(), 4u);
        EXPECT_EQ(copy->GetLevelHeight(), 2.5f);
        EXPECT_EQ(copy->GetMoveStepDuration(), 0.25f);
        EXPECT_EQ(copy->GetMoveAxis(), (GmVec3{1, 0, 0}));
    }

    CMwNodRef<CFuncTreeSubVisualSequence> sequence = new CFuncTreeSubVisualSequence;
    sequence->SetIdName("Blink");
    SetArray(sequence->GetSubKeys()->GetXs(), {0.f, 0.5f});
    SetArray(sequence->GetSubKeys()->GetNaturals(), {2u, 9u});
    for (const auto& copy : FuncRoundTrips(sequence.Get(), "tree_sub_visual_sequence"))
    {
        // The id name set below survives the round trip along with the keys.
        EXPECT_EQ(*copy->GetMwIdPtr(), *sequence->GetMwIdPtr());
        const CFuncKeysNatural* keys = copy->GetSubKeys();
        ASSERT_EQ(keys->GetKeyCount(), 2u);
        EXPECT_EQ(keys->GetXs()[1], 0.5f);
        ASSERT_EQ(keys->GetNaturals().GetCount(), 2u);
        EXPECT_EQ(keys->GetNaturals()[1], 9u);
    }
}

TEST(FuncTree, ElevatorReadsItsOlderChunkWithoutAxis)
{
    CMwNodRef<CFuncTreeElevator> source = new CFuncTreeElevator;
    source->SetLevelCount(5);
    source->SetLevelHeight(3);
    source->SetMoveStepDuration(0.75f);
    source->SetMoveAxis({1, 0, 0});
    // The newer chunk is 24 bytes: the first 12 hold the count, the height and the step duration,
    // and the axis follows them.
    std::vector<u8> bytes = FuncChunkBytes(*source, CFuncTreeElevator::ChunkLevelsAxis);
    ASSERT_EQ(bytes.size(), 24u);
    // Cutting the bytes to 12 leaves exactly the older chunk's body.
    bytes.resize(12);
    CMwNodRef<CFuncTreeElevator> old = new CFuncTreeElevator;
    CMemoryArchive in(bytes);
    EXPECT_EQ(old->ArchiveChunk(in.Get(), CFuncTreeElevator::ChunkLevels), 0u);
    // The older read uses all 12 bytes and asks for no axis.
    EXPECT_EQ(in.Stream().GetRemaining(), 0u);
    EXPECT_EQ(old->GetLevelCount(), 5u);
    EXPECT_EQ(old->GetLevelHeight(), 3.f);
    EXPECT_EQ(old->GetMoveStepDuration(), 0.75f);
    EXPECT_EQ(old->GetMoveAxis(), (GmVec3{0, 1, 0})); // the default
}

// A node has no velocity until one is set; later sets write into the same storage, so an earlier
// pointer stays valid.
TEST(FuncTree, VelocityBelongsToTheNode)
{
    CMwNodRef<CPlugTree> tree = new CPlugTree;
    EXPECT_EQ(tree->GetVelocity(), nullptr);
    tree->SetVelocity({1, 2, 3});
    const GmVec3* velocity = tree->GetVelocity();
    ASSERT_NE(velocity, nullptr);
    tree->SetVelocity({4, 5, 6});
    EXPECT_EQ(tree->GetVelocity(), velocity); // kept, overwritten
    FuncExpectVec(*velocity, 4, 5, 6);
}

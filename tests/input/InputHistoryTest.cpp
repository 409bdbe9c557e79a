// The sample history, window queries, the input map's ranges and the port's
// plain operations (on a port without devices).
#include "input/InputHistory.h"
#include "InputTestUtil.h"
#include "input/InputMap.h"
#include "input/InputPortNull.h"
#include "input/NamedEntry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Collects the stamps of read samples in read order, so a whole window can be compared with one
// expected list.
std::vector<u32> Stamps(const std::vector<SReadSample>& samples)
{
    std::vector<u32> stamps;
    for (const SReadSample& sample : samples)
        stamps.push_back(sample.m_Stamp);
    return stamps;
}

// Builds a history sample with no action; the value defaults to 0 where a test only cares about
// stamps.
CInputSample Sample(u32 stamp, u32 value = 0)
{
    return CInputSample{stamp, nullptr, value};
}
} // namespace

TEST(InputHistoryTest, ClearedHistoryHoldsOnlyTheSentinel)
{
    CInputHistory history;
    // A new history already holds one sample, the sentinel, so the count starts at 1 and not 0.
    EXPECT_EQ(history.GetCount(), 1u);
    EXPECT_EQ(history.GetNewestIndex(), CInputHistory::Capacity - 1);
    // Even the widest window reads nothing, so the sentinel is never handed out as a sample.
    EXPECT_TRUE(history.Select(0, 0xFFFFFFFFu).IsDone());
    const CInputSampleRange empty = history.Select(0, 100);
    // An empty selection carries no history and a From above its To (1 > 0), so reading it ends at
    // once.
    EXPECT_EQ(empty.m_History, nullptr);
    EXPECT_EQ(empty.m_From, 1u);
    EXPECT_EQ(empty.m_To, 0u);
}

TEST(InputHistoryTest, InsertionKeepsTimeOrderAndLaterEqualStampsAreNewer)
{
    CInputHistory history;
    history.Insert(Sample(10, 1));
    history.Insert(Sample(30, 2));
    // Two samples with stamp 20 arrive after 30; the one inserted later must read after the
    // earlier one.
    history.Insert(Sample(20, 3));
    history.Insert(Sample(20, 4));
    const auto samples = ReadRange(history.Select(0, 40));
    EXPECT_EQ(Stamps(samples), (std::vector<u32>{10, 20, 20, 30}));
    EXPECT_EQ(samples[1].m_Value, 3u);
    EXPECT_EQ(samples[2].m_Value, 4u);
}

TEST(InputHistoryTest, WindowsAreOpenBelowAndClosedAbove)
{
    CInputHistory history;
    for (u32 stamp : {5u, 10u, 15u, 20u})
        history.Insert(Sample(stamp));
    // Each case is a window (From, To]: a sample is read when From < stamp <= To. Traced on stamps
    // 5, 10, 15 and 20: (10, 10] is empty, (20, 100] drops 20 because From is excluded, and (4, 5]
    // keeps 5 because To is included.
    struct
    {
        u32 m_From;
        u32 m_To;
        std::vector<u32> m_Expected;
    } const cases[] = {
        {0, 20, {5, 10, 15, 20}}, {5, 15, {10, 15}}, {10, 10, {}}, {20, 100, {}}, {0, 4, {}}, {4, 5, {5}},
        {14, 15, {15}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Stamps(ReadRange(history.Select(c.m_From, c.m_To))), c.m_Expected)
            << "(" << c.m_From << ", " << c.m_To << "]";
}

TEST(InputHistoryTest, FullRingDropsTheOldestOrTheTooOldSample)
{
    CInputHistory history;
    // Stamps 10, 20, ... up to (Capacity - 1) × 10 fill, in time order, every slot left beside the
    // sentinel.
    for (u32 stamp = 1; stamp < CInputHistory::Capacity; ++stamp)
        history.Insert(Sample(stamp * 10)); // with the sentinel: full
    ASSERT_EQ(history.GetCount(), CInputHistory::Capacity);

    history.Insert(Sample(5)); // older than every stored sample but the sentinel
    EXPECT_EQ(history.GetCount(), CInputHistory::Capacity);
    auto samples = ReadRange(history.Select(0, 0xFFFFFFFFu));
    ASSERT_EQ(samples.size(), CInputHistory::Capacity);
    EXPECT_EQ(samples.front().m_Stamp, 5u); // it replaced the sentinel, the oldest

    history.Insert(Sample(1)); // older than all: dropped
    samples = ReadRange(history.Select(0, 0xFFFFFFFFu));
    EXPECT_EQ(samples.front().m_Stamp, 5u);

    history.Insert(Sample(100000)); // newer than all: the oldest goes
    samples = ReadRange(history.Select(0, 0xFFFFFFFFu));
    EXPECT_EQ(samples.front().m_Stamp, 10u);
    EXPECT_EQ(samples.back().m_Stamp, 100000u);

    history.Insert(Sample(15)); // in the middle of a full ring: the oldest goes
    samples = ReadRange(history.Select(0, 0xFFFFFFFFu));
    // With 10 dropped, 15 sits before 20, so the three oldest read 15, 20, 30.
    EXPECT_EQ(Stamps({samples.begin(), samples.begin() + 3}), (std::vector<u32>{15, 20, 30}));
}

TEST(InputMapTest, BindingsStayGroupedByDevice)
{
    CNamedEntry a(EInputKind_Button, "A", 0, 0), b(EInputKind_Button, "B", 0, 1),
        c(EInputKind_Button, "C", 0, 2), d(EInputKind_Button, "D", 0, 3), e(EInputKind_Button, "E", 0, 4);
    // The bindings below come in mixed device order; the map still stores each device's bindings
    // together, device 0 first.
    CInputMap map(3);
    map.Bind(&a, 2, 7);
    map.Bind(&b, 0, 1);
    map.Bind(&c, 1, 5);
    map.Bind(&d, 0, 2);
    map.Bind(&e, 2, 8);
    map.Bind(&e, 3, 9); // no such device
    // The binding to device 3 is ignored because the map was made for three devices, which leaves
    // five.
    ASSERT_EQ(map.GetBindingCount(), 5u);
    const u32 counts[] = {2, 1, 2};
    // Each device's range starts where the previous one ended: firsts 0, 2 and 3 for counts 2, 1
    // and 2.
    u32 first = 0;
    for (u32 device = 0; device < 3; ++device)
    {
        EXPECT_EQ(map.GetRange(device).m_First, first) << device;
        EXPECT_EQ(map.GetRange(device).m_Count, counts[device]) << device;
        first += counts[device];
    }
    EXPECT_EQ(map.Lookup(0, 1), &b);
    EXPECT_EQ(map.Lookup(0, 2), &d);
    EXPECT_EQ(map.Lookup(1, 5), &c);
    EXPECT_EQ(map.Lookup(2, 7), &a);
    EXPECT_EQ(map.Lookup(2, 8), &e);
    // An input not bound on its device, and a device beyond the map's count, both look up to null.
    EXPECT_EQ(map.Lookup(1, 1), nullptr);
    EXPECT_EQ(map.Lookup(5, 1), nullptr);
}

class InputPortNullTest : public testing::Test
{
protected:
    // Each test gets its own null port, held by a node reference that releases it when the fixture
    // goes.
    CMwNodRef<CInputPortNull> m_Port{new CInputPortNull};
};

TEST_F(InputPortNullTest, SampleRateAndHistoryLength)
{
    EXPECT_FLOAT_EQ(m_Port->GetMaxSampleRate(), 250.0f);
    EXPECT_FLOAT_EQ(m_Port->GetMinHistoryLength(), 512.0f);
    // Each rate sets the period in whole ms: 300 gives 1000 / 300 truncated to 3; 5000 would go
    // below 1 ms and gives 1; 0.25 would give 4000 but the expected period is 1000; a zero,
    // negative or NaN rate leaves the previous period of 1.
    struct
    {
        f32 m_Rate;
        u32 m_Period;
    } const cases[] = {
        {300.0f, 3},   {1000.0f, 1}, {5000.0f, 1},
        {0.0f, 1},     {-20.0f, 1},  {std::numeric_limits<f32>::quiet_NaN(), 1}, // unchanged
        {0.25f, 1000}, {2.0f, 500},
    };
    for (const auto& c : cases)
    {
        m_Port->SetMaxSampleRate(c.m_Rate);
        EXPECT_EQ(m_Port->GetSamplePeriod(), c.m_Period) << c.m_Rate;
        EXPECT_TRUE(std::isfinite(m_Port->GetMaxSampleRate()));
    }
    m_Port->SetMinHistoryLength(1.0f);
    // With the period of 500 left by the last case, asking for a minimum of 1 gives 128 periods:
    // 128 × 500 = 64000.
    EXPECT_FLOAT_EQ(m_Port->GetMinHistoryLength(), 128.0f * 500.0f);
}

TEST_F(InputPortNullTest, DefaultMapWithoutKeyboardIsEmptyAndMapsAreRemoved)
{
    // Binding before any map has been added is ignored.
    m_Port->BindInput(nullptr, 0, 0); // no map yet: nothing
    // No default action exists before a default-kind map has been added.
    EXPECT_EQ(CInputPort::GetDefaultAction(EInputDefaultAction_Up), nullptr);
    // A default-kind map creates the default actions; this port has no devices and so no keyboard,
    // and the map gets no bindings.
    CInputMap* menu = m_Port->AddInputMap(CInputPort::MapKindDefault, "Menu");
    EXPECT_STREQ(menu->m_Name.GetText(), "Menu");
    EXPECT_EQ(menu->GetBindingCount(), 0u);
    const char* const names[] = {"Up", "Down", "Left", "Right", "Select", "Cancel"};
    // The default actions are indexed by their enum value, and each one's id equals that index.
    for (u32 id = 0; id < EInputDefaultAction_Count; ++id)
    {
        const CNamedEntry* action = CInputPort::GetDefaultAction(id);
        ASSERT_NE(action, nullptr);
        EXPECT_STREQ(action->m_Name.GetText(), names[id]);
        EXPECT_EQ(action->m_Id, id);
        EXPECT_EQ(action->m_Kind, EInputKind_Button);
    }

    CInputMap* race = m_Port->AddInputMap(0, "Race");
    m_Port->SetInputMap(race);
    // A map the port does not hold: removing it changes neither the count nor the active map.
    CInputMap foreign(0);
    m_Port->RemoveInputMap(&foreign);
    EXPECT_EQ(m_Port->GetMapCount(), 2u);
    EXPECT_EQ(m_Port->GetActiveMap(), race);
    // Removing the active map also clears the active map.
    m_Port->RemoveInputMap(race);
    EXPECT_EQ(m_Port->GetActiveMap(), nullptr);
    EXPECT_EQ(m_Port->GetMapCount(), 1u);
    EXPECT_EQ(m_Port->GetMap(0), menu);
    m_Port->RemoveAllInputMaps();
    EXPECT_EQ(m_Port->GetMapCount(), 0u);
}

TEST_F(InputPortNullTest, NextSampleRangeCountsFrames)
{
    m_Port->RestartHistory(EInputHistoryMode_FrameCount);
    EXPECT_EQ(m_Port->GetMode(), EInputHistoryMode_FrameCount);
    EXPECT_TRUE(m_Port->GetNextSampleRange().IsDone());
    // One call after the restart has advanced the frame count from 1 to 2.
    EXPECT_EQ(m_Port->GetFrameCount(), 2u);
}

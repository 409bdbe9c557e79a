// The periodic clock: waves, install and resume, runs and their loop counts,
// the phase and period setters, computed members, chunks (with the periods
// and phases of bad files) and the motion engine that makes it.
#include "anim/MotionCmdBase.h"
#include "anim/MotionEngine.h"
#include "anim/MotionPlayer.h"
#include "anim/MotionTrack.h"
#include "foundation/MwArchiveTestUtil.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/param/MwMemberPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using W = CMotionCmdBase::EWave;

// A clock in frame buffer 16 reading the fixture's time word.
class MotionClock : public CSchedulerFixture
{
protected:
    MotionClock() : m_Clock(new CMotionCmdBase)
    {
        m_Clock->SetScheme(CMotionPlayer::FrameScheme);
        m_Clock->SetTimeSource(&m_Now);
    }
    ~MotionClock() override { m_Clock->Uninstall(); }

    // Install at time t.
    void InstallAt(u32 t)
    {
        m_Now = t;
        m_Clock->Install();
    }
    // One run at time t; the normed value.
    f32 RunAt(u32 t)
    {
        m_Now = t;
        m_Clock->Run();
        return m_Clock->GetNormedValue();
    }
    void UninstallAt(u32 t)
    {
        m_Now = t;
        m_Clock->Uninstall();
    }

    u32 m_Now = 0;
    CMwNodRef<CMotionCmdBase> m_Clock;
};

// The bytes of a clock body: one chunk (id, then words written by the
// writer), then the end id.
template <class Writer>
std::vector<u8> ClockChunk(u32 chunkId, Writer writer)
{
    CMemoryArchive out;
    out.Get().WriteNat32(&chunkId);
    writer(out.Get());
    u32 end = MwChunk_End;
    out.Get().WriteNat32(&end);
    return out.Bytes();
}

// The older form: L, Q and the chunk's further fields (wave Saw, not once, O).
std::vector<u8> RateChunk(u32 length, f32 rate, s32 offset)
{
    return ClockChunk(0x0802A003,
                      [&](CClassicArchive& ar)
                      {
                          u32 wave = W::EWave_SawTooth;
                          u32 once = 0;
                          ar.WriteNat32(&length);
                          ar.WriteReal(&rate);
                          ar.WriteNat32(&wave);
                          ar.WriteBool(&once);
                          ar.WriteInt32(&offset);
                      });
}

void ReadClock(CMotionCmdBase& clock, const std::vector<u8>& bytes)
{
    CMemoryArchive in(bytes);
    clock.Archive(in.Get());
}
} // namespace

TEST_F(MotionClock, WavesAtAFreshInstallAndAtAOnceEnd)
{
    struct SCase
    {
        u32 m_Wave;
        f32 m_AtStart;
        f32 m_AtOnceEnd;
    };
    const SCase cases[] = {
        {W::EWave_Sin, 0.5f, 0.5f},           {W::EWave_Triangle, 0.f, 0.f},
        {W::EWave_Square, 0.f, 1.f},          {W::EWave_SawTooth, 0.f, 1.f},
        {W::EWave_InverseSawTooth, 1.f, 0.f}, {17u, 0.f, 1.f}, // any other wave: t
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CMotionCmdBase> clock(new CMotionCmdBase);
        u32 now = 2345;
        clock->SetScheme(CMotionPlayer::FrameScheme);
        clock->SetTimeSource(&now);
        clock->SetWaveType(c.m_Wave);
        clock->SetOnce(true);
        clock->Install();
        EXPECT_NEAR(clock->GetNormedValue(), c.m_AtStart, 1e-6f) << c.m_Wave;
        now += 400;
        clock->Run();
        EXPECT_EQ(clock->GetLoopCount(), 0u);
        now += 600; // the loop's end
        clock->Run();
        EXPECT_EQ(clock->GetLoopCount(), 1u);
        EXPECT_NEAR(clock->GetNormedValue(), c.m_AtOnceEnd, 1e-6f) << c.m_Wave;
        clock->Uninstall();
    }
    // Triangle's top and Sin's quarter, single precision pi.
    EXPECT_EQ(CMotionCmdBase::Wave(W::EWave_Triangle, 0.5f), 1.f);
    EXPECT_EQ(CMotionCmdBase::Wave(W::EWave_Sin, 0.25f), (std::sin(2.f * 3.1415927f * 0.25f) + 1.f) * 0.5f);
}

TEST_F(MotionClock, PauseResumesWhereItStoppedUnlessThePhaseIsAbsolute)
{
    InstallAt(100);
    EXPECT_EQ(m_Clock->GetNormedValue(), 0.f);
    EXPECT_NEAR(RunAt(400), 0.3f, 1e-6f);
    UninstallAt(400);
    EXPECT_EQ(m_Clock->GetResumePosition() % 1000u, 300u);
    InstallAt(98765); // any time later
    EXPECT_NEAR(m_Clock->GetNormedValue(), 0.3f, 1e-6f);
    EXPECT_NEAR(RunAt(98865), 0.4f, 1e-6f) << "only the running time counts";
    UninstallAt(98865);

    // Locked to absolute time: (T + P x phase) mod P wherever it is.
    m_Clock->SetAbsolutePhase(true);
    m_Clock->SetPhase(0.25f);
    InstallAt(5000);
    EXPECT_NEAR(m_Clock->GetNormedValue(), 0.25f, 1e-6f);
    EXPECT_NEAR(RunAt(5100), 0.35f, 1e-6f);
    UninstallAt(5100);
    InstallAt(7480);
    EXPECT_NEAR(m_Clock->GetNormedValue(), 0.73f, 1e-6f);
}

// The phase is recomputed from whole ms: a clock resumed on a period
// boundary reads exactly 0 and trunc(P x phase) never lands short.
TEST_F(MotionClock, ResumeIsExactToTheMillisecond)
{
    const u32 later = 3000000000u;
    for (u32 period : {3u, 7u, 1000u, 999983u})
    {
        for (u32 stop : {0u, 1u, period / 3, period - 1, period, 2 * period + 5})
        {
            CMwNodRef<CMotionCmdBase> clock(new CMotionCmdBase);
            clock->SetScheme(CMotionPlayer::FrameScheme);
            clock->SetPeriod(period);
            u32 now = 0;
            clock->SetTimeSource(&now);
            clock->Install();
            now = stop;
            clock->Uninstall();
            now = later;
            clock->Install();
            const u32 offset = static_cast<u32>((u64{stop % period} + period - later % period) % period);
            EXPECT_EQ(CMotionCmdBase::PeriodPart(period, clock->GetPhase()), offset) << period << " " << stop;
            EXPECT_EQ(clock->GetNormedValue(), static_cast<f32>(stop % period) / static_cast<f32>(period));
            clock->Uninstall();
        }
    }
}

TEST_F(MotionClock, LoopCountsOfLongFramesAndTimeGoingBack)
{
    InstallAt(0);
    RunAt(900);
    EXPECT_EQ(m_Clock->GetLoopCount(), 0u);
    RunAt(2100); // two period ends in one run
    EXPECT_EQ(m_Clock->GetLoopCount(), 2u);
    EXPECT_NEAR(m_Clock->GetNormedValue(), 0.1f, 1e-6f);
    RunAt(1500); // back in time
    EXPECT_EQ(m_Clock->GetLoopCount(), 0u);
    RunAt(2000);
    EXPECT_EQ(m_Clock->GetLoopCount(), 1u);
    EXPECT_EQ(m_Clock->GetNormedValue(), 0.f) << "not once: the new loop's start";
}

TEST_F(MotionClock, SetPhaseOnAStoppedOrPlayingClock)
{
    // Stopped: the place moves to the fraction (clamped: 1.5 is the period's
    // end) and the value is the wave of the request.
    InstallAt(0);
    UninstallAt(1200);
    m_Clock->SetPhase(1.5f);
    EXPECT_EQ(m_Clock->GetPhase(), 1.f);
    EXPECT_EQ(m_Clock->GetNormedValue(), 1.5f);
    EXPECT_EQ(m_Clock->GetResumePosition(), 2000u);
    InstallAt(50);
    EXPECT_EQ(m_Clock->GetNormedValue(), 0.f);
    UninstallAt(50);
    m_Clock->SetPhase(0.6f);
    EXPECT_EQ(m_Clock->GetResumePosition(), 1600u);
    InstallAt(777);
    EXPECT_NEAR(m_Clock->GetNormedValue(), 0.6f, 1e-6f);

    // Playing without the absolute phase: ignored.
    const f32 phase = m_Clock->GetPhase();
    m_Clock->SetPhase(0.1f);
    EXPECT_EQ(m_Clock->GetPhase(), phase);
    EXPECT_NEAR(RunAt(877), 0.7f, 1e-6f);
}

TEST_F(MotionClock, SetPeriodKeepsTheValueAndTakesZeroAsOne)
{
    InstallAt(300);
    const f32 before = RunAt(2300 + 130);
    m_Clock->SetPeriod(500);
    EXPECT_EQ(m_Clock->GetPeriod(), 500u);
    EXPECT_NEAR(RunAt(2430), before, 2e-3f);
    EXPECT_EQ(m_Clock->GetLoopCount(), 0u) << "the loop index follows the new period";
    m_Clock->SetPeriod(3000); // longer: ms - P positive
    EXPECT_NEAR(RunAt(2430), before, 2e-3f);
    m_Clock->SetPeriod(0);
    EXPECT_EQ(m_Clock->GetPeriod(), 1u);
}

// A clock whose player has no owner reads no time: installing and running it
// change nothing, and SetPeriod takes the time as 0.
TEST_F(MotionClock, WithoutATimeSourceNothingIsRead)
{
    CMwNodRef<CMotionCmdBase> clock(new CMotionCmdBase);
    clock->SetScheme(CMotionPlayer::FrameScheme);
    clock->SetPhase(0.4f);
    clock->Install();
    EXPECT_NEAR(clock->GetNormedValue(), 0.4f, 1e-6f);
    clock->Run();
    EXPECT_NEAR(clock->GetNormedValue(), 0.4f, 1e-6f);
    Frame(500);
    EXPECT_NEAR(clock->GetNormedValue(), 0.4f, 1e-6f);
    clock->SetPeriod(500);
    EXPECT_NEAR(clock->GetPhase(), 0.4f, 1e-6f) << "time 0: the phase stays";
    clock->Uninstall();
}

TEST_F(MotionClock, ComputedMembers)
{
    InstallAt(0);
    RunAt(250);
    CMwMemberPath path;
    CMwValueHolder out;
    path.SetFromMemberIds({CMotionCmdBase::MemberValue});
    ASSERT_EQ(m_Clock->ParamGet(&path, &out), MwParam_Ok);
    EXPECT_NEAR(*static_cast<const f32*>(out.m_Value), 0.25f, 1e-6f) << "P x value x 0.001 s";
    path.SetFromMemberIds({CMotionCmdBase::MemberPeriod});
    const f32 seconds = 2.5f;
    ASSERT_EQ(m_Clock->ParamSet(&path, &seconds), MwParam_Ok);
    EXPECT_EQ(m_Clock->GetPeriod(), 2500u);
    path.SetFromMemberIds({CMotionCmdBase::MemberPeriod});
    ASSERT_EQ(m_Clock->ParamGet(&path, &out), MwParam_Ok);
    EXPECT_NEAR(*static_cast<const f32*>(out.m_Value), 2.5f, 1e-6f);
    path.SetFromMemberIds({CMotionCmdBase::MemberLoopCount});
    ASSERT_EQ(m_Clock->ParamGet(&path, &out), MwParam_Ok);
    EXPECT_EQ(*static_cast<const u32*>(out.m_Value), 0u);

    // Phase goes through SetPhase: absolute, stored clamped.
    m_Clock->SetAbsolutePhase(true);
    path.SetFromMemberIds({CMotionCmdBase::MemberPhase});
    const f32 phase = 7.f;
    ASSERT_EQ(m_Clock->ParamSet(&path, &phase), MwParam_Ok);
    EXPECT_EQ(m_Clock->GetPhase(), 1.f);
    ASSERT_EQ(m_Clock->GetMemberCount(), 9u);
    EXPECT_EQ(m_Clock->GetMemberId(0), CMwNod::IdNameMemberId);
    EXPECT_EQ(m_Clock->GetMemberId(1), CMotionCmdBase::MemberPeriod);
    EXPECT_EQ(m_Clock->GetMemberId(8), CMotionCmdBase::MemberLoopCount);
}

TEST_F(MotionClock, ChunksOfEveryForm)
{
    // The current form, written and read back.
    m_Clock->SetPeriod(750);
    m_Clock->SetWaveType(W::EWave_Square);
    m_Clock->SetOnce(true);
    m_Clock->SetAbsolutePhase(true);
    m_Clock->SetPhase(0.125f);
    CMemoryArchive out;
    m_Clock->Archive(out.Get());
    CMwNodRef<CMotionCmdBase> copy(new CMotionCmdBase);
    ReadClock(*copy, out.Bytes());
    EXPECT_EQ(copy->GetPeriod(), 750u);
    EXPECT_EQ(copy->GetPhase(), 0.125f);
    EXPECT_EQ(copy->GetWaveType(), u32(W::EWave_Square));
    EXPECT_TRUE(copy->IsOnce());
    EXPECT_TRUE(copy->IsAbsolutePhase());

    // The older forms: period trunc(L / Q), phase O / L.
    ReadClock(*copy, RateChunk(2000, 2.f, 500));
    EXPECT_EQ(copy->GetPeriod(), 1000u);
    EXPECT_EQ(copy->GetPhase(), 0.25f);
    struct SCase
    {
        u32 m_Length;
        f32 m_Rate;
        u32 m_Period;
    };
    const SCase cases[] = {
        {3001, 2.f, 1500},
        {2000, 0.f, 1000},
        {2000, -1.f, 1000},
        {2000, std::numeric_limits<f32>::quiet_NaN(), 1000},
        {2000, std::numeric_limits<f32>::infinity(), 0},
        {4000000000u, 1e-6f, 1000}, // beyond the u32 range
    };
    for (const SCase& c : cases)
    {
        ReadClock(*copy, RateChunk(c.m_Length, c.m_Rate, 7));
        EXPECT_EQ(copy->GetPeriod(), c.m_Period) << c.m_Length << " / " << c.m_Rate;
    }
    ReadClock(*copy, RateChunk(0, 2.f, 500));
    EXPECT_EQ(copy->GetPhase(), 0.f) << "L = 0: phase 0";

    // A first form without the offset keeps the phase it had.
    ReadClock(*copy, ClockChunk(0x0802A000,
                                [](CClassicArchive& ar)
                                {
                                    u32 length = 900;
                                    f32 rate = 1.f;
                                    ar.WriteNat32(&length);
                                    ar.WriteReal(&rate);
                                }));
    EXPECT_EQ(copy->GetPeriod(), 900u);
}

// A period of 0 and phases that are not numbers come from files: no
// division by zero, no conversion out of range.
TEST_F(MotionClock, BadPeriodsAndPhasesFromFiles)
{
    const f32 phases[] = {std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity(), -1e30f,
                          1e30f, -0.75f};
    for (f32 phase : phases)
    {
        ReadClock(*m_Clock, ClockChunk(CMotionCmdBase::ClassId + 1,
                                       [&](CClassicArchive& ar)
                                       {
                                           u32 period = 0;
                                           u32 wave = W::EWave_SawTooth;
                                           u32 once = 0;
                                           u32 absolute = 1;
                                           ar.WriteNat32(&period);
                                           ar.WriteReal(&phase);
                                           ar.WriteNat32(&wave);
                                           ar.WriteBool(&once);
                                           ar.WriteBool(&absolute);
                                       }));
        EXPECT_EQ(m_Clock->GetPeriod(), 0u);
        InstallAt(12345);
        EXPECT_EQ(m_Clock->GetPeriod(), 1000u) << "installed: 1000 ms";
        const f32 value = RunAt(12845);
        EXPECT_TRUE(value >= 0.f && value < 1.f) << phase;
        UninstallAt(13000);
    }

    // Stopped, relative phase, period 0: SetPhase and SetPeriod divide by 1000.
    CMwNodRef<CMotionCmdBase> clock(new CMotionCmdBase);
    ReadClock(*clock, ClockChunk(CMotionCmdBase::ClassId,
                                 [](CClassicArchive& ar)
                                 {
                                     u32 words[2] = {0, 0};
                                     f32 phase = 0.f;
                                     u32 wave = W::EWave_SawTooth;
                                     ar.WriteNat32(&words[0]);
                                     ar.WriteReal(&phase);
                                     ar.WriteNat32(&wave);
                                     ar.WriteBool(&words[1]);
                                 }));
    EXPECT_EQ(clock->GetPeriod(), 0u);
    clock->SetPhase(0.5f);
    EXPECT_EQ(clock->GetResumePosition(), 500u);
    ReadClock(*clock, ClockChunk(CMotionCmdBase::ClassId,
                                 [](CClassicArchive& ar)
                                 {
                                     u32 zero = 0;
                                     f32 phase = 0.5f;
                                     ar.WriteNat32(&zero);
                                     ar.WriteReal(&phase);
                                     ar.WriteNat32(&zero);
                                     ar.WriteBool(&zero);
                                 }));
    u32 now = 4000;
    clock->SetTimeSource(&now);
    clock->SetPeriod(250);
    EXPECT_EQ(clock->GetPeriod(), 250u);
    EXPECT_TRUE(std::isfinite(clock->GetPhase()));
}

TEST_F(MotionClock, TheEngineMakesTheMotionClasses)
{
    CMwNodRef<CMotionEngine> engine(new CMotionEngine);
    EXPECT_EQ(engine->GetInstanceListCount(), 3u);
    struct SCase
    {
        u32 m_Id;
        u32 m_Made; // class id of the node made, 0 for none
    };
    const SCase cases[] = {
        {0x08029000, CMotionCmdBase::ClassId},
        {0x0802A000, CMotionCmdBase::ClassId},
        {0x08034000, CMotionPlayer::ClassId},
        {0x08033000, CMotionTrack::ClassId},
        {0x08001000, 0},
        {0x08031000, 0}, // abstract
        {0x08043000, 0},
        {0x08045000, 0}, // through their class records only
        {0x05008000, 0},
        {0x0804B000, 0},
    };
    for (const SCase& c : cases)
    {
        CMwNod* out = reinterpret_cast<CMwNod*>(1);
        CMwNodRef<CMwNod> made(engine->CreateNodByClassId(c.m_Id, &out));
        EXPECT_EQ(out, made.Get());
        if (c.m_Made == 0)
            EXPECT_EQ(made.Get(), nullptr) << std::hex << c.m_Id;
        else
        {
            ASSERT_NE(made.Get(), nullptr) << std::hex << c.m_Id;
            EXPECT_EQ(made->GetClassId(), c.m_Made);
        }
    }
    const SMwFactoryEntry* older = CMotionEngine::FindFactory(0x0802A000);
    ASSERT_NE(older, nullptr);
    EXPECT_STREQ(older->m_Name, "CMotionCmdBase");
}

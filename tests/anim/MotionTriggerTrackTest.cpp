// Trigger tracks: which keys a run plays for the clock's value and loop
// count, the command keys (a command installed, a script run once on the
// owner), the keys' setters, members and chunk.
#include "anim/FuncKeysCmd.h"
#include "anim/FuncKeysReal.h"
#include "anim/FuncKeysRoundTrip.h"
#include "anim/MotionCmdBase.h"
#include "anim/MotionEngine.h"
#include "anim/MotionPlayCmd.h"
#include "anim/MotionPlaySound.h"
#include "anim/MotionPlaySoundMobil.h"
#include "anim/MotionPlayer.h"
#include "foundation/FuzzSeed.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/MwTestPaths.h"
#include "script/MwCmdBlockMain.h"
#include "script/MwCmdInst.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using namespace MwTestPaths;

constexpr u32 NoKey = CMotionPlay::NoKey;

void SetTimes(CFuncKeys& keys, const std::vector<f32>& times)
{
    keys.GetXs().SetCount(static_cast<u32>(times.size()));
    for (u32 i = 0; i < times.size(); ++i)
        keys.GetXs()[i] = times[i];
}

// A trigger track that records the keys it plays.
class CRecordingPlay : public CMotionPlay
{
public:
    CFuncKeys* GetKeys() const override { return m_Keys.Get(); }
    void PlayKey(u32 key) override { m_Played.push_back(key); }

    CMwNodRef<CFuncKeys> m_Keys;
    std::vector<u32> m_Played;
};

TEST(MotionTrigger, PlaysEveryKeyPassedOnceInOrder)
{
    struct SRun
    {
        f32 m_Value;
        u32 m_Loops;
        std::vector<u32> m_Played;
        u32 m_Last; // the last played key after the run
        bool m_Once = false;
    };
    struct SCase
    {
        const char* m_What;
        std::vector<SRun> m_Runs;
    };
    // Keys at 0.2, 0.5 and 0.8 of the loop.
    const SCase cases[] = {
        {"one run from the start to 0.6 plays 0.2 then 0.5", {{0.6f, 0, {0, 1}, 1}}},
        {"the first key plays at the start of the loop", {{0.05f, 0, {0}, 0}, {0.3f, 0, {}, 0}}},
        {"a key plays when passed, once", {{0.6f, 0, {0, 1}, 1}, {0.7f, 0, {}, 1}, {0.85f, 0, {2}, 2}}},
        // At a key's very time the search answers the key before it when it
        // starts there (the interval up to the key is met first).
        {"at a key's time from the key before", {{0.6f, 0, {0, 1}, 1}, {0.8f, 0, {}, 1}, {0.81f, 0, {2}, 2}}},
        {"across a loop end, the key at 0.8 not played yet, then the first",
         {{0.6f, 0, {0, 1}, 1}, {0.1f, 1, {2, 0}, 0}}},
        {"across a loop end after the key at 0.8 played: only the first",
         {{0.6f, 0, {0, 1}, 1}, {0.9f, 0, {2}, 2}, {0.1f, 1, {0}, 0}}},
        {"several loops skipped: every key once more, not once a loop",
         {{0.6f, 0, {0, 1}, 1}, {0.55f, 7, {2, 0, 1, 2, 0, 1}, 1}}},
        {"two loops: the same", {{0.3f, 0, {0}, 0}, {0.3f, 2, {1, 2, 0, 1, 2, 0}, 0}}},
        {"back within the loop: nothing, then the keys after it again",
         {{0.9f, 0, {0, 1, 2}, 2}, {0.3f, 0, {}, 0}, {0.6f, 0, {1}, 1}}},
        {"beyond the last key: up to the last", {{1.0f, 0, {0, 1, 2}, 2}, {1.0f, 0, {}, 2}}},
        // A once-clock ends at the value 1 of the loop that ended.
        {"a once-clock's end plays the rest of its loop, no key of a next one",
         {{0.6f, 0, {0, 1}, 1, true}, {1.0f, 1, {2}, NoKey, true}}},
        {"a once-clock's end with every key played",
         {{0.9f, 0, {0, 1, 2}, 2, true}, {1.0f, 1, {}, NoKey, true}}},
        {"a once-clock played again starts from the first key",
         {{0.9f, 0, {0, 1, 2}, 2, true}, {1.0f, 1, {}, NoKey, true}, {0.0f, 0, {0}, 0, true}}},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CRecordingPlay> track = new CRecordingPlay;
        EXPECT_EQ(track->GetLastPlayedKey(), NoKey);
        track->m_Keys = new CFuncKeys;
        SetTimes(*track->m_Keys, {0.2f, 0.5f, 0.8f});
        u32 step = 0;
        for (const SRun& run : c.m_Runs)
        {
            track->m_Played.clear();
            track->PlayPassedKeys(run.m_Value, run.m_Loops, run.m_Once);
            EXPECT_EQ(track->m_Played, run.m_Played) << c.m_What << ", run " << step;
            EXPECT_EQ(track->GetLastPlayedKey(), run.m_Last) << c.m_What << ", run " << step;
            ++step;
        }
    }
}

TEST(MotionTrigger, TheEngineMakesTheTriggerTracks)
{
    CMwNodRef<CMotionEngine> engine(new CMotionEngine);
    const u32 ids[] = {CMotionPlaySound::ClassId, CMotionPlaySoundMobil::ClassId, CMotionPlayCmd::ClassId};
    for (u32 id : ids)
    {
        CMwNodRef<CMwNod> made(engine->CreateNodByClassId(id, nullptr));
        ASSERT_NE(made.Get(), nullptr) << std::hex << id;
        EXPECT_EQ(made->GetClassId(), id);
    }
    // The trigger tracks' base is abstract.
    EXPECT_EQ(CMwNodRef<CMwNod>(engine->CreateNodByClassId(CMotionPlay::ClassId, nullptr)).Get(), nullptr);
}

TEST(MotionTrigger, NoKeysPlayNothingAndTheDurationIsTheLastKeyTime)
{
    CMwNodRef<CRecordingPlay> track = new CRecordingPlay;
    f32 duration = -1.0f;
    EXPECT_FALSE(track->GetDuration(duration));
    track->PlayPassedKeys(0.5f, 3);
    track->m_Keys = new CFuncKeys;
    EXPECT_FALSE(track->GetDuration(duration));
    track->PlayPassedKeys(0.5f, 3);
    EXPECT_TRUE(track->m_Played.empty());
    EXPECT_EQ(track->GetLastPlayedKey(), NoKey);

    SetTimes(*track->m_Keys, {0.25f, 0.75f});
    ASSERT_TRUE(track->GetDuration(duration));
    EXPECT_EQ(duration, 0.75f); // not the span from the first key

    // Without a player there is no clock: the run plays nothing.
    track->RunTrigger();
    EXPECT_TRUE(track->m_Played.empty());
}

// A script statement that records the node its script runs on.
class CRecordThis : public CMwCmdInst
{
public:
    explicit CRecordThis(std::vector<CMwNod*>& seen) : m_Seen(seen) {}
    void Run() override { m_Seen.push_back(GetParentBlock()->GetThisNod()); }

    std::vector<CMwNod*>& m_Seen;
};

class MotionTriggerFrames : public CSchedulerFixture
{
protected:
    MotionTriggerFrames()
    {
        m_Player->SetOwner(m_Owner.Get());
        m_Player->AddTrack(m_Track.Get());
        m_Keys = m_Track->GetKeysCmd();
    }

    // Key i at the time, holding the command.
    void SetKey(u32 i, f32 time, CMwCmd* cmd)
    {
        if (m_Keys->GetKeyCount() <= i)
        {
            m_Keys->GetXs().SetCount(i + 1);
            m_Keys->GetCmds().SetCount(i + 1);
        }
        m_Keys->GetXs()[i] = time;
        m_Keys->GetCmds()[i] = cmd;
    }

    CMwNodRef<CMwNod> m_Owner{new CMwNod};
    CMwNodRef<CMotionPlayer> m_Player{new CMotionPlayer};
    CMwNodRef<CMotionPlayCmd> m_Track{new CMotionPlayCmd};
    CFuncKeysCmd* m_Keys = nullptr;
};

TEST_F(MotionTriggerFrames, CommandKeysInstallTheirCommandAndScriptsRunOnceOnTheOwner)
{
    // The owner gave the track empty command keys.
    ASSERT_NE(m_Keys, nullptr);
    EXPECT_EQ(m_Keys->GetKeyCount(), 0u);

    CMwNodRef<CTestCmd> command = new CTestCmd("key command");
    command->SetScheme(EMwScheme_Update);
    std::vector<CMwNod*> seen;
    CMwNodRef<CMwCmdBlockMain> script = new CMwCmdBlockMain;
    script->AddCmd(new CRecordThis(seen));
    script->SetParentBlock(nullptr);
    // A block that is not a script's main block plays nothing.
    std::vector<CMwNod*> notSeen;
    CMwNodRef<CMwCmdBlock> block = new CMwCmdBlock;
    block->AddCmd(new CRecordThis(notSeen));
    block->SetScheme(EMwScheme_Update);
    SetKey(0, 0.2f, command.Get());
    SetKey(1, 0.4f, script.Get());
    SetKey(2, 0.5f, block.Get());
    SetKey(3, 0.6f, nullptr);    // a key without a command plays nothing
    m_Keys->GetXs().SetCount(5); // a key beyond the commands too
    m_Keys->GetXs()[4] = 0.7f;

    // A stopped player's clock placed at 0.65, then paused: its tracks run
    // against that frozen value.
    m_Player->GetBaseCmd()->SetPhase(0.65f);
    ASSERT_EQ(m_Player->GetBaseCmd()->GetNormedValue(), 0.65f);
    m_Player->Pause();
    Frame(16);
    EXPECT_TRUE(command->IsInstalled());
    EXPECT_EQ(seen, std::vector<CMwNod*>{m_Owner.Get()});
    EXPECT_FALSE(script->IsInstalled());
    EXPECT_FALSE(block->IsInstalled());
    EXPECT_TRUE(notSeen.empty());
    EXPECT_EQ(m_Track->GetLastPlayedKey(), 3u);

    // The installed command runs in its own buffer every frame; the paused
    // player plays no key again.
    const u32 runs = command->m_RunCount;
    Frame(16);
    Frame(16);
    EXPECT_EQ(command->m_RunCount, runs + 2);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(m_Track->GetLastPlayedKey(), 3u);

    // Stopped, the track runs no more.
    m_Player->Stop();
    m_Player->GetBaseCmd()->SetPhase(0.9f);
    Frame(16);
    EXPECT_EQ(m_Track->GetLastPlayedKey(), 3u);
    command->Uninstall();
}

TEST_F(MotionTriggerFrames, SettingNoKeysUninstallsTheTrack)
{
    m_Player->Pause();
    EXPECT_TRUE(m_Track->IsActive());
    // Setting other keys keeps it running.
    CMwNodRef<CFuncKeysCmd> other = new CFuncKeysCmd;
    m_Track->SetKeysCmd(other.Get());
    EXPECT_TRUE(m_Track->IsActive());
    EXPECT_EQ(other->GetRefCount(), 2u);
    m_Track->SetKeysCmd(nullptr);
    EXPECT_FALSE(m_Track->IsActive());
    EXPECT_EQ(other->GetRefCount(), 1u);
    Frame(16); // nothing to run
    EXPECT_EQ(m_Track->GetLastPlayedKey(), NoKey);

    // The owner set again keeps the keys there are and makes them when none.
    m_Track->SetKeysCmd(other.Get());
    m_Track->SetOwner(m_Owner.Get());
    EXPECT_EQ(m_Track->GetKeysCmd(), other.Get());
    m_Track->SetKeysCmd(nullptr);
    m_Track->SetOwner(nullptr);
    ASSERT_NE(m_Track->GetKeysCmd(), nullptr);
    EXPECT_EQ(m_Track->GetKeysCmd()->GetRefCount(), 1u);
}

TEST(MotionTrigger, KeysMembers)
{
    CMwNodRef<CMotionPlayCmd> track = new CMotionPlayCmd;
    CMwNodRef<CFuncKeysCmd> keys = new CFuncKeysCmd;
    CMwNodRef<CFuncKeys> other = new CFuncKeys;
    CMwMemberPath path;
    Fill(path, {M(CMotionPlayCmd::MemberKeysCmd)});
    ASSERT_EQ(track->ParamSet(&path, keys.Get()), 0u);
    EXPECT_EQ(track->GetKeysCmd(), keys.Get());
    Fill(path, {M(CMotionPlayCmd::MemberKeysCmd)});
    EXPECT_NE(track->ParamSet(&path, other.Get()), 0u); // not command keys
    EXPECT_EQ(track->GetKeysCmd(), keys.Get());
    // A longer path goes on to the keys.
    keys->GetXs().SetCount(1);
    const f32 time = 0.5f;
    Fill(path, {M(CMotionPlayCmd::MemberKeysCmd), M(CFuncKeys::MemberXs), I(0)});
    ASSERT_EQ(track->ParamSet(&path, &time), 0u);
    EXPECT_EQ(keys->GetXs()[0], 0.5f);
    Fill(path, {M(CMotionPlayCmd::MemberKeysCmd)});
    ASSERT_EQ(track->ParamSet(&path, nullptr), 0u);
    EXPECT_EQ(track->GetKeysCmd(), nullptr);

    // The last played key reads.
    CMwValueHolder value;
    Fill(path, {M(CMotionPlay::MemberLastPlayedKey)});
    ASSERT_EQ(track->ParamGet(&path, &value), 0u);
    EXPECT_EQ(*static_cast<const u32*>(value.m_Value), NoKey);

    // Without the sound keys' class linked, a sound track keeps none.
    CMwNodRef<CMotionPlaySound> sound = new CMotionPlaySound;
    Fill(path, {M(CMotionPlaySound::MemberKeysSound)});
    EXPECT_NE(sound->ParamSet(&path, other.Get()), 0u);
    Fill(path, {M(CMotionPlaySound::MemberSoundToRecord)});
    EXPECT_EQ(sound->ParamSet(&path, keys.Get()), 0u);
    Fill(path, {M(CMotionPlaySound::MemberSoundToRecord)});
    ASSERT_EQ(sound->ParamGet(&path, &value), 0u);
    EXPECT_EQ(value.m_Value, nullptr);
    sound->SetOwner(keys.Get());
    EXPECT_EQ(sound->GetKeysSound(), nullptr);
}

TEST(MotionTrigger, CommandKeysThroughFiles)
{
    CFuncRoundTrip files;
    CMwNodRef<CMotionPlayCmd> track = new CMotionPlayCmd;
    CMwNodRef<CFuncKeysCmd> keys = new CFuncKeysCmd;
    SetTimes(*keys, {0.25f, 0.75f});
    keys->GetCmds().SetCount(2);
    keys->GetCmds()[0] = new CMwCmdBlockMain;
    track->SetKeysCmd(keys.Get());
    for (bool text : {false, true})
    {
        const std::vector<u8> bytes = files.Save(track.Get(), text);
        WriteFuzzSeed(text ? "motion_play_cmd_text" : "motion_play_cmd_binary", bytes);
        CMwNodRef<CMwNod> loaded = files.Load(bytes);
        ASSERT_TRUE(loaded && loaded->IsKindOf(CMotionPlayCmd::ClassId)) << text;
        CMotionPlayCmd* copy = static_cast<CMotionPlayCmd*>(loaded.Get());
        ASSERT_NE(copy->GetKeysCmd(), nullptr);
        EXPECT_EQ(copy->GetKeysCmd()->GetKeyCount(), 2u);
        EXPECT_EQ(copy->GetKeysCmd()->GetXs()[1], 0.75f);
        ASSERT_NE(copy->GetKeysCmd()->GetCmd(0), nullptr);
        EXPECT_EQ(copy->GetLastPlayedKey(), NoKey);
    }

    // Keys of another class fail the read: the same bytes with the command
    // keys' class and values chunk turned into those of real keys (no value).
    CMwNodRef<CMotionPlayCmd> bare = new CMotionPlayCmd;
    CMwNodRef<CFuncKeysCmd> times = new CFuncKeysCmd;
    SetTimes(*times, {0.5f});
    bare->SetKeysCmd(times.Get());
    std::vector<u8> bytes = files.Save(bare.Get(), false);
    ASSERT_TRUE(files.Load(bytes));
    ASSERT_GT(ReplaceClassId(bytes, CFuncKeysCmd::ClassId, CFuncKeysReal::ClassId), 0u);
    EXPECT_FALSE(files.Load(bytes));
}
} // namespace

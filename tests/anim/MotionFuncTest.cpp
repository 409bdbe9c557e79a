// The function tracks of anim: the light track (its light from the owner's
// scene light, the function applied each frame with its slot, a light that
// goes away, its length, its chunk) with the player made for a bare light
// function; and the generic function track (a function's value copied into
// the owner's member each frame, refused across mismatched or empty paths,
// its function's paths emptied by SetFunc, its chunk).
#include "anim/MotionFunc.h"
#include "anim/FakeMotionSceneAccess.h"
#include "anim/FuncColor.h"
#include "anim/FuncKeysRoundTrip.h"
#include "anim/FuncLightColor.h"
#include "anim/FuncLightIntensity.h"
#include "anim/FuncSin.h"
#include "anim/MotionCmdBase.h"
#include "anim/MotionEngine.h"
#include "anim/MotionLight.h"
#include "anim/MotionPlayer.h"
#include "foundation/FuzzSeed.h"
#include "foundation/LogCapture.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/param/MwMemberPath.h"
#include "light/GxLight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
class MotionFuncTracks : public CSchedulerFixture
{
protected:
    // m_Access is declared before m_Scope, so it is built before the scope takes it in this list
    // and destroyed after it; m_Player holds the only reference to a new player.
    MotionFuncTracks() : m_Scope(m_Access), m_Player(new CMotionPlayer) {}

    // Frames of 100 ms.
    void Frames(u32 count)
    {
        // Each frame advances the scheduler by 100 ms, so Frames(3) moves the player's clock on by
        // 300 ms.
        for (u32 i = 0; i < count; ++i)
            Frame(100);
    }
    // The base command's normed value is the clock that the light and function tracks read; the
    // expected values below are computed from it.
    f32 ClockValue() const { return m_Player->GetBaseCmd()->GetNormedValue(); }

    CFakeMotionSceneAccess m_Access;
    CFakeMotionSceneAccessScope m_Scope;
    CMwNodRef<CMotionPlayer> m_Player;
};

// The path of the member ids, the first first, then a component index when
// one is given.
void SetPath(CMwMemberPath& path, std::initializer_list<u32> ids, s32 component = -1)
{
    // The ids become the path's entries in the order given; {MemberColor1} with component 1 gives
    // two entries, the member then the index.
    path.SetFromMemberIds(ids);
    if (component >= 0)
    {
        // Room for one more entry is made before the index is appended.
        path.Reserve(path.GetCount() + 1);
        path.Append(static_cast<uptr>(component), MwPathKind_Index);
    }
    // The tests reset the cursor again before reusing a path after ParamSet, so the path is read
    // from its start.
    path.ResetCursor();
}

// The path of the member ids (empty for none).
void SetIds(CMwMemberPath& path, const std::vector<u32>& ids)
{
    // With an empty list only Reserve(0) runs; the "no ... path" cases rely on this to leave the
    // path with no entries.
    path.Reserve(0);
    if (!ids.empty())
        path.SetFromMemberIds(static_cast<u32>(ids.size()), ids.data());
}

u32 CountOf(const std::string& text, const std::string& part)
{
    u32 n = 0;
    // The search resumes one character after each hit, so overlapping matches count: "aaa" holds
    // "aa" twice.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}
} // namespace

// ---------------------------------------------------------------- light track

TEST_F(MotionFuncTracks, LightTrackAnimatesTheOwnersSceneLight)
{
    CMwNodRef<CMwNod> sceneLight = new CMwNod;
    CMwNodRef<GxLight> light = new GxLight;
    // The fake scene pairs the scene light node with its GxLight; the track finds the light only
    // through this pairing with the player's owner.
    m_Access.AddLight(sceneLight.Get(), light.Get());
    CMwNodRef<CFuncLightColor> func = new CFuncLightColor;
    func->SetColor0(0.0f, 0.0f, 0.0f);
    func->SetColor1(1.0f, 0.5f, 0.25f);
    CMwNodRef<CMotionLight> track = new CMotionLight;
    track->SetFuncLight(func.Get());
    EXPECT_FALSE(track->MovesOwner());
    m_Player->SetOwner(sceneLight.Get());
    m_Player->AddTrack(track.Get());
    // Adding the track to a player whose owner is a known scene light resolves the light, and the
    // track becomes its one dependant.
    EXPECT_EQ(track->GetLight(), light.Get());
    EXPECT_EQ(light->GetDependantCount(), 1u);
    EXPECT_EQ(track->GetCmd(0)->GetBuffer(), m_Core->GetSchemeBuffer(CMotionLight::RunScheme));

    m_Player->Play();
    Frames(3);
    // The colour function maps the clock through (sin(2πt)+1)/2 between Color0 and Color1; with t
    // = 0.25, c = 1, so x = 1 and y = 0.5.
    const f32 c = (std::sin(2.0f * 3.1415927f * ClockValue()) + 1.0f) * 0.5f;
    EXPECT_GT(ClockValue(), 0.0f);
    EXPECT_NEAR(light->m_Color.x, c, 1e-5f);
    EXPECT_NEAR(light->m_Color.y, 0.5f * c, 1e-5f);
    // Only the colour is driven; the intensity stays at 1.
    EXPECT_EQ(light->m_Intensity, 1.0f);

    // A flickering intensity keeps its state in the track's slot from frame
    // to frame (freed with the track).
    CMwNodRef<CFuncLightIntensity> flicker = new CFuncLightIntensity;
    flicker->SetFctType(CFuncLight::EFctType_Flick);
    track->SetFuncLight(flicker.Get());
    // Replacing the function releases the track's reference to the old one, leaving only the
    // test's.
    EXPECT_EQ(func->GetRefCount(), 1u);
    // No apply state exists until a frame has run with the flicker function.
    EXPECT_EQ(track->GetApplyState(), nullptr);
    Frames(1);
    const CFuncApplyRecord* record = track->GetApplyState().get();
    EXPECT_NE(dynamic_cast<const CFuncLightIntensityState*>(record), nullptr);
    Frames(2);
    // Two more frames reuse the same record, so the flicker keeps its state instead of starting
    // over.
    EXPECT_EQ(track->GetApplyState().get(), record);

    // The light goes away: the track uninstalls, the player plays on.
    light.Reset();
    // Dropping the last reference clears the track's light, deactivates it and uninstalls its
    // command, while the player keeps playing; the two frames after run with no light.
    EXPECT_EQ(track->GetLight(), nullptr);
    EXPECT_FALSE(track->IsActive());
    EXPECT_FALSE(track->GetCmd(0)->IsInstalled());
    EXPECT_TRUE(m_Player->IsPlaying());
    Frames(2);
}

TEST_F(MotionFuncTracks, LightTrackOnAnotherOwnerHasNoLightAndDoesNothing)
{
    CMwNodRef<CMwNod> owner = new CMwNod;
    CMwNodRef<CFuncLightColor> func = new CFuncLightColor;
    CMwNodRef<CMotionLight> track = new CMotionLight;
    track->SetFuncLight(func.Get());
    m_Player->SetOwner(owner.Get());
    m_Player->AddTrack(track.Get());
    // The owner was never registered as a scene light, so no light is found and the frames change
    // nothing.
    EXPECT_EQ(track->GetLight(), nullptr);
    m_Player->Play();
    Frames(2);
    EXPECT_TRUE(m_Player->IsPlaying());

    // A light given directly (as a mobil's builder does) is kept by an owner
    // that is not a scene light; a node that is no light is never animated.
    CMwNodRef<GxLight> light = new GxLight;
    // The intensity starts at 0.5; reading 1 after the frames shows the given track applied the
    // colour function to this light.
    light->SetColor({0.3f, 0.3f, 0.3f}, 0.5f);
    CMwNodRef<CMotionLight> given = new CMotionLight;
    given->SetLight(light.Get());
    given->SetFuncLight(func.Get());
    CMwNodRef<CMwNod> notALight = new CMwNod;
    CMwNodRef<CMotionLight> wrong = new CMotionLight;
    wrong->SetLight(notALight.Get());
    wrong->SetFuncLight(func.Get());
    m_Player->AddTrack(given.Get());
    m_Player->AddTrack(wrong.Get());
    EXPECT_EQ(given->GetLight(), light.Get());
    // Stopping and playing again restarts the player with all three tracks added.
    m_Player->Stop();
    m_Player->Play();
    Frames(2);
    EXPECT_EQ(light->m_Intensity, 1.0f);
}

TEST_F(MotionFuncTracks, LightTrackLengthAndThePlayerOfALightFunction)
{
    CMwNodRef<CMotionLight> track = new CMotionLight;
    f32 seconds = -1.0f;
    // A track without a function still reports a length, of zero seconds.
    EXPECT_TRUE(track->GetDuration(seconds));
    EXPECT_EQ(seconds, 0.0f) << "no function: 0";
    CMwNodRef<CFuncLightIntensity> func = new CFuncLightIntensity;
    func->SetPeriod(2.5f);
    track->SetFuncLight(func.Get());
    EXPECT_TRUE(track->GetDuration(seconds));
    EXPECT_EQ(seconds, 2.5f);

    // A bare light function: a player of one new light track on it.
    CMwNodRef<CMwNod> sceneLight = new CMwNod;
    CMwNodRef<GxLight> light = new GxLight;
    m_Access.AddLight(sceneLight.Get(), light.Get());
    CMotionPlayer* made = CMotionPlayer::CreateForObject(sceneLight.Get(), func.Get());
    ASSERT_NE(made, nullptr);
    // The new player comes back unreferenced; the caller must take a reference, as held does next.
    EXPECT_EQ(made->GetRefCount(), 0u);
    CMwNodRef<CMotionPlayer> held(made);
    ASSERT_EQ(held->GetTrackCount(), 1u);
    ASSERT_TRUE(held->GetTrack(0)->IsKindOf(CMotionLight::ClassId));
    auto* lightTrack = static_cast<CMotionLight*>(held->GetTrack(0));
    // The player's reference is the only one on the track it made.
    EXPECT_EQ(lightTrack->GetRefCount(), 1u);
    EXPECT_EQ(lightTrack->GetFuncLight(), func.Get());
    EXPECT_EQ(lightTrack->GetLight(), light.Get());
    // The 2.5 s period of the function becomes the player's period in milliseconds: 2500.
    EXPECT_EQ(held->GetBaseCmd()->GetPeriod(), 2500u);
    held->Play();
    Frames(5);
    EXPECT_NEAR(light->m_Intensity,
                (std::sin(2.0f * 3.1415927f * held->GetBaseCmd()->GetNormedValue()) + 1.0f) * 0.5f, 1e-5f);
}

TEST_F(MotionFuncTracks, LightTrackMembersAndChunk)
{
    CMwNodRef<CMotionLight> track = new CMotionLight;
    CMwNodRef<CFuncLightColor> func = new CFuncLightColor;
    func->SetFlickCount(6);
    CMwMemberPath path;
    SetPath(path, {CMotionLight::MemberFuncLight});
    // The light function is set through the member path, like any parameter.
    EXPECT_EQ(track->ParamSet(&path, func.Get()), u32(MwParam_Ok));
    EXPECT_EQ(track->GetFuncLight(), func.Get());
    CMwNodRef<CFuncSin> other = new CFuncSin;
    path.ResetCursor();
    // A sine function is not a light function: the set is refused and the previous function stays.
    EXPECT_NE(track->ParamSet(&path, other.Get()), u32(MwParam_Ok));
    EXPECT_EQ(track->GetFuncLight(), func.Get());
    // The function member and its chunk come last in the track's lists.
    EXPECT_EQ(track->GetMemberId(track->GetMemberCount() - 1), CMotionLight::MemberFuncLight);
    EXPECT_EQ(track->GetChunkId(track->GetChunkCount() - 1), CMotionLight::ChunkFunc);

    CFuncRoundTrip files;
    for (bool text : {false, true})
    {
        const std::vector<u8> bytes = files.Save(track.Get(), text);
        // Both encodings are written out as fuzz seeds before the copy is checked.
        WriteFuzzSeed(text ? "motion_light_text" : "motion_light_binary", bytes);
        CMwNodRef<CMotionLight> copy = files.Copy(track.Get(), text);
        ASSERT_TRUE(copy);
        ASSERT_NE(copy->GetFuncLight(), nullptr);
        EXPECT_TRUE(copy->GetFuncLight()->IsKindOf(CFuncLightColor::ClassId));
        EXPECT_EQ(copy->GetFuncLight()->GetFlickCount(), 6u);
    }

    // The function read must be a light function.
    std::vector<u8> bytes = files.Save(track.Get(), false);
    // The assert makes sure the class id was found and replaced, so the failed load comes from the
    // non-light class and not from unchanged bytes.
    ASSERT_GT(ReplaceClassId(bytes, CFuncLightColor::ClassId, CFuncColor::ClassId), 0u);
    EXPECT_FALSE(files.Load(bytes));
}

// ---------------------------------------------------------------- generic function track

// Input: the sine's In; output: its Out; owner: another node's real.
TEST_F(MotionFuncTracks, FuncTrackCopiesTheFunctionsValueIntoTheOwnerEachFrame)
{
    CMwNodRef<CFuncColor> owner = new CFuncColor;
    CMwNodRef<CFuncSin> func = new CFuncSin;
    CMwNodRef<CMotionFunc> track = new CMotionFunc;
    track->SetFunc(func.Get());
    SetPath(track->GetInputPath(), {CFuncSin::MemberIn});
    SetPath(track->GetOutputPath(), {CFuncSin::MemberOut});
    SetPath(track->GetOwnerPath(), {CFuncColor::MemberBlend});
    // Unlike the light track, this track writes into its owner.
    EXPECT_TRUE(track->MovesOwner());
    m_Player->SetOwner(owner.Get());
    m_Player->AddTrack(track.Get());
    EXPECT_EQ(track->GetCmd(0)->GetBuffer(), m_Core->GetSchemeBuffer(CMotionFunc::RunScheme));
    m_Player->Play();
    for (u32 i = 0; i < 4; ++i)
    {
        Frames(1);
        // The track's clock follows the player's base command exactly.
        EXPECT_EQ(track->GetClockValue(), ClockValue());
        EXPECT_EQ(func->GetIn(), ClockValue());
        // The owner's real is the sine's output for the clock fed to In, so the comparison is
        // exact.
        EXPECT_EQ(owner->GetBlend(), std::sin(ClockValue())) << i;
    }
    EXPECT_GT(owner->GetBlend(), 0.0f);

    // A component of a colour takes a real too.
    SetPath(track->GetOwnerPath(), {CFuncColor::MemberColor1}, 1);
    Frames(1);
    EXPECT_EQ(owner->GetColor1()[1], std::sin(ClockValue()));
    EXPECT_EQ(owner->GetColor1()[0], 1.0f);
}

TEST_F(MotionFuncTracks, FuncTrackDoesNothingAcrossMismatchedOrEmptyPaths)
{
    CMwNodRef<CFuncColor> owner = new CFuncColor;
    owner->SetColor0(0.5f, 0.5f, 0.5f);
    CMwNodRef<CFuncColor> func = new CFuncColor;
    CMwNodRef<CMotionFunc> track = new CMotionFunc;
    // The owner is set on the track directly, with no player; RunAt drives it.
    track->SetOwner(owner.Get());
    struct SCase
    {
        const char* m_What;
        std::vector<u32> m_Input;
        std::vector<u32> m_Output;
        std::vector<u32> m_Owner;
        bool m_Copies;
    };
    const u32 blend = CFuncColor::MemberBlend;
    const u32 colour0 = CFuncColor::MemberColor0;
    const u32 out = CFuncColor::MemberOutColor;
    // The id name member is a string, not a real or a colour.
    const u32 id = CMwNod::IdNameMemberId;
    const SCase cases[] = {
        {"a colour into a colour", {blend}, {out}, {colour0}, true},
        {"a colour into a real", {blend}, {out}, {blend}, false},
        {"a real into a colour", {blend}, {blend}, {colour0}, false},
        {"a colour as the input", {colour0}, {out}, {colour0}, false},
        {"a string as the output", {blend}, {id}, {colour0}, false},
        {"no input path", {}, {out}, {colour0}, false},
        {"no output path", {blend}, {}, {colour0}, false},
        {"no owner path", {blend}, {out}, {}, false},
    };
    for (const SCase& c : cases)
    {
        owner->SetColor0(0.5f, 0.5f, 0.5f);
        func->SetColor0(0.0f, 0.0f, 0.0f);
        func->SetColor1(1.0f, 1.0f, 1.0f);
        // SetFunc empties the input and output paths, so it runs before the paths are set again
        // for each case.
        track->SetFunc(func.Get());
        SetIds(track->GetInputPath(), c.m_Input);
        SetIds(track->GetOutputPath(), c.m_Output);
        SetIds(track->GetOwnerPath(), c.m_Owner);
        // The colour function blends Color0 (0) and Color1 (1) by its Blend input; 0.25 fed in
        // gives 0.25 out, which only the matching case copies into the owner's Color0.
        track->RunAt(0.25f);
        EXPECT_EQ(owner->GetColor0()[0], c.m_Copies ? 0.25f : 0.5f) << c.m_What;
        // No case writes the owner's Blend, not even the one aimed at that real.
        EXPECT_EQ(owner->GetBlend(), 0.0f) << c.m_What;
    }

    // The refusal is logged once per track.
    CMwNodRef<CMotionFunc> fresh = new CMotionFunc;
    fresh->SetOwner(owner.Get());
    fresh->SetFunc(func.Get());
    CLogCapture log;
    for (u32 i = 0; i < 3; ++i)
        fresh->RunAt(0.5f);
    EXPECT_EQ(CountOf(log.Text(), "CMotionFunc"), 1u) << log.Text();
}

TEST_F(MotionFuncTracks, FuncTrackSetFuncEmptiesTheFunctionsPaths)
{
    CMwNodRef<CMotionFunc> track = new CMotionFunc;
    SetPath(track->GetInputPath(), {CFuncSin::MemberIn});
    SetPath(track->GetOutputPath(), {CFuncSin::MemberOut});
    SetPath(track->GetOwnerPath(), {CFuncColor::MemberBlend});
    CMwNodRef<CFuncSin> func = new CFuncSin;
    CMwMemberPath path;
    SetPath(path, {CMotionFunc::MemberFunc});
    // Setting the function through its member empties the input and output paths, which belong to
    // the function; the owner path is kept.
    EXPECT_EQ(track->ParamSet(&path, func.Get()), u32(MwParam_Ok));
    EXPECT_EQ(track->GetFunc(), func.Get());
    EXPECT_EQ(track->GetInputPath().GetCount(), 0u);
    EXPECT_EQ(track->GetOutputPath().GetCount(), 0u);
    EXPECT_EQ(track->GetOwnerPath().GetCount(), 1u);
    // Only a function is taken.
    CMwNodRef<GxLight> light = new GxLight;
    path.ResetCursor();
    // A light is not a function, so it is refused and the sine stays.
    EXPECT_NE(track->ParamSet(&path, light.Get()), u32(MwParam_Ok));
    EXPECT_EQ(track->GetFunc(), func.Get());
}

TEST_F(MotionFuncTracks, FuncTrackChunkRoundTrips)
{
    CMwNodRef<CMotionFunc> track = new CMotionFunc;
    CMwNodRef<CFuncSin> func = new CFuncSin;
    track->SetFunc(func.Get());
    SetPath(track->GetInputPath(), {CFuncSin::MemberIn});
    SetPath(track->GetOutputPath(), {CFuncSin::MemberOut});
    SetPath(track->GetOwnerPath(), {CFuncColor::MemberColor1}, 2);
    EXPECT_EQ(track->GetChunkId(track->GetChunkCount() - 1), CMotionFunc::ChunkFunc);
    CMwNodRef<CMotionEngine> engine(new CMotionEngine);
    // The engine must be able to create the track by its class id for a load to rebuild it.
    CMwNodRef<CMwNod> made(engine->CreateNodByClassId(CMotionFunc::ClassId, nullptr));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetClassId(), CMotionFunc::ClassId);
    CFuncRoundTrip files;
    for (bool text : {false, true})
    {
        const std::vector<u8> bytes = files.Save(track.Get(), text);
        WriteFuzzSeed(text ? "motion_func_text" : "motion_func_binary", bytes);
        CMwNodRef<CMotionFunc> copy = files.Copy(track.Get(), text);
        ASSERT_TRUE(copy);
        ASSERT_NE(copy->GetFunc(), nullptr);
        EXPECT_TRUE(copy->GetFunc()->IsKindOf(CFuncSin::ClassId));
        EXPECT_TRUE(copy->GetInputPath().IsEqual(track->GetInputPath()));
        EXPECT_TRUE(copy->GetOutputPath().IsEqual(track->GetOutputPath()));
        EXPECT_TRUE(copy->GetOwnerPath().IsEqual(track->GetOwnerPath()));

        // Played for an owner, it copies as before.
        CMwNodRef<CFuncColor> owner = new CFuncColor;
        copy->SetOwner(owner.Get());
        // The copied paths lead the sine's output into the owner's Color1 third component:
        // sin(0.5), about 0.479.
        copy->RunAt(0.5f);
        EXPECT_EQ(owner->GetColor1()[2], std::sin(0.5f));
    }

    // The reference read must be a function.
    std::vector<u8> bytes = files.Save(track.Get(), false);
    // The function's class id is replaced by the player's, so the reference read is not a function
    // and the load fails.
    ASSERT_GT(ReplaceClassId(bytes, CFuncSin::ClassId, CMotionPlayer::ClassId), 0u);
    EXPECT_FALSE(files.Load(bytes));
}

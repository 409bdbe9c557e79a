// The audio object base's effect chain on the headless device: one SetFx for
// the whole chain and each effect's parameters in order, the removal of a
// chain, the I3DL2 reverb's preset rule, a parameter notice re-applying one
// effect at its place, every failure's log line, a chain longer than the
// device's table, and the listeners the object leaves.
#include "audio/AudioNod.h"
#include "audio/PlugAudioFxChorus.h"
#include "audio/PlugAudioFxCompressor.h"
#include "audio/PlugAudioFxDistortion.h"
#include "audio/PlugAudioFxEcho.h"
#include "audio/PlugAudioFxFlanger.h"
#include "audio/PlugAudioFxGargle.h"
#include "audio/PlugAudioFxParamEq.h"
#include "audio/PlugAudioFxReverb.h"
#include "audio/PlugAudioFxWavesReverb.h"
#include "audio/PlugAudioTestUtil.h"
#include "audio/PlugSound.h"
#include "foundation/LogCapture.h"
#include "platform/sound/SoundDeviceHeadless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The base is abstract; the sounds and musics are its real subclasses.
class CFxTestNod : public CAudioNod
{
};

// The effect classes by kind.
const u32 s_FxClassIds[SoundFx_KindCount] = {
    CPlugAudioFxChorus::ClassId,  CPlugAudioFxCompressor::ClassId, CPlugAudioFxDistortion::ClassId,
    CPlugAudioFxEcho::ClassId,    CPlugAudioFxFlanger::ClassId,    CPlugAudioFxGargle::ClassId,
    CPlugAudioFxParamEq::ClassId, CPlugAudioFxReverb::ClassId,     CPlugAudioFxWavesReverb::ClassId,
};

std::vector<u8> FxBlock(const CPlugAudioFx* fx)
{
    const auto* bytes = static_cast<const u8*>(fx->GetParams());
    return std::vector<u8>(bytes, bytes + fx->GetParamsSize());
}

class AudioNodTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Device = CSoundRef<CSoundDeviceHeadless>::Adopt(new CSoundDeviceHeadless);
        ASSERT_EQ(m_Device->Open(), SoundOk);
        SSoundBufferDescription description;
        // A sound's plain buffer with effects: no static placement, no frequency control.
        description.m_Flags = (SoundBuffer_PlainSet & ~u32(SoundBuffer_Static | SoundBuffer_CtrlFrequency)) |
                              SoundBuffer_CtrlFx | SoundBuffer_LocSoftware;
        description.m_Format.m_Channels = 1;
        description.m_Format.m_SamplesPerSec = 22050;
        description.m_Format.m_BitsPerSample = 16;
        description.m_Format.m_BlockAlign = 2;
        description.m_Format.m_AvgBytesPerSec = 44100;
        description.m_BufferBytes = 44100;
        CSoundRef<CSoundBuffer> buffer;
        ASSERT_EQ(m_Device->CreateSoundBuffer(description, buffer), SoundOk);
        m_Nod = CMwNodRef<CFxTestNod>(new CFxTestNod);
        m_Nod->SetResource(m_Sound.Get());
        m_Nod->SetFxBuffer(buffer.Get());
        m_BufferId = m_Device->GetBufferId(buffer.Get());
        m_Device->ClearRecords();
    }

    CPlugAudioFx* Add(u32 kind)
    {
        auto* fx = static_cast<CPlugAudioFx*>(NewNodFromClassId(s_FxClassIds[kind]));
        m_Sound->AddFx(fx);
        return fx;
    }
    const SSoundBufferRecord& Record() const { return *m_Device->FindRecord(m_BufferId); }
    size_t Calls(ESoundCall call) const { return m_Device->CountCalls(call, m_BufferId); }

    CSoundRef<CSoundDeviceHeadless> m_Device;
    CMwNodRef<CPlugSound> m_Sound{new CPlugSound};
    CMwNodRef<CFxTestNod> m_Nod;
    u32 m_BufferId = 0;
};
} // namespace

TEST_F(AudioNodTest, ThreeEffectsThenNoneEachWithOneSetFx)
{
    CMwNodRef<CPlugAudioFx> chorus(Add(SoundFx_Chorus));
    CMwNodRef<CPlugAudioFx> echo(Add(SoundFx_Echo));
    CMwNodRef<CPlugAudioFx> gargle(Add(SoundFx_Gargle));
    m_Nod->ApplyFxChain();

    EXPECT_EQ(Calls(ESoundCall::SetFx), 1u);
    ASSERT_EQ(Record().m_FxChains.size(), 1u);
    EXPECT_EQ(Record().m_FxChains[0], (std::vector<u32>{SoundFx_Chorus, SoundFx_Echo, SoundFx_Gargle}));
    EXPECT_TRUE(m_Nod->AreFxsSet());
    // Each effect's block in chain order, then the buffer stopped.
    const std::vector<SSoundFxParamsRecord>& params = Record().m_FxParams;
    ASSERT_EQ(params.size(), 3u);
    const CPlugAudioFx* const chain[] = {chorus.Get(), echo.Get(), gargle.Get()};
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(params[i].m_Index, i);
        EXPECT_EQ(params[i].m_Kind, chain[i]->GetFxKind());
        EXPECT_EQ(params[i].m_Call, ESoundCall::FxSetAllParameters);
        EXPECT_EQ(params[i].m_Params, FxBlock(chain[i]));
        EXPECT_EQ(chain[i]->GetListenerCount(), 1u);
    }
    EXPECT_EQ(Record().m_Stops, 1u);
    const std::vector<SSoundCall>& calls = m_Device->GetCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().m_Call, ESoundCall::Stop);

    // Applying the same chain again listens once to each effect.
    m_Nod->ApplyFxChain();
    EXPECT_EQ(chorus->GetListenerCount(), 1u);
    EXPECT_EQ(m_Nod->GetListenedFxCount(), 3u);

    // The transient effects go: one removal, and the object leaves them.
    m_Sound->RemoveTransientFxs();
    ASSERT_EQ(m_Sound->GetFxCount(), 0u);
    m_Device->ClearRecords();
    m_Nod->ApplyFxChain();
    EXPECT_EQ(Calls(ESoundCall::SetFx), 1u);
    EXPECT_EQ(m_Device->LastCall(ESoundCall::SetFx)->m_Args, std::vector<double>{0.0});
    ASSERT_EQ(Record().m_FxChains.size(), 1u);
    EXPECT_TRUE(Record().m_FxChains[0].empty());
    EXPECT_FALSE(m_Nod->AreFxsSet());
    EXPECT_EQ(m_Nod->GetListenedFxCount(), 0u);
    for (const CPlugAudioFx* fx : chain)
        EXPECT_EQ(fx->GetListenerCount(), 0u);

    // Removed already: nothing more.
    m_Nod->ApplyFxChain();
    EXPECT_EQ(Calls(ESoundCall::SetFx), 1u);
}

TEST_F(AudioNodTest, AnEmptyChainNeverSetMakesNoCall)
{
    m_Nod->ApplyFxChain();
    EXPECT_TRUE(m_Device->GetCalls().empty());
    EXPECT_FALSE(m_Nod->AreFxsSet());

    // Neither without a buffer or a resource, whatever the chain.
    Add(SoundFx_Echo);
    CMwNodRef<CFxTestNod> bare(new CFxTestNod);
    bare->SetResource(m_Sound.Get());
    bare->ApplyFxChain();
    m_Nod->SetResource(nullptr);
    m_Nod->ApplyFxChain();
    EXPECT_TRUE(m_Device->GetCalls().empty());
}

TEST_F(AudioNodTest, ReverbSendsItsBlockOnlyWithoutPresetAndItsQualityAlways)
{
    auto* reverb = static_cast<CPlugAudioFxReverb*>(Add(SoundFx_I3dl2Reverb));
    reverb->SetQuality(3);
    m_Nod->ApplyFxChain();
    std::vector<SSoundFxParamsRecord> params = Record().m_FxParams;
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0].m_Call, ESoundCall::FxSetAllParameters);
    EXPECT_EQ(params[0].m_Params, FxBlock(reverb));
    EXPECT_EQ(params[0].m_Params.size(), 12 * sizeof(u32));
    EXPECT_EQ(params[1].m_Call, ESoundCall::FxSetQuality);
    EXPECT_EQ(params[1].m_Value, 3);

    // An environment preset: its number, never the block (the preset change
    // itself re-applies the reverb through the notice).
    m_Device->ClearRecords();
    reverb->SetPreset(16);
    params = Record().m_FxParams;
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0].m_Call, ESoundCall::FxSetPreset);
    EXPECT_EQ(params[0].m_Value, 16);
    EXPECT_EQ(params[1].m_Call, ESoundCall::FxSetQuality);
    EXPECT_EQ(params[1].m_Value, 3);
    m_Device->ClearRecords();
    m_Nod->ApplyFxChain();
    EXPECT_EQ(Calls(ESoundCall::FxSetAllParameters), 0u);
    EXPECT_EQ(Calls(ESoundCall::FxSetPreset), 1u);
    EXPECT_EQ(Calls(ESoundCall::FxSetQuality), 1u);
}

TEST_F(AudioNodTest, ANoticeReappliesThatEffectAloneAtItsCurrentPlace)
{
    CMwNodRef<CPlugAudioFx> chorus(Add(SoundFx_Chorus));
    CPlugAudioFx* gargle = Add(SoundFx_Gargle);
    CPlugAudioFx* echo = Add(SoundFx_Echo);
    m_Nod->ApplyFxChain();
    m_Device->ClearRecords();

    const s32 rate = 440;
    ASSERT_EQ(AudioPathSet(*gargle, {{CPlugAudioFxGargle::Member_RateHz}}, &rate), MwParam_Ok);
    std::vector<SSoundFxParamsRecord> params = Record().m_FxParams;
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].m_Index, 1u);
    EXPECT_EQ(params[0].m_Kind, u32(SoundFx_Gargle));
    EXPECT_EQ(params[0].m_Params, FxBlock(gargle));
    EXPECT_EQ(Calls(ESoundCall::SetFx), 0u);

    // The chorus leaves the chain, which is applied again: the echo is now
    // second and the chorus is no longer listened to.
    m_Sound->RemoveFx(chorus.Get());
    m_Nod->ApplyFxChain();
    EXPECT_EQ(chorus->GetListenerCount(), 0u);
    m_Device->ClearRecords();
    const f32 feedback = 40.f;
    ASSERT_EQ(AudioPathSet(*echo, {{CPlugAudioFxEcho::Member_Feedback}}, &feedback), MwParam_Ok);
    params = Record().m_FxParams;
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].m_Index, 1u);
    EXPECT_EQ(params[0].m_Kind, u32(SoundFx_Echo));
    EXPECT_EQ(params[0].m_Params, FxBlock(echo));

    // An effect out of the chain (place -1) and other notices: nothing.
    m_Device->ClearRecords();
    const u32 changed = CPlugAudioFx::ParamsChanged;
    m_Nod->OnNodChanged(&changed, chorus.Get(), nullptr);
    const u32 other = CPlugAudioFx::ParamsChanged + 1;
    m_Nod->OnNodChanged(&other, echo, nullptr);
    m_Nod->OnNodChanged(&changed, m_Sound.Get(), nullptr);
    EXPECT_TRUE(m_Device->GetCalls().empty());
}

// Each failing call of the device and the one line it logs.
TEST_F(AudioNodTest, EachFailureLogsItsLine)
{
    const char* const names[SoundFx_KindCount] = {
        "IDirectSoundFXChorus8",  "IDirectSoundFXCompressor8",  "IDirectSoundFXDistortion8",
        "IDirectSoundFXEcho8",    "IDirectSoundFXFlanger8",     "IDirectSoundFXGargle8",
        "IDirectSoundFXParamEq8", "IDirectSoundFXI3DL2Reverb8", "IDirectSoundFXWavesReverb8",
    };
    struct SCase
    {
        u32 m_Kind;
        ESoundCall m_Fails;
        u32 m_Preset; // the reverb's
        std::string m_Line;
    };
    // Each case is made in place in the list, its line appended from parts.
    std::vector<SCase> cases;
    const auto add = [&cases](u32 kind, ESoundCall fails, u32 preset, const char* head, const char* name = "",
                              const char* tail = "")
    {
        SCase& c = cases.emplace_back();
        c.m_Kind = kind;
        c.m_Fails = fails;
        c.m_Preset = preset;
        c.m_Line.append(head).append(name).append(tail);
    };
    for (u32 kind = 0; kind < SoundFx_KindCount; ++kind)
    {
        if (kind == SoundFx_Chorus)
            add(kind, ESoundCall::SetFx, 30, "AudioPort error : Unable to set fx in IDirectSoundBuffer");
        add(kind, ESoundCall::GetObjectInPath, 30, "AudioPort error : Unable to retrieve in ", names[kind],
            " interface");
        // The Waves reverb's parameters are not checked.
        if (kind == SoundFx_WavesReverb)
            add(kind, ESoundCall::FxSetAllParameters, 30, "");
        else
            add(kind, ESoundCall::FxSetAllParameters, 30, "AudioPort error : Unable to set parameter in ",
                names[kind]);
    }
    add(SoundFx_I3dl2Reverb, ESoundCall::FxSetPreset, 3,
        "AudioPort error : Unable to set preset in IDirectSoundFXI3DL2Reverb8");
    add(SoundFx_I3dl2Reverb, ESoundCall::FxSetQuality, 30,
        "AudioPort error : Unable to set quality in IDirectSoundFXI3DL2Reverb8");
    add(SoundFx_I3dl2Reverb, ESoundCall::FxSetQuality, 3,
        "AudioPort error : Unable to set quality in IDirectSoundFXI3DL2Reverb8");

    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(SoundCallName(c.m_Fails)) + " of kind " + std::to_string(c.m_Kind));
        CMwNodRef<CPlugSound> sound(new CPlugSound);
        CMwNodRef<CFxTestNod> nod(new CFxTestNod);
        nod->SetResource(sound.Get());
        nod->SetFxBuffer(m_Nod->GetFxBuffer());
        auto* fx = static_cast<CPlugAudioFx*>(NewNodFromClassId(s_FxClassIds[c.m_Kind]));
        sound->AddFx(fx);
        if (c.m_Kind == SoundFx_I3dl2Reverb)
            static_cast<CPlugAudioFxReverb*>(fx)->SetPreset(c.m_Preset);
        m_Device->FailCall(c.m_Fails, SoundErr_Generic, 1);
        const std::string before = LogText();
        nod->ApplyFxChain();
        m_Device->ClearFailures();
        EXPECT_EQ(LogText(), before + (c.m_Line.empty() ? "" : c.m_Line + "\r\n"));
        // A refused chain leaves no effect set and nothing listened to.
        EXPECT_EQ(nod->AreFxsSet(), c.m_Fails != ESoundCall::SetFx);
        EXPECT_EQ(fx->GetListenerCount(), c.m_Fails == ESoundCall::SetFx ? 0u : 1u);
    }

    // A removal that fails: its line, and the effects count as removed.
    Add(SoundFx_Echo);
    m_Nod->ApplyFxChain();
    ASSERT_TRUE(m_Nod->AreFxsSet());
    m_Sound->RemoveFxAt(0);
    m_Device->FailCall(ESoundCall::SetFx, SoundErr_Generic, 1);
    const std::string before = LogText();
    m_Nod->ApplyFxChain();
    EXPECT_EQ(LogText(), before + "AudioPort error : Unable to remove Fx in IDirectSoundBuffer\r\n");
    EXPECT_FALSE(m_Nod->AreFxsSet());
    EXPECT_EQ(m_Nod->GetListenedFxCount(), 0u);
}

TEST_F(AudioNodTest, TenEffectsApplyTheFirstNineWithOneWarning)
{
    std::vector<CPlugAudioFx*> chain;
    for (u32 i = 0; i < 10; ++i)
        chain.push_back(Add(i % SoundFx_KindCount));
    const std::string before = LogText();
    m_Nod->ApplyFxChain();

    ASSERT_EQ(Record().m_FxChains.size(), 1u);
    EXPECT_EQ(Record().m_FxChains[0].size(), size_t(CAudioNod::MaxFxCount));
    EXPECT_EQ(Record().m_FxChains[0].back(), u32(SoundFx_WavesReverb));
    EXPECT_TRUE(m_Nod->AreFxsSet());
    for (u32 i = 0; i < 10; ++i)
        EXPECT_EQ(chain[i]->GetListenerCount(), i < CAudioNod::MaxFxCount ? 1u : 0u) << i;
    // The log gained one line: a warning.
    const std::string added = LogText().substr(before.size());
    EXPECT_EQ(added.rfind("AudioPort warning : ", 0), 0u) << added;
    EXPECT_EQ(added.find("\r\n"), added.size() - 2) << added;
}

TEST_F(AudioNodTest, DetachingAndDestroyingLeaveTheEffects)
{
    CMwNodRef<CPlugAudioFx> persistent(Add(SoundFx_Echo));
    persistent->SetIsPersistent(true);
    CMwNodRef<CPlugAudioFx> copy(Add(SoundFx_Chorus));
    copy->SetIsCopy(true);
    CMwNodRef<CPlugAudioFx> transient(Add(SoundFx_Gargle));
    m_Nod->ApplyFxChain();

    m_Nod->DetachCopiedFxs();
    EXPECT_EQ(m_Sound->GetFxCount(), 2u);
    EXPECT_EQ(m_Sound->FindFx(copy.Get()), -1);
    for (const CPlugAudioFx* fx : {persistent.Get(), copy.Get(), transient.Get()})
        EXPECT_EQ(fx->GetListenerCount(), 0u);

    m_Nod->ApplyFxChain();
    m_Nod->DetachTransientFxs();
    ASSERT_EQ(m_Sound->GetFxCount(), 1u);
    EXPECT_EQ(m_Sound->GetFx(0), persistent.Get());
    EXPECT_EQ(persistent->GetListenerCount(), 0u);

    // Destroyed while listening: the effects keep no listener, and the
    // buffer goes with its last holder.
    m_Nod->ApplyFxChain();
    ASSERT_EQ(persistent->GetListenerCount(), 1u);
    m_Nod.Reset();
    EXPECT_EQ(persistent->GetListenerCount(), 0u);
    EXPECT_FALSE(m_Device->FindRecord(m_BufferId)->m_IsAlive);
    // A notice now reaches no one.
    const f32 feedback = 10.f;
    EXPECT_EQ(AudioPathSet(*persistent, {{CPlugAudioFxEcho::Member_Feedback}}, &feedback), MwParam_Ok);
}

TEST_F(AudioNodTest, ANewBufferStartsWithoutEffects)
{
    CMwNodRef<CPlugAudioFx> echo(Add(SoundFx_Echo));
    m_Nod->ApplyFxChain();
    ASSERT_TRUE(m_Nod->AreFxsSet());

    // The sound's buffer is made again, this time without effect control:
    // an empty chain then asks nothing of it.
    SSoundBufferDescription description = m_Nod->GetFxBuffer()->GetDescription();
    description.m_Flags &= ~u32(SoundBuffer_CtrlFx);
    CSoundRef<CSoundBuffer> plain;
    ASSERT_EQ(m_Device->CreateSoundBuffer(description, plain), SoundOk);
    m_Nod->SetFxBuffer(plain.Get());
    EXPECT_FALSE(m_Nod->AreFxsSet());
    EXPECT_EQ(echo->GetListenerCount(), 0u);
    m_Sound->RemoveFx(echo.Get());
    m_Device->ClearRecords();
    const std::string before = LogText();
    m_Nod->ApplyFxChain();
    EXPECT_TRUE(m_Device->GetCalls().empty());
    EXPECT_EQ(LogText(), before);
}

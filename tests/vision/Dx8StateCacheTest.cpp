// The render-state cache, the state key and the state sets on the recording
// backend: key packing, Reset, the cached setters and locks, Apply (what is
// sent and in which order), the grouping and comparison of state sets, and
// the shared material table.
#include "vision/Dx8StateCache.h"
#include "vision/Dx8MaterialTable.h"
#include "vision/Dx8StateSet.h"

#include "platform/render/RecordingDevice.h"
#include "platform/render/RenderDefaults.h"
#include "platform/render/RenderStartup.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace
{
using Call = std::pair<std::string, std::vector<uint64_t>>;

// Each test gets its own recording system and device. The static cache is pointed at that device
// and reset, so every test starts from the cache's defaults with an empty call log.
class Dx8StateCacheTest : public testing::Test
{
protected:
    // SetUp runs before each test body. If the ASSERT inside it fails, gtest skips the body, so no
    // test runs against a null device.
    void SetUp() override
    {
        m_System = RenderCreateRecordingSystem(RenderProfilePc2());
        SRenderPresentParameters params{};
        params.m_BackBufferFormat = RenderFormat_X8R8G8B8;
        params.m_Windowed = 1;
        // CreateDevice hands the device back through its last argument. The windowed X8R8G8B8 back
        // buffer is only what the recording device needs in order to be created.
        m_System->CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_HardwareVertexProcessing, params,
                               m_Device);
        ASSERT_TRUE(m_Device);
        // The device must be set before Reset, because Reset sends its defaults to the device it
        // holds. ClearRecords then throws those calls away, so the first Calls() a test makes
        // holds only what that test caused.
        Dx8StateCache::SetDevice(m_Device.Get());
        // The third argument caps how many stages Reset sends and tracks. A request for 12 still
        // gives a limit of 8 (see the Reset test), and 2 sends only two stages.
        Dx8StateCache::Reset(false, 64.f, 8);
        Recording().ClearRecords();
    }
    // The cache is static and outlives the fixture. It is detached and reset with StageCount
    // stages, not the 8 chosen in SetUp. The plain TEST cases further down, which use no fixture,
    // run against whatever state this leaves.
    void TearDown() override
    {
        Dx8StateCache::SetDevice(nullptr);
        Dx8StateCache::Reset(false, 1.f, Dx8StateCache::StageCount);
    }

    // The downcast holds because m_Device was created by the recording system.
    CRecordingDevice& Recording() { return static_cast<CRecordingDevice&>(*m_Device.Get()); }
    // Returns the calls logged since the last call to Calls() and clears the log. Tests also call
    // it only to throw away setup calls, as after a lock or a texture creation.
    std::vector<Call> Calls()
    {
        std::vector<Call> calls;
        for (const SRenderCall& call : Recording().GetLog().GetCalls())
            calls.push_back({call.m_Name, call.m_Args});
        Recording().ClearRecords();
        return calls;
    }

    CRenderRef<CRecordingSystem> m_System;
    CRenderRef<CRenderDevice> m_Device;
};

// Builds an expected entry in the same (name, arguments) shape that Calls() produces, so whole
// call lists can be compared with one EXPECT_EQ.
Call RenderCall(u32 state, u32 value)
{
    return {"SetRenderState", {state, value}};
}
Call StageCall(u32 stage, u32 type, u32 value)
{
    return {"SetTextureStageState", {stage, type, value}};
}

// Only the diffuse term and the power vary. The fixed ambient lets the material tests check that a
// term the set never touched survives a copy: ambient green stays 0.25.
SRenderMaterial Material(float diffuse, float power = 1.f)
{
    SRenderMaterial material{};
    material.m_Diffuse = {diffuse, diffuse, diffuse, 1.f};
    material.m_Ambient = {0.5f, 0.25f, 0.125f, 1.f};
    material.m_Power = power;
    return material;
}

// Takes a reference on every free entry left by earlier sets, so that the
// next entries a test makes are appended.
void OccupyFreeMaterials()
{
    // The material table is global and keeps entries from earlier tests. Once every free entry
    // holds a reference, Acquire can no longer reuse a slot and must append. The Replace index
    // check against GetCount() and the growth test both depend on that.
    for (u32 i = 0; i < Dx8MaterialTable::GetCount(); ++i)
        if (Dx8MaterialTable::GetReferenceCount(static_cast<s32>(i)) == 0)
            Dx8MaterialTable::AddReference(static_cast<s32>(i));
}
} // namespace

// Each case gives the key word a state lands in, its bits and its field mask. For example, source
// blend 13 goes to word 0 as 13 << 5 under mask 0xF << 5. Case names record the codings: boolean
// fields keep one bit for any non-zero value, some fields store the value less one, mag filter
// shares min filter's field, count 1 is coded as count 2, the complement flag is dropped, and bits
// above 24 are cut before packing.
TEST(Dx8StateKey, PacksEachFieldInItsPlace)
{
    struct SCase
    {
        const char* m_Name;
        bool m_Stage;
        u32 m_StageNumber;
        u32 m_State;
        u32 m_Value;
        u32 m_Word;
        u32 m_Bits;
        u32 m_Mask;
    };
    const SCase cases[] = {
        {"alpha blend, any non-zero", false, 0, RenderState_AlphaBlendEnable, 5, 0, 1, 1},
        {"point sprite", false, 0, RenderState_PointSpriteEnable, 1, 0, 0x10, 0x10},
        {"source blend 13", false, 0, RenderState_SrcBlend, 13, 0, 13u << 5, 0xFu << 5},
        {"dest blend", false, 0, RenderState_DestBlend, RenderBlend_InvSrcAlpha, 0, 6u << 9, 0xFu << 9},
        {"alpha func less one", false, 0, RenderState_AlphaFunc, RenderCmp_Always, 0, 7u << 13, 7u << 13},
        {"cull", false, 0, RenderState_CullMode, RenderCull_CCW, 0, 3u << 16, 3u << 16},
        {"fill", false, 0, RenderState_FillMode, RenderFill_Wireframe, 0, 2u << 18, 3u << 18},
        {"ambient source", false, 0, RenderState_AmbientMaterialSource, 1, 0, 1u << 20, 3u << 20},
        {"diffuse source", false, 0, RenderState_DiffuseMaterialSource, 2, 0, 2u << 22, 3u << 22},
        {"emissive source", false, 0, RenderState_EmissiveMaterialSource, 1, 0, 1u << 24, 3u << 24},
        {"z bias", false, 0, RenderState_ZBias, 16, 0, 16u << 26, 0x1Fu << 26},
        {"fog", false, 0, RenderState_FogEnable, 1, 0, 1u << 31, 1u << 31},
        {"min filter, stage 5", true, 5, RenderStage_MinFilter, RenderFilter_Linear, 2, 2u << 8, 3u << 8},
        {"mag filter shares it", true, 5, RenderStage_MagFilter, RenderFilter_Linear, 2, 2u << 8, 3u << 8},
        {"mip filter", true, 0, RenderStage_MipFilter, RenderFilter_Linear, 1, 2u << 2, 3u << 2},
        {"address V less one", true, 2, RenderStage_AddressV, RenderAddress_Clamp, 1, 0x80u << 16,
         0xC0u << 16},
        {"coordinates and mode", true, 1, RenderStage_TexCoordIndex, RenderTci_CameraSpacePosition | 1, 3,
         (1u | 2u << 3) << 8, 0x1Fu << 8},
        {"count 3 projected", true, 6, RenderStage_TextureTransformFlags,
         RenderTtff_Count3 | RenderTtff_Projected, 4, (2u << 5 | 0x80u) << 16, 0xE0u << 16},
        {"count 1 codes as count 2", true, 0, RenderStage_TextureTransformFlags, RenderTtff_Count1, 3,
         1u << 5, 0xE0},
        {"complement dropped", true, 0, RenderStage_ColorArg1, RenderTa_Texture | RenderTa_Complement, 5,
         2u << 13, 7u << 13},
        {"alpha op, stage 7", true, 7, RenderStage_AlphaOp, RenderTop_Lerp, 12, 26u << 5, 31u << 5},
        {"result arg", true, 3, RenderStage_ResultArg, RenderTa_Temp, 8, 5u << 28, 7u << 28},
        {"alpha arg 0", true, 3, RenderStage_AlphaArg0, RenderTa_Current, 8, 1u << 19, 7u << 19},
        {"value cut to 24 bits", true, 0, RenderStage_ColorOp, 0x01000000 | RenderTop_Modulate, 5, 4, 31},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        Dx8StateKeyEntry entry;
        // Stage states need the stage number as well, because the stage picks the word and the
        // shift of the field.
        const bool packed = c.m_Stage
                                ? Dx8StateCache::PackStageState(c.m_StageNumber, c.m_State, c.m_Value, entry)
                                : Dx8StateCache::PackRenderState(c.m_State, c.m_Value, entry);
        ASSERT_TRUE(packed);
        EXPECT_EQ(entry.m_Word, c.m_Word);
        EXPECT_EQ(entry.m_Value, c.m_Bits);
        EXPECT_EQ(entry.m_Mask, c.m_Mask);
    }

    // States with no field in the key are refused and return false. That covers ZEnable, the
    // specular material source, the bump matrix, max anisotropy, and any stage past the eighth
    // (stage 8).
    Dx8StateKeyEntry entry;
    EXPECT_FALSE(Dx8StateCache::PackRenderState(RenderState_ZEnable, 1, entry));
    EXPECT_FALSE(Dx8StateCache::PackRenderState(RenderState_SpecularMaterialSource, 1, entry));
    EXPECT_FALSE(Dx8StateCache::PackStageState(0, RenderStage_BumpEnvMat00, 1, entry));
    EXPECT_FALSE(Dx8StateCache::PackStageState(0, RenderStage_MaxAnisotropy, 1, entry));
    EXPECT_FALSE(Dx8StateCache::PackStageState(8, RenderStage_ColorOp, 1, entry));
}

// The fog lock taken first shows that Reset clears locks. The Calls() right after it drops the
// lock's own call, so that `calls` holds only what Reset sent.
TEST_F(Dx8StateCacheTest, ResetRebuildsTablesKeyAndDecodeRecords)
{
    Dx8StateCache::LockRenderState(RenderState_FogEnable, 1);
    Calls();
    // true turns on software vertex processing, and 256 becomes the maximum point size, stored as
    // the float's bit pattern (see the bit_cast check below).
    Dx8StateCache::Reset(true, 256.f, 12);
    const std::vector<Call> calls = Calls();

    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_SoftwareVertexProcessing), 1u);
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_PointSizeMax), std::bit_cast<u32>(256.f));
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_ZEnable), 1u);
    EXPECT_FALSE(Dx8StateCache::IsRenderStateLocked(RenderState_FogEnable));
    EXPECT_EQ(Dx8StateCache::GetStageState(0, RenderStage_ColorOp), u32(RenderTop_Modulate));
    EXPECT_EQ(Dx8StateCache::GetStageState(0, RenderStage_AlphaOp), u32(RenderTop_SelectArg1));
    EXPECT_EQ(Dx8StateCache::GetStageState(3, RenderStage_ColorOp), u32(RenderTop_Disable));
    // Reset gives each stage its own stage number as the texture coordinate index, so stage 6
    // reads 6.
    EXPECT_EQ(Dx8StateCache::GetStageState(6, RenderStage_TexCoordIndex), 6u);
    EXPECT_EQ(Dx8StateCache::GetMaterial(), -1);
    // The limit stays 8 even though 12 stages were asked for.
    EXPECT_EQ(Dx8StateCache::GetStageLimit(), 8u);

    // 73 render states and 27 stage types on each of the 8 stages, whatever the caps say.
    size_t renderCalls = 0, stageCalls = 0;
    // Every logged call is counted as either a render or a stage call. The totals do not depend on
    // the stage limit being 8 here, which is why the stage count is exactly 27 × 8.
    for (const Call& call : calls)
        (call.first == "SetRenderState" ? renderCalls : stageCalls) += 1;
    EXPECT_EQ(renderCalls, 73u);
    EXPECT_EQ(stageCalls, 27u * 8u);
    EXPECT_EQ(Recording().GetState().m_RenderStates[RenderState_SoftwareVertexProcessing], 1u);

    EXPECT_TRUE(Dx8StateCache::IsRenderStateTracked(RenderState_AlphaFunc));
    EXPECT_FALSE(Dx8StateCache::IsRenderStateTracked(RenderState_ZEnable));
    EXPECT_TRUE(Dx8StateCache::IsStageStateTracked(RenderStage_MinFilter));
    EXPECT_FALSE(Dx8StateCache::IsStageStateTracked(RenderStage_MaxAnisotropy));

    // The key is the packing of the defaults: word 0 has source blend one, dest blend zero,
    // alpha func always, cull counter-clockwise, fill solid, lighting, diffuse from colour 1.
    const u32 word0 = (1u << 3) | (2u << 5) | (1u << 9) | (7u << 13) | (3u << 16) | (3u << 18) | (1u << 22);
    // These are the defaults of word 0 packed at the shifts that the packing cases above check, so
    // a change to any default or shift breaks this line.
    EXPECT_EQ(Dx8StateCache::GetKeyWord(0), word0);
    // Stage 0: modulate, select-arg-1, arguments texture / current, arg 0 and result current.
    const u32 stage0 = 4u | (2u << 5) | (1u << 10) | (2u << 13) | (1u << 16) | (1u << 19) | (2u << 22) |
                       (1u << 25) | (1u << 28);
    EXPECT_EQ(Dx8StateCache::GetKeyWord(5), stage0);
    // Point filters (1), wrap addressing (0) on every stage; coordinate set = stage.
    EXPECT_EQ(Dx8StateCache::GetKeyWord(1), 0x01010101u);
    EXPECT_EQ(Dx8StateCache::GetKeyWord(4), 0x07060504u);
    // With no locks left after Reset, every bit of every word is live.
    EXPECT_EQ(Dx8StateCache::GetLiveMask(7), 0xFFFFFFFFu);

    // The decode record for alpha func sits at index 14. Its clear mask is the complement of the 7
    // << 13 field mask, and its info word carries the field mask 7 in its low bits and the shift
    // 13 from bit 8. The remaining info bits are only checked as they stand.
    const Dx8StateCache::SDecodeRecord& alphaFunc = Dx8StateCache::GetDecodeRecord(14);
    EXPECT_EQ(alphaFunc.m_State, u32(RenderState_AlphaFunc));
    EXPECT_EQ(alphaFunc.m_ClearMask, ~(7u << 13));
    EXPECT_EQ(alphaFunc.m_Info, 7u | (13u << 8) | (3u << 13) | (1u << 17));
    EXPECT_EQ(Dx8StateCache::GetDecodeRecord(28).m_State, u32(RenderState_ZBias));
}

TEST_F(Dx8StateCacheTest, StageLoopsStopAtTheBlendStages)
{
    // With a cap of 2, only stages 0 and 1 get their 27 stage types. The 73 render states are sent
    // regardless of the cap.
    Dx8StateCache::Reset(false, 1.f, 2);
    EXPECT_EQ(Recording().GetLog().Count("SetTextureStageState"), 27u * 2u);
    EXPECT_EQ(Recording().GetLog().Count("SetRenderState"), 73u);
}

TEST_F(Dx8StateCacheTest, SettersSkipKeptValuesAndLockedStates)
{
    // Both values are already in the cache: ZEnable defaults to 1, and stage 2's coordinate index
    // defaults to 2. Neither setter sends anything.
    Dx8StateCache::SetRenderState(RenderState_ZEnable, 1); // already the value
    Dx8StateCache::SetStageState(2, RenderStage_TexCoordIndex, 2);
    EXPECT_TRUE(Calls().empty());

    Dx8StateCache::SetRenderState(RenderState_SrcBlend, RenderBlend_SrcAlpha);
    Dx8StateCache::SetStageState(4, RenderStage_AddressU, RenderAddress_Clamp);
    EXPECT_EQ(Calls(), (std::vector<Call>{RenderCall(RenderState_SrcBlend, RenderBlend_SrcAlpha),
                                          StageCall(4, RenderStage_AddressU, RenderAddress_Clamp)}));
    // The setters also update the key. The source blend now reads back from bits 5–8 of word 0.
    EXPECT_EQ((Dx8StateCache::GetKeyWord(0) >> 5) & 0xF, u32(RenderBlend_SrcAlpha));
    // Stage 4's U addressing lives in key word 2 at bits 4–5 and now reads 2, the clamp mode as
    // packed.
    EXPECT_EQ((Dx8StateCache::GetKeyWord(2) >> 4) & 3, 2u);

    // Locking sends the value at once, which is why FogEnable 1 heads the next expected list. It
    // also clears the fog bit, bit 31, from the live mask of word 0.
    Dx8StateCache::LockRenderState(RenderState_FogEnable, 1);
    EXPECT_EQ(Dx8StateCache::GetLiveMask(0), ~(1u << 31));
    // A setter on a locked state is dropped. The same holds for the unpacked ZFunc below, so only
    // the two lock calls appear.
    Dx8StateCache::SetRenderState(RenderState_FogEnable, 0);
    Dx8StateCache::LockRenderState(RenderState_ZFunc, RenderCmp_Less);
    Dx8StateCache::SetRenderState(RenderState_ZFunc, RenderCmp_Greater);
    EXPECT_EQ(Calls(), (std::vector<Call>{RenderCall(RenderState_FogEnable, 1),
                                          RenderCall(RenderState_ZFunc, RenderCmp_Less)}));
    // Unlocking only restores the live bit. It sends nothing and leaves the cached value at the
    // locked 1.
    Dx8StateCache::UnlockRenderState(RenderState_FogEnable);
    EXPECT_EQ(Dx8StateCache::GetLiveMask(0), 0xFFFFFFFFu);
    // The cache still holds 1 from the lock, so setting 0 differs from it and is sent.
    Dx8StateCache::SetRenderState(RenderState_FogEnable, 0);
    EXPECT_EQ(Calls(), (std::vector<Call>{RenderCall(RenderState_FogEnable, 0)}));

    CRenderRef<CRenderTexture> texture;
    m_Device->CreateTexture(4, 4, 1, 0, RenderFormat_A8R8G8B8, RenderPool_Managed, texture);
    Dx8TextureRecord record(nullptr);
    record.m_Texture = texture.Get();
    // The second bind to the same stage with the same texture is skipped. The stream source works
    // the same way for an identical buffer and stride, so each call is counted once.
    Dx8StateCache::SetStageTexture(&record, 2);
    Dx8StateCache::SetStageTexture(&record, 2);
    Dx8StateCache::SetStreamSource(0, nullptr, 32);
    Dx8StateCache::SetStreamSource(0, nullptr, 32);
    EXPECT_EQ(Recording().GetLog().Count("SetTexture"), 1u);
    EXPECT_EQ(Recording().GetLog().Count("SetStreamSource"), 1u);
    EXPECT_EQ(Recording().GetState().m_Textures[2].Get(), texture.Get());
    // The record's texture made again (an update) is bound again.
    CRenderRef<CRenderTexture> remade;
    m_Device->CreateTexture(4, 4, 1, 0, RenderFormat_A8R8G8B8, RenderPool_Managed, remade);
    record.m_Texture = remade.Get();
    Dx8StateCache::SetStageTexture(&record, 2);
    EXPECT_EQ(Recording().GetLog().Count("SetTexture"), 2u);
    EXPECT_EQ(Recording().GetState().m_Textures[2].Get(), remade.Get());
}

// Apply compares every entry with the cache. Destination blend, cull mode, Z write, stage 0's
// modulate and stage 1's anisotropy of 1 all already match, so only the source blend is sent.
// Apply also updates the cache, so a second Apply sends nothing.
TEST_F(Dx8StateCacheTest, ApplySendsOnlyWhatDiffers)
{
    CDx8StateSet set;
    set.Begin();
    set.SetRenderState(RenderState_SrcBlend, RenderBlend_SrcAlpha);
    set.SetRenderState(RenderState_DestBlend, RenderBlend_Zero); // the current value
    set.SetRenderState(RenderState_CullMode, RenderCull_CCW);    // the current value
    set.SetRenderState(RenderState_ZWriteEnable, 1);             // unpacked, the current value
    set.SetStageState(0, RenderStage_ColorOp, RenderTop_Modulate);
    set.SetStageState(1, RenderStage_MaxAnisotropy, 1);
    set.End();

    set.Apply();
    EXPECT_EQ(Calls(), (std::vector<Call>{RenderCall(RenderState_SrcBlend, RenderBlend_SrcAlpha)}));
    set.Apply();
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_SrcBlend), u32(RenderBlend_SrcAlpha));
}

// The expected calls show Apply decoding the packed fields rather than replaying what was
// recorded. Alpha test 7 goes out as 1. The min filter also sets the mag filter through their
// shared field, and mag is sent first. Count 1 goes out as count 2, and the complement flag is
// gone. Within the render states and within each stage, calls follow the decode order, not the
// order they were recorded in: alpha test comes before alpha func, and colour op before alpha arg
// 2.
TEST_F(Dx8StateCacheTest, ApplyDecodesPackedFields)
{
    CDx8StateSet set;
    set.Begin();
    set.SetRenderState(RenderState_AlphaFunc, RenderCmp_Greater);
    set.SetRenderState(RenderState_AlphaTestEnable, 7);
    set.SetStageState(1, RenderStage_MinFilter, RenderFilter_Linear);
    set.SetStageState(1, RenderStage_AddressV, RenderAddress_Mirror);
    set.SetStageState(5, RenderStage_TextureTransformFlags, RenderTtff_Count1);
    set.SetStageState(5, RenderStage_TexCoordIndex, RenderTci_CameraSpaceReflectionVector | 2);
    set.SetStageState(2, RenderStage_AlphaArg2, RenderTa_Texture | RenderTa_Complement);
    set.SetStageState(2, RenderStage_ColorOp, RenderTop_Add);
    set.End();

    set.Apply();
    EXPECT_EQ(Calls(), (std::vector<Call>{
                           RenderCall(RenderState_AlphaTestEnable, 1),
                           RenderCall(RenderState_AlphaFunc, RenderCmp_Greater),
                           StageCall(1, RenderStage_MagFilter, RenderFilter_Linear),
                           StageCall(1, RenderStage_MinFilter, RenderFilter_Linear),
                           StageCall(1, RenderStage_AddressV, RenderAddress_Mirror),
                           StageCall(5, RenderStage_TexCoordIndex, RenderTci_CameraSpaceReflectionVector | 2),
                           StageCall(5, RenderStage_TextureTransformFlags, RenderTtff_Count2),
                           StageCall(2, RenderStage_ColorOp, RenderTop_Add),
                           StageCall(2, RenderStage_AlphaArg2, RenderTa_Texture),
                       }));
    EXPECT_EQ(Dx8StateCache::GetStageState(1, RenderStage_MagFilter), u32(RenderFilter_Linear));
    EXPECT_EQ(Dx8StateCache::GetStageState(5, RenderStage_TextureTransformFlags), u32(RenderTtff_Count2));
}

TEST_F(Dx8StateCacheTest, LockedStateIsLeftAloneUntilUnlocked)
{
    CDx8StateSet fog;
    fog.Begin();
    fog.SetRenderState(RenderState_FogEnable, 1);
    fog.SetRenderState(RenderState_FogColor, 0x808080); // unpacked
    fog.End();

    // Locks hold for both packed and unpacked states. Apply leaves the locked values, and the key
    // word, untouched.
    Dx8StateCache::LockRenderState(RenderState_FogEnable, 0);
    Dx8StateCache::LockRenderState(RenderState_FogColor, 0);
    Calls();
    fog.Apply();
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Dx8StateCache::GetRenderState(RenderState_FogEnable), 0u);
    EXPECT_EQ(Dx8StateCache::GetKeyWord(0) >> 31, 0u);

    Dx8StateCache::UnlockRenderState(RenderState_FogEnable);
    Dx8StateCache::UnlockRenderState(RenderState_FogColor);
    // After unlocking, both differ from the cache. The unpacked fog colour is sent ahead of the
    // packed fog enable.
    fog.Apply();
    EXPECT_EQ(Calls(), (std::vector<Call>{RenderCall(RenderState_FogColor, 0x808080),
                                          RenderCall(RenderState_FogEnable, 1)}));
    EXPECT_EQ(Recording().GetState().m_RenderStates[RenderState_FogEnable], 1u);
}

TEST_F(Dx8StateCacheTest, ApplyRunsInItsOrder)
{
    // Palette slot 3 must hold entries on the device before the record points at it. The set
    // copies the record's slot, as GetPalette shows.
    SRenderPaletteEntry palette[256] = {};
    m_Device->SetPaletteEntries(3, palette);
    CRenderRef<CRenderTexture> texture;
    m_Device->CreateTexture(4, 4, 1, 0, RenderFormat_A8R8G8B8, RenderPool_Managed, texture);
    Dx8TextureRecord record(nullptr);
    record.m_Texture = texture.Get();
    record.SetPaletteSlot(3);
    Calls();

    CDx8StateSet set;
    set.Begin();
    set.SetStageState(0, RenderStage_ColorOp, RenderTop_SelectArg1);
    set.SetStageState(0, RenderStage_BumpEnvMat01, 7);
    set.SetTextureRecord(0, &record);
    set.SetRenderState(RenderState_TextureFactor, 0x11223344);
    set.SetMaterial(Material(0.75f));
    set.End();
    EXPECT_EQ(set.GetPalette(), 3);

    // Apply's fixed order is the material, then render states, then textures, then the current
    // palette, then stage states. Select-arg-1 is sent because it differs from stage 0's default
    // of modulate. The material index is recorded in the cache, so a set that shares it would skip
    // SetMaterial.
    set.Apply();
    std::vector<std::string> names;
    for (const Call& call : Calls())
        names.push_back(call.first);
    EXPECT_EQ(names, (std::vector<std::string>{"SetMaterial", "SetRenderState", "SetTexture",
                                               "SetCurrentTexturePalette", "SetTextureStageState",
                                               "SetTextureStageState"}));
    EXPECT_EQ(Recording().GetState().m_CurrentPalette, 3u);
    EXPECT_EQ(Recording().GetState().m_Material.m_Diffuse.r, 0.75f);
    EXPECT_EQ(Dx8StateCache::GetMaterial(), set.GetMaterial());
}

// Unpacked stage states are kept in one list, split into one range per stage. Ranges follow the
// order in which each stage was first used, so stage 3 comes before stage 1. Setting a type
// already in a stage's range overwrites its value in place. A packed state such as the min filter
// goes to the key entries instead.
TEST(Dx8StateSet, StageStatesAreGroupedByStageInFirstUseOrder)
{
    CDx8StateSet set;
    set.Begin();
    set.SetStageState(3, RenderStage_BumpEnvMat00, 30);
    set.SetStageState(1, RenderStage_BumpEnvMat00, 10);
    set.SetStageState(1, RenderStage_BumpEnvMat01, 11);
    set.SetStageState(3, RenderStage_BumpEnvMat01, 31);
    set.SetStageState(3, RenderStage_BumpEnvMat10, 32);
    set.SetStageState(3, RenderStage_BumpEnvMat00, 33); // replaces the value in place
    set.SetStageState(1, RenderStage_MinFilter, 2);     // packed: not in the groups
    set.End();

    ASSERT_EQ(set.GetStageRanges().GetCount(), 2u);
    EXPECT_EQ(set.GetStageNumber(0), 3u);
    EXPECT_EQ(set.GetStageNumber(1), 1u);
    EXPECT_EQ(set.GetStageRanges()[0].m_First, 0u);
    EXPECT_EQ(set.GetStageRanges()[0].m_Count, 3u);
    EXPECT_EQ(set.GetStageRanges()[1].m_First, 3u);
    EXPECT_EQ(set.GetStageRanges()[1].m_Count, 2u);
    // Each entry carried down into stage 3's group swapped the later group's
    // first entry to that group's end.
    std::vector<std::pair<u32, u32>> entries;
    for (const CDx8StateSet::SStagePair& pair : set.GetStageStates())
        entries.push_back({pair.m_Type, pair.m_Value});
    EXPECT_EQ(entries, (std::vector<std::pair<u32, u32>>{{RenderStage_BumpEnvMat00, 33},
                                                         {RenderStage_BumpEnvMat01, 31},
                                                         {RenderStage_BumpEnvMat10, 32},
                                                         {RenderStage_BumpEnvMat00, 10},
                                                         {RenderStage_BumpEnvMat01, 11}}));
    EXPECT_EQ(set.GetKeyEntries().GetCount(), 1u);
}

// Unpacked lists compare entry by entry in order. Swapping two stage entries (c) or changing one
// value (d) makes the sets unequal.
TEST(Dx8StateSet, EqualityFollowsRecordedOrder)
{
    auto record = [](CDx8StateSet& set, bool swapped, u32 fogColor)
    {
        set.Begin();
        set.SetRenderState(RenderState_SrcBlend, RenderBlend_One);
        if (swapped)
        {
            set.SetStageState(0, RenderStage_BumpEnvMat01, 2);
            set.SetStageState(0, RenderStage_BumpEnvMat00, 1);
        }
        else
        {
            set.SetStageState(0, RenderStage_BumpEnvMat00, 1);
            set.SetStageState(0, RenderStage_BumpEnvMat01, 2);
        }
        set.SetRenderState(RenderState_FogColor, fogColor);
        set.End();
    };
    CDx8StateSet a, b, c, d;
    record(a, false, 5);
    record(b, false, 5);
    record(c, true, 5);
    record(d, false, 6);
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_FALSE(a.IsEqual(c));
    EXPECT_FALSE(a.IsEqual(d));

    // Key entries compare under their masks, in recorded order.
    CDx8StateSet e, f;
    // These sets are filled without Begin. e and f record the same two packed states in opposite
    // orders and still compare equal. The extra packed stage entry on f makes them differ.
    e.SetRenderState(RenderState_FogEnable, 1);
    e.SetRenderState(RenderState_SrcBlend, RenderBlend_One);
    f.SetRenderState(RenderState_SrcBlend, RenderBlend_One);
    f.SetRenderState(RenderState_FogEnable, 1);
    EXPECT_TRUE(e.IsEqual(f));
    f.SetStageState(0, RenderStage_ColorOp, RenderTop_Add);
    EXPECT_FALSE(e.IsEqual(f));
}

// The flag is true when the pair is new or its value changed, and false when the same value is set
// again. This holds for unpacked states (fog colour) and packed ones (cull mode) alike.
TEST(Dx8StateSet, ChangedReportsNewPairsAndValues)
{
    CDx8StateSet set;
    bool changed = false;
    set.SetRenderState(RenderState_FogColor, 1, &changed);
    EXPECT_TRUE(changed);
    set.SetRenderState(RenderState_FogColor, 1, &changed);
    EXPECT_FALSE(changed);
    set.SetRenderState(RenderState_FogColor, 2, &changed);
    EXPECT_TRUE(changed);
    set.SetRenderState(RenderState_CullMode, RenderCull_CW, &changed);
    EXPECT_TRUE(changed);
    set.SetRenderState(RenderState_CullMode, RenderCull_CW, &changed);
    EXPECT_FALSE(changed);
}

TEST(Dx8StateSet, MoveFromTakesListsAndSharesTheMaterial)
{
    CDx8StateSet from;
    from.Begin();
    from.SetRenderState(RenderState_FogColor, 9);
    from.SetRenderState(RenderState_FogEnable, 1);
    from.SetStageState(2, RenderStage_BumpEnvMat00, 4);
    Dx8TextureRecord record(nullptr);
    from.SetTextureRecord(1, &record);
    from.SetMaterial(Material(0.3125f, 7.f));
    from.End();
    const s32 material = from.GetMaterial();
    const u32 references = Dx8MaterialTable::GetReferenceCount(material);

    // MoveFrom replaces what `to` held: the earlier ZFunc is gone and only the fog colour is left.
    // Render states and textures move out of `from`. Stage states end up in both sets. The
    // material is shared, adding one reference. The closed state comes from `from`.
    CDx8StateSet to;
    to.SetRenderState(RenderState_ZFunc, RenderCmp_Less);
    to.MoveFrom(from);
    EXPECT_EQ(to.GetState(), CDx8StateSet::State_Closed);
    EXPECT_EQ(to.GetMaterial(), material);
    EXPECT_EQ(Dx8MaterialTable::GetReferenceCount(material), references + 1);
    EXPECT_EQ(to.GetRenderStates().GetCount(), 1u);
    EXPECT_EQ(to.GetRenderStates()[0].m_State, u32(RenderState_FogColor));
    EXPECT_EQ(to.GetTextures().GetCount(), 1u);
    EXPECT_EQ(from.GetRenderStates().GetCount(), 0u);
    EXPECT_EQ(from.GetTextures().GetCount(), 0u);
    EXPECT_EQ(from.GetStageStates().GetCount(), 1u);
    EXPECT_EQ(to.GetStageStates().GetCount(), 1u);
    EXPECT_EQ(to.GetKeyEntries().GetCount(), 1u);

    // Clear gives back the shared reference and returns the set to empty.
    to.Clear();
    EXPECT_EQ(Dx8MaterialTable::GetReferenceCount(material), references);
    EXPECT_EQ(to.GetState(), CDx8StateSet::State_Empty);
}

TEST(Dx8MaterialTable, SharesReusesFreeEntriesAndNeverRemoves)
{
    // From here on, every new material is appended, so the indices that follow are predictable.
    OccupyFreeMaterials();
    const SRenderMaterial a = Material(0.1f), b = Material(0.2f), c = Material(0.3f);
    const s32 first = Dx8MaterialTable::Acquire(a);
    const s32 second = Dx8MaterialTable::Acquire(b);
    EXPECT_EQ(Dx8MaterialTable::Acquire(b), second);
    EXPECT_EQ(Dx8MaterialTable::GetReferenceCount(second), 2u);

    // A free entry met before the equal one is taken instead of sharing it.
    Dx8MaterialTable::Release(first);
    EXPECT_EQ(Dx8MaterialTable::GetReferenceCount(first), 0u);
    const u32 count = Dx8MaterialTable::GetCount();
    EXPECT_EQ(Dx8MaterialTable::Acquire(b), first);
    EXPECT_EQ(Dx8MaterialTable::GetCount(), count);
    EXPECT_EQ(Dx8MaterialTable::GetReferenceCount(first), 1u);

    // Replace: held once -> overwritten; equal -> kept; shared -> a new entry.
    EXPECT_EQ(Dx8MaterialTable::Replace(first, c), first);
    EXPECT_EQ(Dx8MaterialTable::Get(first).m_Diffuse.r, 0.3f);
    EXPECT_EQ(Dx8MaterialTable::Replace(second, b), second);
    const s32 replaced = Dx8MaterialTable::Replace(second, c);
    EXPECT_EQ(replaced, static_cast<s32>(count));
    EXPECT_EQ(Dx8MaterialTable::GetReferenceCount(second), 1u);

    // Unshare: held once -> same; shared -> a copy or a zero entry.
    EXPECT_EQ(Dx8MaterialTable::Unshare(replaced, true), replaced);
    Dx8MaterialTable::AddReference(second);
    const s32 copy = Dx8MaterialTable::Unshare(second, true);
    EXPECT_EQ(Dx8MaterialTable::Get(copy).m_Diffuse.r, 0.2f);
    Dx8MaterialTable::AddReference(second);
    EXPECT_EQ(Dx8MaterialTable::Get(Dx8MaterialTable::Unshare(second, false)).m_Diffuse.r, 0.f);
}

// The materials are all distinct, so every Acquire appends. When the table is full it grows by
// half its capacity, unless half is 0. For example, capacity 16 grows to 24, while capacity 1
// grows to count + 1 = 2, because 1 > 1 / 2 = 0.
TEST(Dx8MaterialTable, GrowsByHalfItsCapacity)
{
    OccupyFreeMaterials();
    u32 capacity = Dx8MaterialTable::GetCapacity();
    for (int i = 0; i < 40; ++i)
    {
        const u32 count = Dx8MaterialTable::GetCount();
        Dx8MaterialTable::Acquire(Material(100.f + static_cast<float>(i)));
        const u32 now = Dx8MaterialTable::GetCapacity();
        if (count == capacity)
        {
            const u32 expected = count + 1 - capacity > capacity / 2 ? count + 1 : capacity + capacity / 2;
            EXPECT_EQ(now, expected);
        }
        else
            EXPECT_EQ(now, capacity);
        capacity = now;
    }
}

TEST(Dx8StateSet, MaterialColourTermsMakeTheSetsOwnCopy)
{
    CDx8StateSet bare;
    // A set with no material has nothing to edit and returns false.
    EXPECT_FALSE(bare.SetMaterialDiffuse({1.f, 0.f, 0.f, 1.f}));

    CDx8StateSet one, two;
    one.SetMaterial(Material(0.625f, 5.f));
    two.SetMaterial(Material(0.625f, 5.f));
    ASSERT_EQ(one.GetMaterial(), two.GetMaterial());
    const s32 shared = one.GetMaterial();
    // `two` shares its entry with `one`, so changing the emissive term makes a copy of its own.
    // Diffuse and ambient come across into the copy. The shared entry keeps its power of 5 and is
    // left with only `one`'s reference.
    EXPECT_TRUE(two.SetMaterialEmissive({0.f, 1.f, 0.f, 1.f}));
    EXPECT_NE(two.GetMaterial(), shared);
    const SRenderMaterial& own = Dx8MaterialTable::Get(two.GetMaterial());
    EXPECT_EQ(own.m_Emissive.g, 1.f);
    EXPECT_EQ(own.m_Diffuse.r, 0.625f);
    EXPECT_EQ(own.m_Ambient.g, 0.25f);
    EXPECT_EQ(own.m_Power, 0.f);
    EXPECT_EQ(Dx8MaterialTable::Get(shared).m_Power, 5.f);
    EXPECT_EQ(Dx8MaterialTable::GetReferenceCount(shared), 1u);
}

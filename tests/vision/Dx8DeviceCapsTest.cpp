// CDx8DeviceCaps: format enumeration and device kinds over the recording
// profiles, the reversible texture operations, the log texts, and the caps
// chunk (its bytes, a stored node read back, malformed chunks).
#include "vision/Dx8DeviceCaps.h"
#include "vision/Dx8StateCache.h"

#include "foundation/LogCapture.h"
#include "foundation/MwArchiveTestUtil.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/Log.h"
#include "foundation/nod/MwClassInfo.h"
#include "platform/render/RecordingDevice.h"
#include "platform/render/RenderStartup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Copies the list into a std::vector so EXPECT_EQ can compare whole lists and print both sides on
// failure.
std::vector<u32> ListOf(const CExactArray<u32>& list)
{
    return std::vector<u32>(list.begin(), list.end());
}

// Caps of a profile as the viewport gathers them: identifier, records, formats.
void Gather(CDx8DeviceCaps& caps, CRecordingSystem& system)
{
    // The identifier and the hardware record come first and the format enumeration last. The
    // enumeration fills the DXT flags and format lists the tests check; the device kind is checked
    // after it.
    system.GetAdapterIdentifier(0, 0, caps.m_AdapterIdentifier);
    system.GetDeviceCaps(0, RenderDevice_Hal, caps.m_HalCaps);
    caps.m_SoftCaps = system.m_Profile.m_SoftCaps;
    caps.EnumerateFormats(&system, 0, RenderDevice_Hal, RenderFormat_X8R8G8B8);
}

u32 GetU32(const std::vector<u8>& bytes, size_t at)
{
    // Little-endian. The top byte is widened to u32 before the shift, so a byte of 0x80 or more
    // doesn't shift into the sign bit of an int.
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<u32>(bytes[at + 3]) << 24);
}

// A caps node filled with recognisable values.
void Fill(CDx8DeviceCaps& caps)
{
    caps.m_AdapterIdentifier = RenderProfilePc2().m_Identifier;
    caps.m_HalCaps = RenderProfilePc2().m_HalCaps;
    caps.m_SoftCaps = RenderProfilePc2().m_SoftCaps;
    // Bit 18 plus the three lowest op bits gives a texture-op word the chunk test can find at its
    // offset.
    caps.m_HalCaps.m_TextureOpCaps = RenderTextureOpCap(RenderTop_ModulateAlphaAddColor) | 0x7;
    // Two texture formats and one render-target cube format make the list section hold a count of
    // 2, five empty lists and a count of 1.
    caps.m_TextureFormats.SetCount(2);
    caps.m_TextureFormats[0] = RenderFormat_A8R8G8B8;
    caps.m_TextureFormats[1] = RenderFormat_DXT3;
    caps.m_RenderTargetCubeFormats.SetCount(1);
    caps.m_RenderTargetCubeFormats[0] = RenderFormat_X8R8G8B8;
}

// A windowed device of the system, software processing.
CRenderRef<CRenderDevice> MakeDevice(CRecordingSystem& system)
{
    SRenderPresentParameters params{};
    params.m_BackBufferFormat = RenderFormat_X8R8G8B8;
    params.m_Windowed = 1;
    CRenderRef<CRenderDevice> device;
    // On failure the reference stays empty, which the caller's ASSERT_TRUE(device) catches.
    system.CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_SoftwareVertexProcessing, params, device);
    return device;
}

std::vector<u8> ChunkBytes(CDx8DeviceCaps& caps)
{
    CMemoryArchive archive;
    // Writes only the chunk body under the class id, not the whole node as Archive does, so the
    // bytes start with the identifier's length.
    caps.ArchiveChunk(archive.Get(), CDx8DeviceCaps::ClassId);
    return archive.Bytes();
}
} // namespace

TEST(Dx8DeviceCaps, FormatsAndDeviceKindPerProfile)
{
    struct SCase
    {
        SRenderProfile m_Profile;
        std::vector<u32> m_Depth;
        bool m_Dxt;
        u32 m_Kind;
    };
    // The depth-texture list in enumeration order, expected from every profile that keeps the Pc2
    // vendor and device.
    const std::vector<u32> nvidiaDepth = {RenderFormat_D24S8, RenderFormat_D24X8, RenderFormat_D16};
    SRenderProfile device511 = RenderProfilePc2();
    device511.m_Identifier.m_DeviceId = 511;
    SRenderProfile bareVersions = RenderProfilePc2(); // versions without their kind bits
    bareVersions.m_HalCaps.m_VertexShaderVersion = 0x101;
    bareVersions.m_HalCaps.m_PixelShaderVersion = 0x101;
    SRenderProfile vs10 = RenderProfilePc2();
    vs10.m_HalCaps.m_VertexShaderVersion = RenderVertexShaderVersion(1, 0);
    SRenderProfile noProjection = RenderProfilePc2();
    noProjection.m_HalCaps.m_TextureCaps &= ~RenderTextureCaps_Projected;
    // Each case changes one thing from Pc2 and gives the expected depth formats, the DXT flags and
    // the device kind. For example, removing cube support drops the kind from 2 to 0, and a 1.0
    // vertex shader gives 1.
    const SCase cases[] = {
        {RenderProfilePc2(), nvidiaDepth, true, 2},
        {RenderProfilePc1(), {}, true, 1}, // reports depth textures, but vendor 0x1002
        {RenderProfilePc0(), {}, true, 0},
        {RenderProfileNoDxt(), nvidiaDepth, false, 2},
        {RenderProfileNoCube(), nvidiaDepth, true, 0},
        {RenderProfileNoShaders(), nvidiaDepth, true, 1},
        {RenderProfileNoStencil(), {RenderFormat_D24X8, RenderFormat_D16}, true, 2},
        {device511, {}, true, 2},
        {bareVersions, nvidiaDepth, true, 2},
        {vs10, nvidiaDepth, true, 1},
        {noProjection, nvidiaDepth, true, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Profile.m_Name);
        CRenderRef<CRecordingSystem> system = RenderCreateRecordingSystem(c.m_Profile);
        CDx8DeviceCaps caps;
        Gather(caps, *system);
        EXPECT_EQ(ListOf(caps.m_DepthTextureFormats), c.m_Depth);
        // None of these profiles report depth cube support, so this list is empty in every case.
        EXPECT_TRUE(caps.m_DepthCubeTextureFormats.GetCount() == 0);
        // All five DXT flags follow the profile together; the refill test below separates them.
        for (u32 i = 0; i < 5; ++i)
            EXPECT_EQ(caps.m_IsDxtSupported[i], c.m_Dxt ? 1 : 0) << "DXT" << i + 1;
        EXPECT_EQ(caps.GetMaxDeviceKind(), c.m_Kind);
    }
}

TEST(Dx8DeviceCaps, EnumerationOrderUsagesAndRefill)
{
    CRenderRef<CRecordingSystem> system = RenderCreateRecordingSystem(RenderProfilePc2());
    // Adds D24S8 as a depth cube format, so the depth cube list has one entry here.
    system->m_Profile.AddSupport(RenderFormat_D24S8, RenderSupport_DsCube);
    CDx8DeviceCaps caps;
    Gather(caps, *system);
    // The candidates' order, not the profile's.
    EXPECT_EQ(ListOf(caps.m_TextureFormats),
              (std::vector<u32>{RenderFormat_A8R8G8B8, RenderFormat_X8R8G8B8, RenderFormat_R5G6B5,
                                RenderFormat_X1R5G5B5, RenderFormat_A1R5G5B5, RenderFormat_A4R4G4B4,
                                RenderFormat_A8, RenderFormat_L8, RenderFormat_A8L8, RenderFormat_V8U8,
                                RenderFormat_X8L8V8U8, RenderFormat_Q8W8V8U8, RenderFormat_V16U16,
                                RenderFormat_DXT1, RenderFormat_DXT2, RenderFormat_DXT3, RenderFormat_DXT4,
                                RenderFormat_DXT5}));
    EXPECT_EQ(ListOf(caps.m_VolumeTextureFormats),
              (std::vector<u32>{RenderFormat_A8R8G8B8, RenderFormat_X8R8G8B8, RenderFormat_R5G6B5}));
    EXPECT_EQ(ListOf(caps.m_RenderTargetTextureFormats),
              (std::vector<u32>{RenderFormat_A8R8G8B8, RenderFormat_X8R8G8B8, RenderFormat_R5G6B5}));
    EXPECT_EQ(ListOf(caps.m_RenderTargetCubeFormats),
              (std::vector<u32>{RenderFormat_A8R8G8B8, RenderFormat_X8R8G8B8}));
    EXPECT_EQ(ListOf(caps.m_DepthCubeTextureFormats), (std::vector<u32>{RenderFormat_D24S8}));
    // Cube textures come from the same candidate list as textures, so 14 of the 18 texture formats
    // qualify on this profile.
    EXPECT_EQ(caps.m_CubeTextureFormats.GetCount(), 14u);

    // A render-target texture format must first be a texture format.
    system->m_Profile.AddSupport(RenderFormat_R3G3B2, RenderSupport_RtTexture);
    // A second enumeration starts from empty lists, over another adapter's answers.
    system->m_Profile.RemoveSupport(RenderFormat_DXT2, RenderSupport_Texture);
    // R3G3B2 now supports render targets but not plain textures, so the render-target list stays
    // at 3. With DXT2 removed, the texture list drops from 18 to 17 and only flag 1 (DXT2) clears.
    caps.EnumerateFormats(system.Get(), 0, RenderDevice_Hal, RenderFormat_X8R8G8B8);
    EXPECT_EQ(caps.m_TextureFormats.GetCount(), 17u);
    EXPECT_EQ(caps.m_RenderTargetTextureFormats.GetCount(), 3u);
    EXPECT_EQ(caps.m_IsDxtSupported[1], 0);
    EXPECT_EQ(caps.m_IsDxtSupported[2], 1);
}

TEST(Dx8DeviceCaps, ReversibleTextureOps)
{
    struct SCase
    {
        const char* m_Name;
        SRenderProfile m_Profile;
        bool m_Refuse18;      // the device refuses 18 with the texture second
        bool m_ValidateFails; // every validation fails
        bool m_Keeps18;       // 18 in the result
        size_t m_Validations; // ValidateDevice calls made
    };
    // Pc2 without Lerp is the one case where operation 18 validates and is kept.
    SRenderProfile noLerp = RenderProfilePc2();
    noLerp.m_HalCaps.m_TextureOpCaps &= ~RenderTextureOpCap(RenderTop_Lerp);
    const SCase cases[] = {
        {"valid", noLerp, false, false, true, 1},
        {"refused", RenderProfilePc2(), true, false, false, 1},
        {"validation fails", RenderProfilePc2(), false, true, false, 1},
        {"one texture", RenderProfileOneTexture(), true, true, true, 0},
    };
    const std::string line = "Non reversible TextureOp detected (on D3DTOP_MODULATEALPHA_ADDCOLOR).\r\n";
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        SRenderProfile profile = c.m_Profile;
        if (c.m_Refuse18)
            profile.m_UnvalidatedTextureOps = RenderTextureOpCap(RenderTop_ModulateAlphaAddColor);
        profile.m_Faults.m_ValidateDeviceFails = c.m_ValidateFails;
        CRenderRef<CRecordingSystem> system = RenderCreateRecordingSystem(profile);
        CRenderRef<CRenderDevice> device = MakeDevice(*system);
        ASSERT_TRUE(device);
        CRecordingDevice* recording = static_cast<CRecordingDevice*>(device.Get());
        Dx8StateCache::SetDevice(device.Get());
        // The cache must point at the recording device before the check, because the stage states
        // asserted below are read from that device.
        Dx8StateCache::Reset(false, 1.f, profile.m_HalCaps.m_MaxTextureBlendStages);
        CDx8DeviceCaps caps;
        system->GetDeviceCaps(0, RenderDevice_Hal, caps.m_HalCaps);
        // Every bit is set beforehand, so the result shows the check rebuilt the word from the op
        // caps rather than only clearing bit 18.
        caps.m_ReversibleTextureOps = 0xFFFFFFFF;
        GetLog().GetCollector().Reset();

        caps.CheckReversibleTextureOps(device.Get());
        Dx8StateCache::SetDevice(nullptr);

        const u32 bit18 = RenderTextureOpCap(RenderTop_ModulateAlphaAddColor);
        // The result is the hardware op caps with bit 18 cleared, then set again only when the
        // case keeps it. Other bits pass through unchanged.
        const u32 expected = (profile.m_HalCaps.m_TextureOpCaps & ~bit18) | (c.m_Keeps18 ? bit18 : 0);
        EXPECT_EQ(caps.m_ReversibleTextureOps, expected);
        EXPECT_EQ(recording->GetLog().Count("ValidateDevice"), c.m_Validations);
        // The log line is written only when a validation took place and 18 was dropped.
        EXPECT_EQ(::LogText(), c.m_Keeps18 || c.m_Validations == 0 ? "" : line);
        if (c.m_Validations != 0)
        {
            // The stages as they stood when validated.
            const auto& stages = recording->GetState().m_StageStates;
            EXPECT_EQ(stages[0][RenderStage_ColorOp], static_cast<u32>(RenderTop_Modulate));
            EXPECT_EQ(stages[0][RenderStage_ColorArg1], static_cast<u32>(RenderTa_Texture));
            EXPECT_EQ(stages[0][RenderStage_AlphaOp], static_cast<u32>(RenderTop_SelectArg2));
            // Stage 1 applies operation 18 with the current value first and the texture second.
            // This is the order m_Refuse18 makes the device reject.
            EXPECT_EQ(stages[1][RenderStage_ColorOp], static_cast<u32>(RenderTop_ModulateAlphaAddColor));
            EXPECT_EQ(stages[1][RenderStage_ColorArg1], static_cast<u32>(RenderTa_Current));
            EXPECT_EQ(stages[1][RenderStage_ColorArg2], static_cast<u32>(RenderTa_Texture));
            EXPECT_EQ(stages[1][RenderStage_AlphaOp], static_cast<u32>(RenderTop_SelectArg1));
            EXPECT_EQ(stages[1][RenderStage_MipFilter], static_cast<u32>(RenderFilter_None));
            // Stage 2 is disabled, so validation covers only the two stages set up.
            EXPECT_EQ(stages[2][RenderStage_ColorOp], static_cast<u32>(RenderTop_Disable));
            EXPECT_EQ(stages[2][RenderStage_AlphaOp], static_cast<u32>(RenderTop_Disable));
        }
    }
}

TEST(Dx8DeviceCaps, LogTexts)
{
    CDx8DeviceCaps caps;
    caps.m_AdapterIdentifier.m_VendorId = 0x10DE;
    caps.m_AdapterIdentifier.m_DeviceId = 0x201;
    caps.m_AdapterIdentifier.m_DriverVersion = 0x0006000E000A1133ull;
    EXPECT_STREQ(caps.FormatVendorId().GetText(), "0x10DE");
    EXPECT_STREQ(caps.FormatDeviceId().GetText(), "0x201");
    // Each 16-bit part prints in decimal, most significant first: 0x0006, 0x000E, 0x000A and
    // 0x1133 give 6.14.10.4403.
    EXPECT_STREQ(caps.FormatDriverVersion().GetText(), "6.14.10.4403");
    caps.m_AdapterIdentifier.m_DriverVersion = 0xFFFF000100020003ull;
    EXPECT_STREQ(caps.FormatDriverVersion().GetText(), "65535.1.2.3");

    const char* names[] = {"D3DTOP_DISABLE",
                           "D3DTOP_SELECTARG1",
                           "D3DTOP_SELECTARG2",
                           "D3DTOP_MODULATE",
                           "D3DTOP_MODULATE2X",
                           "D3DTOP_MODULATE4X",
                           "D3DTOP_ADD",
                           "D3DTOP_ADDSIGNED",
                           "D3DTOP_ADDSIGNED2X",
                           "D3DTOP_SUBTRACT",
                           "D3DTOP_ADDSMOOTH",
                           "D3DTOP_BLENDDIFFUSEALPHA",
                           "D3DTOP_BLENDTEXTUREALPHA",
                           "D3DTOP_BLENDFACTORALPHA",
                           "D3DTOP_BLENDTEXTUREALPHAPM",
                           "D3DTOP_BLENDCURRENTALPHA",
                           "D3DTOP_PREMODULATE",
                           "D3DTOP_MODULATEALPHA_ADDCOLOR",
                           "D3DTOP_MODULATECOLOR_ADDALPHA",
                           "D3DTOP_MODULATEINVALPHA_ADDCOLOR",
                           "D3DTOP_MODULATEINVCOLOR_ADDALPHA",
                           "D3DTOP_BUMPENVMAP",
                           "D3DTOP_BUMPENVMAPLUMINANCE",
                           "D3DTOP_DOTPRODUCT3",
                           "D3DTOP_MULTIPLYADD",
                           "D3DTOP_LERP"};
    for (u32 op = 1; op <= 26; ++op)
        EXPECT_STREQ(Dx8TextureOpName(op), names[op - 1]);
    // Outside 1 to 26 the name is empty, not null.
    EXPECT_STREQ(Dx8TextureOpName(0), "");
    EXPECT_STREQ(Dx8TextureOpName(27), "");
}

TEST(Dx8DeviceCaps, ChunkBytes)
{
    CDx8DeviceCaps caps;
    Fill(caps);
    const std::vector<u8> bytes = ChunkBytes(caps);
    // Each record has a u32 length and then its bytes: identifier 1068, hardware 212, software
    // 212. Then come seven lists, four count words each, holding three formats in all: 1544 bytes.
    ASSERT_EQ(bytes.size(), 4u + 1068 + 4 + 212 + 4 + 212 + 7 * 4 + 3 * 4);
    EXPECT_EQ(GetU32(bytes, 0), 1068u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[4])), "recording.dll");
    // The driver and description texts take 512 bytes each, and the 64-bit driver version takes
    // the next 8. This puts the vendor id at 1032 into the identifier.
    EXPECT_EQ(GetU32(bytes, 4 + 1032), 0x10DEu); // vendor id inside the identifier
    EXPECT_EQ(GetU32(bytes, 1072), 212u);
    EXPECT_EQ(GetU32(bytes, 1076 + 36 * 4), caps.m_HalCaps.m_TextureOpCaps);
    EXPECT_EQ(GetU32(bytes, 1288), 212u);
    EXPECT_EQ(GetU32(bytes, 1292 + 7 * 4), caps.m_SoftCaps.m_DevCaps);
    // 4 + 1068 + 4 + 212 + 4 + 212 = 1504, where the lists begin.
    size_t at = 1504;
    // The texture formats come first (count 2 and its two formats), then five empty lists, then
    // the render-target cube list (count 1 and one format).
    const u32 expected[] = {2, RenderFormat_A8R8G8B8, RenderFormat_DXT3, 0, 0, 0, 0, 0,
                            1, RenderFormat_X8R8G8B8};
    for (u32 value : expected)
    {
        EXPECT_EQ(GetU32(bytes, at), value) << at;
        at += 4;
    }
}

TEST(Dx8DeviceCaps, StoredNodeReadsBackWithOperation18)
{
    for (bool text : {false, true})
    {
        SCOPED_TRACE(text ? "text" : "binary");
        CDx8DeviceCaps caps;
        Fill(caps);
        // The stored 0 is not what comes back: reading takes the reversible set from the stored
        // hardware op caps, 18 included.
        caps.m_ReversibleTextureOps = 0; // as after a failed test of 18 on the machine that stored it
        CMemoryArchive archive(text);
        caps.Archive(archive.Get());
        archive.Rewind();

        CMwNod* nod = NewNodFromClassId(CDx8DeviceCaps::ClassId);
        ASSERT_NE(nod, nullptr);
        CMwNodRef<CDx8DeviceCaps> back(static_cast<CDx8DeviceCaps*>(nod));
        back->Archive(archive.Get());
        EXPECT_EQ(back->m_ReversibleTextureOps, caps.m_HalCaps.m_TextureOpCaps);
        EXPECT_NE(back->m_ReversibleTextureOps & RenderTextureOpCap(RenderTop_ModulateAlphaAddColor), 0u);
        EXPECT_EQ(std::memcmp(&back->m_AdapterIdentifier, &caps.m_AdapterIdentifier,
                              sizeof(caps.m_AdapterIdentifier)),
                  0);
        EXPECT_EQ(std::memcmp(&back->m_SoftCaps, &caps.m_SoftCaps, sizeof(caps.m_SoftCaps)), 0);
        EXPECT_EQ(ListOf(back->m_TextureFormats), ListOf(caps.m_TextureFormats));
        EXPECT_EQ(ListOf(back->m_RenderTargetCubeFormats), ListOf(caps.m_RenderTargetCubeFormats));
        // Only DXT3 is among Fill's texture formats, so the read node rebuilds just flag 2 from
        // the stored list.
        const u8 dxt[5] = {0, 0, 1, 0, 0};
        EXPECT_EQ(std::memcmp(back->m_IsDxtSupported, dxt, 5), 0);
    }
}

TEST(Dx8DeviceCaps, MalformedChunksReadCleanly)
{
    CDx8DeviceCaps source;
    Fill(source);
    const std::vector<u8> good = ChunkBytes(source);
    const std::vector<u8> identifier(good.begin() + 4, good.begin() + 4 + 1068);
    const std::vector<u8> rest(good.begin() + 1072, good.end()); // both records and the lists

    // A longer stored identifier: its first 1068 bytes are kept, the rest skipped.
    {
        std::vector<u8> bytes;
        PutU32(bytes, 1068 + 300);
        bytes.insert(bytes.end(), identifier.begin(), identifier.end());
        bytes.insert(bytes.end(), 300, 0xEE);
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        CDx8DeviceCaps caps;
        CMemoryArchive archive(bytes);
        caps.ArchiveChunk(archive.Get(), CDx8DeviceCaps::ClassId);
        EXPECT_EQ(caps.m_AdapterIdentifier.m_VendorId, 0x10DEu);
        EXPECT_EQ(caps.m_HalCaps.m_TextureOpCaps, source.m_HalCaps.m_TextureOpCaps);
        EXPECT_EQ(ListOf(caps.m_TextureFormats), ListOf(source.m_TextureFormats));
        // Nothing is left in the buffer, so the 300 extra bytes were skipped in place rather than
        // read as the next record.
        EXPECT_EQ(archive.Get().GetBuffer()->GetRemaining(), 0u);
    }
    // A shorter one: what is missing stays zero.
    {
        std::vector<u8> bytes;
        // 520 bytes cover the 512-byte driver text and 8 bytes of the description. The vendor id,
        // at 1032, is never reached and stays zero.
        PutU32(bytes, 520);
        bytes.insert(bytes.end(), identifier.begin(), identifier.begin() + 520);
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        CDx8DeviceCaps caps;
        CMemoryArchive archive(bytes);
        caps.ArchiveChunk(archive.Get(), CDx8DeviceCaps::ClassId);
        EXPECT_STREQ(caps.m_AdapterIdentifier.m_Driver, "recording.dll");
        EXPECT_STREQ(caps.m_AdapterIdentifier.m_Description, "Recordin"); // 8 of its bytes came
        EXPECT_EQ(caps.m_AdapterIdentifier.m_VendorId, 0u);
        EXPECT_EQ(caps.m_SoftCaps.m_DevCaps, source.m_SoftCaps.m_DevCaps);
    }
    // Texts without a terminator end at their last byte.
    {
        std::vector<u8> bytes;
        PutU32(bytes, 1068);
        // Both 512-byte texts are filled with 'A' and no terminator, so each is cut to 511
        // characters.
        bytes.insert(bytes.end(), 1024, 'A');
        bytes.insert(bytes.end(), identifier.begin() + 1024, identifier.end());
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        CDx8DeviceCaps caps;
        CMemoryArchive archive(bytes);
        caps.ArchiveChunk(archive.Get(), CDx8DeviceCaps::ClassId);
        EXPECT_EQ(std::strlen(caps.m_AdapterIdentifier.m_Driver), 511u);
        EXPECT_EQ(std::strlen(caps.m_AdapterIdentifier.m_Description), 511u);
    }
    // Lengths and counts beyond the bytes left are short reads that leave the node as it was.
    struct SBad
    {
        const char* m_Name;
        size_t m_Offset; // where the u32 goes in the good chunk
        u32 m_Value;
    };
    const SBad bad[] = {
        {"identifier length", 0, 0x7FFFFFF0},
        {"hardware record length", 1072, 0xFFFFFFFF},
        {"software record length", 1288, 1u << 30},
        {"huge count", 1504, 0x40000000},
        {"count past the end", 1504 + 4 * 3 + 4 * 4, 3},
    };
    for (const SBad& b : bad)
    {
        SCOPED_TRACE(b.m_Name);
        std::vector<u8> bytes = good;
        // Writes the bad value little-endian over the four bytes at the offset.
        for (u32 i = 0; i < 4; ++i)
            bytes[b.m_Offset + i] = static_cast<u8>(b.m_Value >> (8 * i));
        CDx8DeviceCaps caps;
        caps.m_TextureFormats.SetCount(1);
        caps.m_TextureFormats[0] = RenderFormat_L8;
        // Non-zero values set before the read. In the count cases the hardware record comes before
        // the bad count, yet DevCaps must still be 0x1234 afterwards, so nothing may reach the
        // node until the whole chunk has been read.
        caps.m_HalCaps.m_DevCaps = 0x1234;
        CMemoryArchive archive(bytes);
        EXPECT_THROW(caps.ArchiveChunk(archive.Get(), CDx8DeviceCaps::ClassId), CClassicBufferException);
        EXPECT_EQ(ListOf(caps.m_TextureFormats), (std::vector<u32>{RenderFormat_L8}));
        EXPECT_EQ(caps.m_HalCaps.m_DevCaps, 0x1234u);
    }
}

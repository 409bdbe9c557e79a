/*
 * Gathers and stores the adapter's capabilities. EnumerateFormats probes the Direct3D object with
 * each candidate format for each resource type and usage. CheckReversibleTextureOps keeps the
 * hardware texture operations that validate on the device, and GetMaxDeviceKind grades the result
 * as tier 0, 1 or 2. ArchiveChunk writes the identifier, the two capability records and the seven
 * format lists; on reading it fills temporaries before touching any member, so a failed read
 * changes nothing. OnLoaded takes the hardware TextureOpCaps as the reversible operations and
 * refreshes the DXT flags derived from the texture list.
 */
#include "vision/Dx8DeviceCaps.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/Log.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderTypes.h"
#include "vision/Dx8StateCache.h"

#include <algorithm>
#include <cstring>
#include <vector>

MW_REGISTER_CLASS(CDx8DeviceCaps, CMwNod)

namespace
{
constexpr u32 ChunkCaps = CDx8DeviceCaps::ClassId;
constexpr u32 ModulateAlphaAddColor = RenderTop_ModulateAlphaAddColor; // 18

// The candidates of the texture lists, in the order they are tried.
constexpr u32 s_CandidateFormats[] = {
    RenderFormat_R8G8B8,   RenderFormat_A8R8G8B8,  RenderFormat_X8R8G8B8, RenderFormat_R5G6B5,
    RenderFormat_X1R5G5B5, RenderFormat_A1R5G5B5,  RenderFormat_A4R4G4B4, RenderFormat_R3G3B2,
    RenderFormat_A8,       RenderFormat_A8R3G3B2,  RenderFormat_X4R4G4B4, RenderFormat_A8P8,
    RenderFormat_P8,       RenderFormat_L8,        RenderFormat_A8L8,     RenderFormat_A4L4,
    RenderFormat_V8U8,     RenderFormat_L6V5U5,    RenderFormat_X8L8V8U8, RenderFormat_Q8W8V8U8,
    RenderFormat_V16U16,   RenderFormat_W11V11U10, RenderFormat_UYVY,     RenderFormat_YUY2,
    RenderFormat_DXT1,     RenderFormat_DXT2,      RenderFormat_DXT3,     RenderFormat_DXT4,
    RenderFormat_DXT5,     RenderFormat_NVHS,      RenderFormat_NVHU,
};
// Pins the candidate count at 31, so adding or dropping an entry fails at compile time.
static_assert(std::size(s_CandidateFormats) == 31);

constexpr u32 s_DepthFormats[] = {RenderFormat_D32,   RenderFormat_D15S1,   RenderFormat_D24S8,
                                  RenderFormat_D24X8, RenderFormat_D24X4S4, RenderFormat_D16};

// Indexed by operation minus one, so entry 0 is operation 1; Dx8TextureOpName does the shift.
constexpr const char* s_TextureOpNames[RenderTextureOpCount] = {
    "D3DTOP_DISABLE",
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
    "D3DTOP_LERP",
};

void Append(CExactArray<u32>& list, u32 value)
{
    list.AddCount(1);
    list[list.GetCount() - 1] = value;
}

bool Contains(const CExactArray<u32>& list, u32 value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Throws the short-read exception unless n bytes are left in the stream.
void RequireRemaining(CClassicArchive& ar, u64 n)
{
    // The comparison is made in 64 bits, so a caller's count times value size cannot wrap below
    // the remaining byte count.
    if (n > ar.GetBuffer()->GetRemaining())
        throw CClassicBufferException(0, CFastString());
}

// Reads a block stored with its length before it into size bytes: the bytes
// beyond size are skipped, those short of it stay zero.
void ReadSizedBlock(CClassicArchive& ar, u8* bytes, u32 size)
{
    u32 stored = 0;
    ar.ReadNat32(&stored);
    // The stored length is checked against the stream before any data is read, so a huge length
    // fails at once.
    RequireRemaining(ar, stored);
    // Zeroing first leaves the tail zero when the stored block is shorter: 200 stored bytes read
    // into 212 leave the last 12 at zero.
    std::memset(bytes, 0, size);
    const u32 kept = std::min(stored, size);
    ar.ReadData(bytes, kept);
    u8 skipped[256];
    // Bytes beyond size are drained through the scratch buffer in reads of at most 256; 300 stored
    // bytes read into 212 skip 88 in one read.
    for (u32 left = stored - kept; left != 0;)
    {
        const u32 n = std::min<u32>(left, sizeof(skipped));
        ar.ReadData(skipped, n);
        left -= n;
    }
}

CFastString HexText(u32 value)
{
    CFastString text;
    text.Format("0x%X", value);
    return text;
}

// Writes the length and then the bytes, the layout ReadSizedBlock expects.
void WriteSizedBlock(CClassicArchive& ar, const u8* bytes, u32 size)
{
    ar.WriteNat32(&size);
    ar.WriteData(bytes, size);
}
} // namespace

const char* Dx8TextureOpName(u32 op)
{
    // Operation 0 and anything above RenderTextureOpCount fall outside the table and yield an
    // empty string.
    return op >= 1 && op <= RenderTextureOpCount ? s_TextureOpNames[op - 1] : "";
}

CDx8DeviceCaps::CDx8DeviceCaps() : m_AdapterIdentifier{}, m_HalCaps{}, m_SoftCaps{}, m_ReversibleTextureOps(0)
{
    std::memset(m_IsDxtSupported, 0, sizeof(m_IsDxtSupported));
}

CExactArray<u32>* CDx8DeviceCaps::GetFormatList(u32 index)
{
    // This order is the archive order of the seven lists; reordering it changes the stored layout.
    CExactArray<u32>* lists[FormatListCount] = {
        &m_TextureFormats,          &m_CubeTextureFormats,      &m_VolumeTextureFormats,
        &m_DepthTextureFormats,     &m_DepthCubeTextureFormats, &m_RenderTargetTextureFormats,
        &m_RenderTargetCubeFormats,
    };
    // Indexes of 7 and above give nullptr; every caller here loops below FormatListCount and
    // dereferences the result directly.
    return index < FormatListCount ? lists[index] : nullptr;
}

u32 CDx8DeviceCaps::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkCaps)
        return CMwNod::ArchiveChunk(ar, chunkId);

    u8 identifier[SRenderAdapterIdentifier::ByteSize];
    u8 hal[SRenderCaps::ByteSize];
    u8 soft[SRenderCaps::ByteSize];
    if (ar.IsWriting())
    {
        // Each record is turned into its fixed-size byte image, and each block is written with
        // that size in front of it.
        RenderWriteAdapterIdentifier(m_AdapterIdentifier, identifier);
        RenderWriteCaps(m_HalCaps, hal);
        RenderWriteCaps(m_SoftCaps, soft);
        WriteSizedBlock(ar, identifier, sizeof(identifier));
        WriteSizedBlock(ar, hal, sizeof(hal));
        WriteSizedBlock(ar, soft, sizeof(soft));
        for (u32 i = 0; i < FormatListCount; ++i)
        {
            CExactArray<u32>& list = *GetFormatList(i);
            u32 count = list.GetCount();
            ar.WriteNat32(&count);
            if (count != 0)
                ar.WriteNat32(list.GetData(), count);
        }
        return 0;
    }

    // Everything is read aside first, so that a short read leaves the node as it was.
    ReadSizedBlock(ar, identifier, sizeof(identifier));
    ReadSizedBlock(ar, hal, sizeof(hal));
    ReadSizedBlock(ar, soft, sizeof(soft));
    std::vector<u32> lists[FormatListCount];
    // The bound check assumes the smallest encoding: 10 text values need at least 10 bytes, while
    // binary needs 40.
    const u32 valueBytes = ar.IsText() ? 1 : 4; // the fewest bytes a stored value takes
    for (std::vector<u32>& list : lists)
    {
        u32 count = 0;
        ar.ReadNat32(&count);
        // Checked before the resize, so a corrupt count cannot allocate more values than the
        // remaining bytes could hold.
        RequireRemaining(ar, static_cast<u64>(count) * valueBytes);
        list.resize(count);
        if (count != 0)
            ar.ReadNat32(list.data(), count);
    }

    // Members are replaced only here, after every read has succeeded.
    RenderReadAdapterIdentifier(identifier, m_AdapterIdentifier);
    // The driver and description texts are cut at their last byte, so they end in a terminator
    // whatever bytes were stored.
    m_AdapterIdentifier.m_Driver[SRenderAdapterIdentifier::TextSize - 1] = '\0';
    m_AdapterIdentifier.m_Description[SRenderAdapterIdentifier::TextSize - 1] = '\0';
    RenderReadCaps(hal, m_HalCaps);
    RenderReadCaps(soft, m_SoftCaps);
    for (u32 i = 0; i < FormatListCount; ++i)
    {
        CExactArray<u32>& list = *GetFormatList(i);
        // Each list is replaced wholesale, so an empty stored list empties the member.
        list.SetCount(static_cast<u32>(lists[i].size()));
        std::copy(lists[i].begin(), lists[i].end(), list.begin());
    }
    return 0;
}

void CDx8DeviceCaps::OnLoaded()
{
    CMwNod::OnLoaded();
    m_ReversibleTextureOps = m_HalCaps.m_TextureOpCaps;
    UpdateDxtFlags();
}

void CDx8DeviceCaps::EnumerateFormats(CRenderSystem* d3d, u32 adapter, u32 deviceType, u32 adapterFormat)
{
    // The lists are emptied first, so a repeated call, for example with another adapter format,
    // leaves no stale entries.
    for (u32 i = 0; i < FormatListCount; ++i)
        GetFormatList(i)->Clear();

    // A format passes when CheckDeviceFormat returns a non-negative result, meaning any success
    // code.
    auto passes = [&](u32 usage, u32 resourceType, u32 format)
    { return d3d->CheckDeviceFormat(adapter, deviceType, adapterFormat, usage, resourceType, format) >= 0; };
    for (u32 format : s_CandidateFormats)
    {
        if (passes(0, RenderResource_Texture, format))
            Append(m_TextureFormats, format);
        if (passes(0, RenderResource_CubeTexture, format))
            Append(m_CubeTextureFormats, format);
        if (passes(0, RenderResource_VolumeTexture, format))
            Append(m_VolumeTextureFormats, format);
    }
    // Render-target support is probed only among formats already accepted as plain textures, so
    // the render-target lists are subsets kept in candidate order.
    for (u32 format : m_TextureFormats)
    {
        if (passes(RenderUsage_RenderTarget, RenderResource_Texture, format))
            Append(m_RenderTargetTextureFormats, format);
    }
    for (u32 format : m_CubeTextureFormats)
    {
        if (passes(RenderUsage_RenderTarget, RenderResource_CubeTexture, format))
            Append(m_RenderTargetCubeFormats, format);
    }
    // The depth texture lists are probed only for vendor id 0x10DE with a device id above 511; for
    // any other adapter both lists stay empty.
    if (m_AdapterIdentifier.m_VendorId == 0x10DE && m_AdapterIdentifier.m_DeviceId > 511)
    {
        for (u32 format : s_DepthFormats)
        {
            if (passes(RenderUsage_DepthStencil, RenderResource_Texture, format))
                Append(m_DepthTextureFormats, format);
            if (passes(RenderUsage_DepthStencil, RenderResource_CubeTexture, format))
                Append(m_DepthCubeTextureFormats, format);
        }
    }
    UpdateDxtFlags();
}

void CDx8DeviceCaps::CheckReversibleTextureOps(CRenderDevice* device)
{
    m_ReversibleTextureOps = 0;
    for (u32 op = 1; op <= RenderTextureOpCount; ++op)
    {
        // Operations missing from the hardware record are never marked.
        if ((m_HalCaps.m_TextureOpCaps & RenderTextureOpCap(op)) == 0)
            continue;
        // Every reported operation except 18 is accepted as is. Operation 18 is also accepted
        // unvalidated when fewer than two stages exist, because its test configures stage 1.
        if (op != ModulateAlphaAddColor || m_HalCaps.m_MaxSimultaneousTextures < 2)
        {
            m_ReversibleTextureOps |= RenderTextureOpCap(op);
            continue;
        }

        using namespace Dx8StateCache;
        // Wrap addressing, point filtering, no mip filter, no bias, no transform, coordinates 0.
        auto plainSampling = [](u32 stage)
        {
            SetStageState(stage, RenderStage_TexCoordIndex, 0);
            SetStageState(stage, RenderStage_AddressU, RenderAddress_Wrap);
            SetStageState(stage, RenderStage_AddressV, RenderAddress_Wrap);
            SetStageState(stage, RenderStage_MagFilter, RenderFilter_Point);
            SetStageState(stage, RenderStage_MinFilter, RenderFilter_Point);
            SetStageState(stage, RenderStage_MipFilter, RenderFilter_None);
            SetStageState(stage, RenderStage_MipMapLodBias, 0);
            SetStageState(stage, RenderStage_TextureTransformFlags, RenderTtff_Disable);
        };
        // Stage 0 modulates the texture by the current colour, stage 1 applies operation 18, and
        // stage 2 ends the cascade; ValidateDevice then tells whether the device accepts this
        // setup.
        SetStageState(0, RenderStage_ColorOp, RenderTop_Modulate);
        SetStageState(0, RenderStage_ColorArg1, RenderTa_Texture);
        SetStageState(0, RenderStage_ColorArg2, RenderTa_Current);
        SetStageState(0, RenderStage_AlphaOp, RenderTop_SelectArg2);
        SetStageState(0, RenderStage_AlphaArg2, RenderTa_Current);
        plainSampling(0);
        SetStageState(1, RenderStage_ColorOp, ModulateAlphaAddColor);
        SetStageState(1, RenderStage_ColorArg1, RenderTa_Current);
        SetStageState(1, RenderStage_ColorArg2, RenderTa_Texture);
        SetStageState(1, RenderStage_AlphaOp, RenderTop_SelectArg1);
        SetStageState(1, RenderStage_AlphaArg1, RenderTa_Current);
        plainSampling(1);
        SetStageState(2, RenderStage_ColorOp, RenderTop_Disable);
        SetStageState(2, RenderStage_AlphaOp, RenderTop_Disable);

        u32 passCount = 0;
        // A negative result logs the operation as non-reversible and leaves its bit clear.
        if (device->ValidateDevice(passCount) < 0)
        {
            LogLine.Clear();
            LogLine.Append("Non reversible TextureOp detected (on D3DTOP_MODULATEALPHA_ADDCOLOR).");
            LogLine.Append("\r\n");
            LogFlush();
        }
        else
            m_ReversibleTextureOps |= RenderTextureOpCap(op);
    }
}

u32 CDx8DeviceCaps::GetMaxDeviceKind() const
{
    // Tier 0 applies when hardware transform and lighting or projected textures are missing, or
    // when the cube, render-target or render-target cube list is empty.
    if ((m_HalCaps.m_DevCaps & RenderDevCaps_HwTransformAndLight) == 0 ||
        m_CubeTextureFormats.GetCount() == 0 || m_RenderTargetTextureFormats.GetCount() == 0 ||
        m_RenderTargetCubeFormats.GetCount() == 0 ||
        (m_HalCaps.m_TextureCaps & RenderTextureCaps_Projected) == 0)
        return 0;
    // Tier 2 needs pixel and vertex shader versions of at least 0x101 in their low 16 bits:
    // 0xFFFF0101 passes, while 0xFFFF0100 falls to tier 1.
    if ((m_HalCaps.m_PixelShaderVersion & 0xFFFF) >= 0x101 &&
        (m_HalCaps.m_VertexShaderVersion & 0xFFFF) >= 0x101)
        return 2;
    return 1;
}

void CDx8DeviceCaps::UpdateDxtFlags()
{
    // The order of DXT1 to DXT5 matches the m_IsDxtSupported indexes 0 to 4.
    const u32 dxt[5] = {RenderFormat_DXT1, RenderFormat_DXT2, RenderFormat_DXT3, RenderFormat_DXT4,
                        RenderFormat_DXT5};
    for (u32 i = 0; i < 5; ++i)
        m_IsDxtSupported[i] = Contains(m_TextureFormats, dxt[i]) ? 1 : 0;
}

CFastString CDx8DeviceCaps::FormatVendorId() const
{
    return HexText(m_AdapterIdentifier.m_VendorId);
}

CFastString CDx8DeviceCaps::FormatDeviceId() const
{
    return HexText(m_AdapterIdentifier.m_DeviceId);
}

CFastString CDx8DeviceCaps::FormatDriverVersion() const
{
    const u64 v = m_AdapterIdentifier.m_DriverVersion;
    CFastString text;
    // Each 16-bit part is masked before the cast, so it prints as 0 to 65535: 0x0006000E00010234
    // gives 6.14.1.564.
    text.Format("%d.%d.%d.%d", static_cast<int>((v >> 48) & 0xFFFF), static_cast<int>((v >> 32) & 0xFFFF),
                static_cast<int>((v >> 16) & 0xFFFF), static_cast<int>(v & 0xFFFF));
    return text;
}

// CDx8DeviceCaps: what the renderer knows of the adapter and its device: the
// adapter identifier, the capability records read with hardware and with
// software vertex processing, the texture operations that survive
// validation, and the lists of usable texture formats. The viewport embeds
// one; it can be stored in and read from archives, so that the facts of a
// machine can be kept and inspected.
//
// Chunk 0x0C009000: u32 1068 and the identifier's bytes, u32 212 and the
// hardware record, u32 212 and the software record, then each of the seven
// format lists as a u32 count and its values. A stored length above the
// record's size is read up to the size and the rest skipped; a shorter one
// leaves the rest of the record zero. A length or count beyond the bytes left
// is a short read (CClassicBufferException), and the node keeps what it had.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwNod.h"
#include "platform/render/RenderRecords.h"

class CRenderDevice;
class CRenderSystem;

class CDx8DeviceCaps : public CMwNod
{
    MW_DECLARE_CLASS(CDx8DeviceCaps, 0x0C009000)
    MW_CHUNK_LIST(CMwNod, {0x0C009000, MwChunk_ReadWrite})

public:
    CDx8DeviceCaps();

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The reversible operations become the hardware TextureOpCaps; the DXT flags are recomputed.
    void OnLoaded() override;

    // Fills the seven format lists from what the Direct3D object accepts for
    // the adapter, device type and adapter format; then the DXT flags.
    void EnumerateFormats(CRenderSystem* d3d, u32 adapter, u32 deviceType, u32 adapterFormat);
    // Right after device creation: the texture operations of the hardware
    // record that the device can use. Operation 18 is validated on the
    // device through the render-state cache, which must be bound to it.
    void CheckReversibleTextureOps(CRenderDevice* device);
    // 0, 1 or 2 (shown as "PC0", "PC1", "PC2").
    u32 GetMaxDeviceKind() const;
    void UpdateDxtFlags();

    // Texts for the log: "0x%X" of the vendor and device ids; "%d.%d.%d.%d"
    // of the driver version's four 16-bit parts, most significant first.
    CFastString FormatVendorId() const;
    CFastString FormatDeviceId() const;
    CFastString FormatDriverVersion() const;

    SRenderAdapterIdentifier m_AdapterIdentifier;
    SRenderCaps m_HalCaps;
    SRenderCaps m_SoftCaps;
    u32 m_ReversibleTextureOps; // bit k - 1: operation k
    CExactArray<u32> m_TextureFormats;
    CExactArray<u32> m_CubeTextureFormats;
    CExactArray<u32> m_VolumeTextureFormats;
    CExactArray<u32> m_DepthTextureFormats;
    CExactArray<u32> m_DepthCubeTextureFormats;
    CExactArray<u32> m_RenderTargetTextureFormats;
    CExactArray<u32> m_RenderTargetCubeFormats;
    u8 m_IsDxtSupported[5]; // DXT1..DXT5 in m_TextureFormats

    // The seven lists in archive order.
    CExactArray<u32>* GetFormatList(u32 index);
    static constexpr u32 FormatListCount = 7;
};

// The name of texture operation op (1 to 26), "D3DTOP_DISABLE" to
// "D3DTOP_LERP"; callers pass only 1 to 26 (anything else gives "").
const char* Dx8TextureOpName(u32 op);

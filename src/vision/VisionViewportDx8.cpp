/*
 * Builds the Direct3D viewport, its reflected members and how member writes act on the device, and
 * adds the device side to resource registration. Each registered bitmap carries a
 * CDx8TextureKeeper in m_RendererData, while visuals and shader files keep their records in maps
 * keyed by node. These records are made after the base registration and deleted before the base
 * removal. A removal with deviceOnly set drops only device state and keeps the records, so
 * Restore, RestoreBitmapTextures and RestorePalettes can rebuild from them. Construction points
 * the process-wide shader-file hooks at this viewport, and the destructor clears them only while
 * they still point here.
 */
#include "vision/VisionViewportDx8.h"

#include "light/GxLightAccess.h"

#include "foundation/base/Log.h"
#include "foundation/base/RadixSorter.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShader.h"
#include "plug/text/PlugFilePsh.h"
#include "plug/text/PlugFileVsh.h"
#include "plug/visual/PlugVisual.h"
#include "system/SystemWindow.h"
#include "vision/Dx8PixelShaderRecord.h"
#include "vision/Dx8ShaderRecord.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8TextureKeeper.h"
#include "vision/Dx8VertexShaderVariants.h"
#include "vision/Dx8VisualRecord.h"
#include "vision/VisionPlugShaderFile.h"
#include "vision/VisionShaderFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

MW_REGISTER_CLASS(CVisionViewportDx8, CVisionViewport)

VisionViewportDefaultsHook g_VisionViewportDefaultsHook = nullptr;
// Starts at 1; read when a shader's device record is made.
u32 g_VisionShaderCopy = 1;
// Stores the MaxFiltering member plus one, so 0 means it was never set; VirtualGet subtracts the
// one again.
u32 CVisionViewportDx8::s_MaxFiltering = 0;
u32 CVisionViewportDx8::s_AnisotropicLevel = 0;

namespace
{
// Plain members are read and written straight in their field.
constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
// ByHandler members have no field, so both reads and writes go through VirtualGet and VirtualSet.
constexpr u32 ByHandler = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
// SetByHandler members are read from their field, but writes go through VirtualSet so that a
// change can take effect.
constexpr u32 SetByHandler = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;

// Gives null for a bitmap that has no texture keeper, for example one not registered or whose
// upload failed.
CDx8TextureKeeper* TextureRecordOf(const CPlugBitmap* bitmap)
{
    return static_cast<CDx8TextureKeeper*>(bitmap->m_RendererData);
}
} // namespace

// Member ids are ClassId + 0 to + 6, matching the Member_ enum in the header, and Table lists them
// in that order.
struct CVisionViewportDx8::SMwMembers
{
    using C = CVisionViewportDx8;
    static inline CMwMemberInfo PointSizeMin =
        MwMemberValue(EMwType_Real, ClassId + 0, "PointSizeMin", MW_NO_FIELD, "PointSizeMin", ByHandler);
    static inline CMwMemberInfo PointSizeMax =
        MwMemberValue(EMwType_Real, ClassId + 1, "PointSizeMax", MW_NO_FIELD, "PointSizeMax", ByHandler);
    static inline CMwMemberInfo UseSSE = MwMemberValue(EMwType_Bool, ClassId + 2, "UseSSE",
                                                       MW_FIELD(C, m_AreSSEUsed), "Use SSE (PIII)", Plain);
    static inline CMwMemberInfo ShadowDepthBiasFactor =
        MwMemberValue(EMwType_Real, ClassId + 3, "ShadowDepthBiasFactor",
                      MW_FIELD(C, m_ShadowDepthBiasFactor), "Depth Bias factor", Plain);
    static inline CMwMemberInfo ShadowDepthUseBilinear =
        MwMemberValue(EMwType_Bool, ClassId + 4, "ShadowDepthUseBilinear",
                      MW_FIELD(C, m_ShadowDepthUseBilinear), "Depth bilinear", SetByHandler);
    static inline CMwMemberInfo ShadowDepthUse32b =
        MwMemberValue(EMwType_Bool, ClassId + 5, "ShadowDepthUse32b", MW_FIELD(C, m_ShadowDepthUse32b),
                      "Depth 32b", SetByHandler);
    // Read-only in practice: VirtualSet refuses Member_DeviceCaps and VirtualGet answers with
    // m_DeviceCaps.
    static inline CMwMemberInfoClass DeviceCaps =
        MwMemberClass(ClassId + 6, "DeviceCaps", MW_NO_FIELD, "Device Caps", ByHandler, MwToolFlags_Default,
                      &CDx8DeviceCaps::s_MwClassInfo);
    static inline CMwMemberInfo* Table[] = {
        &PointSizeMin,           &PointSizeMax,      &UseSSE,    &ShadowDepthBiasFactor,
        &ShadowDepthUseBilinear, &ShadowDepthUse32b, &DeviceCaps};
};
MW_REGISTER_MEMBERS(CVisionViewportDx8, CVisionViewportDx8::SMwMembers::Table)

// ---------------------------------------------------------------------------
CVisionViewportDx8::CVisionViewportDx8() : m_ActiveCaps(&m_DeviceCaps.m_HalCaps)
{
    MakeBuiltinResources();
    m_StatusText.Set("[D3D8]");
    InstallShaderFileHooks();
}

// Delegates first, so the built-in resources and hooks exist before the window is kept.
CVisionViewportDx8::CVisionViewportDx8(CSystemWindow* window) : CVisionViewportDx8()
{
    m_Window = window;
}

CVisionViewportDx8::~CVisionViewportDx8()
{
    // The device goes first, before the records and keepers it may still use are deleted.
    if (m_Device)
        ReleaseDevice();
    // The pass choice that this viewport's device set goes with it.
    if (m_SetsPixelShaderVersion)
        CPlugShader::s_MaxPixelShaderVersion = 0;
    // The shadow records' textures and the shadow programs leave the
    // resource lists before the lists go.
    m_ZoneShadows.clear();
    m_ShadowResources.Release(*this, false);
    // Another viewport may have installed its own hooks since, and those are left alone.
    if (g_VisionShaderFileHooks.m_VertexCompileContext == this)
        g_VisionShaderFileHooks = SVisionShaderFileHooks();
    ClearPlugShaderFileHooks(this);
    if (Dx8StateCache::GetPixelShaderLookupContext() == this)
        Dx8StateCache::SetPixelShaderLookup(nullptr, nullptr);
    for (auto& [visual, record] : m_VisualRecords)
        delete record;
    for (auto& [file, record] : m_VertexShaderRecords)
        delete record;
    for (auto& [file, record] : m_PixelShaderRecords)
        delete record;
    // Only the keepers are deleted; the bitmaps stay, with m_RendererData cleared so that nothing
    // reads a freed keeper.
    for (CMwNod* bitmap : m_Bitmaps)
    {
        CPlugBitmap* plugBitmap = static_cast<CPlugBitmap*>(bitmap);
        delete TextureRecordOf(plugBitmap);
        plugBitmap->m_RendererData = nullptr;
    }
}

void CVisionViewportDx8::InstallShaderFileHooks()
{
    // The lambdas capture nothing, so they convert to plain function pointers, and the viewport
    // comes back as the context word. The viewport constructed last owns the process-wide hooks.
    g_VisionShaderFileHooks.m_VertexCompile = [](void* context, IVisionShaderFile* file, s32* errorLine,
                                                 CFastString* errorText) -> u32
    { return static_cast<CVisionViewportDx8*>(context)->VertexShaderCompile(file, errorLine, errorText); };
    g_VisionShaderFileHooks.m_VertexCompileContext = this;
    g_VisionShaderFileHooks.m_PixelCompile = [](void* context, IVisionShaderFile* file, s32* errorLine,
                                                CFastString* errorText) -> u32
    { return static_cast<CVisionViewportDx8*>(context)->PixelShaderCompile(file, errorLine, errorText); };
    g_VisionShaderFileHooks.m_PixelCompileContext = this;
    g_VisionShaderFileHooks.m_PixelChanged = [](void* context, IVisionShaderFile* file)
    { static_cast<CVisionViewportDx8*>(context)->OnPixelShaderFileChanged(file); };
    g_VisionShaderFileHooks.m_PixelChangedContext = this;
    InstallPlugShaderFileHooks(this);
    // Hands back null for a pixel-shader file this viewport never registered.
    Dx8StateCache::SetPixelShaderLookup(
        [](void* context, const CPlugFilePsh* file) -> Dx8PixelShaderRecord*
        {
            auto& records = static_cast<CVisionViewportDx8*>(context)->m_PixelShaderRecords;
            const auto found = records.find(const_cast<CPlugFilePsh*>(file));
            if (found == records.end())
                return nullptr;
            // The device shader is made (again after a recompile) before it is set.
            found->second->Update(static_cast<CVisionViewportDx8*>(context)->GetDevice());
            return found->second;
        },
        this);
}

void* CVisionViewportDx8::GetNativeDevice(u32 version)
{
    // Gives the device for any version up to NativeDeviceVersion (220), and null above it.
    return version <= NativeDeviceVersion ? m_Device.Get() : nullptr;
}

void CVisionViewportDx8::SetDeviceForTests(CRenderSystem* d3d, CRenderDevice* device)
{
    m_D3D = d3d;
    m_Device = device;
    if (d3d != nullptr)
    {
        d3d->GetDeviceCaps(m_Adapter, RenderDevice_Ref, m_RefCaps);
        d3d->GetAdapterIdentifier(m_Adapter, 0, m_DeviceCaps.m_AdapterIdentifier);
    }
    if (device != nullptr)
    {
        device->GetDeviceCaps(m_DeviceCaps.m_HalCaps);
        // Shader support needs the low 16 bits of the caps' version word to be at least 0x101.
        m_AreVertexShadersSupported = (m_DeviceCaps.m_HalCaps.m_VertexShaderVersion & 0xFFFF) >= 0x101;
        m_ArePixelShadersSupported = (m_DeviceCaps.m_HalCaps.m_PixelShaderVersion & 0xFFFF) >= 0x101;
        if (d3d != nullptr)
            m_DeviceCaps.EnumerateFormats(d3d, m_Adapter, m_DeviceType, RenderFormat_X8R8G8B8);
    }
    m_ActiveCaps = &m_DeviceCaps.m_HalCaps;
    Dx8StateCache::SetDevice(device);
    // The state cache is bound to the new device before it is reset, so its memos start from the
    // new device's state.
    ResetStateCache();
    // With no device, the viewport counts as lost, and Restore then returns 0.
    m_DeviceInfo.m_IsDeviceLost = device == nullptr;
}

CVisionShaderRecord* CVisionViewportDx8::NewShaderRecord()
{
    return new CDx8ShaderRecord(this);
}

// ---------------------------------------------------------------------------
// Members.
u32 CVisionViewportDx8::SetOwnMember(u32 memberId, u32 value)
{
    // The write takes a one-id path through ParamSet, so it goes through VirtualSet like a write
    // from outside.
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    return ParamSet(&path, &value);
}

void CVisionViewportDx8::MarkAllShadersChanged()
{
    // Loops over a copy, so changes that MarkShaderChanged makes to m_Shaders don't disturb the
    // loop.
    const ResourceList shaders = m_Shaders;
    for (CMwNod* shader : shaders)
        MarkShaderChanged(shader);
}

u32 CVisionViewportDx8::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_IsDithering:
        return MwAnswerValue<u32>(path, out, Dx8StateCache::GetRenderState(State_DitherEnable));
    case Member_PointSizeMin:
        return MwAnswerValue<u32>(path, out, Dx8StateCache::GetRenderState(State_PointSizeMin));
    case Member_PointSizeMax:
        return MwAnswerValue<u32>(path, out, Dx8StateCache::GetRenderState(State_PointSizeMax));
    case Member_MaxFiltering:
        // Undoes the +1 kept in s_MaxFiltering. Writing 3 stores 4 and reads back 3; before any
        // write, 0 is stored and 0 is read.
        return MwAnswerValue<u32>(path, out, s_MaxFiltering >= 2 ? s_MaxFiltering - 1 : 0);
    case Member_AnisotropicLevel:
        return MwAnswerValue<u32>(path, out, s_AnisotropicLevel);
    case Member_DeviceCaps:
        return MwAnswerNod(path, out, &m_DeviceCaps);
    default:
        return CVisionViewport::VirtualGet(path, out);
    }
}

u32 CVisionViewportDx8::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    u32 word = 0;
    switch (id)
    {
    case Member_DeviceKind:
        if (!MwTakeValue(path, value, word))
            return MwParam_NullOrRange;
        // Kinds run from 0 to the caps' highest kind.
        if (word > m_DeviceCaps.GetMaxDeviceKind())
            return MwParam_NullOrRange;
        // The same kind again changes nothing: its texture quality may have
        // been chosen apart since.
        if (word == m_DeviceInfo.m_DeviceKind)
            return MwParam_Ok;
        m_DeviceInfo.m_DeviceKind = word;
        // The kind sets the texture quality to 2 - kind (kind 0 gives 2, kind 2 gives 0), through
        // the member path, so the bitmaps reload.
        SetOwnMember(Member_BitmapQuality, 2 - word);
        return MwParam_Ok;
    case Member_BitmapQuality:
        if (!MwTakeValue(path, value, word))
            return MwParam_NullOrRange;
        // Every texture is made again for a new quality, none for the same.
        if (std::min(word, 2u) == CPlugBitmap::s_TextureQuality)
            return MwParam_Ok;
        CPlugBitmap::s_TextureQuality = std::min(word, 2u);
        // Loops over a copy of the list, so bitmap registrations that Reload makes or undoes don't
        // upset the loop.
        for (CMwNod* bitmap : ResourceList(m_Bitmaps))
            static_cast<CPlugBitmap*>(bitmap)->Reload();
        return MwParam_Ok;
    case Member_IsDithering:
        if (!MwTakeValue(path, value, word))
            return MwParam_NullOrRange;
        Dx8StateCache::SetRenderState(State_DitherEnable, word);
        return MwParam_Ok;
    case Member_AreStaticItemOptimized:
        if (!MwTakeValue(path, value, word))
            return MwParam_NullOrRange;
        SetStaticItemOptimized(word != 0);
        return MwParam_Ok;
    case Member_MultiSampleType:
    case Member_IsSoftVertexProcess:
    case Member_IsPureDevice:
        if (!MwTakeValue(path, value, word))
            return MwParam_NullOrRange;
        // These settings only take effect at device creation, so the device is dropped, the
        // setting changed, then the device made again.
        ReleaseDevice();
        if (id == Member_MultiSampleType)
            m_WindowedMultiSampleIndex = word;
        else if (id == Member_IsSoftVertexProcess)
            m_DeviceInfo.m_IsSoftVertexProcess = word != 0;
        else
            m_DeviceInfo.m_IsPureDevice = word != 0;
        CreateDevice();
        return MwParam_Ok;
    case Member_MaxFiltering:
        if (!MwTakeValue(path, value, word))
            return MwParam_NullOrRange;
        // The +1 keeps 0 free to mean never set; every shader is marked changed so that its
        // records pick up the new filter.
        s_MaxFiltering = word + 1;
        MarkAllShadersChanged();
        return MwParam_Ok;
    case Member_AnisotropicLevel:
        if (!MwTakeValue(path, value, word))
            return MwParam_NullOrRange;
        // Clamped to the active caps' maximum. Each stage gets the new level only when the clamped
        // value differs from the current one.
        word = std::min(word, m_ActiveCaps->m_MaxAnisotropy);
        if (word != s_AnisotropicLevel)
        {
            s_AnisotropicLevel = word;
            for (u32 stage = 0; stage < m_ActiveCaps->m_MaxSimultaneousTextures; ++stage)
                Dx8StateCache::SetStageState(stage, StageState_MaxAnisotropy, word);
        }
        return MwParam_Ok;
    case Member_UseWBuffer:
        if (!MwTakeValue(path, value, word))
            return MwParam_NullOrRange;
        m_DeviceInfo.m_UseWBuffer = word != 0;
        if (m_Device)
            Dx8StateCache::SetRenderState(State_ZEnable, word != 0 ? 2 : 1);
        return MwParam_Ok;
    case Member_IsVshEmulEnable:
        if (!MwTakeValue(path, value, word))
            return MwParam_NullOrRange;
        m_IsVertexShaderEmulationEnable = word;
        MarkAllShadersChanged();
        return MwParam_Ok;
    case Member_IsBlendingSoft:
        // The skinned visuals are asked to rebuild their skinning once the
        // visual records know them.
        if (!MwTakeValue(path, value, word))
            return MwParam_NullOrRange;
        m_IsSkinningDoneByKernova = word;
        return MwParam_Ok;
    case Member_PointSizeMin:
    case Member_PointSizeMax:
    {
        f32 size = 0.f;
        if (!MwTakeValue(path, value, size))
            return MwParam_NullOrRange;
        if (id == Member_PointSizeMax)
            size = std::min(size, m_RefCaps.m_MaxPointSize);
        Dx8StateCache::SetRenderState(id == Member_PointSizeMin ? State_PointSizeMin : State_PointSizeMax,
                                      std::bit_cast<u32>(size));
        return MwParam_Ok;
    }
    case Member_ShadowDepthUseBilinear:
        // Kept until the shadow-depth state set exists to take it.
        if (!MwTakeValue(path, value, word))
            return MwParam_NullOrRange;
        m_ShadowDepthUseBilinear = word;
        return MwParam_Ok;
    case Member_ShadowDepthUse32b:
        if (!MwTakeValue(path, value, word))
            return MwParam_NullOrRange;
        if (word != m_ShadowDepthUse32b)
        {
            m_ShadowDepthUse32b = word;
            // A change of depth format frees the zone render caches, so their depth textures are
            // made again in the new format.
            FreeZoneRenderCaches();
        }
        return MwParam_Ok;
    case Member_DeviceCaps:
        return MwParam_NullOrRange;
    default:
        return CVisionViewport::VirtualSet(path, value);
    }
}

// ---------------------------------------------------------------------------
// Registration, Direct3D side.
u32 CVisionViewportDx8::ShaderRemove(CMwNod* shader, u32 collect, u32 deviceOnly)
{
    // Device-only removal keeps the shader registered and returns 0; the shader is queued at most
    // once for Restore.
    if (deviceOnly != 0)
    {
        // The record stays linked; Restore builds it again for the device.
        if (CVisionShaderRecord* record = FindShaderRecord(shader))
        {
            record->ReleaseDevice();
            if (std::find(m_ShadersToRestore.begin(), m_ShadersToRestore.end(), shader) ==
                m_ShadersToRestore.end())
                m_ShadersToRestore.push_back(shader);
        }
        return 0;
    }
    // A shader removed for good no longer waits for restoration.
    std::erase(m_ShadersToRestore, shader);
    return CVisionViewport::ShaderRemove(shader, collect, deviceOnly);
}

u32 CVisionViewportDx8::BitmapAdd(CPlugBitmap* bitmap)
{
    // The base registration comes first: on a failed upload the bitmap is unregistered again from
    // m_Bitmaps.
    CVisionViewport::BitmapAdd(bitmap);
    auto* keeper = new CDx8TextureKeeper(this);
    // Set before Upload, so the keeper is already reachable from the bitmap while uploading.
    bitmap->m_RendererData = keeper;
    if (!keeper->Upload(bitmap))
    {
        bitmap->m_RendererData = nullptr;
        Unregister(m_Bitmaps, bitmap, 0);
        keeper->Release();
        delete keeper;
        return 0;
    }
    if (keeper->GetFillTexture() != nullptr)
        keeper->Fill(bitmap);
    // Once the texture holds the pixels, the bitmap's system-memory copy is freed.
    bitmap->FreeSystemMemory();
    m_BytesWantedByTextures += keeper->m_WantedBytes;
    return 1;
}

void CVisionViewportDx8::BitmapUpdate(CPlugBitmap* bitmap)
{
    CDx8TextureKeeper* keeper = TextureRecordOf(bitmap);
    if (keeper == nullptr)
        return;
    // The old figure is taken off and the new one added, so m_BytesWantedByTextures stays the sum
    // over all keepers.
    m_BytesWantedByTextures -= keeper->m_WantedBytes;
    keeper->Update(bitmap);
    m_BytesWantedByTextures += keeper->m_WantedBytes;
    CVisionViewport::BitmapUpdate(bitmap);
}

u32 CVisionViewportDx8::BitmapRemove(CPlugBitmap* bitmap, u32 collect, u32 deviceOnly)
{
    CDx8TextureKeeper* keeper = TextureRecordOf(bitmap);
    if (deviceOnly != 0)
    {
        // Device loss keeps the keeper and the registration; RestoreBitmapTextures later rebuilds
        // from the keeper.
        if (keeper != nullptr)
            keeper->OnDeviceLost();
        return 0;
    }
    // For a bitmap not registered here, nothing is done and the keeper is kept.
    if (VisionFindResource(m_Bitmaps, bitmap) < 0)
        return 0;
    // Also drops it from the end-of-frame update queue, so the queue never holds a removed bitmap.
    std::erase(m_PendingBitmaps, bitmap);
    if (keeper != nullptr)
    {
        m_BytesWantedByTextures -= keeper->m_WantedBytes;
        keeper->Release();
        bitmap->m_RendererData = nullptr;
        delete keeper;
    }
    return CVisionViewport::BitmapRemove(bitmap, collect, deviceOnly);
}

void CVisionViewportDx8::RestoreBitmapTextures()
{
    // Bitmaps without a keeper are skipped.
    for (size_t i = 0; i < m_Bitmaps.size(); ++i)
    {
        auto* bitmap = static_cast<CPlugBitmap*>(m_Bitmaps[i]);
        if (CDx8TextureKeeper* keeper = TextureRecordOf(bitmap))
            keeper->Restore(bitmap);
    }
}

u32 CVisionViewportDx8::GetBitmapVideoBytes(CPlugBitmap* bitmap)
{
    const CDx8TextureKeeper* keeper = TextureRecordOf(bitmap);
    return keeper ? keeper->m_VideoBytes : 0;
}

u32 CVisionViewportDx8::VisualAdd(CMwNod* visual, u32 flag1, u32 flag2)
{
    // A refusal by the base registration makes no record.
    if (CVisionViewport::VisualAdd(visual, flag1, flag2) == 0)
        return 0;
    // Only visuals have a device record (other nodes are kept registered, never drawn).
    if (!visual->IsKindOf(CPlugVisual::ClassId))
        return 1;
    auto* record = new Dx8VisualRecord(*this, static_cast<CPlugVisual*>(visual), flag1 != 0, flag2 != 0);
    // The visual's list index is the last index of m_Visuals.
    record->m_ListIndex = static_cast<u32>(m_Visuals.size() - 1);
    m_VisualRecords[visual] = record;
    return 1;
}

Dx8VisualRecord* CVisionViewportDx8::FindVisualRecord(CMwNod* visual) const
{
    const auto it = m_VisualRecords.find(visual);
    return it == m_VisualRecords.end() ? nullptr : it->second;
}

namespace
{
// The Direct3D removal of a resource whose record is kept beside it: the
// device-only form keeps the registration (0); else the record goes, then the
// base removal.
template <class Record, class BaseRemove>
u32 RemoveWithRecord(std::unordered_map<CMwNod*, Record*>& records, const CVisionViewport::ResourceList& list,
                     CMwNod* resource, u32 deviceOnly, BaseRemove baseRemove)
{
    if (deviceOnly != 0)
        return 0;
    // A resource not in the list returns 0 and keeps its record.
    if (VisionFindResource(list, resource) < 0)
        return 0;
    const auto it = records.find(resource);
    if (it != records.end())
    {
        delete it->second;
        records.erase(it);
    }
    return baseRemove();
}
} // namespace

u32 CVisionViewportDx8::VisualRemove(CMwNod* visual, u32 collect, u32 deviceOnly)
{
    return RemoveWithRecord(m_VisualRecords, m_Visuals, visual, deviceOnly,
                            [&] { return CVisionViewport::VisualRemove(visual, collect, deviceOnly); });
}

u32 CVisionViewportDx8::VertexShaderAdd(CMwNod* file)
{
    CVisionViewport::VertexShaderAdd(file);
    // A file that is not a CPlugFileVsh still gets a record, built with a null file.
    m_VertexShaderRecords[file] = new Dx8VertexShaderVariants(
        file->IsKindOf(CPlugFileVsh::ClassId) ? static_cast<CPlugFileVsh*>(file) : nullptr);
    return 1;
}

u32 CVisionViewportDx8::VertexShaderRemove(CMwNod* file, u32 collect, u32 deviceOnly)
{
    return RemoveWithRecord(m_VertexShaderRecords, m_VertexShaderFiles, file, deviceOnly,
                            [&] { return CVisionViewport::VertexShaderRemove(file, collect, deviceOnly); });
}

u32 CVisionViewportDx8::PixelShaderAdd(CMwNod* file)
{
    CVisionViewport::PixelShaderAdd(file);
    // As for vertex shaders, a file that is not a CPlugFilePsh gets a record with a null file.
    m_PixelShaderRecords[file] = new Dx8PixelShaderRecord(
        file->IsKindOf(CPlugFilePsh::ClassId) ? static_cast<CPlugFilePsh*>(file) : nullptr);
    return 1;
}

u32 CVisionViewportDx8::PixelShaderRemove(CMwNod* file, u32 collect, u32 deviceOnly)
{
    return RemoveWithRecord(m_PixelShaderRecords, m_PixelShaderFiles, file, deviceOnly,
                            [&] { return CVisionViewport::PixelShaderRemove(file, collect, deviceOnly); });
}

void CVisionViewportDx8::SetTexture(CPlugBitmap* bitmap, u32 stage)
{
    // Registers the bitmap on its first use; if the registration fails, the stage is left
    // unchanged.
    if (bitmap->m_RendererData == nullptr && BitmapAdd(bitmap) == 0)
        return;
    Dx8StateCache::SetStageTexture(TextureRecordOf(bitmap), stage);
}

// ---------------------------------------------------------------------------
u32 CVisionViewportDx8::FreeVideoMemory()
{
    static const char* const NothingToFree =
        "ViewportDx8::Warning : can't free video memory from loaded textures";
    auto warn = [](const char* text)
    {
        LogLine.Clear();
        LogLine << text;
        LogLine << "\r\n";
        LogFlush();
    };
    const u32 count = static_cast<u32>(m_Bitmaps.size());
    if (count == 0)
    {
        warn(NothingToFree);
        return 0;
    }
    // Per bitmap: its video bytes, and 16 minus the mip levels already freed. A bitmap without a
    // keeper counts 0 bytes and 16.
    std::vector<u32> bytes(count);
    std::vector<u32> levels(count);
    for (u32 i = 0; i < count; ++i)
    {
        const CDx8TextureKeeper* keeper = TextureRecordOf(static_cast<CPlugBitmap*>(m_Bitmaps[i]));
        bytes[i] = keeper ? keeper->m_VideoBytes : 0;
        levels[i] = 16 - (keeper ? keeper->GetFreedLevels() : 0);
    }
    // By the tie key first: the second sort of the same count starts from
    // the first's order and keeps equal byte counts in it.
    CRadixSorter sorter;
    sorter.SortIntegers(levels.data(), count, false);
    sorter.SortIntegers(bytes.data(), count, false);
    // ranks[k] is the index in m_Bitmaps of the k-th smallest entry. Take bytes {4096, 1024, 4096}
    // with freed levels {2, 0, 0}: the order is 1, 0, 2, so bitmap 2 is tried first, being as
    // large as bitmap 0 but with fewer levels freed.
    const std::vector<u32> ranks(sorter.GetRanks(), sorter.GetRanks() + count);
    // Goes from the largest down and frees one level of the first keeper that can give one up.
    for (u32 k = count; k-- > 0;)
    {
        CPlugBitmap* bitmap = static_cast<CPlugBitmap*>(m_Bitmaps[ranks[k]]);
        CDx8TextureKeeper* keeper = TextureRecordOf(bitmap);
        if (keeper != nullptr && keeper->CanFreeLevels(bitmap))
        {
            keeper->FreeVideoBytes(bitmap, 1);
            return 1;
        }
        // At k == 0, the smallest bitmap, this texture warning is skipped and only the general
        // warning follows.
        if (k > 0 && !bitmap->WantMipMapping())
        {
            LogLine.Clear();
            LogLine.AppendFormat(
                "ViewportDx8::Warning : can't free video memory on a %ux%u Texture since not "
                "mip-mapped.",
                bitmap->m_ImageWidth, bitmap->m_ImageHeight);
            LogLine << "\r\n";
            LogFlush();
        }
    }
    warn(NothingToFree);
    return 0;
}

// ---------------------------------------------------------------------------
u32 CVisionViewportDx8::AllocPaletteSlot(const SRenderPaletteEntry* entries)
{
    u32 word = 0;
    // Skips full words; when all words are full, a new empty word is added.
    while (word < m_PaletteSlots.size() && m_PaletteSlots[word] == 0xFFFFFFFFu)
        ++word;
    if (word == m_PaletteSlots.size())
        m_PaletteSlots.push_back(0);
    // The count of trailing one bits is the lowest free bit. For a word of 0b0111, the bit is 3
    // and the slot is word * 32 + 3.
    const u32 bit = static_cast<u32>(std::countr_one(m_PaletteSlots[word]));
    m_PaletteSlots[word] |= 1u << bit;
    const u32 slot = word * 32 + bit;
    if (m_Device)
        m_Device->SetPaletteEntries(slot, entries);
    // The copies grow to cover the slot, 256 entries per slot, and are kept for RestorePalettes
    // after a device reset.
    if (m_PaletteCopies.size() < (slot + 1) * 256)
        m_PaletteCopies.resize((slot + 1) * 256);
    std::copy(entries, entries + 256, m_PaletteCopies.begin() + slot * 256);
    return slot;
}

void CVisionViewportDx8::FreePaletteSlot(u32 slot)
{
    const u32 word = slot / 32;
    // A slot beyond the words is ignored.
    if (word >= m_PaletteSlots.size())
        return;
    m_PaletteSlots[word] &= ~(1u << (slot % 32));
    // Trailing empty words are dropped, so AllocPaletteSlot reuses the lowest free slots; the
    // copies are kept.
    while (!m_PaletteSlots.empty() && m_PaletteSlots.back() == 0)
        m_PaletteSlots.pop_back();
}

void CVisionViewportDx8::RestorePalettes()
{
    if (!m_Device)
        return;
    const u32 slots = static_cast<u32>(m_PaletteCopies.size() / 256);
    // Only slots whose bit is still set are sent again; a freed slot's stale copy is skipped.
    for (u32 slot = 0; slot < slots; ++slot)
        if (slot / 32 < m_PaletteSlots.size() && (m_PaletteSlots[slot / 32] >> (slot % 32) & 1) != 0)
            m_Device->SetPaletteEntries(slot, &m_PaletteCopies[slot * 256]);
}

// ---------------------------------------------------------------------------
// What the application and the window procedure use.
const CVisionViewportDx8::SDisplayMode* CVisionViewportDx8::GetFullScreenMode() const
{
    // Null while the chosen index is past the mode table, for example before EnumDisplayModes
    // fills it.
    return m_FullScreenModeIndex < m_DisplayModes.size() ? &m_DisplayModes[m_FullScreenModeIndex] : nullptr;
}

u32 CVisionViewportDx8::Restore()
{
    // Counted on every call, even those that return 0.
    ++m_RestoreCount;
    if (!m_Device || m_DeviceInfo.m_IsDeviceLost)
        return 0;
    RestoreShaderRecords();
    return 1;
}

void CVisionViewportDx8::RestoreShaderRecords()
{
    // Takes the marks and empties the list in one step, so shaders marked during the rebuild wait
    // for the next Restore.
    const std::vector<CMwNod*> marked = std::exchange(m_ShadersToRestore, {});
    std::vector<CDx8ShaderRecord*> rebuilt;
    for (CMwNod* shader : marked)
    {
        // Removed for good since it was marked: nothing to restore.
        if (VisionFindResource(m_Shaders, shader) < 0)
            continue;
        auto* record = dynamic_cast<CDx8ShaderRecord*>(FindShaderRecord(shader));
        // Several shaders can share one record, and that record is rebuilt only once.
        if (record == nullptr || std::find(rebuilt.begin(), rebuilt.end(), record) != rebuilt.end())
            continue;
        rebuilt.push_back(record);
        record->RestoreDevice();
    }
}

#include "hms/HmsViewport.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "hms/HmsCamera.h"
#include "hms/HmsPicker.h"

#include "light/GxLightAccess.h"

#include "foundation/param/MwMemberPath.h"
#include "hms/HmsPicker.h"
#include "plug/image/PlugBitmap.h"

MW_REGISTER_ABSTRACT(CHmsViewport, CMwNod)

namespace
{
constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
// Members without a field of their own: read and written by the handlers.
constexpr u32 ByHandler = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
constexpr u32 Filled = MwAccess_Read;
// Stored fields whose writes the renderer acts on.
constexpr u32 SetByHandler = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;

const char* const s_DeviceKindNames[] = {"PC0", "PC1", "PC2"};
const char* const s_BitmapQualityNames[] = {"High", "Low1", "Low2"};
const char* const s_FilteringNames[] = {"Bilinear", "Trilinear", "Anisotropic", "ForceAniso"};
const char* const s_LightingNames[] = {"Dynamic & Static", "Dynamic Only"};
const char* const s_BitDepthNames[] = {"16b", "32b"};
} // namespace

#define HMS_VALUE(Index, Type, Name, Field, Label, Flags) \
    static inline CMwMemberInfo Name = MwMemberValue(Type, ClassId + Index, #Name, Field, Label, Flags)
#define HMS_ENUM(Index, Name, Field, Label, Flags, Names) \
    static inline CMwMemberInfoEnum Name =                \
        MwMemberEnum(ClassId + Index, #Name, Field, Label, Flags, MwToolFlags_Default, #Name, Names)
#define HMS_ENUM_EMPTY(Index, Name, Field, Label, Flags) \
    static inline CMwMemberInfoEnum Name =               \
        MwMemberEnumEmpty(ClassId + Index, #Name, Field, Label, Flags, MwToolFlags_Default)
#define HMS_REAL_RANGE(Index, Name, Field, Label, Flags, Min, Max) \
    static inline CMwMemberInfoRealRange Name =                    \
        MwMemberRealRange(ClassId + Index, #Name, Field, Label, Flags, MwToolFlags_Default, Min, Max)

struct CHmsViewport::SMwMembers
{
    using C = CHmsViewport;
    // Device and quality.
    HMS_ENUM(0x00, DeviceKind, MW_NO_FIELD, "Device Kind", ByHandler, s_DeviceKindNames);
    HMS_ENUM(0x01, BitmapQuality, MW_NO_FIELD, "Texture Quality", ByHandler, s_BitmapQualityNames);
    HMS_VALUE(0x02, EMwType_Bool, IsDithering, MW_NO_FIELD, "Dithering", ByHandler);
    HMS_ENUM_EMPTY(0x03, MultiSampleType, MW_FIELD(C, m_WindowedMultiSampleIndex), "Antialias", SetByHandler);
    HMS_VALUE(0x04, EMwType_Bool, UseMultiSampleForMotionBlur, MW_FIELD(C, m_UseMultiSampleForMotionBlur),
              "MotionBlur", Plain);
    HMS_ENUM(0x05, MaxFiltering, MW_NO_FIELD, "Max Filtering", ByHandler, s_FilteringNames);
    HMS_VALUE(0x06, EMwType_Natural, AnisotropicLevel, MW_NO_FIELD, "Anisotropic Level", ByHandler);
    HMS_VALUE(0x07, EMwType_Bool, UseWBuffer, MW_NO_FIELD, "W Buffer", ByHandler);
    // Lighting and portals.
    HMS_ENUM(0x08, Lighting, MW_FIELD(C, m_Lighting), "Lighting", Plain, s_LightingNames);
    HMS_VALUE(0x09, EMwType_Bool, ArePortalsActive, MW_FIELD(C, m_ArePortalsActive), "Portals active", Plain);
    HMS_VALUE(0x0A, EMwType_Bool, WantExtraClipping, MW_FIELD(C, m_WantExtraClipping), "Extra Clipping",
              Plain);
    HMS_VALUE(0x0B, EMwType_Natural, PortalMaxRecur, MW_FIELD(C, m_PortalMaxRenderRecursion),
              "Portal Max Recur.", Plain);
    // Shadows.
    HMS_VALUE(0x0C, EMwType_Bool, EnableShadows, MW_FIELD(C, m_EnableShadows), "Shadows", Plain);
    HMS_VALUE(0x0D, EMwType_Bool, EnableShadowDepths, MW_FIELD(C, m_EnableShadowDepths), "ShadowDepths",
              Plain);
    HMS_VALUE(0x0E, EMwType_Natural, ShadowGrpIndex, MW_FIELD(C, m_ShadowGroupIndex), "ShadowGrp Index",
              Plain);
    HMS_VALUE(0x0F, EMwType_Natural, ShadowGrpWidth, MW_NO_FIELD, "TexShadow Width", ByHandler);
    HMS_VALUE(0x10, EMwType_Natural, ShadowGrpHeight, MW_NO_FIELD, "TexShadow Height", ByHandler);
    HMS_VALUE(0x11, EMwType_Bool, ShadowGrpEnable, MW_NO_FIELD, "Enable ShadowGrp", ByHandler);
    HMS_VALUE(0x12, EMwType_Bool, ShadowGrpSelf, MW_NO_FIELD, "SelfShadow Grp", ByHandler);
    HMS_VALUE(0x13, EMwType_Bool, ShadowIsStatic, MW_NO_FIELD, "Static Grp", ByHandler);
    HMS_VALUE(0x14, EMwType_Bool, ShadowIsStaticDirty, MW_NO_FIELD, "StaticDirty Grp", ByHandler);
    HMS_VALUE(0x15, EMwType_Bool, ShadowGrpViewDependant, MW_NO_FIELD, "View Dependant", ByHandler);
    HMS_VALUE(0x16, EMwType_Real, ShadowGrpIFactor, MW_NO_FIELD, "Intens. Factor", ByHandler);
    HMS_VALUE(0x17, EMwType_Bool, ShadowGrpUseLOD, MW_NO_FIELD, "Grp UseLOD", ByHandler);
    HMS_VALUE(0x18, EMwType_Natural, ShadowGrpLOD1MipSkip, MW_NO_FIELD, "Grp MipSkip1", ByHandler);
    HMS_VALUE(0x19, EMwType_Natural, ShadowGrpLOD2MipSkip, MW_NO_FIELD, "Grp MipSkip2", ByHandler);
    HMS_REAL_RANGE(0x1A, ShadowGrpLOD0Factor, MW_NO_FIELD, "Grp Factor0", ByHandler, 0.f, 1.f);
    HMS_REAL_RANGE(0x1B, ShadowGrpLOD1Factor, MW_NO_FIELD, "Grp Factor1", ByHandler, 0.f, 1.f);
    HMS_REAL_RANGE(0x1C, ShadowGrpLOD2Factor, MW_NO_FIELD, "Grp Factor2", ByHandler, 0.f, 1.f);
    HMS_REAL_RANGE(0x1D, ShadowGrpLOD1Rotate, MW_NO_FIELD, "Grp Rotate1", ByHandler, 0.f, 1.f);
    HMS_REAL_RANGE(0x1E, ShadowGrpLOD2Rotate, MW_NO_FIELD, "Grp Rotate2", ByHandler, 0.f, 1.f);
    // Device options.
    HMS_VALUE(0x1F, EMwType_Bool, AreStaticItemOptimized, MW_FIELD(C, m_AreStaticItemOptimized),
              "Optim. Static Items", Plain);
    HMS_VALUE(0x20, EMwType_Bool, IsSoftVertexProcess, MW_NO_FIELD, "Soft VertexProcess", ByHandler);
    HMS_VALUE(0x21, EMwType_Bool, IsVshEmulEnable, MW_FIELD(C, m_IsVertexShaderEmulationEnable),
              "Emul. VertexShader", SetByHandler);
    HMS_VALUE(0x22, EMwType_Bool, IsBlendingSoft, MW_FIELD(C, m_IsSkinningDoneByKernova), "", SetByHandler);
    HMS_VALUE(0x23, EMwType_Bool, IsPureDevice, MW_NO_FIELD, "Pure Device", ByHandler);
    // Full screen.
    HMS_ENUM_EMPTY(0x24, FullScreenModeIndex, MW_FIELD(C, m_FullScreenModeIndex), "Fullscr. reso.", Plain);
    HMS_ENUM(0x25, FullScreenBitDepth, MW_NO_FIELD, "Fullscr. BitDepth", ByHandler, s_BitDepthNames);
    HMS_ENUM_EMPTY(0x26, FullScreenRefreshRate, MW_NO_FIELD, "Fullscr. RefreshRate", ByHandler);
    HMS_ENUM_EMPTY(0x27, FullScreenMultiSample, MW_FIELD(C, m_FullScreenMultiSampleIndex),
                   "Fullscr. Antialias", Plain);
    HMS_VALUE(0x28, EMwType_Bool, FullScreenWantVSync, MW_FIELD(C, m_FullScreenWantVSync), "Fullscr. VSync",
              Plain);
    HMS_REAL_RANGE(0x29, FullScreenBrightness, MW_FIELD(C, m_FullScreenBrightness), "Fullscr. Brightness",
                   Plain, -1.f, 1.f);
    HMS_REAL_RANGE(0x2A, FullScreenContrast, MW_FIELD(C, m_FullScreenContrast), "Fullscr. Contrast", Plain,
                   -1.f, 1.f);
    HMS_REAL_RANGE(0x2B, FullScreenGamma, MW_FIELD(C, m_FullScreenGamma), "Fullscr. Gamma", Plain, -1.f, 1.f);
    // Picking, screenshots, statistics, lists.
    HMS_VALUE(0x2C, EMwType_Bool, IsPickingPossible, MW_FIELD(C, m_IsPickingPossible), "Picking Possible",
              Plain);
    HMS_VALUE(0x2D, EMwType_String, ScreenShotFileName, MW_FIELD(C, m_ScreenShotFileName), "ScreenShot",
              Plain);
    static inline CMwMemberInfoAction ScreenShotDoCapture =
        MwMemberAction(ClassId + 0x2E, "ScreenShotDoCapture", MW_ACTION(C, ScreenShotDoCapture), "ScreenShot",
                       MwAccess_Write);
    HMS_VALUE(0x2F, EMwType_Natural, VideoCardTotalBytes, MW_FIELD(C, m_VideoByteCardTotal), "Vid.Mem Total",
              Filled);
    HMS_VALUE(0x30, EMwType_Natural, VideoTotalAvaiBytes, MW_FIELD(C, m_VideoByteWindTotal), "Vid.Mem Avail",
              Filled);
    HMS_VALUE(0x31, EMwType_Natural, VideoFrontBackDepth, MW_FIELD(C, m_VideoByteFrontBackDepth),
              "Vid.FrontBackDepth", Filled);
    HMS_VALUE(0x32, EMwType_Integer, VideoFreeBytes, MW_FIELD(C, m_VideoByteFree), "Vid.Mem Free", Filled);
    HMS_VALUE(0x33, EMwType_Natural, FreeVideoBytes, MW_FIELD(C, m_VideoByteFreeAndAGP), "Vid+AGP Free",
              Filled);
    HMS_VALUE(0x34, EMwType_Natural, UsedTextureCount, MW_FIELD(C, m_UsedTextureCount), "Cnt.Textures",
              Filled);
    HMS_VALUE(0x35, EMwType_Natural, BytesWantedByTextures, MW_FIELD(C, m_BytesWantedByTextures),
              "MemWant Textures", Filled);
    HMS_VALUE(0x36, EMwType_Natural, BytesUsedByTextures, MW_FIELD(C, m_BytesUsedByTextures),
              "MemAllo Textures", Filled);
    HMS_VALUE(0x37, EMwType_Natural, UsedVBCount, MW_FIELD(C, m_UsedVBCount), "Cnt.VBs", Filled);
    HMS_VALUE(0x38, EMwType_Natural, BytesUsedByGeometry, MW_FIELD(C, m_BytesUsedByGeometry), "Mem.Geometry",
              Filled);
    HMS_VALUE(0x39, EMwType_Natural, UsedIBCount, MW_FIELD(C, m_UsedIBCount), "Cnt.IBs", Filled);
    HMS_VALUE(0x3A, EMwType_Natural, BytesUsedByIndexation, MW_FIELD(C, m_BytesUsedByIndexation),
              "Mem.Indexation", Filled);
    static inline CMwMemberInfoClass Cameras = MwMemberClass(
        ClassId + 0x3B, "Cameras", MW_NO_FIELD, "Cameras", MwAccess_Read, MwToolFlags_Default, nullptr);
    static inline CMwMemberInfoClass Overlays = MwMemberClass(
        ClassId + 0x3C, "Overlays", MW_NO_FIELD, "Overlays", MwAccess_Read, MwToolFlags_Default, nullptr);
    static inline CMwMemberInfoClass Picker =
        MwMemberClass(ClassId + 0x3D, "Picker", MW_FIELD(C, m_Picker), "Picker", Plain, MwToolFlags_Default,
                      &CHmsPicker::s_MwClassInfo);
    HMS_VALUE(0x3E, EMwType_Bool, EnableTextureRender, MW_FIELD(C, m_EnableTextureRender), "TextureRender",
              Plain);

    static inline CMwMemberInfo* Table[] = {
        &DeviceKind,
        &BitmapQuality,
        &IsDithering,
        &MultiSampleType,
        &UseMultiSampleForMotionBlur,
        &MaxFiltering,
        &AnisotropicLevel,
        &UseWBuffer,
        &Lighting,
        &ArePortalsActive,
        &WantExtraClipping,
        &PortalMaxRecur,
        &EnableShadows,
        &EnableShadowDepths,
        &ShadowGrpIndex,
        &ShadowGrpWidth,
        &ShadowGrpHeight,
        &ShadowGrpEnable,
        &ShadowGrpSelf,
        &ShadowIsStatic,
        &ShadowIsStaticDirty,
        &ShadowGrpViewDependant,
        &ShadowGrpIFactor,
        &ShadowGrpUseLOD,
        &ShadowGrpLOD1MipSkip,
        &ShadowGrpLOD2MipSkip,
        &ShadowGrpLOD0Factor,
        &ShadowGrpLOD1Factor,
        &ShadowGrpLOD2Factor,
        &ShadowGrpLOD1Rotate,
        &ShadowGrpLOD2Rotate,
        &AreStaticItemOptimized,
        &IsSoftVertexProcess,
        &IsVshEmulEnable,
        &IsBlendingSoft,
        &IsPureDevice,
        &FullScreenModeIndex,
        &FullScreenBitDepth,
        &FullScreenRefreshRate,
        &FullScreenMultiSample,
        &FullScreenWantVSync,
        &FullScreenBrightness,
        &FullScreenContrast,
        &FullScreenGamma,
        &IsPickingPossible,
        &ScreenShotFileName,
        &ScreenShotDoCapture,
        &VideoCardTotalBytes,
        &VideoTotalAvaiBytes,
        &VideoFrontBackDepth,
        &VideoFreeBytes,
        &FreeVideoBytes,
        &UsedTextureCount,
        &BytesWantedByTextures,
        &BytesUsedByTextures,
        &UsedVBCount,
        &BytesUsedByGeometry,
        &UsedIBCount,
        &BytesUsedByIndexation,
        &Cameras,
        &Overlays,
        &Picker,
        &EnableTextureRender,
    };
    static_assert(std::size(Table) == OwnMemberCount);
};
MW_REGISTER_MEMBERS(CHmsViewport, CHmsViewport::SMwMembers::Table)

#undef HMS_VALUE
#undef HMS_ENUM
#undef HMS_ENUM_EMPTY
#undef HMS_REAL_RANGE

CHmsViewport::CHmsViewport() : m_ScreenShotFileName("ScreenShot") {}

CHmsViewport::~CHmsViewport()
{
    if (m_RenderCommand)
        m_RenderCommand->Uninstall();
}

void* CHmsViewport::GetNativeDevice(u32 /*version*/)
{
    return nullptr;
}

void CHmsViewport::Init(CSystemWindow* window)
{
    m_Window = window;
    PrepareDefaultRecords();
}

void CHmsViewport::OnOverlayAdded(CHmsZoneOverlay* /*overlay*/) {}

void CHmsViewport::OnOverlayRemoved(CHmsZoneOverlay* /*overlay*/, bool /*deviceOnly*/) {}

CHmsZoneOverlay* CHmsViewport::OverlayAdd(CHmsZoneOverlay* overlay)
{
    OnOverlayAdded(overlay);
    m_Overlays.push_back(overlay);
    return overlay;
}

bool CHmsViewport::OverlayRemove(CHmsZoneOverlay* overlay)
{
    for (auto& entry : m_Overlays)
    {
        if (entry != overlay)
            continue;
        OnOverlayRemoved(overlay, false);
        entry = m_Overlays.back();
        m_Overlays.pop_back();
        return true;
    }
    return false;
}

void CHmsViewport::OverlaysRemoveAll()
{
    for (CHmsZoneOverlay* overlay : m_Overlays)
        OnOverlayRemoved(overlay, false);
    m_Overlays.clear();
}

u32 CHmsViewport::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (GxCurrentMemberId(path))
    {
    case Member_DeviceKind:
        return GxAnswerValue<u32>(path, out, m_DeviceInfo.m_DeviceKind);
    case Member_BitmapQuality:
        return GxAnswerValue<u32>(path, out, CPlugBitmap::s_TextureQuality);
    case Member_UseWBuffer:
        return GxAnswerValue<u32>(path, out, m_DeviceInfo.m_UseWBuffer ? 1u : 0u);
    case Member_IsSoftVertexProcess:
        return GxAnswerValue<u32>(path, out, m_DeviceInfo.m_IsSoftVertexProcess ? 1u : 0u);
    case Member_IsPureDevice:
        return GxAnswerValue<u32>(path, out, m_DeviceInfo.m_IsPureDevice ? 1u : 0u);
    default:
        return CMwNod::VirtualGet(path, out);
    }
}

u32 CHmsViewport::VirtualSet(CMwMemberPath* path, const void* value)
{
    u32* field = nullptr;
    switch (GxCurrentMemberId(path))
    {
    case Member_MultiSampleType:
        field = &m_WindowedMultiSampleIndex;
        break;
    case Member_IsVshEmulEnable:
        field = &m_IsVertexShaderEmulationEnable;
        break;
    case Member_IsBlendingSoft:
        field = &m_IsSkinningDoneByKernova;
        break;
    default:
        return CMwNod::VirtualSet(path, value);
    }
    if (value == nullptr)
        return MwParam_NullOrRange;
    path->Pop(nullptr);
    *field = *static_cast<const u32*>(value);
    return MwParam_Ok;
}

void CHmsViewport::InstallRenderCommand()
{
    if (m_RenderCommand)
        return;
    m_RenderCommand = new CMwCmdFastCall(this, &CHmsViewport::RenderFrame);
    m_RenderCommand->SetScheme(EMwScheme_Render);
    m_RenderCommand->Install();
}

/*
 * Base of a render viewport. It publishes its settings through reflection members, many of which
 * have no field of their own and are answered or applied by VirtualGet and VirtualSet. It keeps
 * per-list registered resources as dependencies, the cameras and overlay zones it draws, and its
 * own copy of the shadow-group table, whose selected group the ShadowGrp members edit.
 * Construction makes the render command and copies the default shadow table; Init then stores the
 * window, installs the command and calls PrepareDefaultRecords. Switches that change how things
 * are drawn, and changed shadow texture sizes, free the render caches of the visited zones.
 */
#include "hms/HmsViewport.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberPath.h"
#include "hms/HmsCamera.h"
#include "hms/HmsPicker.h"
#include "hms/HmsZone.h"
#include "hms/HmsZoneOverlay.h"
#include "light/GxLightAccess.h"
#include "plug/image/PlugBitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>

MW_REGISTER_ABSTRACT(CHmsViewport, CMwNod)

namespace
{
// Plain members are read and written straight through their field, with no handler involved.
constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
// Members without a field of their own: read and written by the handlers.
constexpr u32 ByHandler = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
// Read-only statistics: no member write reaches these fields.
constexpr u32 Filled = MwAccess_Read;
// Stored fields whose writes the handlers or the renderer act on.
constexpr u32 SetByHandler = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
// Lists read through their field; adds and removals go to the handlers.
constexpr u32 ListAccess =
    MwAccess_Read | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualAdd | MwAccess_VirtualSub;

// Labels of the enum members below. FullScreenBitDepth, for instance, reports 0 or 1 and so shows
// 16b or 32b.
const char* const s_DeviceKindNames[] = {"PC0", "PC1", "PC2"};
const char* const s_BitmapQualityNames[] = {"High", "Low1", "Low2"};
const char* const s_FilteringNames[] = {"Bilinear", "Trilinear", "Anisotropic", "ForceAniso"};
const char* const s_LightingNames[] = {"Dynamic & Static", "Dynamic Only"};
const char* const s_BitDepthNames[] = {"16b", "32b"};
} // namespace

// Each id is ClassId plus its index, so the ShadowGrp members from index 0x0F to 0x1E form one run
// of consecutive ids. The member name is the identifier spelled out.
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
    // A list of the viewport's own frame record, under the list's own field name.
    template <auto List>
    static TMwFieldRef<typename TMwMemberPointerClass<decltype(List)>::Member> OwnListField(const char* name)
    {
        // The offset adds the frame-lists record's offset inside the viewport to the list's offset
        // inside that record. The lambda reaches the same list from a live nod.
        return {{MwFieldOffset<C, &C::m_OwnLists>() + MwFieldOffset<SHmsFrameLists, List>(),
                 [](CMwNod* nod) -> void* { return &(static_cast<C*>(nod)->m_OwnLists.*List); }, name}};
    }
    // Device and quality.
    HMS_ENUM(0x00, DeviceKind, MW_NO_FIELD, "Device Kind", ByHandler, s_DeviceKindNames);
    HMS_ENUM(0x01, BitmapQuality, MW_NO_FIELD, "Texture Quality", ByHandler, s_BitmapQualityNames);
    HMS_VALUE(0x02, EMwType_Bool, IsDithering, MW_NO_FIELD, "Dithering", ByHandler);
    // Stored in its field; VirtualSet also takes writes to it as a natural.
    HMS_ENUM_EMPTY(0x03, MultiSampleType, MW_FIELD(C, m_WindowedMultiSampleIndex), "Antialias", SetByHandler);
    HMS_VALUE(0x04, EMwType_Bool, UseMultiSampleForMotionBlur, MW_FIELD(C, m_UseMultiSampleForMotionBlur),
              "MotionBlur", Plain);
    HMS_ENUM(0x05, MaxFiltering, MW_NO_FIELD, "Max Filtering", ByHandler, s_FilteringNames);
    HMS_VALUE(0x06, EMwType_Natural, AnisotropicLevel, MW_NO_FIELD, "Anisotropic Level", ByHandler);
    HMS_VALUE(0x07, EMwType_Bool, UseWBuffer, MW_NO_FIELD, "W Buffer", ByHandler);
    // Lighting and portals.
    HMS_ENUM(0x08, Lighting, MW_FIELD(C, m_Lighting), "Lighting", SetByHandler, s_LightingNames);
    HMS_VALUE(0x09, EMwType_Bool, ArePortalsActive, MW_FIELD(C, m_ArePortalsActive), "Portals active", Plain);
    HMS_VALUE(0x0A, EMwType_Bool, WantExtraClipping, MW_FIELD(C, m_WantExtraClipping), "Extra Clipping",
              Plain);
    HMS_VALUE(0x0B, EMwType_Natural, PortalMaxRecur, MW_FIELD(C, m_PortalMaxRenderRecursion),
              "Portal Max Recur.", Plain);
    // Shadows.
    HMS_VALUE(0x0C, EMwType_Bool, EnableShadows, MW_FIELD(C, m_EnableShadows), "Shadows", SetByHandler);
    HMS_VALUE(0x0D, EMwType_Bool, EnableShadowDepths, MW_FIELD(C, m_EnableShadowDepths), "ShadowDepths",
              SetByHandler);
    // VirtualSet clamps writes to the last group in the table.
    HMS_VALUE(0x0E, EMwType_Natural, ShadowGrpIndex, MW_FIELD(C, m_ShadowGroupIndex), "ShadowGrp Index",
              SetByHandler);
    // From here through LOD2Rotate, the members edit the selected shadow group through
    // GetShadowGroupMember and SetShadowGroupMember.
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
              "Optim. Static Items", SetByHandler);
    HMS_VALUE(0x20, EMwType_Bool, IsSoftVertexProcess, MW_NO_FIELD, "Soft VertexProcess", ByHandler);
    HMS_VALUE(0x21, EMwType_Bool, IsVshEmulEnable, MW_FIELD(C, m_IsVertexShaderEmulationEnable),
              "Emul. VertexShader", SetByHandler);
    HMS_VALUE(0x22, EMwType_Bool, IsBlendingSoft, MW_FIELD(C, m_IsSkinningDoneByKernova), "", SetByHandler);
    HMS_VALUE(0x23, EMwType_Bool, IsPureDevice, MW_NO_FIELD, "Pure Device", ByHandler);
    // Full screen.
    HMS_ENUM_EMPTY(0x24, FullScreenModeIndex, MW_FIELD(C, m_FullScreenModeIndex), "Fullscr. reso.",
                   SetByHandler);
    HMS_ENUM(0x25, FullScreenBitDepth, MW_NO_FIELD, "Fullscr. BitDepth", ByHandler, s_BitDepthNames);
    HMS_ENUM_EMPTY(0x26, FullScreenRefreshRate, MW_NO_FIELD, "Fullscr. RefreshRate", ByHandler);
    HMS_ENUM_EMPTY(0x27, FullScreenMultiSample, MW_FIELD(C, m_FullScreenMultiSampleIndex),
                   "Fullscr. Antialias", Plain);
    HMS_VALUE(0x28, EMwType_Bool, FullScreenWantVSync, MW_FIELD(C, m_FullScreenWantVSync), "Fullscr. VSync",
              Plain);
    // Brightness, contrast and gamma are clamped to -1..1 in VirtualSet and applied together
    // through SetGamma.
    HMS_REAL_RANGE(0x29, FullScreenBrightness, MW_FIELD(C, m_FullScreenBrightness), "Fullscr. Brightness",
                   SetByHandler, -1.f, 1.f);
    HMS_REAL_RANGE(0x2A, FullScreenContrast, MW_FIELD(C, m_FullScreenContrast), "Fullscr. Contrast",
                   SetByHandler, -1.f, 1.f);
    HMS_REAL_RANGE(0x2B, FullScreenGamma, MW_FIELD(C, m_FullScreenGamma), "Fullscr. Gamma", SetByHandler,
                   -1.f, 1.f);
    // Picking, screenshots, statistics, lists.
    HMS_VALUE(0x2C, EMwType_Bool, IsPickingPossible, MW_FIELD(C, m_IsPickingPossible), "Picking Possible",
              Plain);
    HMS_VALUE(0x2D, EMwType_String, ScreenShotFileName, MW_FIELD(C, m_ScreenShotFileName), "ScreenShot",
              Plain);
    // An action with write access only: writing it calls ScreenShotDoCapture.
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
    // The list is read straight from m_OwnLists.m_Cameras. Member adds and removals go to
    // VirtualAdd and VirtualSub, which accept them without changing the list.
    static inline CMwMemberInfoContainer Cameras =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), ClassId + 0x3B, "Cameras",
                          OwnListField<&SHmsFrameLists::m_Cameras>("m_Cameras"), "Cameras", ListAccess,
                          MwToolFlags_Default, MwAccess_Read, "Camera", &CHmsCamera::s_MwClassInfo);
    static inline CMwMemberInfoContainer Overlays =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), ClassId + 0x3C, "Overlays",
                          OwnListField<&SHmsFrameLists::m_Overlays>("m_Overlays"), "Overlays", ListAccess,
                          MwToolFlags_Default, MwAccess_Read, "Overlay", &CHmsZoneOverlay::s_MwClassInfo);
    static inline CMwMemberInfoClass Picker =
        MwMemberClass(ClassId + 0x3D, "Picker", MW_FIELD(C, m_Picker), "Picker", Plain, MwToolFlags_Default,
                      &CHmsPicker::s_MwClassInfo);
    HMS_VALUE(0x3E, EMwType_Bool, EnableTextureRender, MW_FIELD(C, m_EnableTextureRender), "TextureRender",
              SetByHandler);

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
    // Ties the table's length to OwnMemberCount, so adding a member without updating the count
    // fails to compile.
    static_assert(std::size(Table) == OwnMemberCount);
};
MW_REGISTER_MEMBERS(CHmsViewport, CHmsViewport::SMwMembers::Table)

#undef HMS_VALUE
#undef HMS_ENUM
#undef HMS_ENUM_EMPTY
#undef HMS_REAL_RANGE

CHmsViewport::CHmsViewport()
    : m_ScreenShotFileName("ScreenShot"),
      m_RenderCommand(new CMwCmdFastCall(this, &CHmsViewport::RenderFrame))
{
    // The scheme is set here, and InstallRenderCommand sets it again if no buffer was bound yet.
    m_RenderCommand->SetScheme(EMwScheme_Render);
    // The first viewport fills the default table. Each viewport then copies it, so edits made
    // through the ShadowGrp members stay with this viewport.
    CHmsShadowGroup::MakeDefaultTable();
    m_ShadowGroups = CHmsShadowGroup::GetDefaultTable();
    // The antialias label list starts with the single entry None.
    m_AntialiasNames.SetCount(1);
    m_AntialiasNames[0] = "None";
}

CHmsViewport::~CHmsViewport()
{
    // A command that is still installed is taken off before the command object is released.
    if (m_RenderCommand->IsInstalled())
        m_RenderCommand->Uninstall();
    m_RenderCommand.Reset();
    // Each registered resource drops this viewport from its dependants, so it sends no further
    // notices to the viewport being destroyed.
    for (CFastBuffer<CMwNod*>& list : m_Resources)
        for (CMwNod* resource : list)
            resource->DependantRemoveIfPresent(this);
    // A camera that outlives its viewport, switched on or not, must not reach
    // back into it.
    for (CHmsCamera* camera : m_OwnLists.m_Cameras)
        if (camera && camera->GetViewport() == this)
            camera->ForgetViewport();
    // Attached cameras are checked on their own, because CameraAttach does not require the camera
    // to be in the own list.
    for (CHmsCamera* camera : m_AttachedCameras)
        if (camera->GetViewport() == this)
            camera->ForgetViewport();
}

void* CHmsViewport::GetNativeDevice(u32 /*version*/)
{
    // The base viewport has no native device; the version is ignored.
    return nullptr;
}

void CHmsViewport::Init(CSystemWindow* window)
{
    // Init runs after construction, in this order: window, render command, default records.
    m_Window = window;
    InstallRenderCommand();
    PrepareDefaultRecords();
}

void CHmsViewport::InstallRenderCommand()
{
    // A viewport made before the scheduler binds its buffer now.
    if (!m_RenderCommand->GetBuffer())
        m_RenderCommand->SetScheme(EMwScheme_Render);
    m_RenderCommand->Install();
}

// ---- Registered resources -------------------------------------------------------------

void CHmsViewport::RegisterResource(u32 list, CMwNod* resource)
{
    // A list index out of range or a null resource is ignored. A resource registered twice is
    // entered in the list twice.
    if (list >= ResourceListCount || !resource)
        return;
    m_Resources[list].Add(resource);
    resource->DependantAdd(this);
}

// Removes only the first matching entry found across the lists, swapping in the last entry, so
// order within a list is not kept. Returns true when an entry was found.
bool CHmsViewport::ForgetNod(CMwNod* nod)
{
    for (CFastBuffer<CMwNod*>& list : m_Resources)
        for (CMwNod*& entry : list)
            if (entry == nod)
            {
                // The loop returns at once, so the reference into the shrunk list is never used
                // again.
                entry = list[list.GetCount() - 1];
                list.RemoveLast();
                return true;
            }
    return false;
}

void CHmsViewport::OnDependencyDestroyed(CMwNod* nod)
{
    // Only nods that are not registered resources are passed on to the base handler.
    if (!ForgetNod(nod))
        CMwNod::OnDependencyDestroyed(nod);
}

void CHmsViewport::OnDependencyReleased(CMwNod* nod)
{
    // Found or not, the viewport leaves the nod's dependants.
    ForgetNod(nod);
    // Unlike destruction, release always reaches the base handler as well.
    CMwNod::OnDependencyReleased(nod);
}

// ---- Settings ---------------------------------------------------------------------------

void CHmsViewport::FreeZoneRenderCaches()
{
    // Only zones in m_ZoneVisits are reached: every renderer cache object they hold is deleted and
    // the vectors emptied. Zones outside the visits keep their caches.
    for (CHmsZone* zone : m_ZoneVisits)
        for (std::vector<CHmsZoneCacheObject*>& cache : zone->m_RendererObjects)
        {
            for (CHmsZoneCacheObject* object : cache)
                delete object;
            cache.clear();
        }
}

// ---- Cameras and overlay zones ----------------------------------------------------------

namespace
{
// Removes the entry (the last one moves into its hole); false when absent.
template <class T, class OnRemoved>
bool RemoveFromList(CFastBuffer<T*>& list, T* entry, OnRemoved onRemoved)
{
    // Only the first match is removed, and the callback runs before its slot is overwritten.
    for (T*& slot : list)
    {
        if (slot != entry)
            continue;
        onRemoved(entry);
        // Example: removing A from (A, B, C) gives (C, B).
        slot = list[list.GetCount() - 1];
        list.RemoveLast();
        return true;
    }
    return false;
}

// Tells of each entry's removal, then empties the list.
template <class T, class OnRemoved>
void RemoveAllFromList(CFastBuffer<T*>& list, OnRemoved onRemoved)
{
    // The callback sees each entry while the list is still whole; the list is emptied only
    // afterwards.
    for (T* entry : list)
        onRemoved(entry);
    list.SetCount(0);
}
} // namespace

// Hooks for derived viewports; the base versions do nothing. Every call made in this class passes
// deviceOnly as false.
void CHmsViewport::OnCameraAdded(CHmsCamera* /*camera*/) {}

void CHmsViewport::OnCameraRemoved(CHmsCamera* /*camera*/, bool /*deviceOnly*/) {}

void CHmsViewport::CameraAdd(CHmsCamera* camera)
{
    // The hook runs before the camera joins the list, and duplicates are not checked.
    OnCameraAdded(camera);
    m_OwnLists.m_Cameras.Add(camera);
}

bool CHmsViewport::CameraRemove(CHmsCamera* camera)
{
    // False when the camera is not in the list; the hook runs only for a camera that was found.
    return RemoveFromList(m_OwnLists.m_Cameras, camera, [this](CHmsCamera* c) { OnCameraRemoved(c, false); });
}

void CHmsViewport::CamerasRemoveAll()
{
    RemoveAllFromList(m_OwnLists.m_Cameras,
                      [this](CHmsCamera* c)
                      {
                          OnCameraRemoved(c, false);
                          // Only a camera bound to this viewport is detached and made to forget
                          // it; any other camera just leaves the list.
                          if (c && c->GetViewport() == this)
                          {
                              CameraDetach(c);
                              c->ForgetViewport();
                          }
                      });
}

void CHmsViewport::CameraAttach(CHmsCamera* camera)
{
    // Attaching a camera twice has no effect.
    for (const CHmsCamera* entry : m_AttachedCameras)
        if (entry == camera)
            return;
    m_AttachedCameras.Add(camera);
}

void CHmsViewport::CameraDetach(CHmsCamera* camera)
{
    // Detaching a camera that is not attached does nothing.
    RemoveFromList(m_AttachedCameras, camera, [](CHmsCamera*) {});
}

bool CHmsViewport::HasCamera(const CHmsCamera* camera) const
{
    for (const CHmsCamera* entry : m_OwnLists.m_Cameras)
        if (entry == camera)
            return true;
    return false;
}

void CHmsViewport::OnOverlayAdded(CHmsZoneOverlay* /*overlay*/) {}

void CHmsViewport::OnOverlayRemoved(CHmsZoneOverlay* /*overlay*/, bool /*deviceOnly*/) {}

CHmsZoneOverlay* CHmsViewport::OverlayAdd(CHmsZoneOverlay* overlay)
{
    OnOverlayAdded(overlay);
    // Unlike CameraAttach, adding the same overlay again enters it twice; the pointer given is
    // returned.
    m_OwnLists.m_Overlays.Add(overlay);
    return overlay;
}

bool CHmsViewport::OverlayRemove(CHmsZoneOverlay* overlay)
{
    return RemoveFromList(m_OwnLists.m_Overlays, overlay,
                          [this](CHmsZoneOverlay* o) { OnOverlayRemoved(o, false); });
}

void CHmsViewport::OverlaysRemoveAll()
{
    RemoveAllFromList(m_OwnLists.m_Overlays, [this](CHmsZoneOverlay* o) { OnOverlayRemoved(o, false); });
}

// ---- Members ----------------------------------------------------------------------------

namespace
{
u32 AnswerBool(CMwMemberPath* path, CMwValueHolder* out, bool value)
{
    // Bools are answered as the words 1 and 0.
    return MwAnswerValue<u32>(path, out, value ? 1u : 0u);
}
} // namespace

u32 CHmsViewport::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const u32 id = MwCurrentMemberId(path);
    // Members of the selected shadow group are sent to GetShadowGroupMember before the switch.
    if (id >= Member_ShadowGrpWidth && id <= Member_ShadowGrpLOD2Rotate)
        return GetShadowGroupMember(id, path, out);
    switch (id)
    {
    case Member_DeviceKind:
        return MwAnswerValue<u32>(path, out, m_DeviceInfo.m_DeviceKind);
    case Member_BitmapQuality:
        // Texture quality is a class-wide setting of CPlugBitmap, so every viewport reports the
        // same value.
        return MwAnswerValue<u32>(path, out, CPlugBitmap::s_TextureQuality);
    case Member_UseWBuffer:
        return AnswerBool(path, out, m_DeviceInfo.m_UseWBuffer);
    case Member_IsSoftVertexProcess:
        return AnswerBool(path, out, m_DeviceInfo.m_IsSoftVertexProcess);
    case Member_IsPureDevice:
        return AnswerBool(path, out, m_DeviceInfo.m_IsPureDevice);
    case Member_FullScreenBitDepth:
        // Bit depth is answered as 0 for 16b and 1 for 32b.
        return AnswerBool(path, out, m_FullScreenIs32Bit);
    case Member_FullScreenRefreshRate:
        // Stored index -1 reads as 0 and index 0 reads as 1; VirtualSet takes the one off again.
        return MwAnswerValue<u32>(path, out, static_cast<u32>(m_FullScreenRefreshIndex + 1));
    default:
        return CMwNod::VirtualGet(path, out);
    }
}

u32 CHmsViewport::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id >= Member_ShadowGrpWidth && id <= Member_ShadowGrpLOD2Rotate)
        return SetShadowGroupMember(id, path, value);
    switch (id)
    {
    case Member_FullScreenBrightness:
    case Member_FullScreenContrast:
    case Member_FullScreenGamma:
    {
        f32 v = 0.f;
        // A value that cannot be taken fails with NullOrRange and changes nothing.
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        // Example: a brightness of 1.5 is stored as 1. The other two settings are passed
        // unchanged, so SetGamma always receives all three.
        v = std::clamp(v, -1.f, 1.f);
        SetGamma(id == Member_FullScreenBrightness ? v : m_FullScreenBrightness,
                 id == Member_FullScreenContrast ? v : m_FullScreenContrast,
                 id == Member_FullScreenGamma ? v : m_FullScreenGamma);
        return MwParam_Ok;
    }
    default:
        break;
    }
    // The second switch takes the value as a natural only for the members handled below; every
    // other member goes to the base class.
    u32 v = 0;
    switch (id)
    {
    case Member_MultiSampleType:
    case Member_IsVshEmulEnable:
    case Member_IsBlendingSoft:
    case Member_Lighting:
    case Member_EnableShadows:
    case Member_EnableShadowDepths:
    case Member_ShadowGrpIndex:
    case Member_AreStaticItemOptimized:
    case Member_FullScreenModeIndex:
    case Member_FullScreenBitDepth:
    case Member_FullScreenRefreshRate:
    case Member_EnableTextureRender:
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        break;
    default:
        return CMwNod::VirtualSet(path, value);
    }
    switch (id)
    {
    case Member_MultiSampleType:
        m_WindowedMultiSampleIndex = v;
        break;
    case Member_IsVshEmulEnable:
        m_IsVertexShaderEmulationEnable = v;
        break;
    case Member_IsBlendingSoft:
        m_IsSkinningDoneByKernova = v;
        break;
    case Member_Lighting:
        SetLighting(static_cast<ELighting>(v));
        break;
    case Member_EnableShadows:
        // Each of the three switches is stored first, and then the visited zones' render caches
        // are freed.
        m_EnableShadows = v;
        FreeZoneRenderCaches();
        break;
    case Member_EnableShadowDepths:
        m_EnableShadowDepths = v;
        FreeZoneRenderCaches();
        break;
    case Member_EnableTextureRender:
        m_EnableTextureRender = v;
        FreeZoneRenderCaches();
        break;
    case Member_ShadowGrpIndex:
        // Clamped to the last group: with 3 groups, 7 selects 2. An empty table gives 0.
        m_ShadowGroupIndex = m_ShadowGroups.GetCount() == 0 ? 0 : std::min(v, m_ShadowGroups.GetCount() - 1);
        break;
    case Member_AreStaticItemOptimized:
        SetStaticItemOptimized(v != 0);
        break;
    case Member_FullScreenModeIndex:
        SelectFullScreenMode(v);
        break;
    case Member_FullScreenBitDepth:
        SelectFullScreenBitDepth(v);
        break;
    // Only FullScreenRefreshRate reaches this default, since every other member taken above has
    // its own case.
    default: // FullScreenRefreshRate
        // A member value of 0 stores index -1.
        m_FullScreenRefreshIndex = static_cast<s32>(v) - 1;
        break;
    }
    return MwParam_Ok;
}

namespace
{
// Adding to or removing from the camera and overlay lists through members is
// accepted and changes nothing: true when the path's member is one of them.
bool TakeListChange(CMwMemberPath* path)
{
    // A member add or sub on either list pops the path and reports success without touching the
    // list.
    const u32 id = MwCurrentMemberId(path);
    if (id != CHmsViewport::Member_Cameras && id != CHmsViewport::Member_Overlays)
        return false;
    path->Pop(nullptr);
    return true;
}
} // namespace

u32 CHmsViewport::VirtualAdd(CMwMemberPath* path, const void* value)
{
    return TakeListChange(path) ? MwParam_Ok : CMwNod::VirtualAdd(path, value);
}

u32 CHmsViewport::VirtualSub(CMwMemberPath* path, const void* value)
{
    return TakeListChange(path) ? MwParam_Ok : CMwNod::VirtualSub(path, value);
}

u32 CHmsViewport::GetShadowGroupMember(u32 id, CMwMemberPath* path, CMwValueHolder* out)
{
    // A selected index past the table's end answers NullOrRange.
    if (m_ShadowGroupIndex >= m_ShadowGroups.GetCount())
        return MwParam_NullOrRange;
    const CHmsShadowGroup& group = GetSelectedShadowGroup();
    switch (id)
    {
    case Member_ShadowGrpWidth:
        return MwAnswerValue<u32>(path, out, group.m_Width);
    case Member_ShadowGrpHeight:
        return MwAnswerValue<u32>(path, out, group.m_Height);
    case Member_ShadowGrpEnable:
        return AnswerBool(path, out, group.HasFlag(CHmsShadowGroup::Flag_Enable));
    case Member_ShadowGrpSelf:
        return AnswerBool(path, out, group.HasFlag(CHmsShadowGroup::Flag_Self));
    case Member_ShadowIsStatic:
        return AnswerBool(path, out, group.HasFlag(CHmsShadowGroup::Flag_Static));
    case Member_ShadowIsStaticDirty:
        return AnswerBool(path, out, group.HasFlag(CHmsShadowGroup::Flag_StaticDirty));
    case Member_ShadowGrpViewDependant:
        return AnswerBool(path, out, group.HasFlag(CHmsShadowGroup::Flag_ViewDependant));
    case Member_ShadowGrpIFactor:
        return MwAnswerValue<f32>(path, out, group.m_IntensityFactor);
    case Member_ShadowGrpUseLOD:
        return AnswerBool(path, out, group.HasFlag(CHmsShadowGroup::Flag_UseLod));
    case Member_ShadowGrpLOD1MipSkip:
        return MwAnswerValue<u32>(path, out, group.GetMipSkip(1));
    case Member_ShadowGrpLOD2MipSkip:
        return MwAnswerValue<u32>(path, out, group.GetMipSkip(2));
    case Member_ShadowGrpLOD0Factor:
    case Member_ShadowGrpLOD1Factor:
    case Member_ShadowGrpLOD2Factor:
        // The id's offset from LOD0Factor is the level, so LOD1Factor reads m_LodFactors[1].
        return MwAnswerValue<f32>(path, out, group.m_LodFactors[id - Member_ShadowGrpLOD0Factor]);
    default: // the two rotations
        // LOD1Rotate reads m_LodRotations[0] and LOD2Rotate reads m_LodRotations[1].
        return MwAnswerValue<f32>(path, out, group.m_LodRotations[id - Member_ShadowGrpLOD1Rotate]);
    }
}

u32 CHmsViewport::SetShadowGroupMember(u32 id, CMwMemberPath* path, const void* value)
{
    // A null value, or no selected group, fails before the path is popped.
    if (!value || m_ShadowGroupIndex >= m_ShadowGroups.GetCount())
        return MwParam_NullOrRange;
    CHmsShadowGroup& group = GetSelectedShadowGroup();
    path->Pop(nullptr);
    // The value is a natural, a bool word or a real, as the member is.
    u32 word = 0;
    // The first word of the value is read once and seen both as a natural or bool word and,
    // through bit_cast, as a real. Each case uses the view its member type needs.
    std::memcpy(&word, value, sizeof(word));
    const f32 real = std::bit_cast<f32>(word);
    switch (id)
    {
    case Member_ShadowGrpWidth:
    case Member_ShadowGrpHeight:
    {
        u32& size = id == Member_ShadowGrpWidth ? group.m_Width : group.m_Height;
        // Sizes are stored as the largest power of two not above the value: 300 stores 256 and 0
        // stores 1.
        const u32 stored = CHmsShadowGroup::FloorPowerOfTwo(word);
        // Caches are freed only when the stored size actually changes, so rewriting the same size
        // costs nothing.
        if (stored != size)
        {
            size = stored;
            FreeZoneRenderCaches();
        }
        break;
    }
    case Member_ShadowGrpEnable:
        group.SetFlag(CHmsShadowGroup::Flag_Enable, word != 0);
        break;
    case Member_ShadowGrpSelf:
        group.SetFlag(CHmsShadowGroup::Flag_Self, word != 0);
        break;
    case Member_ShadowIsStatic:
        // Through SetStatic, turning static on also clears view dependant and marks the group
        // static dirty.
        group.SetStatic(word != 0);
        break;
    case Member_ShadowIsStaticDirty:
        group.SetFlag(CHmsShadowGroup::Flag_StaticDirty, word != 0);
        break;
    case Member_ShadowGrpViewDependant:
        // Through SetViewDependant, turning this on also clears static.
        group.SetViewDependant(word != 0);
        break;
    case Member_ShadowGrpIFactor:
        // The intensity factor is stored as given, with no clamp.
        group.m_IntensityFactor = real;
        break;
    case Member_ShadowGrpUseLOD:
        group.SetFlag(CHmsShadowGroup::Flag_UseLod, word != 0);
        break;
    case Member_ShadowGrpLOD1MipSkip:
        // Skips above 3 are stored as 3.
        group.SetMipSkip(1, word);
        break;
    case Member_ShadowGrpLOD2MipSkip:
        group.SetMipSkip(2, word);
        break;
    case Member_ShadowGrpLOD0Factor:
    case Member_ShadowGrpLOD1Factor:
    case Member_ShadowGrpLOD2Factor:
        // The value is clamped to 0..1, and the other two factors are rescaled so the three sum to
        // one.
        group.SetLodFactor(id - Member_ShadowGrpLOD0Factor, real);
        break;
    default: // the two rotations
        // Rotations are stored as given.
        group.m_LodRotations[id - Member_ShadowGrpLOD1Rotate] = real;
        break;
    }
    return MwParam_Ok;
}

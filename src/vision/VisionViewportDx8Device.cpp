// CVisionViewportDx8: making the device (adapter, display modes, formats,
// vertex processing), what is read from it afterwards, and its life: reset,
// resize, loss and recovery, and the resources every reset destroys.
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"
#include "platform/render/RenderStartup.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShader.h"
#include "system/SystemWindow.h"
#include "vision/Dx8Format.h"
#include "vision/Dx8Processor.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8TextureKeeper.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>

// Frame seconds added up since the last restore attempt. As a static member, it is one sum shared
// by every instance.
f32 CVisionViewportDx8::s_RestoreTimeSum = 0.f;

namespace
{
// Below 16 pixels in either direction, no device is made at Init and ResizeDevice refuses to run.
constexpr u32 MinWindowSize = 16;
constexpr u32 RasterCaps_Dither = 0x2;
// When this bit is set in the HAL raster caps, SetupPresentParameters requests no automatic
// depth-stencil surface.
constexpr u32 RasterCaps_NoDepthBufferNeeded = 0x8000;
constexpr u32 DevCaps_HwTransformAndLight = 0x10000;
constexpr u32 DevCaps_PureDevice = 0x100000;
constexpr u32 VendorWithoutTableFog = 0x104A;
// Shown as version 8.1 in the log lines and in the creation failure message.
constexpr u32 SdkMajor = 8;
constexpr u32 SdkMinor = 1;

// The result of one candidate check: take it, try the next one, or give up.
enum class ECheck
{
    Taken,
    Next,
    Fail,
};

// NotAvailable marks only this candidate as unsupported, so the search moves on. Any other failure
// code aborts the whole setup, and any success takes the candidate.
ECheck Classify(RenderResult result)
{
    if (result == RenderErr_NotAvailable)
        return ECheck::Next;
    return RenderFailed(result) ? ECheck::Fail : ECheck::Taken;
}

bool Is32BitFormat(u32 format)
{
    return format == RenderFormat_X8R8G8B8 || format == RenderFormat_A8R8G8B8;
}

// Example: 0x100001 bytes, one MiB plus one byte, give 2; exactly 0x100000 bytes give 1.
u32 MiBRoundedUp(u64 bytes)
{
    return static_cast<u32>((bytes + 0xFFFFF) >> 20);
}

void LogText(const char* text)
{
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
}

// The runtime's version (0, 0x800 or 0x801), with the debug lines of the
// libraries that could not be loaded.
u32 Dx8GetRuntimeVersion(CRenderSystem* d3d)
{
    // A null system object counts as version 0. Example: 0x801 is later logged as Runtime 8.1.
    const u32 version = d3d != nullptr ? d3d->GetRuntimeVersion() : 0;
    if (version == 0)
        PlatformDebugOutput("Couldn't LoadLibrary D3D8.DLL\r\n");
    else if (version == 0x800)
        PlatformDebugOutput("Couldn't LoadLibrary dpnhpast.dll\r\n");
    return version;
}

// The fatal creation failure: one message box with the failure's text.
u32 FailCreation(const char* what)
{
    CFastString text;
    text.Format("DirectX %u.%u initialisation failed !\r\n   '%s'\r\n\r\n"
                "Please check if this version of DirectX is properly installed on your computer.",
                SdkMajor, SdkMinor, what);
    PlatformMessageBox(text.GetText(), "DirectX Initialisation");
    // Always 0, so creation paths can return this call directly as their own failure result.
    return 0;
}
} // namespace

u32 CVisionViewportDx8::IsGenuineIntel()
{
    return Dx8IsGenuineIntelWithSse();
}

// ---------------------------------------------------------------------------
// Creation.
void CVisionViewportDx8::Init(CSystemWindow* window)
{
    // The base initialisation runs even for a null window; without a window, no device state is
    // touched.
    CVisionViewport::Init(window);
    if (window == nullptr)
        return;
    m_DeviceWindow = static_cast<PlatformWindowHandle>(window->GetHwnd());
    m_FocusWindow = m_DeviceWindow;
    m_SavedWindowStyle = PlatformGetWindowStyle(m_DeviceWindow);
    // The device takes the window's client area; the window node only copies
    // it at its first per-frame update, so it is read from the window itself.
    u32 width = 0, height = 0;
    // If the platform cannot read the client size, the size stored in the window node is used
    // instead.
    if (!PlatformGetClientSize(m_DeviceWindow, width, height))
    {
        width = window->m_SizeX;
        height = window->m_SizeY;
    }
    m_ClientWidth = width;
    m_ClientHeight = height;
    m_DeviceInfo.m_Width = m_ClientWidth;
    m_DeviceInfo.m_Height = m_ClientHeight;
    // Example: a minimised 0 x 0 client skips creation. The device is made later through
    // ResizeDevice, whose ResetDevice calls CreateDevice when no device exists.
    if (m_ClientWidth < MinWindowSize || m_ClientHeight < MinWindowSize)
    {
        // No device until the first resize; the application's defaults apply now.
        if (g_VisionViewportDefaultsHook)
        {
            u32 fullScreen = 0;
            // The full-screen answer is ignored here; only the hook call in CreateDevice acts on
            // it.
            g_VisionViewportDefaultsHook(this, &fullScreen);
        }
        return;
    }
    CreateDevice();
}

u32 CVisionViewportDx8::QueryVideoMemory(u32& nonLocal)
{
    if (!m_D3D)
        return 0;
    u32 local = 0;
    // The local total is the smallest nonzero total of the three local kinds. Example: totals of
    // 64 MiB, 0 and 60 MiB give 60 MiB, because a zero total is skipped rather than taken as the
    // minimum. If no kind reports, the result is 0.
    for (u32 mask : {RenderVidMem_Local3dTextures, RenderVidMem_LocalTextures, RenderVidMem_LocalOffscreen})
    {
        u32 total = 0, free = 0;
        if (RenderSucceeded(m_D3D->GetAvailableVidMem(mask, total, free)) && total != 0)
            local = local == 0 ? total : std::min(local, total);
    }
    u32 total = 0, free = 0;
    // nonLocal gets the non-local texture total, or 0 when the query fails.
    nonLocal =
        RenderSucceeded(m_D3D->GetAvailableVidMem(RenderVidMem_NonLocalTextures, total, free)) ? total : 0;
    return local;
}

u32 CVisionViewportDx8::CreateDevice()
{
    // Each step needs the one before it: the system object, then adapter caps and the desktop
    // mode, then display modes, present parameters, settings, and finally the device.
    m_D3D = RenderCreateSystem(RenderSdkVersion);
    if (!m_D3D)
        return FailCreation("Direct3DCreate8");
    // The video-memory answers come from the Direct3D object of the layer.
    m_VideoByteCardTotal = QueryVideoMemory(m_VideoByteAgp);

    m_DeviceType = RenderDevice_Hal;
    m_D3D->GetAdapterIdentifier(m_Adapter, 0, m_DeviceCaps.m_AdapterIdentifier);
    m_D3D->GetDeviceCaps(m_Adapter, RenderDevice_Hal, m_DeviceCaps.m_HalCaps);
    // The soft caps start as a copy of the HAL caps; they are refreshed from the device after
    // creation when software processing is in use.
    m_DeviceCaps.m_SoftCaps = m_DeviceCaps.m_HalCaps;
    m_D3D->GetDeviceCaps(m_Adapter, RenderDevice_Ref, m_RefCaps);
    m_D3D->GetAdapterDisplayMode(m_Adapter, m_DesktopMode);

    // Modes must be listed before SetupPresentParameters, which clamps the full-screen choice
    // against this list.
    EnumDisplayModes();
    if (m_DisplayModes.empty())
        return FailCreation("No display modes found.");

    CFastString message;
    if (SetupPresentParameters(&message) == 0)
    {
        if (!message.IsEmpty())
            PlatformMessageBox(message.GetText(), "DirectX initialisation failed");
        return 0;
    }
    if (g_VisionViewportDefaultsHook)
    {
        u32 fullScreen = 0;
        g_VisionViewportDefaultsHook(this, &fullScreen);
        if (fullScreen != 0)
            EnterFullscreenWindow();
    }
    // This reads TnL and shader support from the HAL caps, which the vertex-processing choice
    // below depends on.
    ReadDeviceSettings();

    // Vertex processing and the creation flags.
    const bool wantPure = m_IsPureDeviceSupported && m_DeviceInfo.m_IsPureDevice;
    // Example: a soft setting or TnL level 0 gives software processing. Pure support plus a pure
    // request gives hardware processing. Anything else gives mixed processing. On a pure hardware
    // device at TnL level 1, vertex-shader emulation is switched off.
    if (m_DeviceInfo.m_IsSoftVertexProcess || m_TnLLevel == 0)
        m_VertexProcessing = Processing_Software;
    else if (wantPure)
    {
        m_VertexProcessing = Processing_Hardware;
        if (m_TnLLevel == 1)
            m_IsVertexShaderEmulationEnable = 0;
    }
    else
        m_VertexProcessing = Processing_Mixed;
    u32 flags = m_VertexProcessing == Processing_Software ? RenderCreate_SoftwareVertexProcessing
                : m_VertexProcessing == Processing_Mixed  ? RenderCreate_MixedVertexProcessing
                                                          : RenderCreate_HardwareVertexProcessing;
    // Hardware processing is only chosen together with wantPure, so the pure flag is added exactly
    // then. In every other case, the pure request is cleared from the device info.
    if (m_VertexProcessing == Processing_Hardware && wantPure)
        flags |= RenderCreate_PureDevice;
    else
        m_DeviceInfo.m_IsPureDevice = false;

    RenderResult result =
        m_D3D->CreateDevice(m_Adapter, m_DeviceType, m_FocusWindow, flags, m_PresentParams, m_Device);
    // Each failure while multisampling steps one entry down the multisample list and retries,
    // until entry 0, which means no multisampling. Example: index 2 fails, then 1 is tried, then
    // 0.
    while (RenderFailed(result) && m_MultiSampleIndex > 0)
    {
        LogText("The device is out of memory => try to skip antialias");
        --m_MultiSampleIndex;
        m_PresentParams.m_MultiSampleType = m_MultiSampleTypes[m_MultiSampleIndex];
        result =
            m_D3D->CreateDevice(m_Adapter, m_DeviceType, m_FocusWindow, flags, m_PresentParams, m_Device);
    }
    // A success code other than RenderOk is only logged, and creation continues.
    if (result != RenderOk)
    {
        LogDeviceError(m_PresentParams, result, "CreateDevice fails (");
        if (RenderFailed(result))
        {
            m_Device = nullptr;
            CFastString what;
            what.Format("Line %d, CreateDevice : %s", 1540, RenderResultName(result));
            return FailCreation(what.GetText());
        }
    }

    // Video memory: the desktop's surface counts as card memory the driver
    // did not report; the windowed budget is what is left beside it.
    const s64 desktopBytes = static_cast<s64>(m_DesktopMode.m_Width) * m_DesktopMode.m_Height *
                             Dx8FormatBytesPerPixel(m_DesktopMode.m_Format);
    // Example: the driver reports 60 MiB and the desktop is 1024 x 768 at 4 bytes a pixel, which
    // adds 3 MiB. That gives a card total of 63 MiB and a windowed budget of 60 MiB. With no
    // driver report, the device's available texture memory becomes the total.
    s64 cardTotal = m_VideoByteCardTotal;
    if (cardTotal != 0)
        cardTotal += desktopBytes;
    else
        cardTotal = m_Device->GetAvailableTextureMem();
    // Both values are clamped to their stored widths; the windowed budget can be negative when the
    // desktop surface exceeds the total.
    m_VideoByteCardTotal = static_cast<u32>(std::min<s64>(cardTotal, 0xFFFFFFFF));
    m_VideoByteWindTotal = static_cast<s32>(std::clamp<s64>(cardTotal - desktopBytes, INT32_MIN, INT32_MAX));

    // This makes the new device current in the state cache before any render state is set below.
    OnDeviceReady();

    SRenderCaps& hal = m_DeviceCaps.m_HalCaps;
    SRenderCaps& soft = m_DeviceCaps.m_SoftCaps;
    // A mixed device reads both caps sets, switching software processing on for the soft caps and
    // off for the HAL caps. It is left with hardware processing and the HAL caps active.
    if (m_VertexProcessing != Processing_Hardware)
    {
        Dx8StateCache::SetRenderState(State_SoftwareVertexProcessing, 1);
        m_ActiveCaps = &soft;
        m_Device->GetDeviceCaps(soft);
    }
    if (m_VertexProcessing != Processing_Software)
    {
        Dx8StateCache::SetRenderState(State_SoftwareVertexProcessing, 0);
        m_ActiveCaps = &hal;
        m_Device->GetDeviceCaps(hal);
    }

    // Corrections of what drivers report.
    if ((hal.m_VertexShaderVersion & 0xFFFF) >= 0x100 && (hal.m_PixelShaderVersion & 0xFFFF) < 0x100)
        hal.m_VertexShaderVersion &= 0xFFFF0000;
    m_DeviceCaps.CheckReversibleTextureOps(m_Device.Get());
    // A device reporting three blend stages and three simultaneous textures is limited to two of
    // each, in both caps sets.
    if (hal.m_MaxTextureBlendStages == 3 && hal.m_MaxSimultaneousTextures == 3)
        for (SRenderCaps* caps : {&hal, &soft})
            caps->m_MaxTextureBlendStages = caps->m_MaxSimultaneousTextures = 2;
    // For the adapter vendor named by VendorWithoutTableFog, table fog is removed from both caps
    // sets.
    if (m_DeviceCaps.m_AdapterIdentifier.m_VendorId == VendorWithoutTableFog)
        for (SRenderCaps* caps : {&hal, &soft})
            caps->m_RasterCaps &= ~RasterCaps_FogTable;

    // This reads the size and depth format the device actually made, which can differ from what
    // was requested.
    ReadTargetFacts();
    GetDeviceDescription();
    // Device resources come last, because they need the final present parameters and the memory
    // budgets set above.
    CreateDeviceResources();

    LogLine.Clear();
    LogLine.AppendFormat("CVisionViewportDx8:: DirectX %u.%u initialisation succeded.\r\n", SdkMajor,
                         SdkMinor);
    LogFlush();
    const u32 runtime = Dx8GetRuntimeVersion(m_D3D.Get());
    const SRenderAdapterIdentifier& id = m_DeviceCaps.m_AdapterIdentifier;
    LogLine.Clear();
    LogLine.AppendFormat("DirectX SDK %u.%u, Runtime %d.%d on \"%s\"(", SdkMajor, SdkMinor,
                         static_cast<int>(runtime >> 8), static_cast<int>(runtime & 0xFF), id.m_Description);
    LogLine << m_DeviceCaps.FormatVendorId() << "," << m_DeviceCaps.FormatDeviceId() << ") with "
            << m_DeviceCaps.FormatDriverVersion() << "(" << id.m_Driver << ") driver.\r\n";
    LogWriteToFile();
    return 1;
}

// The device info takes the real render-target size. If the depth surface's format differs from
// the requested one, the change is logged and the present parameters adopt it, so later resets
// request the format the device gave.
void CVisionViewportDx8::ReadTargetFacts()
{
    CRenderRef<CRenderSurface> target;
    SRenderSurfaceDesc desc{};
    if (RenderSucceeded(m_Device->GetRenderTarget(target)) && target &&
        RenderSucceeded(target->GetDesc(desc)))
    {
        m_DeviceInfo.m_Width = desc.m_Width;
        m_DeviceInfo.m_Height = desc.m_Height;
    }
    CRenderRef<CRenderSurface> depth;
    if (RenderSucceeded(m_Device->GetDepthStencilSurface(depth)) && depth &&
        RenderSucceeded(depth->GetDesc(desc)) && desc.m_Format != m_PresentParams.m_AutoDepthStencilFormat)
    {
        CFastString from, to;
        Dx8FormatName(from, m_PresentParams.m_AutoDepthStencilFormat);
        Dx8FormatName(to, desc.m_Format);
        LogLine.Clear();
        LogLine << "DepthStencil format change from " << from << " to " << to << "\r\n";
        LogWriteToFile();
        m_PresentParams.m_AutoDepthStencilFormat = desc.m_Format;
    }
}

// Returns 1 after choosing the back-buffer, depth and multisample settings. Returns 0 on any
// unsupported or failing check; the message is set only for a 24-bit desktop.
u32 CVisionViewportDx8::SetupPresentParameters(CFastString* message)
{
    if (!m_D3D)
        return 0;
    // Every field not set below starts at zero.
    m_PresentParams = SRenderPresentParameters{};
    m_PresentParams.m_SwapEffect = RenderSwap_Discard;
    m_PresentParams.m_DeviceWindow = m_DeviceWindow;
    m_PresentParams.m_BackBufferCount = 1;

    const u32 windowed = m_IsFullScreen != 0 ? 0 : 1;
    u32 candidates[2] = {};
    u32 candidateCount = 0;
    if (!windowed)
    {
        // The configured indices are clamped before they are used to pick the refresh rate.
        ClampFullScreenChoice();
        m_PresentParams.m_Windowed = 0;
        m_PresentParams.m_BackBufferWidth = m_DeviceInfo.m_Width;
        m_PresentParams.m_BackBufferHeight = m_DeviceInfo.m_Height;
        m_PresentParams.m_PresentationInterval =
            m_FullScreenWantVSync != 0 ? RenderPresentInterval_One : RenderPresentInterval_Immediate;
        m_RefreshRate = 0;
        const SDisplayMode* mode = GetFullScreenMode();
        // Example: refresh index 2 with mode word 1 reads the third 32-bit rate. An index beyond
        // the list resets to -1 and leaves rate 0.
        if (m_FullScreenRefreshIndex >= 0 && mode != nullptr)
        {
            const std::vector<u32>& rates =
                m_FullScreenModeWord == 1 ? mode->m_Refresh32 : mode->m_RefreshOther;
            if (static_cast<u32>(m_FullScreenRefreshIndex) < rates.size())
                m_RefreshRate = rates[m_FullScreenRefreshIndex];
            else
                m_FullScreenRefreshIndex = -1; // the default rate
        }
        m_PresentParams.m_FullScreenRefreshRate = m_RefreshRate;
        // A 16-bit setting tries 565 first and then 555; any other setting tries only 32-bit
        // X8R8G8B8.
        if (m_ColorBits == 16)
        {
            candidates[candidateCount++] = RenderFormat_R5G6B5;
            candidates[candidateCount++] = RenderFormat_X1R5G5B5;
        }
        else
            candidates[candidateCount++] = RenderFormat_X8R8G8B8;
    }
    else
    {
        m_PresentParams.m_Windowed = 1;
        // Windowed rendering uses the desktop's refresh rate and format; only the back-buffer
        // format is chosen below.
        m_RefreshRate = m_DesktopMode.m_RefreshRate;
        m_DisplayFormat = m_DesktopMode.m_Format;
        switch (m_DisplayFormat)
        {
        case RenderFormat_R8G8B8:
            if (message != nullptr)
                message->Set("Please choose a non-24 bit desktop color setting (16 or 32 bit).");
            return 0;
        case RenderFormat_A8R8G8B8:
        case RenderFormat_X8R8G8B8:
            candidates[candidateCount++] = RenderFormat_X8R8G8B8;
            break;
        case RenderFormat_R5G6B5:
        case RenderFormat_X1R5G5B5:
            candidates[candidateCount++] = RenderFormat_R5G6B5;
            candidates[candidateCount++] = RenderFormat_X1R5G5B5;
            break;
        // Any other desktop format fails without a message.
        default:
            return 0;
        }
    }

    u32 backBuffer = 0;
    // Candidates are tried in order. Full screen sets the display format to the candidate, while
    // windowed keeps the desktop format. A candidate must pass both the render-target check and
    // the device-type check.
    for (u32 i = 0; i < candidateCount && backBuffer == 0; ++i)
    {
        if (!windowed)
            m_DisplayFormat = candidates[i];
        ECheck check = Classify(m_D3D->CheckDeviceFormat(m_Adapter, m_DeviceType, m_DisplayFormat,
                                                         RenderUsage_RenderTarget, RenderResource_Surface,
                                                         candidates[i]));
        if (check == ECheck::Taken)
            check = Classify(
                m_D3D->CheckDeviceType(m_Adapter, m_DeviceType, m_DisplayFormat, candidates[i], windowed));
        if (check == ECheck::Fail)
            return 0;
        if (check == ECheck::Taken)
            backBuffer = candidates[i];
    }
    if (backBuffer == 0)
        return 0;
    m_PresentParams.m_BackBufferFormat = backBuffer;

    const bool withDepth = (m_DeviceCaps.m_HalCaps.m_RasterCaps & RasterCaps_NoDepthBufferNeeded) == 0;
    m_PresentParams.m_EnableAutoDepthStencil = withDepth ? 1 : 0;
    if (withDepth)
    {
        static constexpr u32 s_DepthOrder[] = {RenderFormat_D24S8, RenderFormat_D32, RenderFormat_D24X8,
                                               RenderFormat_D16, RenderFormat_D16Lockable};
        static constexpr u32 s_Depth16First[] = {RenderFormat_D16, RenderFormat_D16Lockable,
                                                 RenderFormat_D24S8, RenderFormat_D32, RenderFormat_D24X8};
        // After a failed restore, a 16-bit back buffer tries the 16-bit depth formats first.
        const bool prefer16 = m_RestoreFailed && Dx8FormatBytesPerPixel(backBuffer) == 2;
        u32 depth = 0;
        for (u32 candidate : prefer16 ? s_Depth16First : s_DepthOrder)
        {
            // A depth format must be usable as a depth stencil and must also match the back
            // buffer. The first one passing both is taken.
            ECheck check = Classify(m_D3D->CheckDeviceFormat(m_Adapter, m_DeviceType, m_DisplayFormat,
                                                             RenderUsage_DepthStencil, RenderResource_Surface,
                                                             candidate));
            if (check == ECheck::Taken)
                check = Classify(m_D3D->CheckDepthStencilMatch(m_Adapter, m_DeviceType, m_DisplayFormat,
                                                               backBuffer, candidate));
            if (check == ECheck::Fail)
                return 0;
            if (check == ECheck::Taken)
            {
                depth = candidate;
                break;
            }
        }
        if (depth == 0)
            return 0;
        m_PresentParams.m_AutoDepthStencilFormat = depth;
    }

    // Entry 0 always means no multisampling. Sample counts from 2 to 16 are added when the back
    // buffer accepts them, and the depth format too when there is one.
    m_MultiSampleTypes.assign(1, 0);
    m_MultiSampleNames.assign(1, CFastString("None"));
    for (u32 samples = 2; samples <= 16; ++samples)
    {
        ECheck check = Classify(
            m_D3D->CheckDeviceMultiSampleType(m_Adapter, m_DeviceType, backBuffer, windowed, samples));
        if (check == ECheck::Taken && withDepth)
            check = Classify(m_D3D->CheckDeviceMultiSampleType(
                m_Adapter, m_DeviceType, m_PresentParams.m_AutoDepthStencilFormat, windowed, samples));
        if (check == ECheck::Fail)
            return 0;
        if (check == ECheck::Taken)
        {
            m_MultiSampleTypes.push_back(samples);
            CFastString name;
            name.Format("%u samples", samples);
            m_MultiSampleNames.push_back(name);
        }
    }
    // The indices come from the settings: one beyond the list takes its last entry.
    u32& wanted = windowed ? m_WindowedMultiSampleIndex : m_FullScreenMultiSampleIndex;
    // Example: a stored index of 5 with entries None, 2 samples and 4 samples becomes 2, and the
    // stored setting is rewritten as well.
    wanted = std::min<u32>(wanted, static_cast<u32>(m_MultiSampleTypes.size() - 1));
    m_MultiSampleIndex = wanted;
    m_PresentParams.m_MultiSampleType = m_MultiSampleTypes[m_MultiSampleIndex];
    return 1;
}

void CVisionViewportDx8::ClampFullScreenChoice()
{
    // The indices come from the configuration file: one beyond its list takes the last entry.
    if (!m_DisplayModes.empty())
        m_FullScreenModeIndex =
            std::min<u32>(m_FullScreenModeIndex, static_cast<u32>(m_DisplayModes.size() - 1));
    // Word 1 selects the 32-bit refresh lists and word 0 the other lists, so larger values
    // collapse to 1.
    m_FullScreenModeWord = std::min<u32>(m_FullScreenModeWord, 1);
    // -1 stands for the default rate; smaller values collapse to it.
    if (m_FullScreenRefreshIndex < -1)
        m_FullScreenRefreshIndex = -1;
}

void CVisionViewportDx8::EnumDisplayModes()
{
    m_DisplayModes.clear();
    const u32 count = m_D3D->GetAdapterModeCount(m_Adapter);
    for (u32 i = 0; i < count; ++i)
    {
        SRenderDisplayMode mode{};
        if (RenderFailed(m_D3D->EnumAdapterModes(m_Adapter, i, mode)))
            continue;
        // Modes are grouped by size, one record per width and height, with refresh rates split by
        // format. Example: 800 x 600 at 60 and 75 Hz in 32 bit and at 60 Hz in 16 bit gives one
        // record, Refresh32 {60, 75} and RefreshOther {60}.
        auto it =
            std::find_if(m_DisplayModes.begin(), m_DisplayModes.end(),
                         [&](const SDisplayMode& known)
                         { return known.m_Words[0] == mode.m_Width && known.m_Words[1] == mode.m_Height; });
        if (it == m_DisplayModes.end())
        {
            SDisplayMode record{};
            record.m_Words[0] = mode.m_Width;
            record.m_Words[1] = mode.m_Height;
            it = m_DisplayModes.insert(m_DisplayModes.end(), record);
        }
        (Is32BitFormat(mode.m_Format) ? it->m_Refresh32 : it->m_RefreshOther).push_back(mode.m_RefreshRate);
    }
    // If the desktop size is not in the list, the first mode is used.
    m_DesktopModeIndex = 0;
    for (u32 i = 0; i < m_DisplayModes.size(); ++i)
        if (m_DisplayModes[i].m_Words[0] == m_DesktopMode.m_Width &&
            m_DisplayModes[i].m_Words[1] == m_DesktopMode.m_Height)
        {
            m_DesktopModeIndex = i;
            break;
        }
    // 1 for a 32-bit desktop, matching the meaning of the mode word.
    m_DesktopBitDepthIndex = Is32BitFormat(m_DesktopMode.m_Format) ? 1 : 0;

    m_DisplayModeNames.clear();
    for (const SDisplayMode& mode : m_DisplayModes)
    {
        CFastString name;
        name.Format("%ux%u", mode.m_Words[0], mode.m_Words[1]);
        m_DisplayModeNames.push_back(name);
    }
    // The full-screen choice starts at the desktop mode and bit depth, with the default rate.
    m_FullScreenModeIndex = m_DesktopModeIndex;
    m_FullScreenModeWord = m_DesktopBitDepthIndex;
    m_FullScreenRefreshIndex = -1;
}

void CVisionViewportDx8::ReadDeviceSettings()
{
    const SRenderCaps& hal = m_DeviceCaps.m_HalCaps;
    // TnL level is 0 without hardware transform and lighting and 1 with it. It is raised to 2
    // below when vertex and pixel shader versions are both at least 1.1.
    m_TnLLevel = (hal.m_DevCaps & DevCaps_HwTransformAndLight) != 0 ? 1 : 0;
    m_IsPureDeviceSupported = (hal.m_DevCaps & DevCaps_PureDevice) != 0;
    m_AreVertexShadersSupported = (hal.m_VertexShaderVersion & 0xFFFF) >= 0x101;
    m_ArePixelShadersSupported = (hal.m_PixelShaderVersion & 0xFFFF) >= 0x101;
    // The shaders' pass choice follows the device's pixel-shader version.
    CPlugShader::s_MaxPixelShaderVersion = hal.m_PixelShaderVersion & 0xFFFF;
    m_SetsPixelShaderVersion = true;
    if (m_TnLLevel == 1 && m_AreVertexShadersSupported && m_ArePixelShadersSupported)
        m_TnLLevel = 2;

    // Other back-buffer formats leave the previous colour and alpha bits.
    switch (m_PresentParams.m_BackBufferFormat)
    {
    case RenderFormat_A8R8G8B8:
        m_ColorBits = 32;
        m_AlphaBits = 8;
        break;
    case RenderFormat_X8R8G8B8:
        m_ColorBits = 32;
        m_AlphaBits = 0;
        break;
    case RenderFormat_R5G6B5:
    case RenderFormat_X1R5G5B5:
        m_ColorBits = 16;
        m_AlphaBits = 0;
        break;
    default:
        break;
    }

    struct SDepthBits
    {
        u32 m_Format;
        u32 m_Depth;
        u32 m_Stencil;
    };
    static constexpr SDepthBits s_Depths[] = {
        {RenderFormat_D16Lockable, 16, 0}, {RenderFormat_D32, 32, 0},   {RenderFormat_D15S1, 15, 1},
        {RenderFormat_D24S8, 24, 8},       {RenderFormat_D24X8, 24, 0}, {RenderFormat_D24X4S4, 24, 4},
        {RenderFormat_D16, 16, 0}};
    // Formats not in the table leave the previous depth and stencil bits. Only lockable D16 counts
    // as readable.
    for (const SDepthBits& depth : s_Depths)
        if (depth.m_Format == m_PresentParams.m_AutoDepthStencilFormat)
        {
            m_DepthBits = depth.m_Depth;
            m_StencilBits = depth.m_Stencil;
            m_IsDepthReadable = depth.m_Format == RenderFormat_D16Lockable;
        }
    m_HasDepthBuffer = true;
    m_DeviceInfo.m_UseWBuffer = false;
}

void CVisionViewportDx8::GetDeviceDescription()
{
    m_DeviceCaps.EnumerateFormats(m_D3D.Get(), m_Adapter, m_DeviceType, m_DisplayFormat);
    m_DeviceInfo.m_DeviceKind = m_DeviceCaps.GetMaxDeviceKind();
    m_AreDepthTexturesSupported = m_DeviceCaps.m_DepthTextureFormats.GetCount() != 0;
    // Example: device kind 0 gives texture quality 2, kind 1 gives 1, and kind 2 or higher gives
    // 0.
    CPlugBitmap::s_TextureQuality = 2 - std::min<u32>(m_DeviceInfo.m_DeviceKind, 2);

    static const char* const s_TnL[] = {"", " TnL", " Hard"};
    CFastString text;
    // Example: TnL level 1, kind 2, 60 MiB card, 0 non-local, 32-bit colour with 8 alpha, and
    // 24-bit Z with 8 stencil at 60 Hz give "[D3D8 TnL PC2 60+0Mb 32bC8bA 24bZ 8bS 60Hz]".
    text.Format("[D3D8%s PC%u %u+%uMb %ubC%ubA %ub%c%s %ubS", s_TnL[std::min<u32>(m_TnLLevel, 2)],
                m_DeviceInfo.m_DeviceKind, MiBRoundedUp(m_VideoByteCardTotal), MiBRoundedUp(m_VideoByteAgp),
                m_ColorBits, m_AlphaBits, m_DepthBits, m_DeviceInfo.m_UseWBuffer ? 'W' : 'Z',
                m_IsDepthReadable ? "R" : "", m_StencilBits);
    if (m_RefreshRate != 0)
        text.AppendFormat(" %uHz]", m_RefreshRate);
    else
        text.Append("]");
    m_StatusText.SetString(text);
    if (m_Window != nullptr)
        m_Window->m_StatusString.SetString(text);
}

// Logs the result code, then the mode with its size, then the colour format, then the depth
// format, one flushed line each, with echo raised around them.
void CVisionViewportDx8::LogDeviceError(const SRenderPresentParameters& params, s32 result,
                                        const char* prefix)
{
    LogFileEchoRaise();
    LogLine.Clear();
    LogLine << prefix << RenderResultName(result) << ")\r\n";
    LogFlush();
    LogLine.Clear();
    if (params.m_Windowed == 0)
        LogLine.AppendFormat("\tFullScreen %ux%u\r\n", params.m_BackBufferWidth, params.m_BackBufferHeight);
    else
    {
        if (m_Window != nullptr)
            LogLine.AppendFormat("\tWindowed %ux%u\r\n", m_ClientWidth, m_ClientHeight);
        else
            LogLine << "\tWindowed ??x??\r\n";
    }
    LogFlush();
    CFastString name;
    Dx8FormatName(name, params.m_BackBufferFormat);
    LogLine.Clear();
    LogLine << "\tColor=" << name << "\r\n";
    LogFlush();
    LogLine.Clear();
    if (params.m_EnableAutoDepthStencil != 0)
    {
        Dx8FormatName(name, params.m_AutoDepthStencilFormat);
        LogLine << "\tDepthStencil=" << name << "\r\n";
    }
    else
        LogLine << "\tDepthStencil=Null (Tiled Based GPU)\r\n";
    LogFlush();
    LogFileEchoLower();
}

// ---------------------------------------------------------------------------
// Device life.
void CVisionViewportDx8::OnDeviceReady()
{
    m_DeviceInfo.m_IsDeviceLost = false;
    m_DeviceInfo.m_IsSoftVertexProcess = m_VertexProcessing == Processing_Software;
    // The caps pointer follows the processing mode: a mixed device uses the HAL set.
    m_ActiveCaps = m_DeviceInfo.m_IsSoftVertexProcess ? &m_DeviceCaps.m_SoftCaps : &m_DeviceCaps.m_HalCaps;
    Dx8StateCache::SetDevice(m_Device.Get());
    // The cache must point at the new device before it is reset, and palettes and zone caches are
    // handled afterwards.
    ResetStateCache();
    RestorePalettes();
    FreeZoneRenderCaches();
}

// The state cache back to the device's own state, on the active capabilities.
void CVisionViewportDx8::ResetStateCache()
{
    Dx8StateCache::Reset(m_DeviceInfo.m_IsSoftVertexProcess, m_ActiveCaps->m_MaxPointSize,
                         m_ActiveCaps->m_MaxTextureBlendStages);
}

void CVisionViewportDx8::MarkDeviceLost()
{
    m_DeviceInfo.m_IsDeviceLost = true;
    // The cache is detached only while it still points at this device, so a cache bound to another
    // device is left alone.
    if (Dx8StateCache::GetDevice() == m_Device.Get())
        Dx8StateCache::SetDevice(nullptr);
}

void CVisionViewportDx8::ReleaseDevice()
{
    // Shadow resources are released with false here, and again with true inside
    // ReleaseDeviceResources.
    m_ShadowResources.Release(*this, false);
    // Also after a loss: a device made later must find no records of this one.
    ReleaseDeviceResources();
    RemoveAllResources(0);
    MarkDeviceLost();
    // The device is dropped before the system object that created it.
    m_Device = nullptr;
    m_D3D = nullptr;
}

void CVisionViewportDx8::ReleaseDeviceResources()
{
    m_ShadowResources.Release(*this, true);
    // The projector cube's contents go with the device textures.
    m_BlackCubeFaces = 0;
    m_BlackFacesTexture = nullptr;
    // Without device resources, only the shadow and black-face state above is cleared.
    if (!HasDeviceResources())
        return;
    FreeDepthBuffers();
    while (!m_RenderTargets.empty())
        m_RenderTargets.pop_back();
    // The renderer's dynamic buffers and its texture and stream bindings.
    ReleaseVisualDeviceBuffers();
    m_DynamicVertexBuffers.clear();
    m_DynamicIndexBuffers.clear();
    // Every stage's texture is unbound, and the stream and indices are cleared, so nothing
    // released stays bound.
    for (u32 stage = 0; stage < Dx8StateCache::StageCount; ++stage)
        Dx8StateCache::SetStageTexture(nullptr, stage);
    if (m_Device)
    {
        m_Device->SetStreamSource(0, nullptr, 0);
        m_Device->SetIndices(nullptr, 0);
    }
    m_QuadVB = nullptr;
    // The shaders' records lose their device state and are marked for
    // Restore; the device forgets the states the last one applied.
    RemoveAllResources(1);
    ForgetShaderMemo();
}

void CVisionViewportDx8::CreateDeviceResources()
{
    // This does nothing when resources already exist or no device exists, so it is harmless after
    // each reset.
    if (HasDeviceResources() || !m_Device)
        return;

    // Record 0: the back buffer and its depth surface.
    SDx8RenderTarget back;
    SRenderSurfaceDesc color{};
    if (RenderSucceeded(m_Device->GetRenderTarget(back.m_Color)) && back.m_Color)
        back.m_Color->GetDesc(color);
    SRenderSurfaceDesc depthDesc{};
    const bool hasDepth = RenderSucceeded(m_Device->GetDepthStencilSurface(back.m_Depth)) && back.m_Depth &&
                          RenderSucceeded(back.m_Depth->GetDesc(depthDesc));
    // A depth surface whose description cannot be read is dropped, and the record's depth format
    // becomes 0.
    if (!hasDepth)
        back.m_Depth = nullptr;
    back.m_Width = color.m_Width;
    back.m_Height = color.m_Height;
    back.m_ColorFormat = color.m_Format;
    back.m_DepthFormat = hasDepth ? depthDesc.m_Format : 0;
    m_RenderTargets.push_back(back);

    // Video accounting, in 64 bits: a budget below zero stays below zero.
    const bool fullScreen = m_IsFullScreen != 0;
    // The budget starts from the card total in full screen and from the windowed budget otherwise.
    s64 free = fullScreen ? static_cast<s64>(m_VideoByteCardTotal) : static_cast<s64>(m_VideoByteWindTotal);
    u32 samples = std::max<u32>(color.m_MultiSampleType, 1);
    const SRenderAdapterIdentifier& id = m_DeviceCaps.m_AdapterIdentifier;
    // For this vendor and device-id range, a 3-sample target is counted as 2 samples.
    if (id.m_VendorId == 0x10DE && id.m_DeviceId > 511 && samples == 3)
        samples = 2;
    const s64 pixels = static_cast<s64>(color.m_Width) * color.m_Height;
    const s64 colorBytes = Dx8FormatBytesPerPixel(color.m_Format) * pixels;
    // Example: windowed 1024 x 768 at 4 bytes with one back buffer, no multisampling and D24S8
    // gives 3 MiB of colour plus 3 MiB of depth, 6 MiB in all. Full screen adds a front buffer,
    // for 9 MiB.
    s64 frontBackDepth = colorBytes * m_PresentParams.m_BackBufferCount;
    if (fullScreen)
        frontBackDepth += colorBytes;
    if (samples > 1)
        frontBackDepth += colorBytes * samples;
    if (hasDepth)
        frontBackDepth += Dx8FormatBytesPerPixel(depthDesc.m_Format) * pixels * samples;
    m_VideoByteFrontBackDepth = static_cast<u32>(std::min<s64>(frontBackDepth, 0xFFFFFFFF));
    free -= frontBackDepth;
    // The free figure stays signed, so targets larger than the budget read as negative.
    m_VideoByteFree = static_cast<s32>(std::clamp<s64>(free, INT32_MIN, INT32_MAX));
    RestoreBitmapTextures();

    const auto found =
        std::find(m_MultiSampleTypes.begin(), m_MultiSampleTypes.end(), color.m_MultiSampleType);
    // The index of the type the device actually gave replaces the stored choice for the current
    // mode, so later setups request the same.
    if (found != m_MultiSampleTypes.end())
    {
        m_MultiSampleIndex = static_cast<u32>(found - m_MultiSampleTypes.begin());
        (fullScreen ? m_FullScreenMultiSampleIndex : m_WindowedMultiSampleIndex) = m_MultiSampleIndex;
    }
    RecordBuiltinStateSets();
    m_ShadowResources.Build(*this);
    SetDefaultRenderStates();
    CreateDynamicBuffers();

    // The screen quad: six vertices of position, reciprocal w, colour and two
    // texture-coordinate pairs.
    m_QuadVB = nullptr;
    constexpr u32 quadBytes = 6 * QuadVertexBytes;
    // The six-vertex quad's format and size are recorded only when its creation succeeds.
    if (RenderSucceeded(m_Device->CreateVertexBuffer(quadBytes, RenderUsage_WriteOnly | RenderUsage_Dynamic,
                                                     QuadVertexFormat, RenderPool_Default, m_QuadVB)))
    {
        m_QuadVBFormat = QuadVertexFormat;
        m_QuadVBBytes = quadBytes;
    }
    // The shaders' records, their textures back, are built for this device.
    RestoreShaderRecords();
}

void CVisionViewportDx8::CreateDynamicBuffers()
{
    m_DynamicVertexBuffers.clear();
    m_DynamicIndexBuffers.clear();
    constexpr u32 vertexBytes = 0x80000;
    constexpr u32 indexBytes = 0x20000;
    constexpr u32 usage = RenderUsage_Dynamic | RenderUsage_WriteOnly;
    auto makeVertices =
        [&](u32 size, u32 stride, u32 bufferUsage, bool software, u32 use = SDx8DynamicBuffer::Use_Slot)
    {
        SDx8DynamicBuffer buffer;
        buffer.m_Size = size;
        buffer.m_Stride = stride;
        buffer.m_IsSoftware = software;
        buffer.m_Use = use;
        buffer.m_Usage = bufferUsage;
        // A failed creation only leaves that buffer out of the list.
        if (RenderSucceeded(
                m_Device->CreateVertexBuffer(size, bufferUsage, 0, RenderPool_Default, buffer.m_Vertices)))
            m_DynamicVertexBuffers.push_back(buffer);
    };
    auto makeIndices = [&](u32 bufferUsage, bool software)
    {
        SDx8DynamicBuffer buffer;
        buffer.m_Size = indexBytes;
        buffer.m_Stride = 2;
        buffer.m_IsSoftware = software;
        buffer.m_Usage = bufferUsage;
        if (RenderSucceeded(m_Device->CreateIndexBuffer(indexBytes, bufferUsage, RenderFormat_Index16,
                                                        RenderPool_Default, buffer.m_Indices)))
            m_DynamicIndexBuffers.push_back(buffer);
    };
    // Non-software devices get a 512 KiB vertex buffer of stride 8 and a 128 KiB 16-bit index
    // buffer. Non-hardware devices get a software pair whose vertices have stride 24. A mixed
    // device gets both pairs.
    if (m_VertexProcessing != Processing_Software)
    {
        makeVertices(vertexBytes, 8, usage, false);
        makeIndices(usage, false);
    }
    if (m_VertexProcessing != Processing_Hardware)
    {
        // Made with software processing switched on.
        Dx8StateCache::SetRenderState(State_SoftwareVertexProcessing, 1);
        makeVertices(vertexBytes, 24, usage | RenderUsage_SoftwareProcessing, true);
        makeIndices(usage | RenderUsage_SoftwareProcessing, true);
    }
    // A 0x50000-byte point-sprite buffer is made unless the device is pure without vertex shaders.
    // Its stride is 72 with vertex shaders and 88 without.
    if (m_AreVertexShadersSupported || !m_DeviceInfo.m_IsPureDevice)
        makeVertices(0x50000, m_AreVertexShadersSupported ? 72 : 88,
                     m_VertexProcessing == Processing_Software ? usage | RenderUsage_SoftwareProcessing
                                                               : usage,
                     m_VertexProcessing == Processing_Software, SDx8DynamicBuffer::Use_PointSprites);
    // Software processing is set back to the device's mode after the software buffers switched it
    // on.
    Dx8StateCache::SetRenderState(State_SoftwareVertexProcessing, m_DeviceInfo.m_IsSoftVertexProcess ? 1 : 0);
}

void CVisionViewportDx8::SetDefaultRenderStates()
{
    const bool soft = m_DeviceInfo.m_IsSoftVertexProcess;
    Dx8StateCache::SetRenderState(State_SoftwareVertexProcessing, soft ? 1 : 0);
    m_ActiveCaps = soft ? &m_DeviceCaps.m_SoftCaps : &m_DeviceCaps.m_HalCaps;
    // 2 selects W-buffering and 1 selects the Z-buffer.
    Dx8StateCache::SetRenderState(State_ZEnable, m_DeviceInfo.m_UseWBuffer ? 2 : 1);
    // Dithering is turned on only for 16-bit colour on devices that report it.
    if (m_ColorBits == 16 && (m_DeviceCaps.m_HalCaps.m_RasterCaps & RasterCaps_Dither) != 0)
        Dx8StateCache::SetRenderState(State_DitherEnable, 1);
    if (m_MultiSampleIndex != 0)
        Dx8StateCache::SetRenderState(RenderState_MultisampleAntialias, 1);
    static constexpr u32 s_Defaults[][2] = {{167, 0}, {156, 0}, {23, 4},  {27, 0},  {22, 2}, {137, 1},
                                            {141, 1}, {147, 1}, {145, 1}, {146, 0}, {148, 0}};
    for (const auto& [state, value] : s_Defaults)
        Dx8StateCache::SetRenderState(state, value);
    SRenderMaterial material{};
    material.m_Diffuse = {1.f, 1.f, 1.f, 1.f};
    material.m_Ambient = {1.f, 1.f, 1.f, 1.f};
    if (m_Device)
        m_Device->SetMaterial(material);
    s_AnisotropicLevel = m_ActiveCaps->m_MaxAnisotropy;
    // Each stage up to the active simultaneous-texture count gets the device's maximum anisotropy.
    for (u32 stage = 0; stage < m_ActiveCaps->m_MaxSimultaneousTextures; ++stage)
        Dx8StateCache::SetStageState(stage, StageState_MaxAnisotropy, s_AnisotropicLevel);
}

u32 CVisionViewportDx8::ResetDevice()
{
    // With no device, the reset becomes a full creation.
    if (!m_Device)
        return CreateDevice();
    // While the device still reports loss, no reset is attempted; 0 lets the caller try again
    // later.
    if (m_Device->TestCooperativeLevel() == RenderErr_DeviceLost)
        return 0;
    // A windowed back buffer takes the window's present size, not the one
    // the last creation or reset wrote back.
    if (m_PresentParams.m_Windowed != 0)
    {
        m_PresentParams.m_BackBufferWidth = 0;
        m_PresentParams.m_BackBufferHeight = 0;
    }
    RenderResult result = m_Device->Reset(m_PresentParams);
    while (RenderFailed(result) && m_MultiSampleIndex > 0)
    {
        LogText("The device is out of memory => try to skip antialias");
        --m_MultiSampleIndex;
        m_PresentParams.m_MultiSampleType = m_MultiSampleTypes[m_MultiSampleIndex];
        result = m_Device->Reset(m_PresentParams);
    }
    if (RenderFailed(result))
    {
        // The loss is logged once; further failures while lost stay quiet.
        if (!m_DeviceInfo.m_IsDeviceLost)
        {
            MarkDeviceLost();
            LogDeviceError(m_PresentParams, result, "!! DEVICE LOST !! (");
        }
        return 0;
    }
    // After the reset, facts and settings are read again, since the target size and depth format
    // may have changed.
    ReadTargetFacts();
    ReadDeviceSettings();
    // The top view rect is set to the whole target and converted to pixels of the new size.
    if (CHmsViewRect* rect = GetTopViewRect())
    {
        rect->SetWhole();
        RectToPixels(*rect);
    }
    OnDeviceReady();
    return 1;
}

u32 CVisionViewportDx8::ResizeDevice()
{
    if (m_Window == nullptr || m_ClientWidth < MinWindowSize || m_ClientHeight < MinWindowSize)
        return 0;
    // Device resources are released before the reset, unless the device is marked lost.
    if (!m_DeviceInfo.m_IsDeviceLost)
        ReleaseDeviceResources();
    // The see-through textures have the old back buffer's size.
    ReleaseSeeThroughTextures();
    const u32 result = ResetDevice();
    if (result != 0)
    {
        // The default states and resources are rebuilt only after a successful reset; on failure,
        // 0 is returned with them still released.
        SetDefaultRenderStates();
        CreateDeviceResources();
    }
    return result;
}

void CVisionViewportDx8::OnWindowChanged()
{
    if (m_Window == nullptr)
        return;
    if (m_Window->m_HasSizeChanged != 0)
    {
        m_ClientWidth = m_Window->m_SizeX;
        m_ClientHeight = m_Window->m_SizeY;
    }
    // Only a windowed device that is not lost resizes here; a lost device waits for
    // RestoreLostDevice.
    if (m_IsFullScreen == 0 && m_Window->m_HasSizeChanged != 0 && !m_DeviceInfo.m_IsDeviceLost)
        ResizeDevice();
}

u32 CVisionViewportDx8::RestoreLostDevice()
{
    s_RestoreTimeSum += CMwCmdBufferCore::GetInstance()->GetTimer().GetFrameSeconds();
    // Attempts are spaced out: frame times add up until they pass 3 seconds. Example: at 0.5 s a
    // frame, the sum is 3.0 at the sixth call and 3.5 at the seventh, which tries.
    if (s_RestoreTimeSum <= 3.f)
        return 0;
    s_RestoreTimeSum = 0.f;
    // A reset needs the device-bound resources gone; they come back on success.
    ReleaseDeviceResources();
    if (ResetDevice() != 0)
    {
        LogText("Trying to restore lost device ---> Succeded");
        SetDefaultRenderStates();
        CreateDeviceResources();
        return 1;
    }
    LogText("Trying to restore lost device ---> Fail");
    LogText("Waiting for next try...");
    // SetupPresentParameters reads this flag, and a 16-bit back buffer then tries 16-bit depth
    // formats first.
    m_RestoreFailed = true;
    return 0;
}

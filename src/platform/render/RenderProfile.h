// Capability profiles of the recording backend: what an adapter reports
// (identifier, capability records, formats per usage and resource kind,
// display modes, multisample types, video memory) and the failures to inject.
// Each profile is built in code by one function; tests change the fields they
// need on a copy.
#pragma once

#include "platform/render/RenderRecords.h"
#include "platform/render/RenderResult.h"

#include <cstdint>
#include <vector>

// Where a format may be used: one bit per resource kind and usage.
enum : uint32_t
{
    RenderSupport_Texture = 0x1,
    RenderSupport_Cube = 0x2,
    RenderSupport_Volume = 0x4,
    RenderSupport_Surface = 0x8,
    RenderSupport_RtTexture = 0x10,
    RenderSupport_RtCube = 0x20,
    RenderSupport_RtSurface = 0x40,
    RenderSupport_DsTexture = 0x80,
    RenderSupport_DsCube = 0x100,
    RenderSupport_DsSurface = 0x200,
};

struct SRenderFormatSupport
{
    uint32_t m_Format;
    uint32_t m_Support; // RenderSupport_* bits
};

// Failures the recording backend answers on purpose. Counters count the
// calls still to fail; 0 switches a failure off.
struct SRenderFaults
{
    // CreateDevice and Reset answer E_OUTOFMEMORY while a multisample type is asked for.
    bool m_OutOfMemoryWhenMultisampled = false;
    // Reset calls that fail, with this result.
    uint32_t m_ResetFailures = 0;
    RenderResult m_ResetResult = RenderErr_OutOfVideoMemory;
    // TestCooperativeLevel calls that answer RenderErr_DeviceLost.
    uint32_t m_CooperativeLostCalls = 0;
    // Present calls that answer RenderErr_DeviceLost (each loses the device).
    uint32_t m_PresentLostCalls = 0;
    // BeginScene calls that fail.
    uint32_t m_BeginSceneFailures = 0;
    // ValidateDevice answers RenderErr_UnsupportedColorOperation whatever the states.
    bool m_ValidateDeviceFails = false;
    // CreateDepthStencilSurface calls that answer RenderErr_OutOfVideoMemory.
    uint32_t m_DepthStencilOutOfVideoMemory = 0;
    // Bytes that default- and managed-pool resources may hold together; 0: no budget.
    uint64_t m_TextureBudget = 0;
};

struct SRenderProfile
{
    const char* m_Name = "";
    SRenderAdapterIdentifier m_Identifier{};
    SRenderCaps m_HalCaps{};  // the hardware device
    SRenderCaps m_RefCaps{};  // the reference device
    SRenderCaps m_SoftCaps{}; // a device read with software vertex processing
    std::vector<SRenderFormatSupport> m_Formats;
    // Back-buffer formats CheckDeviceType accepts.
    std::vector<uint32_t> m_BackBufferFormats;
    std::vector<SRenderDisplayMode> m_Modes;
    SRenderDisplayMode m_DesktopMode{};
    // Bit n: multisample type n (2..16) is accepted.
    uint32_t m_MultiSampleTypes = 0;
    // Totals answered for the four memory masks, in the order local 3D
    // textures, local textures, local off-screen, non-local textures.
    uint32_t m_VideoMemory[4] = {};
    uint32_t m_TextureMemory = 0; // GetAvailableTextureMem before anything is made
    uint32_t m_RuntimeVersion = 0x801;
    // Bytes added to the end of every row of every surface (0: pitch = row size).
    uint32_t m_RowPadding = 0;
    // Client size of windows: the back buffer of a windowed device asked with size 0.
    uint32_t m_WindowWidth = 640;
    uint32_t m_WindowHeight = 480;
    // Operations the caps report that ValidateDevice refuses when a stage uses
    // them with the texture as second argument (bit k - 1 for operation k).
    uint32_t m_UnvalidatedTextureOps = 0;
    SRenderFaults m_Faults;

    // The support bits of a format (0 when unlisted).
    uint32_t GetSupport(uint32_t format) const;
    // Adds bits to a format (listing it when new) or removes them.
    void AddSupport(uint32_t format, uint32_t support);
    void RemoveSupport(uint32_t format, uint32_t support);
};

// A card of device kind 2 (hardware transform and lighting, cube and
// render-target formats, projected textures, shaders 1.1): vendor 0x10DE,
// device 0x0201, depth textures, DXT, 2x and 4x multisampling, 64 MiB.
SRenderProfile RenderProfilePc2();
// Kind 1: as kind 2 without shaders; vendor 0x1002.
SRenderProfile RenderProfilePc1();
// Kind 0: no hardware transform and lighting, no cube or render-target
// textures, no projected textures, two texture stages, 16 MiB.
SRenderProfile RenderProfilePc0();

// Weaker cards, each kind 2 with one thing taken away (or changed).
SRenderProfile RenderProfileNoStencil();              // depth formats D16, D24X8, D32 only
SRenderProfile RenderProfileDepth16Only();            // D16 (and D16 lockable) only
SRenderProfile RenderProfileNoDepthNeeded();          // RasterCaps 0x8000, vendor 0x104A (tiled)
SRenderProfile RenderProfileOneTexture();             // one texture stage
SRenderProfile RenderProfileTextures(uint32_t count); // count simultaneous textures and stages
SRenderProfile RenderProfileNoCube();                 // no cube format, no render-target cube
SRenderProfile RenderProfileNoShaders();              // shader versions 0
SRenderProfile RenderProfileNoTableFog();             // RasterCaps without 0x100
SRenderProfile RenderProfileNoDxt();                  // no DXT1..DXT5
SRenderProfile RenderProfileMax2048();                // textures of at most 2048 texels a side
SRenderProfile RenderProfilePow2Only();               // power-of-two textures only
SRenderProfile RenderProfilePow2Conditional();        // power of two, with conditional non-power-of-two
SRenderProfile RenderProfileSquareOnly();             // square textures only
SRenderProfile RenderProfileVendor1002();             // kind 2 with vendor 0x1002
SRenderProfile RenderProfileNoMultiplyAdd();          // TextureOpCaps without MULTIPLYADD
SRenderProfile RenderProfileNoZBias();                // RasterCaps without Z bias
SRenderProfile RenderProfileDesktop24();              // a 24-bit (R8G8B8) desktop
SRenderProfile RenderProfileDesktop8();               // an 8-bit (P8) desktop

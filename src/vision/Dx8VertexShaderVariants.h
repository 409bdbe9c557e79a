// Dx8VertexShaderVariants: the device vertex shaders made from one vertex-
// shader file: one per vertex layout (element mask with bit 31 for software
// processing) and fog mode, each mapping the vertex's elements onto the
// program's input registers and skipping those it does not read; fog modes
// 1-3 append fog lines to the program text before it is assembled.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"

#include <vector>

class CPlugFileVsh;
class CRenderDevice;

struct Dx8VertexShaderVariants
{
public:
    static constexpr u32 SoftwareBit = 0x80000000u;
    // Output index of the fog value: "oFog.x", "?Pos", "?Pts", "oT0" .. "oT3".
    static constexpr u32 FogOutputCount = 7;
    static constexpr f32 MissingReportInterval = 500.f; // ms of frame time

    explicit Dx8VertexShaderVariants(CPlugFileVsh* file) : m_File(file) {}
    ~Dx8VertexShaderVariants() = default;

    // Sets the variant for the layout and fog mode, made on first use; false
    // (nothing set) when the program is not compiled, the vertex lacks an
    // element the program reads (reported at most every 500 ms) or the
    // variant cannot be made.
    bool Apply(CRenderDevice* device, u32 elementMask, u32 fogMode, bool software);
    // Deletes every variant's device shader.
    void Clear(CRenderDevice* device);
    // Forgets the variants without deleting (their device is gone).
    void Forget() { m_Entries.clear(); }

    // The declaration of the variant: the program's inputs among the
    // vertex's elements, skips for the others; the missing elements into
    // missingMask.
    static std::vector<u32> BuildDeclaration(const CPlugFileVsh& file, u32 elementMask, u32& missingMask);
    // The fog lines appended for a fog mode (empty for mode 0 or beyond 3).
    static CFastString FogLines(u32 fogMode, u32 positionRegister, u32 constantRegister, u32 outputIndex);
    // The frame time of the last missing-element report (shared by every file).
    static f32 s_LastMissingReport;
    static bool s_HasReportedMissing;

    struct SEntry
    {
        u32 m_Mask;
        u32 m_FogMode;
        u32 m_Handle;
    };
    const std::vector<SEntry>& GetEntries() const { return m_Entries; }
    CPlugFileVsh* GetFile() const { return m_File; }

private:
    // Whether the file's compiled tokens changed since the variants were made.
    bool WasRecompiled() const;

    CPlugFileVsh* m_File;
    std::vector<SEntry> m_Entries;
    std::vector<u32> m_CompiledTokens; // the function the variants were made from
};

// The fixed-function declaration shaders by element mask (bit 31: software
// processing), shared by the process; emptied when the device is lost.
namespace Dx8DeclarationCache
{
// Creates the declaration shader of the mask when absent; sets it for a mask
// with a tangent, else the vertex format made from the mask. False when the
// declaration shader cannot be made (the draw is then skipped).
bool SetDeclarationShader(CRenderDevice* device, u32 elementMask, bool software);
// The vertex format of a mask: position, normal, diffuse and as many
// texture sets as consecutive coordinates from the first.
u32 FvfOfMask(u32 elementMask);
// The declaration of a mask for a fixed-function shader.
std::vector<u32> Declaration(u32 elementMask);
u32 GetCount();
// Forgets every entry (device lost).
void Clear();
} // namespace Dx8DeclarationCache

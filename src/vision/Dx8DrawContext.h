// Dx8DrawContext: what one draw of a corpus visual with a shader record
// needs: the corpus's light choice and model-matrix-changed flag (kept by
// the caller's draw record between frames), the visual's device record,
// the part of the visual to draw, the drawn shader, and for vertex-shader
// draws the packed word that tells where the draw's constants lie in the
// pass buffer.
#pragma once

#include "foundation/base/MwTypes.h"

class CPlugShader;
struct Dx8VisualRecord;
struct CHmsModelState;

struct Dx8DrawContext
{
    static constexpr u16 NoLight = 0xFFFF;
    // The packed word: bits 0-17 the first register in the pass buffer,
    // bits 18-26 the vertex-shader register count, bits 27-31 the
    // pixel-shader register count.
    static constexpr u32 FirstRegisterMask = (1u << 18) - 1;
    static constexpr u32 VertexCountShift = 18;
    static constexpr u32 VertexCountMask = (1u << 9) - 1;
    static constexpr u32 PixelCountShift = 27;
    static constexpr u32 PixelCountMask = (1u << 5) - 1;

    // ---- From the corpus draw record ----
    // The two point lights chosen for the corpus (indexes among the
    // viewport's point lights), NoLight for none.
    u16 m_LightChoices[2] = {NoLight, NoLight};
    // Set when the corpus's model matrix changed since it was last sent.
    bool m_IsModelMatrixChanged = true;
    // The corpus's model state (none: the viewport's current one).
    const CHmsModelState* m_Model = nullptr;
    // The caller's draw record (what the draw trace names) and the drawing
    // instance the vertex streams are kept for.
    const void* m_DrawRecord = nullptr;
    const void* m_Instance = nullptr;
    // Set when the corpus draws a shadow pass (no receiver work follows).
    bool m_IsShadowPass = false;

    // ---- The draw ----
    Dx8VisualRecord* m_VisualRecord = nullptr;
    // The primitive range: the drawing tree's sub-visual index (0: all).
    u32 m_SubVisualIndex = 0;
    // User clip planes of the draw.
    u32 m_ClipPlaneMask = 0;
    CPlugShader* m_Shader = nullptr;
    u32 m_PackedConstants = 0;

    u32 GetFirstRegister() const { return m_PackedConstants & FirstRegisterMask; }
    u32 GetVertexConstantCount() const { return (m_PackedConstants >> VertexCountShift) & VertexCountMask; }
    u32 GetPixelConstantCount() const { return (m_PackedConstants >> PixelCountShift) & PixelCountMask; }
    // Each value is cut to its field.
    void SetPackedConstants(u32 first, u32 vertexCount, u32 pixelCount)
    {
        m_PackedConstants = (first & FirstRegisterMask) |
                            ((vertexCount & VertexCountMask) << VertexCountShift) |
                            ((pixelCount & PixelCountMask) << PixelCountShift);
    }
    void ClearLightChoices()
    {
        m_LightChoices[0] = NoLight;
        m_LightChoices[1] = NoLight;
    }
};

// Dx8VisualRecord: the device record of one registered visual: its vertex
// layout on the device (stride, vertex format, element mask), its vertex-
// processing slot (0 hardware, 1 software), its static vertex buffers (one
// per slot, possibly shared with other visuals of the same layout), its
// static index buffers and its software-skinning instance buffers. Made by
// the viewport's VisualAdd, deleted by VisualRemove.
#pragma once

#include "foundation/base/MwTypes.h"
#include "vision/Dx8DynamicBuffer.h"
#include "vision/Dx8IndexBuffer.h"

#include <memory>
#include <vector>

class CMwNod;
class CPlugVisual;
class CVisionViewportDx8;
struct SDx8StaticVB;

struct Dx8VisualRecord
{
    // Kind flags (bits 16-20 of the kind word).
    enum : u32
    {
        KindFlag_Indexed = 1u << 16,
        KindFlag_Grid = 1u << 17,
        KindFlag_SharedQuads = 1u << 18,
        KindFlag_PointSprites = 1u << 19,
        KindFlag_Skinned = 1u << 20,
    };
    // Layout bits.
    enum : u32
    {
        Layout_Position = 1u << 0,
        Layout_SkinShift = 1,
        Layout_SkinMask = 7u << 1,
        Layout_Normal = 1u << 4,
        Layout_Color = 1u << 5,
        Layout_SetShift = 6,
        Layout_SetMask = 15u << 6,
        Layout_Tangent = 1u << 10,
    };
    // Vertex input registers (bits of an element mask) and the weight type.
    enum : u32
    {
        Element_Position = 0,
        Element_BlendWeight = 1,
        Element_BlendIndices = 2,
        Element_Normal = 3,
        Element_PointSize = 4,
        Element_Diffuse = 5,
        Element_Specular = 6,
        Element_TexCoord0 = 7,
        Element_Position2 = 15,
        Element_Normal2 = 16,
        Element_Tangent = 17,
        ElementCount = 18,
        Element_WeightTypeShift = 18,
        Element_RegisterMask = (1u << ElementCount) - 1,
    };
    // Vertex-format bits beyond the render layer's own.
    enum : u32
    {
        Fvf_XyzB1 = 0x6,
        Fvf_PSize = 0x20,
        Fvf_LastBetaUByte4 = 0x1000,
    };
    static constexpr u32 SlotCount = 2;

    struct SStaticSlot
    {
        SDx8StaticVB* m_Buffer = nullptr;
        u32 m_StartVertex = 0;
        u32 m_VertexCount = 0;
    };
    struct SDynamicMark
    {
        u32 m_DiscardCount = 0xFFFFFFFF;
        u32 m_StartVertex = 0xFFFFFFFF;
        u32 m_Stride = 0; // the layout the vertices were written with
    };
    // A software-skinned copy of the vertices per drawing instance.
    struct SInstance
    {
        std::unique_ptr<SDx8DynamicBuffer> m_Buffer;
        u32 m_Slot = 0;
        const void* m_Key = nullptr;
        u32 m_FrameStamp = 0;
    };

    Dx8VisualRecord(CVisionViewportDx8& viewport, CPlugVisual* visual, bool wantSoftware, bool deferStatic);
    ~Dx8VisualRecord();
    Dx8VisualRecord(const Dx8VisualRecord&) = delete;
    Dx8VisualRecord& operator=(const Dx8VisualRecord&) = delete;

    // The kind and kind flags read from the visual.
    void Refresh();
    // Layout, then the static buffers made again.
    void Init(bool deferStatic);
    void ComputeLayout();
    void CreateStaticVB(bool deferred);
    // Writes the slot's vertices into its static buffer.
    void FillVertices(u32 slot);
    void ReleaseVertexBuffers();
    void ReleaseIndexBuffers();
    // Instance buffers dropped on device loss (made again on their next use).
    void OnDeviceLost();

    u32 GetKind() const { return m_KindWord & 0xFF; }
    bool HasKindFlag(u32 flag) const { return (m_KindWord & flag) != 0; }
    u32 GetSkinCount() const { return (m_Layout & Layout_SkinMask) >> Layout_SkinShift; }
    u32 GetSetCount() const { return (m_Layout & Layout_SetMask) >> Layout_SetShift; }
    // The number of bones of a skinned visual.
    u32 GetBoneCount() const;
    bool IsSoftwareSkinned() const;
    // The usage of static and instance buffers of the slot.
    u32 SlotUsage(u32 slot) const;

    // The stored vertex drawn as vertex i: strips take their two rows column
    // by column, other visuals their vertices in order.
    u32 SourceIndex(u32 i) const;
    // Writes the first count vertices of the visual in the layout, stride
    // bytes apart (the general order: position, skin, normal, colour, sets,
    // tangent; strips row by row per column, 2D visuals flat).
    void WriteVertices(u8* out, u32 count, u32 layout, u32 stride) const;

    CVisionViewportDx8& m_Viewport;
    CPlugVisual* m_Visual = nullptr;
    u32 m_ListIndex = 0; // the visual's place in the viewport's visual list
    u32 m_Stride = 0;
    u32 m_KindWord = 0; // kind in bits 0-7, kind flags in bits 16-20
    u32 m_Layout = 0;
    u32 m_Fvf = 0;
    u32 m_ElementMask = 0;
    std::vector<SInstance> m_Instances;
    SStaticSlot m_StaticSlots[SlotCount];
    SDynamicMark m_DynamicMarks[SlotCount];
    std::unique_ptr<Dx8IndexBuffer> m_IndexBuffers[SlotCount];
    std::unique_ptr<Dx8IndexBuffer> m_EdgeIndexBuffers[SlotCount];
    u32 m_Slot = 0;
    u32 m_EdgeMode = 0;
};

// A float colour (r, g, b, a) as A8R8G8B8, each channel x 255 truncated to
// its low 8 bits.
u32 Dx8ColorBytes(const f32 (&color)[4]);

// Merges the static buffers of every registered visual: visuals of one stride
// and usage share a buffer while it stays below 64 KiB; the buffers changed
// are made and filled again.
void Dx8OptimizeStaticGeometry(CVisionViewportDx8& viewport, const std::vector<Dx8VisualRecord*>& records);

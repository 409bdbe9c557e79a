// SDx8DrawRecord: one tree queued by the Direct3D viewport for a later,
// sorted draw. The record keeps everything the draw needs once the corpus
// walk has moved on: the corpus, the tree, the visual's device record, the
// corpus's user clip planes, the shader chosen for the tree and a copy of
// the model state that was on top of the stack when the tree was queued.
//
// The records of a zone lie in the viewport's pool; a draw-list key carries
// the record's place in the pool in bits 15-31 and its sort value in bits
// 0-14 (Dx8DrawKey below).
#pragma once

#include "foundation/base/MwTypes.h"
#include "hms/HmsViewRecords.h"
#include "vision/Dx8DrawContext.h"

class CHmsCorpus;
class CPlugShader;
class CPlugTree;
struct Dx8VisualRecord;

struct SDx8DrawRecord
{
    CHmsCorpus* m_Corpus = nullptr;
    CPlugTree* m_Tree = nullptr;
    Dx8VisualRecord* m_VisualRecord = nullptr;
    // Bit i set when the corpus crosses user clip plane i.
    u32 m_ClipPlaneMask = 0;
    CPlugShader* m_Shader = nullptr;
    CHmsModelState m_Transform;
    // The draw context of the record's passes: what the first pass leaves
    // in it (the place of its constants in the pass buffer, the light
    // choice) serves the later passes of the same record.
    Dx8DrawContext m_Context;
};

// The layout of a draw-list key.
namespace Dx8DrawKey
{
inline constexpr u32 RecordShift = 15;
// The number of records one zone can queue: the record number fills bits 15-31.
inline constexpr u32 MaxRecords = 1u << (32 - RecordShift);
// The sorted part of a key.
inline constexpr u32 SortMask = (1u << RecordShift) - 1;
// Opaque keys: the shader record index in bits 0-11, the pass in 12-14.
inline constexpr u32 ShaderRecordBits = 12;
inline constexpr u32 MaxShaderRecords = 1u << ShaderRecordBits;
inline constexpr u32 ShaderRecordMask = MaxShaderRecords - 1;
inline constexpr u32 PassShift = 12;
inline constexpr u32 PassMask = 7;
// Translucent keys: the depth value in bits 0-14.
inline constexpr u32 MaxDepthValue = 32767;
// Fog-plane and shadow-receiver keys: the index in bits 0-6, bits 7-13
// set, the second-form bit in bit 14.
inline constexpr u32 PlaneIndexBits = 7;
inline constexpr u32 MaxPlanes = 1u << PlaneIndexBits;
inline constexpr u32 PlaneFixedBits = 0x3F80;
inline constexpr u32 SecondFormBit = 1u << 14;

inline u32 Record(u32 key)
{
    return key >> RecordShift;
}
inline u32 Opaque(u32 shaderRecordIndex, u32 pass, u32 record)
{
    return (shaderRecordIndex & ShaderRecordMask) | (pass << PassShift) | (record << RecordShift);
}
inline u32 Plane(u32 index, bool secondForm, u32 record)
{
    return index | PlaneFixedBits | (secondForm ? SecondFormBit : 0u) | (record << RecordShift);
}
} // namespace Dx8DrawKey

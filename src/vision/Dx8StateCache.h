// Dx8StateCache: the process-wide copy of the device state, through which
// every render-state, texture-stage-state, texture, material, pixel-shader,
// palette and stream-source change of the viewport goes, so that no value is
// sent twice. The states that change most often are also packed into the
// current state key (Dx8StateKey.h), which state sets compare and apply a
// word at a time.
//
// The cache writes to the one device it is bound to (none bound: the tables
// change, nothing is sent). Its tables are meaningful between a Reset and the
// device's release; the viewport calls Reset whenever its device is created
// or reset.
#pragma once

#include "foundation/base/MwTypes.h"
#include "vision/Dx8StateKey.h"
#include "vision/Dx8TextureKeeper.h"

class CPlugFilePsh;
class CRenderBaseTexture;
class CRenderDevice;
class CRenderVertexBuffer;
struct Dx8PixelShaderRecord;

// The device record of a bitmap's texture, as the cache and the state sets
// keep it per stage.
using Dx8TextureRecord = CDx8TextureKeeper;

namespace Dx8StateCache
{
inline constexpr u32 RenderStateCount = 172;
inline constexpr u32 StageCount = 8;
inline constexpr u32 StageStateCount = 29;
inline constexpr u32 StreamCount = 16;
inline constexpr u16 NoPalette = 0xFFFF;

// One per bit of key word 0: the render state whose field holds the bit,
// the complement of the field's mask, and the info word (bits 0-7 the field
// mask shifted down, 8-12 the field's lowest bit, 13-16 its width, 17-19 the
// bias added after extraction).
struct SDecodeRecord
{
    u32 m_State = 0;
    u32 m_ClearMask = 0;
    u32 m_Info = 0;
};

struct SStreamSource
{
    CRenderVertexBuffer* m_Buffer = nullptr;
    u32 m_Stride = 0;
};

// Binds the cache to a device (null: none). The caller keeps the device alive while bound.
void SetDevice(CRenderDevice* device);
CRenderDevice* GetDevice();

// The key entry of a packed render state (word 0); false for any other state.
bool PackRenderState(u32 state, u32 value, Dx8StateKeyEntry& entry);
// The key entry of a packed stage state; false for any other type or a stage beyond 7.
bool PackStageState(u32 stage, u32 type, u32 value, Dx8StateKeyEntry& entry);

// Back to the state of a freshly made or reset device, then everything sent:
// default render states (software vertex processing and the largest point
// size from the device), unlocked; the default stage states on every stage
// below min(maxTextureBlendStages, 8); the key and the live mask rebuilt; no
// stream source, material, texture, palette or pixel shader.
void Reset(bool softwareVertexProcessing, f32 maxPointSize, u32 maxTextureBlendStages);
// Sends every listed render state and every listed stage state of the stages
// in use from the tables.
void SendAll();

// Nothing when the value is the kept one or the state is locked; otherwise
// kept, sent, and its packed field written into the key.
void SetRenderState(u32 state, u32 value);
// Sets the state as above, then ignores every further set of it (state sets
// included) until it is unlocked.
void LockRenderState(u32 state, u32 value);
void UnlockRenderState(u32 state);
// Nothing when the value is the kept one; otherwise kept, sent, and its
// packed field written into the key. Stage states have no locks.
void SetStageState(u32 stage, u32 type, u32 value);
// Nothing when the record is the stage's current one and still has the
// texture it had then; otherwise its texture (none for a null record) is set
// on the stage.
void SetStageTexture(const Dx8TextureRecord* record, u32 stage);
// The texture a record binds (null for none).
CRenderBaseTexture* TextureOf(const Dx8TextureRecord* record);
// Nothing when buffer and stride are the stream's current ones.
void SetStreamSource(u32 stream, CRenderVertexBuffer* buffer, u32 stride);
// Index into the material table; nothing when it is the current one. -1
// forgets the current material without sending anything.
void SetMaterial(s32 index);
// Null: no pixel shader (fixed function). Nothing when it is the current one.
void SetPixelShader(const Dx8PixelShaderRecord* record);
// Forgets the current pixel shader, so that the next one is sent.
void ForgetPixelShader();
// Nothing for NoPalette or the current palette.
void SetPalette(u16 palette);
// Sends the fields of a key entry that differ from the key and are live, and
// takes them into the key.
void ApplyKeyEntry(const Dx8StateKeyEntry& entry);

// The device record of a pixel-shader file, as the viewport that owns the
// records answers it (null when it has none or none is installed).
using PixelShaderLookup = Dx8PixelShaderRecord* (*)(void* context, const CPlugFilePsh* file);
void SetPixelShaderLookup(PixelShaderLookup lookup, void* context);
const void* GetPixelShaderLookupContext();
Dx8PixelShaderRecord* FindPixelShaderRecord(const CPlugFilePsh* file);

// The kept value of a render state (0 for states beyond the table).
u32 GetRenderState(u32 state);
bool IsRenderStateLocked(u32 state);
bool IsRenderStateTracked(u32 state);
// The kept value of a stage state (0 beyond the tables).
u32 GetStageState(u32 stage, u32 type);
bool IsStageStateTracked(u32 type);
const Dx8TextureRecord* GetStageTexture(u32 stage);
u32 GetKeyWord(u32 word);
u32 GetLiveMask(u32 word);
const SDecodeRecord& GetDecodeRecord(u32 bit);
SStreamSource GetStreamSource(u32 stream);
s32 GetMaterial();
const Dx8PixelShaderRecord* GetPixelShader();
u16 GetPalette();
// The number of stages the stage loops run over (set by Reset).
u32 GetStageLimit();
} // namespace Dx8StateCache

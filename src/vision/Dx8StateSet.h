// CDx8StateSet: a recorded, reusable list of state changes applied in one
// step through the state cache (Dx8StateCache.h), sending only what differs
// from the device state. Packed render and stage states are kept as key
// entries (at most one per key word); the others as lists: render-state
// pairs, textures per stage, and stage states grouped by stage in the order
// the stages were first used. A set goes empty -> recording (Begin) ->
// closed (End); owners build it only while it is not closed.
//
// The set owns its arrays and one reference on its material; it does not
// own the texture records or the pixel-shader file.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "platform/render/RenderRecords.h"
#include "vision/Dx8StateCache.h"

class CPlugBitmap;
class CPlugFilePsh;

class CDx8StateSet
{
public:
    enum EState : u32
    {
        State_Empty = 0,
        State_Recording = 1,
        State_Closed = 2,
    };

    struct SRenderPair
    {
        u32 m_State = 0;
        u32 m_Value = 0;
    };
    struct STexture
    {
        u32 m_Stage = 0;
        const Dx8TextureRecord* m_Record = nullptr;
    };
    struct SStageRange
    {
        u32 m_First = 0;
        u32 m_Count = 0;
    };
    struct SStagePair
    {
        u32 m_Type = 0;
        u32 m_Value = 0;
    };

    CDx8StateSet() = default;
    ~CDx8StateSet();
    CDx8StateSet(const CDx8StateSet&) = delete;
    CDx8StateSet& operator=(const CDx8StateSet&) = delete;

    // Clear, then recording.
    void Begin();
    // Closed.
    void End();
    // Gives back the material, drops the pixel shader, empties every list;
    // the palette stays. Empty.
    void Clear();

    // Packed states go into their key entry; others replace the value of
    // their pair or append one. changed (optional): a new pair, new key bits
    // or a different value.
    void SetRenderState(u32 state, u32 value, bool* changed = nullptr);
    // Packed stage states go into their key entry; others into their stage's
    // group (stages 0 to 7).
    void SetStageState(u32 stage, u32 type, u32 value);
    // The bitmap's device texture record (null without a bitmap or record)
    // for the stage; a record with a palette makes it the set's palette.
    void SetTexture(u32 stage, const CPlugBitmap* bitmap);
    void SetTextureRecord(u32 stage, const Dx8TextureRecord* record);
    void SetMaterial(const SRenderMaterial& material);
    // Only with a material (else false): the set's own copy of it with that
    // colour term, the other three terms kept and power 0.
    bool SetMaterialDiffuse(const SRenderColorValue& colour);
    bool SetMaterialEmissive(const SRenderColorValue& colour);
    void SetPixelShader(CPlugFilePsh* file);

    // Sends the set: material, pixel shader, unpacked render states,
    // textures, palette, unpacked stage states, key entries.
    void Apply() const;
    // The same lists in the same order, the same material index, pixel
    // shader and palette; key entries equal under their masks.
    bool IsEqual(const CDx8StateSet& other) const;
    // Makes this set (emptied first) a copy of other: the render-state and
    // texture lists are taken over (other's become empty), the rest copied;
    // the material gains a reference.
    void MoveFrom(CDx8StateSet& other);

    EState GetState() const { return m_State; }
    s32 GetMaterial() const { return m_Material; }
    const CPlugFilePsh* GetPixelShader() const { return m_PixelShader; }
    u16 GetPalette() const { return m_Palette; }
    const CFastBuffer<SRenderPair>& GetRenderStates() const { return m_RenderStates; }
    const CFastBuffer<STexture>& GetTextures() const { return m_Textures; }
    const CFastBuffer<Dx8StateKeyEntry>& GetKeyEntries() const { return m_KeyEntries; }
    const CFastBuffer<SStageRange>& GetStageRanges() const { return m_StageRanges; }
    const CFastBuffer<SStagePair>& GetStageStates() const { return m_StageStates; }
    u32 GetStageNumber(u32 index) const { return m_StageNumbers[index]; }

private:
    void AddToKey(const Dx8StateKeyEntry& entry, bool* changed);
    bool SetMaterialTerm(SRenderColorValue SRenderMaterial::*term, const SRenderColorValue& colour);

    EState m_State = State_Empty;
    s32 m_Material = -1;
    CPlugFilePsh* m_PixelShader = nullptr;
    CFastBuffer<SRenderPair> m_RenderStates;
    CFastBuffer<STexture> m_Textures;
    u8 m_StageNumbers[Dx8StateCache::StageCount] = {};
    CFastBuffer<SStageRange> m_StageRanges; // one per used stage, in the order of m_StageNumbers
    CFastBuffer<SStagePair> m_StageStates;
    CFastBuffer<Dx8StateKeyEntry> m_KeyEntries;
    u16 m_Palette = Dx8StateCache::NoPalette;
};

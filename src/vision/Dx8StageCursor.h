// Dx8StageCursor: places the texture stages of a shader record being built.
// Each texture takes the next stage of the current pass; when a pass runs
// out of the device's simultaneous textures it is closed and the next
// texture opens a new pass, whose first stage is combined with the frame
// buffer by alpha blending instead of a stage operation. Operations the
// device lacks are written to Dx8CapsWarnings and disabled. A record never
// gets more than CDx8ShaderRecord::MaxPasses passes: what does not fit is
// left out with one log line.
#pragma once

#include "foundation/base/MwTypes.h"
#include "vision/Dx8ShaderRecord.h"

class CDx8StateSet;
class CPlugBitmapAddress;
class CPlugShader;
struct SRenderCaps;

// The device blend factor of the engine's blend factor (EGxBlendFactor).
u32 Dx8BlendFactor(u32 engineBlend);

class Dx8StageCursor
{
public:
    // The value a stage record keeps for an explicit address or a bitmap apply.
    static constexpr u32 AddressValue = 5;

    Dx8StageCursor(CDx8ShaderRecord& record, CPlugShader& shader);

    // When the last pass is closed (or there is none): a new pass that
    // blends, with alpha test and lighting off. False when the record has
    // all its passes already.
    bool OpenPass();
    // The textured stage at the cursor (address null: a stage without
    // texture); value goes into the stage record's low bits.
    void AddTextureStage(const CPlugBitmapAddress* address, u32 value);
    // The stage operations of an EGxTexOp at the cursor.
    void SetTextureOp(u32 op);
    // The next stage; the pass closes when the device's textures are used up.
    void NextStage();
    // Disables the stages left, closes the pass and records its stage count.
    void CloseStages();

    // Texture stage, operation and next stage in a row.
    void AddMapStage(u32 mapIndex, u32 op);
    void AddAddressStage(const CPlugBitmapAddress* address, u32 op);
    void AddApplyStage(u32 applyIndex, u32 op);
    // The textured stage of a map without operation.
    void AddMapTexture(u32 mapIndex);

    // The set of the open last pass, or none when it is closed.
    CDx8StateSet* GetOpenSet() const;
    u32 GetStage() const { return m_Stage; }
    u32 GetClosedPasses() const { return m_ClosedPasses; }
    // The device's simultaneous textures, 1 to 8.
    u32 GetStageLimit() const;
    bool IsDeviceOpSupported(u32 deviceOp) const;

private:
    CDx8ShaderPass* GetOpenPass() const;
    void ClosePass(CDx8ShaderPass& pass);

    CDx8ShaderRecord& m_Record;
    CPlugShader& m_Shader;
    const SRenderCaps& m_Caps;
    u32 m_Stage = 0;
    u32 m_ClosedPasses = 0;
    bool m_IsFullLogged = false;
};

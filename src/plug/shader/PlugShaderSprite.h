// CPlugShaderSprite: the apply shader of point sprites drawn by a vertex
// shader: fixed-function lighting off, vertex input with a diffuse colour and
// a point size, and the built-in sprite vertex shaders on request.
#pragma once

#include "plug/shader/PlugShaderApply.h"

class CPlugShaderSprite : public CPlugShaderApply
{
    MW_DECLARE_CLASS(CPlugShaderSprite, 0x09068000)
public:
    // Built-in vertex-shader files: the sprite shader and its orthographic form.
    static constexpr u32 SystemFile_SpriteVsh = 7;
    static constexpr u32 SystemFile_SpriteVshOrtho = 8;
    static constexpr u32 NotComputed = 0xFFFFFFFFu;
    // Constant registers the sprite loads fill (camera projection, sprite
    // scale, time), computed by the first construction; the renderer reads it.
    static u32 s_SpriteConstantRegisterCount;

    CPlugShaderSprite();
    ~CPlugShaderSprite() override;

    void OnLoaded() override;
    u32 CanSetPassVertexShader(u32 index, CPlugFile* vsh) override;

    // Pass 0 gets built-in file 7 as its vertex shader and file 8 as its
    // orthographic one; unless both load, nothing changes and a line is logged.
    virtual void SetDefaultVertexShaders();
};

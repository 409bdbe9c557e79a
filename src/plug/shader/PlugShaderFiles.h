// What the shaders and their passes read of the vertex- and pixel-shader
// files (CPlugFileVsh, CPlugFilePsh of plug/text): declared inputs, texture-
// coordinate count, constant records, pixel-shader version and stage names,
// and the compile of a pixel-shader file that has not been compiled yet.
//
// The passes hold the files as file resources and read them through this
// table; the default one reads CPlugFileVsh and CPlugFilePsh (tests may
// install their own). A file of another class declares nothing and has no
// constants; references are read as nodes of the two class ids below.
#pragma once

#include "foundation/base/MwTypes.h"

class CPlugFile;

// One constant record of a shader file: four floats.
struct SPlugShaderConstant
{
    f32 m_Values[4];
};
static_assert(sizeof(SPlugShaderConstant) == 16, "a shader constant record is 16 bytes");

// Vertex inputs a vertex-shader file declares, as the shader flag bits 8-10.
enum : u32
{
    PlugVshInput_Diffuse = 0x100,
    PlugVshInput_Tangent = 0x200,
    PlugVshInput_PointSize = 0x400,
    PlugVshInput_All = 0x700,
};

struct SPlugShaderFileAccess
{
    // Class ids that references to the files must have when read.
    u32 m_VshClassId = 0x09042000;
    u32 m_PshClassId = 0x09045000;
    // 1 + the highest texture-coordinate set the vertex shader declares.
    u32 (*m_GetVshTexCoordCount)(const CPlugFile* vsh) = nullptr;
    // PlugVshInput_* bits of the declared vertex inputs.
    u32 (*m_GetVshInputs)(const CPlugFile* vsh) = nullptr;
    // The file's constant records and their count (either kind of file).
    const SPlugShaderConstant* (*m_GetConstants)(const CPlugFile* file, u32* count) = nullptr;
    // Major * 256 + minor of the pixel shader.
    u32 (*m_GetPshVersion)(const CPlugFile* psh) = nullptr;
    // Compiles the pixel-shader file unless it was compiled already.
    void (*m_CompilePshIfNeeded)(CPlugFile* psh) = nullptr;
    // The texture name of stage 0..3 of the pixel shader ("" or null: none).
    const char* (*m_GetPshStageName)(const CPlugFile* psh, u32 stage) = nullptr;
};

// The table in use (a default one when none is installed).
const SPlugShaderFileAccess& GetPlugShaderFileAccess();
// Installs a table that outlives its installation; null restores the default.
void SetPlugShaderFileAccess(const SPlugShaderFileAccess* access);

// The reads through the table (0, empty when the table has no function).
u32 PlugVshTexCoordCount(const CPlugFile* vsh);
u32 PlugVshInputs(const CPlugFile* vsh);
const SPlugShaderConstant* PlugShaderConstants(const CPlugFile* file, u32* count);
u32 PlugPshVersion(const CPlugFile* psh);
void PlugPshCompileIfNeeded(CPlugFile* psh);
const char* PlugPshStageName(const CPlugFile* psh, u32 stage);

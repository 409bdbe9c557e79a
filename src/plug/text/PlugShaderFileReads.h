// The reads the shaders and their passes make of the vertex- and pixel-shader
// files: these are the functions of the default shader-file table
// (plug/shader/PlugShaderFiles.h). A file of another class declares nothing,
// has no constants and no stage names.
#pragma once

#include "foundation/base/MwTypes.h"

class CPlugFile;
struct SPlugShaderConstant;

u32 PlugFileVshTexCoordCount(const CPlugFile* vsh);
u32 PlugFileVshInputs(const CPlugFile* vsh);
const SPlugShaderConstant* PlugFileShaderConstants(const CPlugFile* file, u32* count);
u32 PlugFilePshVersion(const CPlugFile* psh);
void PlugFilePshCompileIfNeeded(CPlugFile* psh);
const char* PlugFilePshStageName(const CPlugFile* psh, u32 stage);

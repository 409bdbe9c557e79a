// CDx8ShaderRecord: the Direct3D record of a shader, made by the viewport's
// NewShaderRecord. Least form: a record without passes; the state sets and
// pass building come with the shader-record work.
#pragma once

#include "vision/VisionShaderRecord.h"

class IVisionShaderFile;

class CDx8ShaderRecord : public CVisionShaderRecord
{
public:
    using CVisionShaderRecord::CVisionShaderRecord;
    // Whether one of the record's passes runs a pixel shader; none without passes.
    bool UsesPixelShaders() const { return false; }
    // Whether one of the passes runs this pixel-shader file; none without passes.
    bool UsesPixelShaderFile(const IVisionShaderFile* /*file*/) const { return false; }
};

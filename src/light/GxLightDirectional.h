// GxLightDirectional: parallel light along its placement's direction.
#pragma once

#include "light/GxLightNotAmbient.h"

class GxLightDirectional : public GxLightNotAmbient
{
    MW_DECLARE_CLASS(GxLightDirectional, 0x04007000)
    MW_CHUNK_LIST(GxLightNotAmbient, {0x04007000, MwChunk_Read})

public:
    u32 GetLightType() const override { return Kind_Directional; }
    // 0x04007000 (read only): three reals, dropped.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
};

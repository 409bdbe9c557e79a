// GxLightPoint: light from a point, with an optional lens flare.
#pragma once

#include "light/GxLightNotAmbient.h"

class GxLightPoint : public GxLightNotAmbient
{
    MW_DECLARE_CLASS(GxLightPoint, 0x04003000)
    MW_DECLARE_MEMBERS();
    // The two older chunks are only read; 0x04003002 is both read and written.
    MW_CHUNK_LIST(GxLightNotAmbient, {0x04003000, MwChunk_Read}, {0x04003001, MwChunk_Read},
                  {0x04003002, MwChunk_ReadWrite})

public:
    enum : u32
    {
        // Ids count up from the class id, so they stay apart from the other light classes' ids,
        // which start at their own class ids.
        Member_HasLensFlare = ClassId,
        Member_FlareRadius,
        Member_FlareIntensity,
    };

    GxLightPoint();
    u32 GetLightType() const override { return Kind_Point; }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    u32 m_HasLensFlare;
    f32 m_FlareRadius;
    f32 m_FlareIntensity;
};

/*
 * Registers the directional light; its own chunk's three reals go into a local array and are
 * dropped, and other chunks go to the base.
 */
#include "light/GxLightDirectional.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(GxLightDirectional, GxLightNotAmbient)

u32 GxLightDirectional::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != 0x04007000)
        return GxLightNotAmbient::ArchiveChunk(ar, chunkId);
    f32 dropped[3] = {};
    ar.ArchiveReal(dropped, 3);
    return 0;
}

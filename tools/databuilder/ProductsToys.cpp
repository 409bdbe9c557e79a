// The toys' own textures, found by name through the media search folder
// "Media\Texture\" that every game application registers for bitmaps:
// - "SandTrail.Texture.Knv": the land yacht's wheel tracks and spray, a band
//   of pressed sand whose alpha fades towards both edges of the track;
// - "ParticleSand.Texture.knv": one grain of thrown sand, a soft round puff
//   whose alpha falls off from the middle.
// Both are white-to-sand coloured so that the trail's and the particles' own
// colours tint them.
#include "DataBitmaps.h"
#include "DataProducts.h"

#include "foundation/base/MwRandom.h"
#include "plug/image/PlugBitmap.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr const char* ToyTextureFolder = "Media\\Texture\\";
constexpr u32 TrailSide = 64;
constexpr u32 GrainSide = 32;

u8 UnitToByte(f32 value)
{
    return static_cast<u8>(std::lround(std::clamp(value, 0.f, 1.f) * 255.f));
}

void Put(std::vector<u8>& texels, u32 width, u32 x, u32 y, f32 r, f32 g, f32 b, f32 a)
{
    u8* t = &texels[(static_cast<size_t>(y) * width + x) * 4];
    t[0] = UnitToByte(b);
    t[1] = UnitToByte(g);
    t[2] = UnitToByte(r);
    t[3] = UnitToByte(a);
}

// Across the track (x) the alpha is strongest in the middle; along it (y) a
// ripple of tread marks, with a fixed-seed grain so that it repeats alike.
CMwNod* MakeSandTrail(CDataBuildContext&, const SDataProduct&)
{
    std::vector<u8> texels(TrailSide * TrailSide * 4);
    CMwRandom random(0x5A4D);
    for (u32 y = 0; y < TrailSide; ++y)
        for (u32 x = 0; x < TrailSide; ++x)
        {
            const f32 across = (static_cast<f32>(x) + 0.5f) / TrailSide * 2.f - 1.f;
            const f32 band = std::max(0.f, 1.f - across * across);
            const f32 tread = 0.75f + 0.25f * std::cos(static_cast<f32>(y) / TrailSide * 8.f * 6.2831853f);
            const f32 grain = 0.9f + 0.1f * static_cast<f32>(random.Next() % 256) / 255.f;
            const f32 shade = 0.78f * grain;
            Put(texels, TrailSide, x, y, shade, shade * 0.9f, shade * 0.72f, band * tread * 0.7f);
        }
    return NewPixelsBitmap(TrailSide, TrailSide, texels, true);
}

CMwNod* MakeParticleSand(CDataBuildContext&, const SDataProduct&)
{
    std::vector<u8> texels(GrainSide * GrainSide * 4);
    for (u32 y = 0; y < GrainSide; ++y)
        for (u32 x = 0; x < GrainSide; ++x)
        {
            const f32 dx = (static_cast<f32>(x) + 0.5f) / GrainSide * 2.f - 1.f;
            const f32 dy = (static_cast<f32>(y) + 0.5f) / GrainSide * 2.f - 1.f;
            const f32 d = std::sqrt(dx * dx + dy * dy);
            const f32 alpha = std::max(0.f, 1.f - d);
            Put(texels, GrainSide, x, y, 1.f, 0.95f, 0.85f, alpha * alpha);
        }
    return NewPixelsBitmap(GrainSide, GrainSide, texels, true);
}
} // namespace

void AddDataProductsToys(CDataProductList& list)
{
    AddGameDataProduct(list, EDataSave::Knv, std::string(ToyTextureFolder) + "SandTrail.Texture.Knv",
                       CPlugBitmap::ClassId, &MakeSandTrail);
    AddGameDataProduct(list, EDataSave::Knv, std::string(ToyTextureFolder) + "ParticleSand.Texture.knv",
                       CPlugBitmap::ClassId, &MakeParticleSand);
}

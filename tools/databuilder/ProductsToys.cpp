// The toys' own textures, found by name through the media search folder
// "Media\Texture\" that every game application registers for bitmaps:
// - "SandTrail.Texture.Knv": the land yacht's wheel tracks and spray, a band
//   of pressed sand whose alpha fades towards both edges of the track;
// - "ParticleSand.Texture.knv": one grain of thrown sand, a soft round puff
//   whose alpha falls off from the middle.
// Both are white-to-sand coloured so that the trail's and the particles' own
// colours tint them.
// The motorbike's, white so that its colours tint them:
// - "ParticleAdd.Texture.knv": a spark, a bright core with a soft glow, drawn
//   added;
// - "ParticleSmoke.Texture.knv": a puff of smoke or spray, a cloudy disc
//   whose alpha falls off toward its rim;
// - "TColorStrip.Texture.Knv": the light streaks, a band brightest along its
//   middle, fading toward both edges;
// - "TSkidding.Texture.Knv": the skid marks, rubber streaks across the band
//   with a fixed-seed grain.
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
constexpr u32 SparkSide = 32;
constexpr u32 SmokeSide = 64;
constexpr u32 StripSide = 64;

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
// Distance from the texture's middle, 0 there and 1 at the middle of an edge.
f32 Radius(u32 x, u32 y, u32 side)
{
    const f32 dx = (static_cast<f32>(x) + 0.5f) / side * 2.f - 1.f;
    const f32 dy = (static_cast<f32>(y) + 0.5f) / side * 2.f - 1.f;
    return std::sqrt(dx * dx + dy * dy);
}

CMwNod* MakeParticleAdd(CDataBuildContext&, const SDataProduct&)
{
    std::vector<u8> texels(SparkSide * SparkSide * 4);
    for (u32 y = 0; y < SparkSide; ++y)
        for (u32 x = 0; x < SparkSide; ++x)
        {
            const f32 d = Radius(x, y, SparkSide);
            const f32 glow = std::max(0.f, 1.f - d);
            const f32 core = std::max(0.f, 1.f - 4.f * d);
            const f32 v = std::min(1.f, glow * glow + core);
            Put(texels, SparkSide, x, y, v, v, v, v);
        }
    return NewPixelsBitmap(SparkSide, SparkSide, texels, true);
}

CMwNod* MakeParticleSmoke(CDataBuildContext&, const SDataProduct&)
{
    std::vector<u8> texels(SmokeSide * SmokeSide * 4);
    CMwRandom random(0x5E0C);
    for (u32 y = 0; y < SmokeSide; ++y)
        for (u32 x = 0; x < SmokeSide; ++x)
        {
            const f32 d = Radius(x, y, SmokeSide);
            const f32 disc = std::max(0.f, 1.f - d * d);
            const f32 cloud = 0.8f + 0.2f * static_cast<f32>(random.Next() % 256) / 255.f;
            Put(texels, SmokeSide, x, y, 1.f, 1.f, 1.f, disc * cloud);
        }
    return NewPixelsBitmap(SmokeSide, SmokeSide, texels, true);
}

CMwNod* MakeColorStrip(CDataBuildContext&, const SDataProduct&)
{
    std::vector<u8> texels(StripSide * StripSide * 4);
    for (u32 y = 0; y < StripSide; ++y)
        for (u32 x = 0; x < StripSide; ++x)
        {
            const f32 across = (static_cast<f32>(x) + 0.5f) / StripSide * 2.f - 1.f;
            const f32 band = std::max(0.f, 1.f - across * across);
            Put(texels, StripSide, x, y, 1.f, 1.f, 1.f, band);
        }
    return NewPixelsBitmap(StripSide, StripSide, texels, true);
}

CMwNod* MakeSkidding(CDataBuildContext&, const SDataProduct&)
{
    std::vector<u8> texels(StripSide * StripSide * 4);
    CMwRandom random(0x5C1D);
    for (u32 y = 0; y < StripSide; ++y)
        for (u32 x = 0; x < StripSide; ++x)
        {
            const f32 across = (static_cast<f32>(x) + 0.5f) / StripSide * 2.f - 1.f;
            const f32 band = std::max(0.f, 1.f - across * across * across * across);
            const f32 streak = 0.7f + 0.3f * std::cos(static_cast<f32>(x) / StripSide * 12.f * 6.2831853f);
            const f32 grain = 0.85f + 0.15f * static_cast<f32>(random.Next() % 256) / 255.f;
            Put(texels, StripSide, x, y, 1.f, 1.f, 1.f, band * streak * grain);
        }
    return NewPixelsBitmap(StripSide, StripSide, texels, true);
}
} // namespace

void AddDataProductsToys(CDataProductList& list)
{
    AddGameDataProduct(list, EDataSave::Knv, std::string(ToyTextureFolder) + "SandTrail.Texture.Knv",
                       CPlugBitmap::ClassId, &MakeSandTrail);
    AddGameDataProduct(list, EDataSave::Knv, std::string(ToyTextureFolder) + "ParticleSand.Texture.knv",
                       CPlugBitmap::ClassId, &MakeParticleSand);
    AddGameDataProduct(list, EDataSave::Knv, std::string(ToyTextureFolder) + "ParticleAdd.Texture.knv",
                       CPlugBitmap::ClassId, &MakeParticleAdd);
    AddGameDataProduct(list, EDataSave::Knv, std::string(ToyTextureFolder) + "ParticleSmoke.Texture.knv",
                       CPlugBitmap::ClassId, &MakeParticleSmoke);
    AddGameDataProduct(list, EDataSave::Knv, std::string(ToyTextureFolder) + "TColorStrip.Texture.Knv",
                       CPlugBitmap::ClassId, &MakeColorStrip);
    AddGameDataProduct(list, EDataSave::Knv, std::string(ToyTextureFolder) + "TSkidding.Texture.Knv",
                       CPlugBitmap::ClassId, &MakeSkidding);
}

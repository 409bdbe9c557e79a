// CPlugFileGen: an image generated from a kind and a few parameters (test
// patterns, plain colours, ramps, sprites, normalisation cube maps, render
// and depth targets without texels, raw pixels). An engine archive keeps the
// kind and parameters (and the texels of "Pixels"); reading regenerates.
#pragma once

#include "foundation/base/ExactArray.h"
#include "plug/image/PlugFileImg.h"

class CPlugFileGen : public CPlugFileImg
{
    MW_DECLARE_CLASS(CPlugFileGen, 0x0902F000)
    MW_DECLARE_MEMBERS();

public:
    enum EGenKind : u32
    {
        Kind_Checker = 0,
        Kind_LightMap = 1,
        Kind_Plain = 2,
        Kind_Point = 3,
        Kind_Shade = 4,
        Kind_Render = 5,
        Kind_RenderCube = 6,
        Kind_CubeNormals = 7,
        Kind_Identity = 8,
        Kind_Pixels = 9,
        Kind_GenDepth = 10,
        Kind_GenDepthCube = 11,
        // No generator has run yet.
        Kind_Unset = 0xFFFFFFFF,
    };
    struct SColor
    {
        f32 r, g, b, a;
    };

    CPlugFileGen();
    ~CPlugFileGen() override;

    u32 ArchiveRead(CClassicArchive& ar) override;
    u32 ArchiveWrite(CClassicArchive& ar) override;
    // Regenerates the texels.
    u32 Reload() override;
    // The kinds whose generator makes the same texels again: not "Pixels"
    // (its texels travel with the node), "LightMap" nor "Point".
    bool CanReload() const override;

    void GenChecker(u32 variant);
    void GenLightMap(u32 w, u32 h);
    void GenPlain(const SColor& colour, u32 w, u32 h, u32 nbComp);
    void GenPoint();
    void GenShade(u32 w, u32 h);
    void GenRender(u32 w, u32 h, u32 alpha);
    void GenRenderCube(u32 size, u32 alpha);
    void GenCubeNormals(u32 size, u32 nbComp);
    void GenIdentity(u32 w, u32 h, u32 nbComp);
    // Adopts the texels (new[]) or makes w x h x nbComp zero bytes.
    void GenPixels(u32 w, u32 h, u32 nbComp, u8* texels);
    void GenDepth(u32 w, u32 h);
    void GenDepthCube(u32 size);
    // Runs the generator of the kind with the stored parameters; false,
    // changing nothing, for "LightMap", "Point", kinds above 11 and an
    // image that never had a kind.
    bool Regenerate();

    EGenKind GetGenKind() const { return m_GenKind; }
    const CExactArray<u32>& GetIntParams() const { return m_IntParams; }
    const CExactArray<SColor>& GetColorParams() const { return m_ColorParams; }

private:
    // Sets the kind and integer parameters, empties the colours, frees the
    // texels and sets the format word ("BGRA", no mips).
    void Begin(EGenKind kind, std::initializer_list<u32> params, u32 w, u32 h, u32 nbComp, bool cube);
    // Zeroed texels for the current size and format.
    u8* MakeTexels();

    EGenKind m_GenKind;
    CExactArray<u32> m_IntParams;
    CExactArray<SColor> m_ColorParams;
};

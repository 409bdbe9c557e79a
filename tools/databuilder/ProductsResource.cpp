// The built-in files of the Resource folder: the default texture of meshes
// without one (3), the texture of maps without bitmap (4), the white flare
// every viewport loads (25), the environment texture of the motorbike and
// of the park shaders (28), and the renderer's two vertex programs, the
// shadow-smooth one (30) and the projector one (31), whose texts are the
// hand-written files "ShadowSmooth1.vsh.txt" and "Projector1.vsh.txt" of data/;
// the two sprite vertex programs (7, 8), copied byte for byte from data/vsh/,
// and the default sprite shader (29) that quad sprites get, which refers to
// them; the marker of crystal links (20), a small white cube.
#include "DataBitmaps.h"
#include "DataProducts.h"

#include "foundation/base/MwRandom.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderSprite.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFileVsh.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualBox.h"
#include "system/SystemEngine.h"

#include <cmath>

namespace
{
constexpr u32 Side = 64;

void Put(std::vector<u8>& texels, u32 x, u32 y, u8 b, u8 g, u8 r, u8 a)
{
    u8* t = &texels[(static_cast<size_t>(y) * Side + x) * 4];
    t[0] = b;
    t[1] = g;
    t[2] = r;
    t[3] = a;
}

// Light grey with a faint grain, so that untextured meshes still show their
// shading.
CMwNod* MakeMeshDefault(CDataBuildContext&, const SDataProduct&)
{
    std::vector<u8> texels(Side * Side * 4);
    CMwRandom random(3);
    for (u32 y = 0; y < Side; ++y)
        for (u32 x = 0; x < Side; ++x)
        {
            const u8 v = static_cast<u8>(176 + random.Next() % 24);
            Put(texels, x, y, v, v, v, 255);
        }
    return NewPixelsBitmap(Side, Side, texels, true);
}

// A magenta and dark grey checker of 8 x 8 squares: a missing texture shows.
CMwNod* MakeNoBitmap(CDataBuildContext&, const SDataProduct&)
{
    std::vector<u8> texels(Side * Side * 4);
    for (u32 y = 0; y < Side; ++y)
        for (u32 x = 0; x < Side; ++x)
        {
            if (((x / 8) + (y / 8)) % 2 == 0)
                Put(texels, x, y, 255, 0, 255, 255);
            else
                Put(texels, x, y, 48, 48, 48, 255);
        }
    return NewPixelsBitmap(Side, Side, texels, true);
}

// White, with the alpha falling from the centre to the border.
CMwNod* MakeWhiteFlare(CDataBuildContext&, const SDataProduct&)
{
    std::vector<u8> texels(Side * Side * 4);
    const f32 half = Side * 0.5f;
    for (u32 y = 0; y < Side; ++y)
        for (u32 x = 0; x < Side; ++x)
        {
            const f32 dx = (static_cast<f32>(x) + 0.5f - half) / half;
            const f32 dy = (static_cast<f32>(y) + 0.5f - half) / half;
            const f32 d = std::sqrt(dx * dx + dy * dy);
            const f32 f = d >= 1.f ? 0.f : (1.f - d) * (1.f - d);
            Put(texels, x, y, 255, 255, 255, static_cast<u8>(std::lround(f * 255.f)));
        }
    return NewPixelsBitmap(Side, Side, texels, false);
}

// A sky over a ground: a blue gradient above the horizon (the middle row),
// a grey-brown ground below, so that reflections of it read as outdoors.
CMwNod* MakeEnvCube(CDataBuildContext&, const SDataProduct&)
{
    std::vector<u8> texels(Side * Side * 4);
    for (u32 y = 0; y < Side; ++y)
    {
        const f32 t = static_cast<f32>(y) / static_cast<f32>(Side - 1);
        for (u32 x = 0; x < Side; ++x)
        {
            if (y < Side / 2)
                Put(texels, x, y, static_cast<u8>(255 - 60 * t), static_cast<u8>(200 - 40 * t),
                    static_cast<u8>(150 - 50 * t), 255);
            else
                Put(texels, x, y, 70, 90, static_cast<u8>(100 + 20 * t), 255);
        }
    }
    return NewPixelsBitmap(Side, Side, texels, true);
}

// The program text of the table named after the built-in file (its name
// after the last backslash).
CMwNod* MakeVertexProgram(CDataBuildContext& context, const SDataProduct& product)
{
    const std::string& path = product.m_Path;
    const std::string name = path.substr(path.find_last_of('\\') + 1);
    std::string text;
    if (!context.ReadTable(name.c_str(), text) || text.empty())
        return nullptr;
    CPlugFileVsh* program = new CPlugFileVsh;
    program->SetText(text.c_str());
    return program;
}

// A copied program: its node holds the same text as the file of data/.
CMwNod* MakeCopiedProgram(CDataBuildContext& context, const SDataProduct& product)
{
    std::string text;
    if (!context.ReadTable(product.m_Source.c_str(), text) || text.empty())
        return nullptr;
    CPlugFileVsh* program = new CPlugFileVsh;
    program->SetText(text.c_str());
    return program;
}

// The sprite shader with the two sprite programs (saved before it).
CMwNod* MakeSpriteShader(CDataBuildContext&, const SDataProduct&)
{
    CPlugShaderSprite* shader = new CPlugShaderSprite;
    shader->SetDefaultVertexShaders();
    // Its flags as a load sets them, so that a loaded copy saves the same bytes.
    shader->OnLoaded();
    return shader;
}

// The marker of a crystal link: a small white cube.
CMwNod* MakeLinkMarker(CDataBuildContext&, const SDataProduct&)
{
    CMwNodRef<CPlugVisualBox> cube(new CPlugVisualBox);
    const f32 white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    cube->FillBox(2.0f, 2.0f, 2.0f, white);
    cube->UpdateBBox();
    CPlugTree* root = new CPlugTree;
    root->AddVisualChild(cube.Get());
    CPlugSolid* solid = new CPlugSolid;
    solid->SetTree(root);
    return solid;
}

void AddBuiltIn(CDataProductList& list, u32 index, CMwNod* (*make)(CDataBuildContext&, const SDataProduct&),
                u32 classId = CPlugBitmap::ClassId)
{
    SDataProduct product;
    product.m_Root = EDataRoot::Resource;
    product.m_Save = EDataSave::BuiltIn;
    product.m_Path = CSystemEngine::s_SystemFidNames[index];
    product.m_ClassId = classId;
    product.m_BuiltInIndex = index;
    product.m_Make = make;
    list.push_back(product);
}
} // namespace

void AddDataProductsResource(CDataProductList& list)
{
    AddBuiltIn(list, 3, &MakeMeshDefault);
    AddBuiltIn(list, 4, &MakeNoBitmap);
    AddBuiltIn(list, 25, &MakeWhiteFlare);
    AddBuiltIn(list, 28, &MakeEnvCube);
    AddBuiltIn(list, 30, &MakeVertexProgram, CPlugFileVsh::ClassId);
    AddBuiltIn(list, 31, &MakeVertexProgram, CPlugFileVsh::ClassId);
    for (u32 index : {CPlugShaderSprite::SystemFile_SpriteVsh, CPlugShaderSprite::SystemFile_SpriteVshOrtho})
    {
        AddBuiltIn(list, index, &MakeCopiedProgram, CPlugFileVsh::ClassId);
        SDataProduct& copy = list.back();
        copy.m_Save = EDataSave::Copy;
        const std::string& path = copy.m_Path;
        copy.m_Source = "vsh/" + path.substr(path.find_last_of('\\') + 1);
    }
    AddBuiltIn(list, 29, &MakeSpriteShader, CPlugShaderSprite::ClassId);
    AddBuiltIn(list, 20, &MakeLinkMarker, CPlugSolid::ClassId);
}

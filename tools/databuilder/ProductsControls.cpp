// The menus' control looks and notices: the check box's and the slider's
// shaders, which the controls load by name from
// "OrqCommon\Media\Shader\ShaderMaterial\" (the check box as material
// shaders, the slider as shaders: that folder serves both), and the notice
// the game shows over the menus when a locked choice is picked,
// "Menus\Media\Solid\NotAvailable.Solid.Knv".
#include "DataProducts.h"
#include "MenuTables.h"

#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
constexpr const char* ControlShaderFolder = "OrqCommon\\Media\\Shader\\ShaderMaterial\\";

// The looks: the check box's square unticked and ticked, the slider's bar
// and knob, each plain and with the focus (lighter).
struct SControlShader
{
    const char* m_File;
    f32 m_Rgb[3];
};
const SControlShader s_ControlShaders[] = {
    {"CheckFalse.ShaderMaterial.knv", {0.3f, 0.32f, 0.38f}},
    {"CheckFalsefocus.ShaderMaterial.knv", {0.55f, 0.6f, 0.7f}},
    {"CheckTrue.ShaderMaterial.knv", {0.2f, 0.65f, 0.3f}},
    {"CheckTrueFocus.ShaderMaterial.knv", {0.45f, 0.95f, 0.5f}},
    {"SliderBar.ShaderMaterial.knv", {0.2f, 0.25f, 0.35f}},
    {"SliderBarFocus.ShaderMaterial.knv", {0.35f, 0.45f, 0.6f}},
    {"Slider.ShaderMaterial.knv", {0.85f, 0.85f, 0.85f}},
    {"SliderFocus.ShaderMaterial.knv", {1.f, 0.85f, 0.3f}},
};

CMwNod* MakeControlShader(CDataBuildContext&, const SDataProduct& product)
{
    const SControlShader& look = s_ControlShaders[product.m_Arg];
    auto* shader = new CPlugShaderMaterial;
    shader->SetUseAmbientDiffuse(false, false);
    shader->SetEmissive(true, look.m_Rgb, false);
    return shader;
}

// The notice: its text in white over a dark red plate in the middle of the
// screen (the menus' -1 to 1 square).
constexpr const char* NoticeText = "Not available";
constexpr f32 NoticeTextHeight = 0.08f;
constexpr f32 NoticePlateWidth = 0.9f;
constexpr f32 NoticePlateHeight = 0.2f;

CMwNod* MakeNotAvailable(CDataBuildContext& context, const SDataProduct& product)
{
    // Arial, the menus' first font.
    CPlugFont* font = context.FindAs<CPlugFont>(EDataRoot::GameData, GetMenuFontPath(0));
    if (font == nullptr)
    {
        std::fprintf(stderr, "salvorin2-data: %s needs the font %s\n", product.m_Path.c_str(),
                     GetMenuFontPath(0));
        return nullptr;
    }
    auto* root = new CPlugTree;
    CMwNodRef<CPlugVisualQuads2D> plate = new CPlugVisualQuads2D;
    plate->SetQuadCount(1);
    const CPlugVisualQuads2D::Color red = {0.45f, 0.05f, 0.05f, 0.9f};
    plate->SetQuadCentered(0.f, 0.f, NoticePlateWidth, NoticePlateHeight, red, 0);
    plate->SetUseColorVertex(true);
    CMwNodRef<CPlugShaderApply> plateShader = new CPlugShaderApply;
    auto* plateTree = new CPlugTree;
    plateTree->SetIdName("Plate");
    plateTree->SetVisual(plate.Get(), plateShader.Get(), false);
    root->AddChild(plateTree);

    auto* text = new CPlugTree;
    text->SetIdName("Text");
    const f32 white[4] = {1.f, 1.f, 1.f, 1.f};
    font->FillTextVisual(text, u32(std::strlen(NoticeText)), NoticeText, GmVec2{NoticeTextHeight, 1.f}, white,
                         true);
    text->UpdateBBox(true);
    // Centred on the plate, a little nearer than it.
    GmIso4 place = GmIso4Identity;
    const GmVec3 middle = text->GetBBox().m_Center;
    place.m_Trans = GmVec3{-middle.x, -middle.y, -0.01f};
    text->SetLocation(place);
    root->AddChild(text);
    root->UpdateBBox(true);
    auto* solid = new CPlugSolid;
    solid->SetTree(root);
    return solid;
}
} // namespace

void AddDataProductsControls(CDataProductList& list)
{
    for (u32 i = 0; i < std::size(s_ControlShaders); ++i)
        AddGameDataProduct(list, EDataSave::Knv,
                           std::string(ControlShaderFolder) + s_ControlShaders[i].m_File,
                           CPlugShaderMaterial::ClassId, &MakeControlShader, i);
    AddGameDataProduct(list, EDataSave::Knv, "Menus\\Media\\Solid\\NotAvailable.Solid.Knv",
                       CPlugSolid::ClassId, &MakeNotAvailable);
}

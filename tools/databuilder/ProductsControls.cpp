// The menus' control looks: the check box's and the slider's shaders, which
// the controls load by name from "OrqCommon\Media\Shader\ShaderMaterial\"
// (the check box as material shaders, the slider as shaders: that folder
// serves both).
#include "DataProducts.h"

#include "plug/shader/PlugShaderMaterial.h"

#include <cstdio>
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

} // namespace

void AddDataProductsControls(CDataProductList& list)
{
    for (u32 i = 0; i < std::size(s_ControlShaders); ++i)
        AddGameDataProduct(list, EDataSave::Knv,
                           std::string(ControlShaderFolder) + s_ControlShaders[i].m_File,
                           CPlugShaderMaterial::ClassId, &MakeControlShader, i);
}

// The menus' control looks: the check box's and the slider's shaders, which
// the controls load by name from "OrqCommon\Media\Shader\ShaderMaterial\"
// (the check box as material shaders, the slider as shaders: that folder
// serves both); the choosers' 3D wheel, "Menus\Media\Solid\MenuWheel.Solid.Knv"
// (MenuWheel.h), which the menus' choice lines refer to.
#include "DataProducts.h"
#include "MenuWheel.h"

#include "geometry/GmIso4.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"

#include <cmath>
#include <cstdio>
#include <numbers>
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

// The wheel: a drum of MenuWheelFaces faces turning about the screen's
// horizontal axis, its front face towards the eye with the chosen value, the
// previous and the next value on the faces above and below; two arrows
// right of it step the value up and down. The tree "Enum" turns about its own z axis,
// so a tree above it lays that axis along the screen's x. Sizes in wheel
// units (the text on a face is 0.1 high), the whole scaled to the menus'.
constexpr f32 WheelFaceWidth = 0.7f;
constexpr f32 WheelFaceHeight = 0.12f;
constexpr f32 WheelArrowSize = 0.05f; // in the menus' units
constexpr f32 WheelArrowGap = 0.03f;  // between an arrow and the faces
constexpr f32 WheelTextRise = 0.018f; // the faces' middle above the base line

CPlugTree* NewWheelFace(u32 index)
{
    const f32 step = 2.f * std::numbers::pi_v<f32> / f32(MenuWheelFaces);
    const f32 angle = -f32(index) * step;
    const f32 radius = 0.5f * WheelFaceHeight / std::tan(0.5f * step);
    const GmVec3 radial{std::cos(angle), std::sin(angle), 0.f};
    const GmVec3 tangent{-std::sin(angle), std::cos(angle), 0.f};
    const GmVec3 axis{0.f, 0.f, 1.f};
    // Vertex 0 the corner, 1 across the text's height, 2 along its line.
    const GmVec3 v0 = radial * radius - tangent * (0.5f * WheelFaceHeight) - axis * WheelFaceWidth;
    const GmVec3 corners[4] = {v0, v0 + tangent * WheelFaceHeight, v0 + axis * WheelFaceWidth,
                               v0 + tangent * WheelFaceHeight + axis * WheelFaceWidth};
    auto* visual = new CPlugVisualIndexedTriangles;
    visual->SetVertexCount(4);
    CPlugVertex* v = visual->GetVertices();
    for (u32 i = 0; i < 4; ++i)
        v[i] = CPlugVertex{corners[i], radial, {1.f, 1.f, 1.f, 1.f}};
    for (u16 k : {0, 1, 2, 2, 1, 3})
        visual->GetIndices().Add(k);
    // Never drawn: the value's text takes the face's place.
    auto* face = new CPlugTree;
    face->SetVisual(visual, nullptr, false);
    face->SetFlag(CPlugTree::Flag_IsPickable, false);
    char name[16];
    std::snprintf(name, sizeof name, "Enum%u", index + 1);
    face->SetIdName(name);
    return face;
}

// A flat triangle pointing up (+1) or down (-1), its middle at x (to the
// right) and y, facing the eye (-z): its corners run clockwise on the screen
// whichever way it points (the other way round it is culled as a back face).
CPlugTree* NewWheelArrow(const char* name, f32 x, f32 y, f32 pointing)
{
    constexpr f32 ArrowRgb[3] = {0.85f, 0.85f, 0.9f};
    const f32 h = 0.5f * WheelArrowSize;
    // The menus count x to the left.
    const GmVec3 corners[3] = {
        {-x, y + pointing * h, 0.f}, {-(x - h), y - pointing * h, 0.f}, {-(x + h), y - pointing * h, 0.f}};
    auto* visual = new CPlugVisualIndexedTriangles;
    visual->SetVertexCount(3);
    CPlugVertex* v = visual->GetVertices();
    for (u32 i = 0; i < 3; ++i)
        v[i] = CPlugVertex{corners[i], {0.f, 0.f, -1.f}, {1.f, 1.f, 1.f, 1.f}};
    const u16 order[3] = {0, u16(pointing > 0.f ? 1 : 2), u16(pointing > 0.f ? 2 : 1)};
    for (u16 k : order)
        visual->GetIndices().Add(k);
    CMwNodRef<CPlugShaderApply> shader = new CPlugShaderApply;
    shader->SetUseAmbientDiffuse(false, false);
    shader->SetEmissive(true, ArrowRgb, false);
    auto* arrow = new CPlugTree;
    arrow->SetVisual(visual, shader.Get(), false);
    arrow->SetFlag(CPlugTree::Flag_IsPickable, true);
    arrow->SetIdName(name);
    return arrow;
}

CMwNod* MakeMenuWheel(CDataBuildContext&, const SDataProduct&)
{
    const f32 scale = MenuWheelTextHeight / 0.1f;
    const f32 step = 2.f * std::numbers::pi_v<f32> / f32(MenuWheelFaces);
    const f32 radius = 0.5f * WheelFaceHeight / std::tan(0.5f * step);
    auto* wheel = new CPlugTree;
    wheel->SetIdName("Enum");
    for (u32 i = 0; i < MenuWheelFaces; ++i)
        wheel->AddChild(NewWheelFace(i));
    // The drum's axis along the screen's x, its first face towards the eye
    // (the menus' depth grows away from it), the whole in front of the
    // menus' plane.
    GmIso4 place = GmIso4Identity;
    place.m_Rot.SetColumn(0, GmVec3{0.f, 0.f, -scale});
    place.m_Rot.SetColumn(1, GmVec3{0.f, scale, 0.f});
    place.m_Rot.SetColumn(2, GmVec3{scale, 0.f, 0.f});
    place.m_Trans = GmVec3{0.f, WheelTextRise, radius * scale * 1.1f};
    auto* drum = new CPlugTree;
    drum->SetIdName("Drum");
    drum->AddChild(wheel);
    drum->SetUseLocation(true);
    drum->SetLocation(place);
    auto* root = new CPlugTree;
    root->AddChild(drum);
    // Right of the faces, side by side above the base line: the up arrow
    // steps the value up, the down arrow down.
    const f32 arrowX = WheelFaceWidth * scale + WheelArrowGap + 0.5f * WheelArrowSize;
    root->AddChild(NewWheelArrow("EnumDecr", arrowX, WheelTextRise + 0.5f * WheelArrowSize, 1.f));
    root->AddChild(NewWheelArrow("EnumIncr", arrowX + 1.2f * WheelArrowSize,
                                 WheelTextRise + 0.5f * WheelArrowSize, -1.f));
    root->UpdateBBox(true);
    auto* solid = new CPlugSolid;
    solid->SetTree(root);
    return solid;
}

} // namespace

void AddDataProductsControls(CDataProductList& list)
{
    AddGameDataProduct(list, EDataSave::Knv, MenuWheelFile, CPlugSolid::ClassId, &MakeMenuWheel);
    for (u32 i = 0; i < std::size(s_ControlShaders); ++i)
        AddGameDataProduct(list, EDataSave::Knv,
                           std::string(ControlShaderFolder) + s_ControlShaders[i].m_File,
                           CPlugShaderMaterial::ClassId, &MakeControlShader, i);
}

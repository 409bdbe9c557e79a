// Dx8ShaderConstants: the constant registers of vertex- and pixel-shader
// draws. Two module-level growing arrays of 4-float registers are reused
// from draw to draw: the draw buffer serves whole draws of a shader record,
// the pass buffer the pass-by-pass draws (emptied each time the viewport
// starts a zone's contents, so that a multi-pass draw finds its registers
// again for its later passes).
//
// A draw gathers its inputs once (camera, model, lights, time, the shader's
// own data); each pass then chooses its vertex program, sets up vertex fog,
// appends the registers its program loads (or the fixed layout of the
// built-in shader kinds) and those of its pixel program, and sends them.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "geometry/GmIso4.h"
#include "geometry/GmMat4.h"
#include "geometry/GmVec3.h"
#include "geometry/GmVec4.h"

class CDx8ShaderRecord;
class CPlugFile;
class CPlugFileVsh;
class CPlugShader;
class CVisionViewportDx8;
struct Dx8DrawContext;
struct CHmsModelState;

using Dx8ConstantBuffer = CFastBuffer<GmVec4>;

// The vertex-shader constant kinds, by the index of their Load name.
enum EDx8VertexConstant : u32
{
    Dx8Vc_VisualPrCamera = 0,
    Dx8Vc_VisualToCamera = 1,
    Dx8Vc_VisualToWorld = 2,
    Dx8Vc_VisualToCube1 = 3,
    Dx8Vc_WorldPrCamera = 4,
    Dx8Vc_BonesToWorlds = 5,
    Dx8Vc_SpriteScaleVect = 6,
    Dx8Vc_EyeInVisual = 7,
    Dx8Vc_EyeInWorld = 8,
    Dx8Vc_LightAmbient = 9,
    Dx8Vc_LightD1Rgb = 10,
    Dx8Vc_LightD1Dir = 11,
    Dx8Vc_LightB1RgbIRad2 = 12,
    Dx8Vc_LightB1PosRad2 = 13,
    Dx8Vc_LightB2RgbIRad2 = 14,
    Dx8Vc_LightB2PosRad2 = 15,
    Dx8Vc_Time = 16,
    Dx8Vc_KeyCount = 17,
    Dx8Vc_KeyPositions = 18,
    Dx8Vc_VisualPrShadow1 = 19,
    Dx8Vc_VisualToShadow1I = 20,
    Dx8Vc_VisualPrProjector1 = 21,
    Dx8Vc_DistortGeometry = 22,
    Dx8Vc_VisualToFogTnL = 23,
    Dx8Vc_VisualToFogTex0 = 24,
    Dx8Vc_VisualToFogTex1 = 25,
    Dx8Vc_VisualToFogTex2 = 26,
    Dx8Vc_VisualToFogTex3 = 27,
    Dx8Vc_FogBall1 = 28,
    Dx8Vc_Fx1InVisual = 29,
    Dx8Vc_Count = 30,
};

// The pixel-shader constant kinds, by the index of their Load name.
enum EDx8PixelConstant : u32
{
    Dx8Pc_LightAmbient = 0,
    Dx8Pc_LightD1Rgb = 1,
    Dx8Pc_LightB1Rgb = 2,
    Dx8Pc_LightB2Rgb = 3,
    Dx8Pc_FogRGB = 4,
    Dx8Pc_Fx1Value = 5,
    Dx8Pc_Fx2Value = 6,
    Dx8Pc_Count = 7,
};

// What the constants of one draw are computed from.
struct Dx8ConstantInputs
{
    CPlugShader* m_Shader = nullptr;
    bool m_IsOrtho = false;
    // 1 for an orthographic camera, else half the spread of the vertical slopes.
    f32 m_SpriteScale = 1.f;
    f32 m_ViewportHeight = 1.f;
    GmVec4 m_Ambient{0.f, 0.f, 0.f, 1.f};
    GmVec4 m_DirectionalColor{0.f, 0.f, 0.f, 1.f};
    GmVec3 m_DirectionalDirection{1.f, 0.f, 0.f}; // world space
    // The two point lights chosen for the draw (world space).
    GmVec3 m_PointPosition[2] = {{0.f, 10.f, 0.f}, {0.f, 10.f, 0.f}};
    GmVec4 m_PointColor[2] = {{0.f, 0.f, 0.f, 1.f}, {0.f, 0.f, 0.f, 1.f}};
    f32 m_PointRadius2[2] = {25.f, 25.f};
    GmMat4 m_VisualToClip = GmMat4Identity;
    GmIso4 m_VisualToWorld = GmIso4Identity;
    GmIso4 m_VisualToCamera = GmIso4Identity;
    GmIso4 m_WorldToVisual = GmIso4Identity;
    GmVec3 m_EyeInWorld{0.f, 0.f, 0.f};
    GmVec3 m_EyeInVisual{0.f, 0.f, 0.f};
    GmVec4 m_SpriteVector{1.f, 1.f, 1.f, 1.f};
    f32 m_Time[2] = {0.f, 0.f};
};

namespace Dx8ShaderConstants
{
// The fixed layouts of the built-in shader kinds, in register order.
inline constexpr u32 SpriteLayout[] = {Dx8Vc_VisualPrCamera, Dx8Vc_SpriteScaleVect, Dx8Vc_Time};
inline constexpr u32 ParkEnvLayout[] = {Dx8Vc_VisualPrCamera, Dx8Vc_LightAmbient,    Dx8Vc_LightD1Rgb,
                                        Dx8Vc_LightD1Dir,     Dx8Vc_LightB1PosRad2,  Dx8Vc_LightB1RgbIRad2,
                                        Dx8Vc_LightB2PosRad2, Dx8Vc_LightB2RgbIRad2, Dx8Vc_VisualToCube1,
                                        Dx8Vc_EyeInVisual,    Dx8Vc_Fx1InVisual};
inline constexpr u32 BuildLayout[] = {Dx8Vc_VisualPrCamera, Dx8Vc_LightAmbient,    Dx8Vc_LightD1Rgb,
                                      Dx8Vc_LightD1Dir,     Dx8Vc_LightB1PosRad2,  Dx8Vc_LightB1RgbIRad2,
                                      Dx8Vc_LightB2PosRad2, Dx8Vc_LightB2RgbIRad2, Dx8Vc_EyeInVisual,
                                      Dx8Vc_Time,           Dx8Vc_VisualToFogTnL};
// Squared length at or below which LightD1Dir is left unnormalised.
inline constexpr f32 DirectionEpsilon = 1e-10f;
inline constexpr f64 Ln2 = 0.6931471805599453;

Dx8ConstantBuffer& GetDrawBuffer();
Dx8ConstantBuffer& GetPassBuffer();
// Count 0, storage kept.
void ResetDrawBuffer();
void ResetPassBuffer();
// Appends count registers (growing to max(needed, 1.5 x capacity)) and
// returns the first of them.
GmVec4* Append(Dx8ConstantBuffer& buffer, u32 count);

// The registers a kind appends (0 for the kinds not produced here).
u32 GetRegisterCount(u32 kind);
// Appends the registers of one vertex-constant kind.
void AppendVertexConstant(Dx8ConstantBuffer& buffer, u32 kind, const Dx8ConstantInputs& inputs);
// The register of one pixel-constant kind.
GmVec4 GetPixelConstant(u32 kind, const Dx8ConstantInputs& inputs);

// The inputs of a draw with the viewport's current camera, model state
// (the context's when it has one), lights and time.
Dx8ConstantInputs Gather(CVisionViewportDx8& viewport, CPlugShader* shader, const Dx8DrawContext& context);

// The vertex-shader file pass index of the shader runs with the camera
// (the last pass's for a pass the record added; none when the shader has
// no pass or the pass no program).
CPlugFileVsh* ChooseVertexShader(CPlugShader* shader, u32 pass, bool ortho);
// Vertex fog: the program computes fog of a kind other than 2 (fog through a
// texture), or of kind 2 while the record saved fog as enabled.
bool UsesVertexFog(const CDx8ShaderRecord& record, const CPlugFileVsh* program);
// The zone's fog formula with vertex fog, else 0.
u32 GetVertexFogFormula(CVisionViewportDx8& viewport, const CDx8ShaderRecord& record,
                        const CPlugFileVsh* program);
// Sets up fog for a draw through the program (the fog states and, with
// vertex fog, the fog register at first + the program's fog index when it
// lies among the vertexCount registers from first), then makes the
// program's variant for the prepared vertex layout current. The fog
// formula given to the variant: the zone's with vertex fog, else 0.
void ApplyVertexShader(CVisionViewportDx8& viewport, const CDx8ShaderRecord& record, CPlugFileVsh* program,
                       const Dx8ConstantInputs& inputs, Dx8ConstantBuffer& buffer, u32 first,
                       u32 vertexCount);
// The fog register of a visual placed by visualToCamera for the formula
// (linear, exponential or squared exponential), from the fog states of the
// cache; false for no fog.
bool ComputeFogRegister(const GmIso4& visualToCamera, u32 formula, GmVec4& out);

// One pass's constants: its vertex program chosen and made current, fog
// set up, the program's registers (or the kind's fixed layout) appended
// and sent from register 0, then those of the pass's pixel program,
// appended behind them and sent from register 0. The counts appended are
// given back.
void Compute(CVisionViewportDx8& viewport, const CDx8ShaderRecord& record, const Dx8ConstantInputs& inputs,
             u32 pass, Dx8ConstantBuffer& buffer, u32& vertexCount, u32& pixelCount);
} // namespace Dx8ShaderConstants

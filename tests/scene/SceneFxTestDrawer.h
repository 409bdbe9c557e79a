// The camera drawer of the screen-effect tests: each pass it is asked for,
// with its arguments and the shared pixel-shader value Fx1Value at that
// moment.
#pragma once

#include "geometry/GmVec4.h"
#include "hms/HmsCameraDrawer.h"
#include "plug/text/PlugFilePsh.h"

#include <string>
#include <vector>

struct SFxRecordedPass
{
    std::string m_Op;
    const void* m_Target = nullptr; // the bitmap drawn into (or the image blurred)
    const void* m_Other = nullptr;  // the shader, the tree or the work image
    std::vector<f32> m_Values;
    GmVec4 m_Fx1Value;
};

class CFxRecordingDrawer : public CHmsCameraDrawer
{
public:
    void RenderCamera() override { Log("RenderCamera", nullptr, nullptr, {}); }
    void RenderSceneTo(CPlugBitmap* target, f32 value, bool flag1, bool flag2, bool flag3, u32 layerMask,
                       u32 layer) override
    {
        Log("RenderSceneTo", target, nullptr,
            {value, Real(flag1), Real(flag2), Real(flag3), static_cast<f32>(layerMask),
             static_cast<f32>(layer)});
    }
    void RenderTreeTo(CPlugBitmap* target, f32 value, CPlugTree* tree, bool clear, f32 value2, bool flag1,
                      bool flag2) override
    {
        Log("RenderTreeTo", target, tree, {value, Real(clear), value2, Real(flag1), Real(flag2)});
    }
    void DrawPass(CPlugBitmap* target, CPlugShader* shader) override { Log("DrawPass", target, shader, {}); }
    void DrawToScreen(CPlugShader* shader) override { Log("DrawToScreen", nullptr, shader, {}); }
    void Blur(CPlugBitmap* image, CPlugBitmap* work, u32 taps, f32 ratio, f32 amplitude) override
    {
        Log("Blur", image, work, {static_cast<f32>(taps), ratio, amplitude});
    }

    // The operations in order, e.g. "RenderSceneTo DrawPass DrawToScreen".
    std::string Ops() const
    {
        std::string ops;
        for (const SFxRecordedPass& pass : m_Passes)
            ops += (ops.empty() ? "" : " ") + pass.m_Op;
        return ops;
    }

    std::vector<SFxRecordedPass> m_Passes;

private:
    static f32 Real(bool flag) { return flag ? 1.f : 0.f; }
    void Log(const char* op, const void* target, const void* other, std::vector<f32> values)
    {
        m_Passes.push_back({op, target, other, std::move(values), CPlugFilePsh::s_Fx1Value});
    }
};

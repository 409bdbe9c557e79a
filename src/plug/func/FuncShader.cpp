#include "plug/func/FuncShader.h"

#include <cmath>

MW_REGISTER_ABSTRACT(CFuncShader, CFuncPlug)

CFuncShader::CFuncShader() = default;

CFuncShader::~CFuncShader() = default;

u32 CFuncShader::AcceptsShader(CMwNod*)
{
    return 1;
}

bool CFuncShader::PhaseAtTime(u32 timeMs, f32 periodSeconds, f32& phase)
{
    if (periodSeconds == 0.0f)
        return false;
    const f32 x = static_cast<f32>(static_cast<f64>(static_cast<u64>(timeMs)) / periodSeconds * 0.001);
    if (!std::isfinite(x))
        return false;
    // The integer part toward zero (floor for x >= 0, ceil below), taken in
    // floats so that a quotient beyond the 32-bit range stays defined.
    phase = x - std::trunc(x);
    return true;
}

void CFuncShader::UpdateAtTime(u32 timeMs, CMwNod* shader)
{
    f32 phase = 0.0f;
    if (PhaseAtTime(timeMs, GetPeriod(), phase))
        Apply(phase, shader);
}

void CFuncShader::Apply(f32, CMwNod*) {}

void CFuncShader::Unapply(CMwNod*) {}

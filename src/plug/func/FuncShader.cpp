#include "plug/func/FuncShader.h"

MW_REGISTER_ABSTRACT(CFuncShader, CFuncPlug)

CFuncShader::CFuncShader() = default;

CFuncShader::~CFuncShader() = default;

u32 CFuncShader::AcceptsShader(CMwNod*)
{
    return 1;
}

void CFuncShader::UpdateAtTime(u32, CMwNod*) {}

void CFuncShader::Apply(f32, CMwNod*) {}

void CFuncShader::Unapply(CMwNod*) {}

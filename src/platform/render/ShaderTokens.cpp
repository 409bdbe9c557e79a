/*
 * Holds the fixed tables behind shader tokens and the lookups over them. Opcode details come
 * either by index or by searching for a mnemonic, and register counts come from a version token
 * and a register type.
 */
#include "platform/render/ShaderTokens.h"

namespace
{
// Entries combine these kind bits with | into a mask, so V | P marks an opcode that both shader
// kinds accept.
constexpr uint8_t V = ShaderKind_Vertex;
constexpr uint8_t P = ShaderKind_Pixel;

// Indexed by EShaderOpcode.
constexpr SShaderOpcodeInfo s_Opcodes[ShaderOp_Count] = {
    {"nop", 0, V | P, 1, 0, 0, false}, {"mov", 1, V | P, 1, 0, 0, false}, {"add", 2, V | P, 1, 0, 0, false},
    {"sub", 2, V | P, 1, 0, 0, false}, {"mad", 3, V | P, 1, 0, 0, false}, {"mul", 2, V | P, 1, 0, 0, false},
    {"rcp", 1, V, 1, 0, 0, false},     {"rsq", 1, V, 1, 0, 0, false},     {"dp3", 2, V | P, 1, 0, 0, false},
    {"dp4", 2, V, 1, 0, 0, false},     {"min", 2, V, 1, 0, 0, false},     {"max", 2, V, 1, 0, 0, false},
    {"slt", 2, V, 1, 0, 0, false},     {"sge", 2, V, 1, 0, 0, false},     {"exp", 1, V, 12, 0, 0, false},
    {"log", 1, V, 12, 0, 0, false},    {"lit", 1, V, 3, 0, 0, false},     {"dst", 2, V, 1, 0, 0, false},
    {"lrp", 3, P, 1, 0, 0, false},     {"frc", 1, V, 3, 0, 0, false},     {"m4x4", 2, V, 4, 4, 0xF, false},
    {"m4x3", 2, V, 3, 3, 0x7, false},  {"m3x4", 2, V, 4, 4, 0xF, false},  {"m3x3", 2, V, 3, 3, 0x7, false},
    {"m3x2", 2, V, 2, 2, 0x3, false},  {"expp", 1, V, 1, 0, 0, false},    {"logp", 1, V, 1, 0, 0, false},
    {"cnd", 3, P, 1, 0, 0, false},     {"def", 0, V | P, 0, 0, 0, false}, {"texcoord", 0, P, 1, 0, 0, true},
    {"texkill", 0, P, 1, 0, 0, true},  {"tex", 0, P, 1, 0, 0, true},      {"texbem", 1, P, 1, 0, 0, true},
    {"texbeml", 1, P, 1, 0, 0, true},
};
} // namespace

const SShaderOpcodeInfo* ShaderOpcodeInfo(uint32_t opcode)
{
    // Any value from ShaderOp_Count upward yields null, not an entry.
    return opcode < ShaderOp_Count ? &s_Opcodes[opcode] : nullptr;
}

const SShaderOpcodeInfo* ShaderOpcodeByName(std::string_view name, uint32_t& opcode)
{
    // A linear, case-sensitive exact match where the first hit wins; on a miss, opcode is left
    // unchanged.
    for (uint32_t i = 0; i < ShaderOp_Count; ++i)
        if (name == s_Opcodes[i].m_Name)
        {
            opcode = i;
            return &s_Opcodes[i];
        }
    return nullptr;
}

uint32_t ShaderRegisterCount(uint32_t versionToken, uint32_t type)
{
    // vs.1.0 and vs.1.1 share their register files, as do ps.1.0 and ps.1.1.
    static constexpr uint32_t s_Vertex[ShaderReg_Count] = {12, 16, 96, 1, 0, 3, 2, 8};
    // Indexed by register type; a zero entry gives that type no registers in pixel shaders.
    static constexpr uint32_t s_Pixel[ShaderReg_Count] = {2, 2, 8, 0, 4, 0, 0, 0};
    if (type >= ShaderReg_Count)
        return 0;
    // The low bits carry the version, so 0x100 is 1.0 and 0x101 is 1.1.
    if (versionToken == (ShaderToken_VertexVersion | 0x100) ||
        versionToken == (ShaderToken_VertexVersion | 0x101))
        return s_Vertex[type];
    if (versionToken == (ShaderToken_PixelVersion | 0x100) ||
        versionToken == (ShaderToken_PixelVersion | 0x101))
        return s_Pixel[type];
    // Any other token, such as another minor version or a kind tag alone, yields 0.
    return 0;
}

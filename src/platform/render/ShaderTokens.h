// The token streams of the render layer's shaders (docs/render-device.md,
// "Shader tokens"): what AssembleShader writes, DisassembleShader reads back
// and a backend translates. All words are u32.
//
// A function stream: the version word, the instructions, the end word. An
// instruction is one instruction word followed by as many words as its
// length field says: the destination operand, then the source operands (or,
// for def, the destination and four float words).
#pragma once

#include <cstdint>
#include <string_view>

// Version word: the kind in the high 16 bits, major << 8 | minor in the low.
constexpr uint32_t ShaderToken_VertexVersion = 0xFFFE0000u;
constexpr uint32_t ShaderToken_PixelVersion = 0xFFFF0000u;
constexpr uint32_t ShaderToken_KindMask = 0xFFFF0000u;
// Ends a function stream; no other word of a stream ever has this value.
constexpr uint32_t ShaderToken_End = 0x0000FFFFu;

enum EShaderOpcode : uint32_t
{
    ShaderOp_Nop = 0,
    ShaderOp_Mov,
    ShaderOp_Add,
    ShaderOp_Sub,
    ShaderOp_Mad,
    ShaderOp_Mul,
    ShaderOp_Rcp,
    ShaderOp_Rsq,
    ShaderOp_Dp3,
    ShaderOp_Dp4,
    ShaderOp_Min,
    ShaderOp_Max,
    ShaderOp_Slt,
    ShaderOp_Sge,
    ShaderOp_Exp,
    ShaderOp_Log,
    ShaderOp_Lit,
    ShaderOp_Dst,
    ShaderOp_Lrp,
    ShaderOp_Frc,
    ShaderOp_M4x4,
    ShaderOp_M4x3,
    ShaderOp_M3x4,
    ShaderOp_M3x3,
    ShaderOp_M3x2,
    ShaderOp_Expp,
    ShaderOp_Logp,
    ShaderOp_Cnd,
    ShaderOp_Def,
    ShaderOp_TexCoord,
    ShaderOp_TexKill,
    ShaderOp_Tex,
    ShaderOp_TexBem,
    ShaderOp_TexBemL,
    ShaderOp_Count
};

// Instruction word: bit 31 clear.
constexpr uint32_t ShaderInstr_OpcodeMask = 0xFFu; // bits 0-7: EShaderOpcode
constexpr uint32_t ShaderInstr_LengthShift = 8;    // bits 8-11: words that follow
constexpr uint32_t ShaderInstr_LengthMask = 0xFu;
constexpr uint32_t ShaderInstr_CoIssue = 1u << 12;    // issued with the instruction before
constexpr uint32_t ShaderInstr_ResultShiftShift = 13; // bits 13-14: EShaderResultShift
constexpr uint32_t ShaderInstr_Saturate = 1u << 15;   // result clamped to 0..1

enum EShaderResultShift : uint32_t
{
    ShaderShift_None = 0,
    ShaderShift_X2 = 1,
    ShaderShift_X4 = 2,
    ShaderShift_D2 = 3,
};

// Operand word: bit 31 set.
constexpr uint32_t ShaderOperand_Flag = 1u << 31;
constexpr uint32_t ShaderOperand_IndexMask = 0xFFu; // bits 0-7: register number (offset when relative)
constexpr uint32_t ShaderOperand_TypeShift = 8;     // bits 8-11: EShaderRegister
constexpr uint32_t ShaderOperand_TypeMask = 0xFu;
constexpr uint32_t ShaderOperand_Relative = 1u << 12; // c[a0.x + index]
constexpr uint32_t ShaderOperand_Destination = 1u << 13;
constexpr uint32_t ShaderOperand_MaskShift = 16;     // destination: bits 16-19, x y z w
constexpr uint32_t ShaderOperand_SwizzleShift = 16;  // source: bits 16-23, 2 bits per component
constexpr uint32_t ShaderOperand_ModifierShift = 24; // source: bits 24-27, EShaderSourceModifier
constexpr uint32_t ShaderSwizzle_Identity = 0xE4u;   // x y z w
constexpr uint32_t ShaderMask_All = 0xFu;

enum EShaderRegister : uint32_t
{
    ShaderReg_Temp = 0,        // r
    ShaderReg_Input = 1,       // v
    ShaderReg_Const = 2,       // c
    ShaderReg_Address = 3,     // a0
    ShaderReg_Texture = 4,     // t
    ShaderReg_RastOut = 5,     // oPos 0, oFog 1, oPts 2
    ShaderReg_ColorOut = 6,    // oD
    ShaderReg_TexCoordOut = 7, // oT
    ShaderReg_Count
};

enum EShaderSourceModifier : uint32_t
{
    ShaderMod_None = 0,
    ShaderMod_Negate = 1,     // -r
    ShaderMod_Bias = 2,       // r_bias
    ShaderMod_BiasNegate = 3, // -r_bias
    ShaderMod_Sign = 4,       // r_bx2
    ShaderMod_SignNegate = 5, // -r_bx2
    ShaderMod_Complement = 6, // 1-r
    ShaderMod_Count
};

// Vertex declaration tokens (the stream a vertex shader is created with).
constexpr uint32_t ShaderDecl_Stream = 0x20000000u;   // | stream
constexpr uint32_t ShaderDecl_Register = 0x40000000u; // | data type << 16 | input register
// | count << 25 | first register; followed by 4 x count float words.
constexpr uint32_t ShaderDecl_Constant = 0x80000000u;
constexpr uint32_t ShaderDecl_ConstantCountShift = 25;
constexpr uint32_t ShaderDecl_ConstantRegisterMask = 0x7Fu;
constexpr uint32_t ShaderDecl_End = 0xFFFFFFFFu;
// With ShaderDecl_Register: | words << 16, words of the vertex no register reads.
constexpr uint32_t ShaderDecl_Skip = 0x10000000u;
constexpr uint32_t ShaderDecl_RegisterMask = 0x1Fu;
constexpr uint32_t ShaderDecl_TypeShift = 16;

// Data types of declared inputs.
enum EShaderDeclType : uint32_t
{
    ShaderDeclType_Float1 = 0,
    ShaderDeclType_Float2 = 1,
    ShaderDeclType_Float3 = 2,
    ShaderDeclType_Float4 = 3,
    ShaderDeclType_Color = 4, // B, G, R, A bytes read as 0..1
    ShaderDeclType_UByte4 = 5,
    ShaderDeclType_Short2 = 6,
    ShaderDeclType_Short4 = 7,
    ShaderDeclType_Count
};

// What an instruction is and takes.
struct SShaderOpcodeInfo
{
    const char* m_Name;
    uint8_t m_Sources;   // source operands after the destination
    uint8_t m_Kinds;     // bit 0: vertex shaders, bit 1: pixel shaders
    uint8_t m_Slots;     // vertex-shader instruction slots (pixel shaders count 1)
    uint8_t m_Rows;      // matrix instructions: registers the second source covers
    uint8_t m_WriteMask; // matrix instructions: the components written
    bool m_IsTexture;    // a pixel-shader texture instruction
};

constexpr uint8_t ShaderKind_Vertex = 1;
constexpr uint8_t ShaderKind_Pixel = 2;

// Null for an unknown opcode or name (names in lower case).
const SShaderOpcodeInfo* ShaderOpcodeInfo(uint32_t opcode);
const SShaderOpcodeInfo* ShaderOpcodeByName(std::string_view name, uint32_t& opcode);

// Register files of a version: how many registers of each type exist.
// Version words as in the stream; 0 for every type of an unknown version.
uint32_t ShaderRegisterCount(uint32_t versionToken, uint32_t type);

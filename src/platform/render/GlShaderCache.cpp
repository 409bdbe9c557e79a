/*
 * Builds linked OpenGL programs from translated shader texts and keeps them in a map keyed by
 * vertex handle, pixel handle, variant and fixed-function key. Get compiles the vertex text as
 * given and the pixel text with the variant's defines, binds attributes v0..v15 to locations
 * 0..15, links, and then looks up the sampler and uniform locations. A failed build is stored as a
 * null entry, so it is reported once and later calls return null without rebuilding. Forget erases
 * the entries that use a handle. SendConstants uploads only the registers that differ from a
 * program's NaN-initialised shadow copy.
 */
#include "platform/render/GlShaderCache.h"

#include "platform/render/GlFixedProgram.h"

#include <algorithm>
#include <cstring>
#include <limits>

// A program object exists only after a successful create, so 0 here means there is nothing to
// delete.
SGlProgram::~SGlProgram()
{
    if (m_Program != 0)
        Gl().DeleteProgram(m_Program);
}

namespace
{
// Compiles one stage; 0 with the log in why when it fails.
GLuint Compile(GLenum kind, const std::string& text, const std::string& defines, std::string& why)
{
    const SGlFunctions& gl = Gl();
    // The defines go after the version line.
    const size_t line = text.find('\n');
    const std::string head = line == std::string::npos ? text : text.substr(0, line + 1);
    const std::string tail = line == std::string::npos ? std::string() : text.substr(line + 1);
    const std::string source = head + defines + tail;
    const GLchar* parts[1] = {source.c_str()};
    const GLuint shader = gl.CreateShader(kind);
    gl.ShaderSource(shader, 1, parts, nullptr);
    gl.CompileShader(shader);
    GLint ok = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE)
        return shader;
    // The buffer is zeroed and one byte is held back, so a long log is cut at 511 characters and
    // stays terminated.
    char log[512] = {};
    gl.GetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
    why = log;
    // The failed shader is deleted here because the caller only learns of the failure through the
    // 0 return and why.
    gl.DeleteShader(shader);
    return 0;
}

// A name made of a prefix and a number ("v3", "s0"). The number is appended to
// the prefix: gcc 12 at -O3 reports a false overlap (-Wrestrict) in the
// insert at the front that `"v" + std::to_string(n)` inlines.
std::string Numbered(const char* prefix, uint32_t number)
{
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}

// Bits 0-3 add one S<n>_CUBE define each, and bits 4-5 pick a fog define; for example, variant
// 0x25 gives S0_CUBE, S2_CUBE and FOG_EXP.
std::string Defines(uint32_t variant)
{
    std::string defines;
    for (uint32_t stage = 0; stage < 4; ++stage)
        if (variant & (1u << stage))
            defines += "#define S" + std::to_string(stage) + "_CUBE\n";
    static const char* const fog[] = {"", "#define FOG_LINEAR\n", "#define FOG_EXP\n", "#define FOG_EXP2\n"};
    defines += fog[(variant >> GlVariant_FogShift) & 3];
    return defines;
}
} // namespace

SGlProgram* CGlShaderCache::Get(uint32_t vertexHandle, const std::string* vertexText, uint32_t pixelHandle,
                                const std::string* pixelText, uint32_t variant, const std::string& fixedKey)
{
    // A vertex handle counts only when it has text and no fixed key, so all draws sharing a
    // generated fixed-function key share one program whatever handle they carry; a side with no
    // text is stored as 0.
    const Key key{vertexText && fixedKey.empty() ? vertexHandle : 0, pixelText ? pixelHandle : 0, variant,
                  vertexText ? fixedKey : std::string()};
    auto found = m_Programs.find(key);
    // A refused entry is found as null and returned as such, which keeps a broken pair from being
    // recompiled and re-reported on every draw.
    if (found != m_Programs.end())
        return found->second.get();
    const SGlFunctions& gl = Gl();
    std::string why;
    const std::string defines = Defines(variant);
    GLuint stages[2] = {0, 0};
    bool built = true;
    if (vertexText != nullptr)
    {
        // Only the pixel stage receives the variant defines; the vertex text is compiled
        // unchanged.
        stages[0] = Compile(GL_VERTEX_SHADER, *vertexText, "", why);
        built = stages[0] != 0;
    }
    // The pixel stage is skipped once the vertex stage fails, so why keeps the first compiler log.
    if (built && pixelText != nullptr)
    {
        stages[1] = Compile(GL_FRAGMENT_SHADER, *pixelText, defines, why);
        built = stages[1] != 0;
    }
    std::unique_ptr<SGlProgram> program;
    if (built)
    {
        program = std::make_unique<SGlProgram>();
        program->m_Program = gl.CreateProgram();
        for (GLuint stage : stages)
            if (stage != 0)
                gl.AttachShader(program->m_Program, stage);
        // Attribute bindings take effect at link time, so they must come before LinkProgram; names
        // v0..v15 match the GlFixedInput numbering used by generated programs.
        for (GLuint input = 0; input < 16; ++input)
            gl.BindAttribLocation(program->m_Program, input, Numbered("v", input).c_str());
        gl.LinkProgram(program->m_Program);
        GLint ok = GL_FALSE;
        gl.GetProgramiv(program->m_Program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE)
        {
            char log[512] = {};
            gl.GetProgramInfoLog(program->m_Program, sizeof(log) - 1, nullptr, log);
            why = log;
            program.reset();
        }
    }
    // Shaders are flagged for deletion on success and failure alike; on success the program keeps
    // them alive while they are attached.
    for (GLuint stage : stages)
        if (stage != 0)
            gl.DeleteShader(stage); // kept alive by the program while attached
    if (!program)
    {
        // The first line of the compiler's log names the fault.
        const std::string first = why.substr(0, why.find('\n'));
        // The key's handles are used in the report, so a generated fixed-function vertex program
        // shows as vertex shader 0.
        m_Report("program of vertex shader " + std::to_string(std::get<0>(key)) + " and pixel shader " +
                 std::to_string(std::get<1>(key)) + " refused: " + first);
    }
    else
    {
        // Uniform1i writes to the program in use, so the program is bound while sampler sN is
        // pointed at texture unit N; a sampler the program lacks gives -1 and is skipped.
        gl.UseProgram(program->m_Program);
        for (GLint stage = 0; stage < 4; ++stage)
        {
            const GLint sampler = gl.GetUniformLocation(program->m_Program,
                                                        Numbered("s", static_cast<uint32_t>(stage)).c_str());
            if (sampler >= 0)
                gl.Uniform1i(sampler, stage);
        }
        // A location stays -1 when the stage or uniform is absent, and SendConstants returns at
        // once for a negative location.
        program->m_VertexConstants = vertexText ? gl.GetUniformLocation(program->m_Program, "c") : -1;
        program->m_PixelConstants = pixelText ? gl.GetUniformLocation(program->m_Program, "pc") : -1;
        program->m_PixelOffset = gl.GetUniformLocation(program->m_Program, "s_PixelOffset");
        program->m_PointRange = gl.GetUniformLocation(program->m_Program, "s_PointRange");
        program->m_FixedState = gl.GetUniformLocation(program->m_Program, "u");
        program->m_FixedWorlds = gl.GetUniformLocation(program->m_Program, "u_World");
        const float unsent = std::numeric_limits<float>::quiet_NaN();
        // Shadows hold 96 vertex and 8 pixel registers of four floats; fixed-function shadows are
        // empty unless the uniform exists, which clamps later uploads to zero registers.
        program->m_SentVertex.assign(96 * 4, unsent);
        program->m_SentPixel.assign(8 * 4, unsent);
        program->m_SentFixedState.assign(program->m_FixedState >= 0 ? GlFixedStateVectors * 4 : 0, unsent);
        program->m_SentFixedWorlds.assign(program->m_FixedWorlds >= 0 ? GlFixedWorldVectors * 4 : 0, unsent);
        gl.UseProgram(0);
    }
    // A null program is stored too, so the refusal lasts until Forget drops the entry.
    auto& slot = m_Programs[key];
    slot = std::move(program);
    return slot.get();
}

void CGlShaderCache::Forget(uint32_t handle)
{
    for (auto it = m_Programs.begin(); it != m_Programs.end();)
    {
        // An entry goes when either its vertex or its pixel handle matches.
        if (std::get<0>(it->first) == handle || std::get<1>(it->first) == handle)
            it = m_Programs.erase(it);
        else
            ++it;
    }
}

void CGlShaderCache::SendConstants(GLint location, std::vector<float>& sent, const float* values,
                                   uint32_t count)
{
    if (location < 0)
        return;
    // The count is clamped to the shadow's register count; an empty shadow gives 0, and the
    // function returns with nothing sent.
    count = std::min<uint32_t>(count, static_cast<uint32_t>(sent.size() / 4));
    // The span from the first to the last register that changed goes in one call.
    uint32_t first = count;
    uint32_t last = 0;
    for (uint32_t reg = 0; reg < count; ++reg)
        if (std::memcmp(&sent[reg * 4], values + reg * 4, 16) != 0)
        {
            first = std::min(first, reg);
            last = reg;
        }
    // first still equal to count means no register changed.
    if (first == count)
        return;
    // If registers 2 and 5 changed, registers 2..5 are copied and sent in one call; unchanged 3
    // and 4 are resent with them.
    std::memcpy(&sent[first * 4], values + first * 4, (last - first + 1) * 16);
    // The array's location is offset by first so the upload starts at the first changed register.
    Gl().Uniform4fv(location + static_cast<GLint>(first), static_cast<GLsizei>(last - first + 1),
                    values + first * 4);
}

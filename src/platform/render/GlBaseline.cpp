/*
 * Draws the benchmark's triangles with plain fixed-function calls on the shared context, into a
 * target of its own. Baseline opens the context on first use, makes two small textures, a
 * framebuffer and a colour renderbuffer, and resizes the target whenever the size changes.
 * GlBaselineDraw then sets every state it relies on. GlBaselineFinish blocks, so that a timing
 * includes the driver's work.
 */
#include "platform/render/GlBaseline.h"

#include "platform/render/GlContext.h"

#include <string>

namespace
{
struct SBaseline
{
    GLuint m_Fbo = 0;
    GLuint m_Color = 0;
    GLuint m_Textures[2] = {0, 0};
    uint32_t m_Size = 0;
};

SBaseline* Baseline(uint32_t size)
{
    static SBaseline s_Baseline;
    static bool s_Open = false;
    if (!s_Open)
    {
        std::string why;
        // GlContextOpen keeps its first answer, so after a failure each later call returns nullptr
        // at once without reopening.
        if (!GlContextOpen(why))
            return nullptr;
        s_Open = true;
        GlContextUse(nullptr);
        glGenTextures(2, s_Baseline.m_Textures);
        const uint32_t texels[2][16] = {{0xFFFF0000u}, {0xFF00FF00u}};
        for (int i = 0; i < 2; ++i)
        {
            glBindTexture(GL_TEXTURE_2D, s_Baseline.m_Textures[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels[i]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        const SGlFunctions& gl = Gl();
        gl.GenFramebuffers(1, &s_Baseline.m_Fbo);
        gl.GenRenderbuffers(1, &s_Baseline.m_Color);
    }
    // m_Size starts at 0, so the first call with a non-zero size allocates the storage. A sample
    // count of 0 gives a single-sampled target.
    if (s_Baseline.m_Size != size)
    {
        const SGlFunctions& gl = Gl();
        gl.BindRenderbuffer(GL_RENDERBUFFER, s_Baseline.m_Color);
        gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, 0, GL_RGBA8, static_cast<GLsizei>(size),
                                          static_cast<GLsizei>(size));
        gl.BindFramebuffer(GL_FRAMEBUFFER, s_Baseline.m_Fbo);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s_Baseline.m_Color);
        s_Baseline.m_Size = size;
    }
    return &s_Baseline;
}
} // namespace

bool GlBaselineDraw(uint32_t count, uint32_t size)
{
    SBaseline* baseline = Baseline(size);
    if (baseline == nullptr)
        return false;
    // Clearing the claim makes the next owner see its state as not kept and set it again, because
    // the calls below change that state behind the device layer.
    GlClaimState(nullptr);
    const SGlFunctions& gl = Gl();
    gl.BindFramebuffer(GL_FRAMEBUFFER, baseline->m_Fbo);
    gl.UseProgram(0);
    glViewport(0, 0, static_cast<GLsizei>(size), static_cast<GLsizei>(size));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Top is 0 and bottom is size, so y grows downward in pixels. Each triangle covers the
    // top-left corner, s/8 on a side.
    glOrtho(0.0, size, size, 0.0, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gl.ActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float s = static_cast<float>(size);
    // x, y, z, u, v per vertex.
    const GLfloat vertices[3][5] = {{0, 0, 0, 0, 0}, {s / 8, 0, 0, 1, 0}, {0, s / 8, 0, 0, 1}};
    // White vertex colours under GL_MODULATE leave the texture colour unchanged.
    const GLubyte colors[3][4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    gl.ClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(vertices[0]), vertices[0]);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors);
    glTexCoordPointer(2, GL_FLOAT, sizeof(vertices[0]), &vertices[0][3]);
    for (uint32_t i = 0; i < count; ++i)
    {
        // The texture alternates on every draw and blending changes every two draws: draws 0 and 1
        // are opaque, 2 and 3 blended, 4 and 5 opaque.
        glBindTexture(GL_TEXTURE_2D, baseline->m_Textures[i & 1]);
        if (i & 2)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    // Arrays, texturing and blending are switched off so later users do not inherit them; the
    // framebuffer binding stays.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    return true;
}

void GlBaselineFinish()
{
    glFinish();
}

// The OpenGL backend's context: one SDL window and one compatibility-profile
// context per process, made on first use and kept until the process ends,
// and the entry points beyond OpenGL 1.1, loaded through SDL. Only the
// OpenGL backend's sources include this header.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>

struct SGlFunctions
{
    PFNGLACTIVETEXTUREPROC ActiveTexture;
    void(APIENTRYP ClientActiveTexture)(GLenum texture);
    PFNGLCOMPRESSEDTEXIMAGE2DPROC CompressedTexImage2D;
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC RenderbufferStorageMultisample;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer;
    PFNGLCLIPCONTROLPROC ClipControl;
    PFNGLPROVOKINGVERTEXPROC ProvokingVertex;
    PFNGLGETSTRINGIPROC GetStringi;
    PFNGLFOGCOORDPOINTERPROC FogCoordPointer;
    PFNGLSECONDARYCOLORPOINTERPROC SecondaryColorPointer;
    PFNGLSAMPLEMASKIPROC SampleMaski;
    PFNGLPOINTPARAMETERIPROC PointParameteri;
    PFNGLPOINTPARAMETERFPROC PointParameterf;
    PFNGLPOINTPARAMETERFVPROC PointParameterfv;
    // OpenGL 2.0 programs.
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLDELETESHADERPROC DeleteShader;
    PFNGLSHADERSOURCEPROC ShaderSource;
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLGETSHADERIVPROC GetShaderiv;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog;
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLDELETEPROGRAMPROC DeleteProgram;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation;
    PFNGLLINKPROGRAMPROC LinkProgram;
    PFNGLGETPROGRAMIVPROC GetProgramiv;
    PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
    PFNGLUNIFORM1IPROC Uniform1i;
    PFNGLUNIFORM2FPROC Uniform2f;
    PFNGLUNIFORM4FVPROC Uniform4fv;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;
    PFNGLDISABLEVERTEXATTRIBARRAYPROC DisableVertexAttribArray;
    PFNGLVERTEXATTRIB4FPROC VertexAttrib4f;
    PFNGLGENBUFFERSPROC GenBuffers;
    PFNGLDELETEBUFFERSPROC DeleteBuffers;
    PFNGLBINDBUFFERPROC BindBuffer;
    PFNGLBUFFERDATAPROC BufferData;
    PFNGLBUFFERSUBDATAPROC BufferSubData;
    PFNGLDRAWELEMENTSBASEVERTEXPROC DrawElementsBaseVertex;
};

// What the context offers, read once when it is made.
struct SGlContextInfo
{
    std::string m_Renderer;
    std::string m_Version;
    int m_Major = 0;
    int m_Minor = 0;
    bool m_HasS3tc = false;
    bool m_HasAnisotropy = false;
    bool m_HasCombine3 = false; // modulate-add in the texture combiners
    int m_MaxAnisotropy = 1;
    int m_MaxTextureSize = 0;
    int m_MaxSamples = 0;
    int m_TextureUnits = 0;
    int m_ClipPlanes = 0;
    float m_MaxPointSize = 1.0f;
};

// The start of the window and context. With a display named in the
// environment, an X server that is busy (the machine loaded) can refuse the
// first connections, the window or the context: the start is tried again a
// few times, after a short pause that grows, before the display counts as
// missing. Without a display (headless), or with a video driver the
// environment names, it is tried once.
enum class EGlOpenTry
{
    Ready,
    DisplayBusy, // nothing made: worth another try while the display may answer
    Failed,      // made, but without what the backend uses: final
};
constexpr int GlOpenMaxAttempts = 6;
// GlOpenMaxAttempts with a display the environment names, else 1.
int GlOpenAttempts();
// The pause in milliseconds after `done` tries (250, 500, ... : 3.75 s in all).
int GlOpenPauseMs(int done);
// What one try that found no display saw. A start that fails names every
// try, so that a failure on a loaded machine can be read from its log.
struct SGlTryReport
{
    int m_Attempt = 0;        // from 1
    int m_Attempts = 0;       // allowed in all
    long long m_StartMs = 0;  // since the first try began
    long long m_LengthMs = 0; // of this try
    std::string m_What;       // what failed: SDL's video, its driver, the window or the context
    std::string m_Driver;     // the video driver SDL took; empty for none
    std::string m_SdlError;   // SDL's error; empty for none
    std::string m_Display;    // the environment's DISPLAY
    bool m_DisplayNamed = false;
    bool m_VideoWasRunning = false; // SDL's video was started before the try
    std::string m_XSockets;         // what the display's sockets answered (PlatformProbeXDisplay)
};
// "try 2 of 6 at 0.25 s (31 ms): no display (SDL video driver without
// OpenGL), SDL video driver "offscreen", SDL error none, DISPLAY ":99", X
// sockets of display 99: abstract connected, file connected".
std::string GlDescribeTry(const SGlTryReport& report);
// Calls `attempt` up to `attempts` times while it answers DisplayBusy,
// `pause(done)` between two calls; the last answer.
EGlOpenTry GlRetryWhileDisplayBusy(int attempts, const std::function<EGlOpenTry()>& attempt,
                                   const std::function<void(int)>& pause);

// Makes the window and context on the first call (SDL's video subsystem
// included) and checks that they offer what the backend uses; false with the
// reason otherwise (then on every later call too). When no display answered,
// the reason names every try (GlDescribeTry).
bool GlContextOpen(std::string& why);
// Makes the context current on window (null: the context's own hidden window).
void GlContextUse(SDL_Window* window);
// The window the context is current on.
SDL_Window* GlContextWindow();
// The context's own window.
SDL_Window* GlContextOwnWindow();
const SGlFunctions& Gl();
const SGlContextInfo& GlInfo();
// The texture-stage operations the combiners render (RenderTextureOpCap bits).
uint32_t GlTextureOpCaps();

// The context's state is shared by everyone who draws with it. A drawer that
// sets only what changed since its last draw claims the state first: false
// when another drawer (or none yet) set it since, so that it sets all again.
bool GlClaimState(const void* owner);

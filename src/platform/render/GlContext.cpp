/*
 * Opens one process-wide OpenGL compatibility context through SDL on a hidden window, on the first
 * call to GlContextOpen. While the X display seems busy, the open is retried with growing pauses.
 * Once the context exists, entry points are loaded and the driver's version, extensions and limits
 * are checked. Every accessor reads the one function-static SGlContextState, so Gl and GlInfo hold
 * real data only after GlContextOpen has returned true. When opening fails, the reason keeps an
 * account of each try, including what the display's X sockets answered. The texture-op capability
 * mask and a state-ownership token are computed here too.
 */
#include "platform/render/GlContext.h"

#include "platform/SdlInit.h"
#include "platform/XDisplayProbe.h"
#include "platform/render/RenderTypes.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <utility>

namespace
{
// m_Tried makes Open run once, and m_Ready and m_Why keep its answer. m_Current is the window the
// context was last made current on; m_OwnWindow is the hidden window made with it.
struct SGlContextState
{
    bool m_Tried = false;
    bool m_Ready = false;
    std::string m_Why;
    SDL_Window* m_OwnWindow = nullptr;
    SDL_Window* m_Current = nullptr;
    SDL_GLContext m_Context = nullptr;
    SGlFunctions m_Functions{};
    SGlContextInfo m_Info;
};

SGlContextState& State()
{
    static SGlContextState state;
    return state;
}

template <typename T>
bool Load(T& entry, const char* name, std::string& missing)
{
    entry = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    // Each missing name is added to a comma-separated list, for example "glClipControl,
    // glSampleMaski".
    if (entry == nullptr)
        missing += std::string(missing.empty() ? "" : ", ") + name;
    return entry != nullptr;
}

bool LoadFunctions(SGlFunctions& f, std::string& why)
{
    // Loading continues after a missing entry, so the message names every absent one.
    std::string missing;
    Load(f.ActiveTexture, "glActiveTexture", missing);
    Load(f.ClientActiveTexture, "glClientActiveTexture", missing);
    Load(f.CompressedTexImage2D, "glCompressedTexImage2D", missing);
    Load(f.GenFramebuffers, "glGenFramebuffers", missing);
    Load(f.DeleteFramebuffers, "glDeleteFramebuffers", missing);
    Load(f.BindFramebuffer, "glBindFramebuffer", missing);
    Load(f.FramebufferTexture2D, "glFramebufferTexture2D", missing);
    Load(f.FramebufferRenderbuffer, "glFramebufferRenderbuffer", missing);
    Load(f.CheckFramebufferStatus, "glCheckFramebufferStatus", missing);
    Load(f.GenRenderbuffers, "glGenRenderbuffers", missing);
    Load(f.DeleteRenderbuffers, "glDeleteRenderbuffers", missing);
    Load(f.BindRenderbuffer, "glBindRenderbuffer", missing);
    Load(f.RenderbufferStorageMultisample, "glRenderbufferStorageMultisample", missing);
    Load(f.BlitFramebuffer, "glBlitFramebuffer", missing);
    Load(f.ClipControl, "glClipControl", missing);
    Load(f.ProvokingVertex, "glProvokingVertex", missing);
    Load(f.GetStringi, "glGetStringi", missing);
    Load(f.FogCoordPointer, "glFogCoordPointer", missing);
    Load(f.SecondaryColorPointer, "glSecondaryColorPointer", missing);
    Load(f.SampleMaski, "glSampleMaski", missing);
    Load(f.PointParameteri, "glPointParameteri", missing);
    Load(f.PointParameterf, "glPointParameterf", missing);
    Load(f.PointParameterfv, "glPointParameterfv", missing);
    Load(f.CreateShader, "glCreateShader", missing);
    Load(f.DeleteShader, "glDeleteShader", missing);
    Load(f.ShaderSource, "glShaderSource", missing);
    Load(f.CompileShader, "glCompileShader", missing);
    Load(f.GetShaderiv, "glGetShaderiv", missing);
    Load(f.GetShaderInfoLog, "glGetShaderInfoLog", missing);
    Load(f.CreateProgram, "glCreateProgram", missing);
    Load(f.DeleteProgram, "glDeleteProgram", missing);
    Load(f.AttachShader, "glAttachShader", missing);
    Load(f.BindAttribLocation, "glBindAttribLocation", missing);
    Load(f.LinkProgram, "glLinkProgram", missing);
    Load(f.GetProgramiv, "glGetProgramiv", missing);
    Load(f.GetProgramInfoLog, "glGetProgramInfoLog", missing);
    Load(f.UseProgram, "glUseProgram", missing);
    Load(f.GetUniformLocation, "glGetUniformLocation", missing);
    Load(f.Uniform1i, "glUniform1i", missing);
    Load(f.Uniform2f, "glUniform2f", missing);
    Load(f.Uniform4fv, "glUniform4fv", missing);
    Load(f.VertexAttribPointer, "glVertexAttribPointer", missing);
    Load(f.EnableVertexAttribArray, "glEnableVertexAttribArray", missing);
    Load(f.DisableVertexAttribArray, "glDisableVertexAttribArray", missing);
    Load(f.VertexAttrib4f, "glVertexAttrib4f", missing);
    Load(f.GenBuffers, "glGenBuffers", missing);
    Load(f.DeleteBuffers, "glDeleteBuffers", missing);
    Load(f.BindBuffer, "glBindBuffer", missing);
    Load(f.BufferData, "glBufferData", missing);
    Load(f.BufferSubData, "glBufferSubData", missing);
    Load(f.DrawElementsBaseVertex, "glDrawElementsBaseVertex", missing);
    if (!missing.empty())
        why = "OpenGL entry points missing: " + missing;
    return missing.empty();
}

bool ReadInfo(const SGlFunctions& f, SGlContextInfo& info, std::string& why)
{
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Null strings become empty so that later messages can still concatenate them.
    info.m_Renderer = renderer ? renderer : "";
    info.m_Version = version ? version : "";
    glGetIntegerv(GL_MAJOR_VERSION, &info.m_Major);
    glGetIntegerv(GL_MINOR_VERSION, &info.m_Minor);
    std::set<std::string> extensions;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    // Extensions are read one at a time through glGetStringi into a set that is then looked up by
    // name.
    for (GLint i = 0; i < count; ++i)
    {
        const GLubyte* name = f.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        if (name != nullptr)
            extensions.insert(reinterpret_cast<const char*>(name));
    }
    info.m_HasS3tc = extensions.count("GL_EXT_texture_compression_s3tc") != 0;
    info.m_HasCombine3 = extensions.count("GL_ATI_texture_env_combine3") != 0;
    info.m_HasAnisotropy = extensions.count("GL_EXT_texture_filter_anisotropic") != 0 ||
                           extensions.count("GL_ARB_texture_filter_anisotropic") != 0;
    if (info.m_HasAnisotropy)
    {
        GLfloat maxAnisotropy = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
        // The float limit is truncated, so 16.0 gives 16.
        info.m_MaxAnisotropy = static_cast<int>(maxAnisotropy);
    }
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &info.m_MaxTextureSize);
    glGetIntegerv(GL_MAX_SAMPLES, &info.m_MaxSamples);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &info.m_TextureUnits);
    glGetIntegerv(GL_MAX_CLIP_PLANES, &info.m_ClipPlanes);
    GLfloat pointSizes[2] = {1.0f, 1.0f};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, pointSizes);
    // Only the upper bound of the aliased point size range is kept.
    info.m_MaxPointSize = pointSizes[1];

    const bool clipControl = info.m_Major > 4 || (info.m_Major == 4 && info.m_Minor >= 5) ||
                             extensions.count("GL_ARB_clip_control") != 0;
    // The checks run in order and only the first failure is kept in why. A context that passes
    // them all leaves why empty and the function returns true.
    if (info.m_Major < 3 || (info.m_Major == 3 && info.m_Minor < 2))
        why = "OpenGL " + info.m_Version + " is older than 3.2";
    else if (!clipControl)
        why = "OpenGL without GL_ARB_clip_control";
    else if (extensions.count("GL_ARB_texture_env_combine") == 0 && info.m_Major < 2)
        why = "OpenGL without texture-env combine";
    else if (info.m_TextureUnits < 8)
        why = "OpenGL with fewer than eight fixed-function texture units";
    return why.empty();
}

bool HasOpenGlDriver()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    // The dummy and offscreen drivers make no OpenGL windows, so reaching one counts as having no
    // display rather than as a hard failure.
    return driver != nullptr && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

// Set once a context is made; read by the leak checker's switch below.
std::atomic<bool> s_ContextMade{false};

// A try that found no display: what failed, and what SDL saw, taken before
// its video subsystem is stopped.
EGlOpenTry NoDisplay(SGlContextState& state, SGlTryReport& report, bool videoWasRunning, std::string what)
{
    // These are read before any caller stops video, which may replace them.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* error = SDL_GetError();
    report.m_Driver = driver != nullptr ? driver : "";
    report.m_SdlError = error != nullptr ? error : "";
    report.m_VideoWasRunning = videoWasRunning;
    report.m_What = what;
    state.m_Why = std::move(what);
    // Every no-display case returns DisplayBusy, the only answer that the retry loop tries again.
    return EGlOpenTry::DisplayBusy;
}

// One try at SDL's video on a driver that can make OpenGL windows, the
// window and the context. A failure of any of them may be an X server too
// busy to answer (SDL then falls back to a driver without OpenGL, or the
// window or context is refused): what was made is undone, so that the next
// try starts again from nothing. A try that finds no display fills the
// report's account of what it saw.
EGlOpenTry TryOpen(SGlContextState& state, SGlTryReport& report)
{
    // SDL keeps its last error until another replaces it: a try reports only
    // its own.
    SDL_ClearError();
    // This is captured before init, so the report tells whether this try started SDL video or
    // found it already running.
    const bool videoWasRunning = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!PlatformSdlInitSubSystem(SDL_INIT_VIDEO))
        return NoDisplay(state, report, videoWasRunning, std::string("no display: ") + SDL_GetError());
    if (!HasOpenGlDriver())
    {
        const EGlOpenTry busy =
            NoDisplay(state, report, videoWasRunning, "no display (SDL video driver without OpenGL)");
        // Video is stopped again so that the next try initialises it from scratch and may pick
        // another driver.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return busy;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    state.m_OwnWindow = SDL_CreateWindow("Salvorin", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 64,
                                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (state.m_OwnWindow == nullptr)
    {
        const EGlOpenTry busy = NoDisplay(state, report, videoWasRunning, "no OpenGL window");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return busy;
    }
    state.m_Context = SDL_GL_CreateContext(state.m_OwnWindow);
    if (state.m_Context == nullptr)
    {
        const EGlOpenTry busy = NoDisplay(state, report, videoWasRunning, "no OpenGL context");
        // The window is destroyed and its pointer cleared, so the next try starts with nothing
        // half-made.
        SDL_DestroyWindow(state.m_OwnWindow);
        state.m_OwnWindow = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return busy;
    }
    state.m_Current = state.m_OwnWindow;
    // This is set as soon as a context exists, even if loading entry points or the checks below
    // fail afterwards.
    s_ContextMade = true;
    // Missing entry points or a context too old give Failed, which is not retried, because the
    // display did answer.
    return LoadFunctions(state.m_Functions, state.m_Why) &&
                   ReadInfo(state.m_Functions, state.m_Info, state.m_Why)
               ? EGlOpenTry::Ready
               : EGlOpenTry::Failed;
}

long long MillisecondsBetween(std::chrono::steady_clock::time_point from,
                              std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

bool Open(SGlContextState& state)
{
    // A named DISPLAY with no driver override gets several tries; anything else gets one.
    const int attempts = GlOpenAttempts();
    const char* displayVariable = std::getenv("DISPLAY");
    const auto start = std::chrono::steady_clock::now();
    int done = 0;
    std::string tries;
    const EGlOpenTry result = GlRetryWhileDisplayBusy(
        attempts,
        [&]
        {
            const auto tryStart = std::chrono::steady_clock::now();
            SGlTryReport report;
            const EGlOpenTry answer = TryOpen(state, report);
            // done counts every try, but the report is completed only for tries that found no
            // display.
            report.m_Attempt = ++done;
            if (answer != EGlOpenTry::DisplayBusy)
                return answer;
            report.m_Attempts = attempts;
            report.m_StartMs = MillisecondsBetween(start, tryStart);
            report.m_LengthMs = MillisecondsBetween(tryStart, std::chrono::steady_clock::now());
            report.m_DisplayNamed = displayVariable != nullptr;
            report.m_Display = report.m_DisplayNamed ? displayVariable : "";
            // The socket probe runs only for a non-empty DISPLAY; an unset or empty one leaves
            // m_XSockets empty.
            if (!report.m_Display.empty())
                report.m_XSockets = PlatformProbeXDisplay(report.m_Display);
            tries += (tries.empty() ? "" : "; ") + GlDescribeTry(report);
            return answer;
        },
        [](int pauseAfter)
        { std::this_thread::sleep_for(std::chrono::milliseconds(GlOpenPauseMs(pauseAfter))); });
    if (result == EGlOpenTry::DisplayBusy)
        state.m_Why += " after " + std::to_string(done) + (done == 1 ? " try: " : " tries: ") + tries;
    return result == EGlOpenTry::Ready;
}
} // namespace

#if defined(__SANITIZE_ADDRESS__)
// The leak check at exit scans every thread's blocks, the OpenGL driver's
// thread-local ones too, from a tracer that has crashed there now and then
// under load ("Tracer caught signal 11", after every test had passed). A
// process that has made an OpenGL context skips that check; processes that
// never draw through OpenGL keep it.
extern "C" int __lsan_is_turned_off()
{
    return s_ContextMade ? 1 : 0;
}
#endif

int GlOpenAttempts()
{
    // Only an X display chosen by the environment is waited for, not a video
    // driver the environment names, and nothing without a display.
    const char* display = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const bool waitForDisplay =
        display != nullptr && display[0] != '\0' && (driver == nullptr || driver[0] == '\0');
    // A named video driver, or no display name, gets a single try.
    return waitForDisplay ? GlOpenMaxAttempts : 1;
}

int GlOpenPauseMs(int done)
{
    // done is the number of tries made so far, which is 1 at the first pause.
    return 250 * done;
}

std::string GlDescribeTry(const SGlTryReport& report)
{
    char when[64];
    // snprintf keeps the prefix within 64 bytes, for example "try 2 of 5 at 0.25 s (14 ms)".
    std::snprintf(when, sizeof(when), "try %d of %d at %.2f s (%lld ms)", report.m_Attempt, report.m_Attempts,
                  static_cast<double>(report.m_StartMs) / 1000.0, static_cast<long long>(report.m_LengthMs));
    std::string text = std::string(when) + ": " + report.m_What;
    text += ", SDL video driver " +
            (report.m_Driver.empty() ? std::string("none") : "\"" + report.m_Driver + "\"");
    text +=
        ", SDL error " + (report.m_SdlError.empty() ? std::string("none") : "\"" + report.m_SdlError + "\"");
    text += ", DISPLAY " + (report.m_DisplayNamed ? "\"" + report.m_Display + "\"" : std::string("not set"));
    if (report.m_VideoWasRunning)
        text += ", SDL video already started in this process";
    if (!report.m_XSockets.empty())
        text += ", " + report.m_XSockets;
    return text;
}

EGlOpenTry GlRetryWhileDisplayBusy(int attempts, const std::function<EGlOpenTry()>& attempt,
                                   const std::function<void(int)>& pause)
{
    EGlOpenTry result = EGlOpenTry::DisplayBusy;
    // An attempts value of 0 or less never calls attempt and returns DisplayBusy. No pause comes
    // before the first try, and pause receives the number of tries done, 1 before the second try.
    for (int done = 0; done < attempts; ++done)
    {
        if (done > 0)
            pause(done);
        result = attempt();
        if (result != EGlOpenTry::DisplayBusy)
            break;
    }
    return result;
}

bool GlContextOpen(std::string& why)
{
    SGlContextState& state = State();
    // Only the first call opens. Later calls return the same answer and reason, whatever has
    // changed since.
    if (!state.m_Tried)
    {
        state.m_Tried = true;
        state.m_Ready = Open(state);
    }
    why = state.m_Why;
    return state.m_Ready;
}

void GlContextUse(SDL_Window* window)
{
    SGlContextState& state = State();
    if (window == nullptr)
        window = state.m_OwnWindow;
    // MakeCurrent is skipped when the window is already current. If it fails, m_Current stays as
    // it was, so a later call tries again.
    if (window != state.m_Current && SDL_GL_MakeCurrent(window, state.m_Context) == 0)
        state.m_Current = window;
}

SDL_Window* GlContextWindow()
{
    return State().m_Current;
}

SDL_Window* GlContextOwnWindow()
{
    return State().m_OwnWindow;
}

const SGlFunctions& Gl()
{
    // Entries are null until they are loaded, and any that were missing when opening failed stay
    // null.
    return State().m_Functions;
}

const SGlContextInfo& GlInfo()
{
    return State().m_Info;
}

uint32_t GlTextureOpCaps()
{
    uint32_t caps = 0;
    // Starts from every op's cap bit from RenderTop_Disable to RenderTop_Lerp, then removes the
    // ops the combiners cannot express.
    for (uint32_t op = RenderTop_Disable; op <= RenderTop_Lerp; ++op)
        caps |= RenderTextureOpCap(op);
    // Bump mapping and premodulation have no combiner equivalent.
    caps &= ~(RenderTextureOpCap(RenderTop_PreModulate) | RenderTextureOpCap(RenderTop_BumpEnvMap) |
              RenderTextureOpCap(RenderTop_BumpEnvMapLuminance));
    // These seven ops are offered only with GL_ATI_texture_env_combine3.
    if (!GlInfo().m_HasCombine3)
        for (uint32_t op :
             {RenderTop_AddSmooth, RenderTop_BlendTextureAlphaPM, RenderTop_ModulateAlphaAddColor,
              RenderTop_ModulateColorAddAlpha, RenderTop_ModulateInvAlphaAddColor,
              RenderTop_ModulateInvColorAddAlpha, RenderTop_MultiplyAdd})
            caps &= ~RenderTextureOpCap(op);
    return caps;
}

bool GlClaimState(const void* owner)
{
    static const void* s_Owner = nullptr;
    // Returns true only when the same non-null owner claims twice in a row. A different claim in
    // between, or a nullptr claim, makes the next claim return false. The pointer is only
    // compared, never read.
    const bool kept = owner != nullptr && s_Owner == owner;
    s_Owner = owner;
    return kept;
}

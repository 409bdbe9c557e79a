// Vertex- and pixel-shader compilation through the viewport's hooks: tokens,
// error lines and texts, the vertex declaration, the usage per processing
// mode and the lost device.
#include "VisionTestViewport.h"

#include "platform/render/ShaderAssembler.h"
#include "vision/VisionShaderFile.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A shader file held in memory: the hooks read its text and input table and write the assembled
// tokens and constants back into its two vectors, so a test can preset those vectors and check
// whether a failing compile overwrote them.
class CFakeShaderFile : public IVisionShaderFile
{
public:
    explicit CFakeShaderFile(std::string text) : m_Text(std::move(text)) {}

    const char* GetText() const override { return m_Text.c_str(); }
    // The length counts the terminating null; the test that assembles the text itself passes this
    // length minus one.
    u32 GetTextLength() const override { return static_cast<u32>(m_Text.size() + 1); }
    std::vector<u32>& GetTokens() override { return m_Tokens; }
    std::vector<u32>& GetConstantTokens() override { return m_Constants; }
    const SInput* GetInputs() const override { return m_Inputs; }

    std::string m_Text;
    std::vector<u32> m_Tokens;
    std::vector<u32> m_Constants;
    // Filled per slot by PositionDiffuseFile; the hooks read it through GetInputs to build the
    // vertex declaration.
    SInput m_Inputs[InputCount];
};

// Indices into m_Inputs, matching the v0 and v5 registers the vertex texts read.
constexpr u32 InputPosition = 0;
constexpr u32 InputDiffuse = 5;

const char* const s_VertexText = "vs.1.1\nmov oPos, v0\nmov oD0, v5\n";
// The def line gives this text a constant block, so the compile must fill m_Constants.
const char* const s_VertexWithConstant = "vs.1.1\ndef c4, 1.0, 0.0, 0.0, 1.0\nmov oPos, v0\n";

CFakeShaderFile PositionDiffuseFile(const char* text)
{
    CFakeShaderFile file(text);
    file.m_Inputs[InputPosition] = {1, 0};
    file.m_Inputs[InputDiffuse] = {1, 5};
    return file;
}

// Runs the vertex hook with its registered context; it answers 1 or 0 and writes the error line
// and text through the pointers.
u32 Compile(IVisionShaderFile& file, s32& line, CFastString& text)
{
    return g_VisionShaderFileHooks.m_VertexCompile(g_VisionShaderFileHooks.m_VertexCompileContext, &file,
                                                   &line, &text);
}

TEST(VisionShaderCompile, ErrorLineIsTheNumberInParentheses)
{
    struct SCase
    {
        const char* m_Text;
        s32 m_Line;
    };
    // Only a number closed by ')' counts: "(7" and texts without parentheses give -1.
    const SCase cases[] = {
        {"(7): unknown instruction \"abc\"", 7}, {"(12)", 12}, {"error: no line", -1}, {"", -1}, {"(7", -1}};
    for (const SCase& c : cases)
        EXPECT_EQ(VisionShaderErrorLine(c.m_Text, static_cast<u32>(std::string(c.m_Text).size())), c.m_Line)
            << c.m_Text;
}

// On success the hook resets line to -1 and empties a stale text, and its tokens and constants
// equal those of assembling the same text again here.
TEST(VisionShaderCompile, VertexShaderIsAssembledDeclaredAndTriedOnTheDevice)
{
    SVisionTestViewport viewport(RenderProfilePc2());
    CFakeShaderFile file = PositionDiffuseFile(s_VertexWithConstant);
    s32 line = 0;
    CFastString text("stale");
    ASSERT_EQ(Compile(file, line, text), 1u);
    EXPECT_EQ(line, -1);
    EXPECT_STREQ(text.GetText(), "");

    CRenderRef<CRenderBlob> constants;
    CRenderRef<CRenderBlob> tokens;
    ASSERT_TRUE(RenderSucceeded(
        AssembleShader(file.GetText(), file.GetTextLength() - 1, 0, &constants, &tokens, nullptr)));
    EXPECT_EQ(file.m_Tokens,
              std::vector<u32>(tokens->GetWords(), tokens->GetWords() + tokens->GetWordCount()));
    ASSERT_FALSE(file.m_Constants.empty());
    EXPECT_EQ(file.m_Constants,
              std::vector<u32>(constants->GetWords(), constants->GetWords() + constants->GetWordCount()));

    // Created once and deleted at once; the declaration the device kept.
    const CRenderCallLog& log = viewport.Recording().GetLog();
    EXPECT_EQ(log.Count("CreateVertexShader"), 1u);
    EXPECT_EQ(log.Count("DeleteVertexShader"), 1u);
    // Argument 1 of the creation is the usage flags.
    EXPECT_EQ(log.Last("CreateVertexShader")->m_Args[1], 0u); // hardware processing: no usage
}

// Constants already in the file are appended to the declaration just before its 0xFFFFFFFF end
// marker.
TEST(VisionShaderCompile, DeclarationOfPositionAndDiffuse)
{
    // The declaration the device receives, seen through a device that keeps it.
    class CDeclarationDevice : public CRecordingDevice
    {
    public:
        using CRecordingDevice::CRecordingDevice;
        RenderResult CreateVertexShader(const uint32_t* declaration, const uint32_t* function,
                                        uint32_t& handle, uint32_t usage) override
        {
            m_Declaration.clear();
            // Copies up to the end marker, then adds the marker itself, so the kept vector
            // compares whole.
            for (const uint32_t* token = declaration; *token != 0xFFFFFFFF; ++token)
                m_Declaration.push_back(*token);
            m_Declaration.push_back(0xFFFFFFFF);
            return CRecordingDevice::CreateVertexShader(declaration, function, handle, usage);
        }
        std::vector<u32> m_Declaration;
    };
    // The viewport gets this test's declaration device instead through SetDeviceForTests below.
    SVisionTestViewport viewport(RenderProfilePc2(), false);
    SRenderPresentParameters params{};
    params.m_BackBufferFormat = RenderFormat_X8R8G8B8;
    params.m_Windowed = 1;
    auto device = CRenderRef<CDeclarationDevice>::Adopt(
        new CDeclarationDevice(viewport.m_System.Get(), RenderCreate_HardwareVertexProcessing, params));
    viewport->SetDeviceForTests(viewport.m_System.Get(), device.Get());

    CFakeShaderFile file = PositionDiffuseFile(s_VertexText);
    s32 line = 0;
    CFastString text;
    ASSERT_EQ(Compile(file, line, text), 1u);
    EXPECT_TRUE(file.m_Constants.empty());
    EXPECT_EQ(device->m_Declaration, (std::vector<u32>{0x20000000, 0x40020000, 0x40040005, 0xFFFFFFFF}));

    file.m_Constants = {0x11111111, 0x22222222};
    ASSERT_EQ(Compile(file, line, text), 1u);
    EXPECT_EQ(device->m_Declaration,
              (std::vector<u32>{0x20000000, 0x40020000, 0x40040005, 0x11111111, 0x22222222, 0xFFFFFFFF}));
    // Detaches the device, which is declared after the viewport and so is released before it,
    // leaving the viewport no pointer to it.
    viewport->SetDeviceForTests(nullptr, nullptr);
}

// Software processing, and mixed processing on a device without vertex shaders, create with usage
// 0x10; only the mixed fallback switches the software-processing render state for the creation,
// one call on and one off.
TEST(VisionShaderCompile, UsagePerVertexProcessing)
{
    struct SCase
    {
        u32 m_Processing;
        bool m_DeviceHasVertexShaders;
        u32 m_Usage;
        bool m_SwitchesToSoftware;
    };
    const SCase cases[] = {
        {CVisionViewportDx8::Processing_Software, true, 0x10, false},
        {CVisionViewportDx8::Processing_Mixed, false, 0x10, true},
        {CVisionViewportDx8::Processing_Mixed, true, 0, false},
        {CVisionViewportDx8::Processing_Hardware, true, 0, false},
    };
    for (const SCase& c : cases)
    {
        SVisionTestViewport viewport(RenderProfilePc2());
        viewport->m_VertexProcessing = c.m_Processing;
        viewport->m_AreVertexShadersSupported = c.m_DeviceHasVertexShaders;
        CFakeShaderFile file = PositionDiffuseFile(s_VertexText);
        s32 line = 0;
        CFastString text;
        EXPECT_EQ(Compile(file, line, text), 1u);
        const CRenderCallLog& log = viewport.Recording().GetLog();
        ASSERT_NE(log.Last("CreateVertexShader"), nullptr);
        EXPECT_EQ(log.Last("CreateVertexShader")->m_Args[1], c.m_Usage) << c.m_Processing;
        // Render state 153 switched on for the creation and back after.
        EXPECT_EQ(log.Count("SetRenderState"), c.m_SwitchesToSoftware ? 2u : 0u);
        // Whatever the case, the state is back to 0 and the active caps are the HAL caps after the
        // compile.
        EXPECT_EQ(Dx8StateCache::GetRenderState(CVisionViewportDx8::State_SoftwareVertexProcessing), 0u);
        EXPECT_EQ(viewport->m_ActiveCaps, &viewport->m_DeviceCaps.m_HalCaps);
    }
}

TEST(VisionShaderCompile, AssemblyErrorKeepsThePreviousTokens)
{
    SVisionTestViewport viewport(RenderProfilePc2());
    CFakeShaderFile file = PositionDiffuseFile("vs.1.1\n\n\n\n\n\nabc r0\n");
    file.m_Tokens = {1, 2, 3};
    file.m_Constants = {4};
    s32 line = 0;
    CFastString text;
    EXPECT_EQ(Compile(file, line, text), 0u);
    EXPECT_EQ(line, 7);
    EXPECT_EQ(std::string(text.GetText()).rfind("(7)", 0), 0u) << text.GetText();
    EXPECT_EQ(file.m_Tokens, (std::vector<u32>{1, 2, 3}));
    EXPECT_EQ(file.m_Constants, (std::vector<u32>{4}));
    EXPECT_EQ(viewport.Recording().GetLog().Count("CreateVertexShader"), 0u);
}

// With the device lost the assembly still runs and fills the tokens with no error text, but
// nothing is created and the answer is 0.
TEST(VisionShaderCompile, LostDeviceFillsTheFileButAnswers0)
{
    SVisionTestViewport viewport(RenderProfilePc2());
    viewport->m_DeviceInfo.m_IsDeviceLost = true;
    CFakeShaderFile file = PositionDiffuseFile(s_VertexText);
    s32 line = 0;
    CFastString text;
    EXPECT_EQ(Compile(file, line, text), 0u);
    EXPECT_FALSE(file.m_Tokens.empty());
    EXPECT_STREQ(text.GetText(), "");
    EXPECT_EQ(viewport.Recording().GetLog().Count("CreateVertexShader"), 0u);
}

// The pixel hook only assembles: success fills tokens with line -1, failure reports the line and
// keeps the old tokens, and the device log stays empty in both.
TEST(VisionShaderCompile, PixelShaderMakesNoDeviceCall)
{
    SVisionTestViewport viewport(RenderProfilePc2());
    CFakeShaderFile good("ps.1.1\ntex t0\nmov r0, t0\n");
    s32 line = 0;
    CFastString text;
    const SVisionShaderFileHooks& hooks = g_VisionShaderFileHooks;
    EXPECT_EQ(hooks.m_PixelCompile(hooks.m_PixelCompileContext, &good, &line, &text), 1u);
    EXPECT_FALSE(good.m_Tokens.empty());
    EXPECT_EQ(line, -1);

    CFakeShaderFile bad("ps.1.1\nfoo r0\n");
    bad.m_Tokens = {9};
    EXPECT_EQ(hooks.m_PixelCompile(hooks.m_PixelCompileContext, &bad, &line, &text), 0u);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(bad.m_Tokens, (std::vector<u32>{9}));
    EXPECT_TRUE(viewport.Recording().GetLog().GetCalls().empty());
}
} // namespace

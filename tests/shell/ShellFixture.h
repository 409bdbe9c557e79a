// Runs the whole process entry in this test program: a temporary current
// folder, configuration and runtime folders, the headless window backend
// driven by a script, a stand-in viewport, the message boxes and the exit
// code collected.
#pragma once

#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"
#include "platform/render/RenderProfile.h"
#include "platform/render/RenderStartup.h"
#include "platform/render/RenderTypes.h"
#include "regatta/Salvorin.h"
#include "shell/Application.h"
#include "shell/WinMain.h"
#include "vision/VisionEngine.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

class ShellTest : public testing::Test
{
protected:
    struct SBox
    {
        std::string m_Text;
        std::string m_Caption;
    };

    void SetUp() override
    {
        // Saved so TearDown can move back out of the temporary folder before removing it.
        m_OldFolder = std::filesystem::current_path();
        // mkdtemp fills in the trailing XXXXXX in place, so pattern becomes the path of the
        // created folder; the ASSERT stops SetUp if creation fails.
        std::string pattern = (std::filesystem::temp_directory_path() / "salvorin_shell_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        std::filesystem::create_directories(m_Root / "config");
        std::filesystem::create_directories(m_Root / "run");
        std::filesystem::current_path(m_Root);
        // Called after every change of current folder or of its files (see WriteFile), so lookups
        // see the new contents and not earlier listings.
        PlatformForgetFolderListings();
        SetPlatformConfigFolder((m_Root / "config").string());
        // The old value, or its absence, is kept so TearDown can restore or unset it; the run
        // subfolder becomes the runtime folder that holds the single-instance lock.
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        m_HadRuntime = runtime != nullptr;
        if (m_HadRuntime)
            m_OldRuntime = runtime;
        ::setenv("XDG_RUNTIME_DIR", (m_Root / "run").c_str(), 1);
        // The headless backend runs without a display; Run sets its script for each run.
        PlatformSelectWindowBackend(EPlatformWindowBackend::Headless);
        // Boxes are recorded instead of shown, and the icon is ignored.
        SetPlatformMessageBoxHook(
            [this](const char* text, const char* caption, EPlatformMessageBoxIcon) {
                m_Boxes.push_back({text, caption});
            });
        // A static, because the exit lambda captures nothing; -1 means the exit function was not
        // called.
        s_ExitCode = -1;
        CApplication::SetExitFunction([](int code) { s_ExitCode = code; });
        // Every viewport the engine makes goes through MakeViewport, so a test can shape or refuse
        // it.
        CVisionEngine::SetViewportMaker([this](CSystemWindow* window) { return MakeViewport(window); });
    }

    void TearDown() override
    {
        SetPlatformHeadlessScript(nullptr);
        CVisionEngine::SetViewportMaker(nullptr);
        // MakeViewport overwrote the startup profile, so the default profile is set back.
        SetRenderStartupProfile(RenderProfilePc2());
        CApplication::SetExitFunction(nullptr);
        SetPlatformMessageBoxHook(nullptr);
        SetPlatformRegistryNotice(nullptr);
        PlatformSelectWindowBackend(EPlatformWindowBackend::Auto);
        // Takes and deletes whatever game the last run left, so the application no longer points
        // at it.
        delete CApplication::Get().TakeGame();
        SetPlatformConfigFolder("");
        if (m_HadRuntime)
            ::setenv("XDG_RUNTIME_DIR", m_OldRuntime.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::current_path(m_OldFolder);
        PlatformForgetFolderListings();
        // Removed only after the current folder has moved back out of it.
        std::filesystem::remove_all(m_Root);
    }

    // The stand-in viewport: the device answers m_Profile with the display
    // modes of m_Modes (none when m_NoViewport), in both colour depths.
    CVisionViewportDx8* MakeViewport(CSystemWindow* window)
    {
        // A null viewport lets tests check the path where the engine gets no viewport.
        if (m_NoViewport)
            return nullptr;
        SRenderProfile profile = m_Profile;
        profile.m_Modes.clear();
        // Each size yields two 60 Hz modes. The default three sizes make six modes, and mode 0 is
        // 640 x 480 in R5G6B5. An empty m_Modes leaves the profile with no modes.
        for (const auto& size : m_Modes)
            for (u32 format : {RenderFormat_R5G6B5, RenderFormat_X8R8G8B8})
                profile.m_Modes.push_back({size.first, size.second, 60, format});
        // Set before the viewport is built, so its device reads this profile.
        SetRenderStartupProfile(profile);
        // Kept for the test to inspect; the fixture does not delete it.
        m_Viewport = new CVisionViewportDx8(window);
        return m_Viewport;
    }

    // Runs the entry; the script is called with the number of calls so far
    // and whether the loop waits.
    int Run(const char* commandLine, std::function<void(int call, bool waiting)> script)
    {
        // The count starts at zero for each run; the script gets m_Calls++, so its first call sees
        // 0.
        m_Calls = 0;
        SetPlatformHeadlessScript([this, script](bool waiting) { script(m_Calls++, waiting); });
        // Returns the entry's exit code, with a null instance and show command 1.
        return SalvorinWinMain(nullptr, commandLine, 1);
    }

    // Ends the process entry's run that stopped at StartGame.
    static void EndStoppedRun()
    {
        // Runs that stop at StartGame skip the normal shutdown. These steps free the window class
        // and the instance lock, so a later Run in the same test can start again.
        CApplication::Get().Shutdown();
        PlatformUnregisterWindowClass("Orq2");
        PlatformReleaseInstanceLock();
    }

    static void Post(u32 message, std::uintptr_t wParam, std::intptr_t lParam)
    {
        // Posted to the application's main window, so it is handled on a later pass of the loop.
        PlatformPostMessage(SPlatformMessage{
            static_cast<PlatformWindowHandle>(CApplication::Get().m_WindowHandle), message, wParam, lParam});
    }
    static void PostClose() { Post(PlatformMsg_Close, 0, 0); }

    void WriteFile(const std::string& path)
    {
        std::filesystem::create_directories((m_Root / path).parent_path());
        // One byte is enough for the file to exist; forgetting listings lets the new file be
        // found.
        std::ofstream(m_Root / path) << "x";
        PlatformForgetFolderListings();
    }

    inline static int s_ExitCode = -1;
    std::filesystem::path m_Root;
    std::filesystem::path m_OldFolder;
    std::string m_OldRuntime;
    bool m_HadRuntime = false;
    std::vector<SBox> m_Boxes;
    // Tests may clear this to give the viewport no display modes.
    std::vector<std::pair<u32, u32>> m_Modes = {{640, 480}, {800, 600}, {1024, 768}};
    SRenderProfile m_Profile = RenderProfilePc2();
    bool m_NoViewport = false;
    CVisionViewportDx8* m_Viewport = nullptr;
    int m_Calls = 0;
};

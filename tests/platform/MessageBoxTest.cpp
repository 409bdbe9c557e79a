/*
 * Tests the platform message box: each box's text, caption and icon go to the installed hook, and
 * each box is also written to stderr as the caption in brackets, a space, the text and a newline.
 * MessageBoxRecorder installs a recording hook when it is built and puts back the hook it replaced
 * when it is destroyed. Nested recorders must therefore end in the reverse order of their
 * creation.
 */
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One recorded box; the texts are copied into strings because the hook's pointers are not kept
// past the call.
struct ShownBox
{
    std::string text;
    std::string caption;
    EPlatformMessageBoxIcon icon;
};

// Records the boxes shown while it lives.
class MessageBoxRecorder
{
public:
    MessageBoxRecorder()
    {
        // The lambda captures this, so the recorder must not be copied or moved while the hook is
        // installed.
        m_Previous = SetPlatformMessageBoxHook(
            [this](const char* text, const char* caption, EPlatformMessageBoxIcon icon) {
                m_Boxes.push_back({text, caption, icon});
            });
    }
    // Restores the earlier hook, which may be empty, so the hook never outlives the recorder it
    // points into.
    ~MessageBoxRecorder() { SetPlatformMessageBoxHook(m_Previous); }

    std::vector<ShownBox> m_Boxes;

private:
    PlatformMessageBoxHook m_Previous;
};
} // namespace

TEST(PlatformMessageBox, HookReceivesTextCaptionAndIconAndStderrShowsTheBox)
{
    MessageBoxRecorder recorder;
    testing::internal::CaptureStderr();
    // With no icon given, the box is expected to carry EPlatformMessageBoxIcon::None.
    PlatformMessageBox("No Performance Timer found !", "CMwProfiler");
    PlatformMessageBox("Window Creation Failed!", "Error!", EPlatformMessageBoxIcon::Exclamation);
    std::string err = testing::internal::GetCapturedStderr();

    ASSERT_EQ(recorder.m_Boxes.size(), 2u);
    EXPECT_EQ(recorder.m_Boxes[0].text, "No Performance Timer found !");
    EXPECT_EQ(recorder.m_Boxes[0].caption, "CMwProfiler");
    EXPECT_EQ(recorder.m_Boxes[0].icon, EPlatformMessageBoxIcon::None);
    EXPECT_EQ(recorder.m_Boxes[1].caption, "Error!");
    EXPECT_EQ(recorder.m_Boxes[1].icon, EPlatformMessageBoxIcon::Exclamation);
    // Both boxes land on stderr in call order, each as "[caption] text" plus a newline.
    EXPECT_EQ(err, "[CMwProfiler] No Performance Timer found !\n[Error!] Window Creation Failed!\n");
}

TEST(PlatformMessageBox, NullTextsAreShownEmptyAndRemovedHookSeesNothing)
{
    {
        MessageBoxRecorder recorder;
        testing::internal::CaptureStderr();
        // Null text and caption reach the hook as empty strings rather than null pointers.
        PlatformMessageBox(nullptr, nullptr);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(recorder.m_Boxes.size(), 1u);
        EXPECT_EQ(recorder.m_Boxes[0].text, "");
        EXPECT_EQ(recorder.m_Boxes[0].caption, "");
    }

    // The recorder put back the previous (empty) hook: a box now reaches only stderr.
    int calls = 0;
    // SetPlatformMessageBoxHook returns the hook it replaces; an empty result shows the recorder
    // above restored the empty hook.
    PlatformMessageBoxHook previous =
        SetPlatformMessageBoxHook([&](const char*, const char*, EPlatformMessageBoxIcon) { ++calls; });
    EXPECT_FALSE(previous);
    // Setting a null hook removes the counting hook, so the box below must not raise calls.
    SetPlatformMessageBoxHook(nullptr);
    testing::internal::CaptureStderr();
    PlatformMessageBox("Called Action", "MwExample");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[MwExample] Called Action\n");
    EXPECT_EQ(calls, 0);
}

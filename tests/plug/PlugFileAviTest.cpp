/*
 * Drives CPlugFileAvi through a scripted video source: the fixture swaps the class-wide s_Opener
 * for OpenScripted, which hands out whatever source or failure code a test armed, and restores the
 * saved opener afterwards. A test arms g_NextSource or g_NextResult, calls Open, advances game
 * time with scheduler frames, then calls the static FillFrame. FillFrame picks the sample for the
 * current time, looping over the duration, and writes it into a texture buffer with a given texel
 * size and row pitch. The last test puts the saved opener back and reads a real AVI file.
 */
#include "plug/image/PlugFileAvi.h"
#include "SalvorinPaths.h"
#include "foundation/LogCapture.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/image/PlugBitmap.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

namespace
{
// What the next open gives: a source, or the failed step.
std::unique_ptr<IVideoSource> g_NextSource;
IVideoSource::EOpenResult g_NextResult = IVideoSource::Open_NoFile;

std::unique_ptr<IVideoSource> OpenScripted(const std::string&, IVideoSource::EOpenResult& result)
{
    // An armed source wins over the failure code; moving it out leaves g_NextSource empty, so each
    // armed source serves exactly one Open.
    result = g_NextSource ? IVideoSource::Open_Ok : g_NextResult;
    return std::move(g_NextSource);
}

class PlugFileAvi : public CSchedulerFixture
{
protected:
    PlugFileAvi() : m_OldOpener(CPlugFileAvi::s_Opener) { CPlugFileAvi::s_Opener = &OpenScripted; }
    ~PlugFileAvi() override
    {
        CPlugFileAvi::s_Opener = m_OldOpener;
        // Drops a source that was armed but never opened, so it cannot reach the next test.
        g_NextSource.reset();
    }
    VideoSourceOpener m_OldOpener;
    // Runs frames of at most 100 ms (the frame timer's longest frame).
    void Play(u32 ms)
    {
        // For example, Play(2500) runs 25 frames of 100 ms, and Play(250) runs frames of 100, 100
        // and 50 ms.
        for (; ms > 100; ms -= 100)
            Frame(100);
        Frame(ms);
    }
    // A video of 4 samples of 250 ms (1 000 ms), solid colours 10, 20, 30, 40.
    CVideoSourceScripted* OpenVideo(CPlugFileAvi& avi, u32 width = 2, u32 height = 2)
    {
        auto source = std::make_unique<CVideoSourceScripted>(width, height, 250);
        // Sample i gets the (B, G, R) bytes (10i, 10i + 1, 10i + 2), so sample 1 is (10, 11, 12)
        // and sample 4 is (40, 41, 42).
        for (u8 i = 1; i <= 4; ++i)
            source->AddSolidFrame(static_cast<u8>(10 * i), static_cast<u8>(10 * i + 1),
                                  static_cast<u8>(10 * i + 2));
        CVideoSourceScripted* raw = source.get();
        g_NextSource = std::move(source);
        EXPECT_TRUE(avi.Open("Intro.avi"));
        return raw;
    }
};
} // namespace

TEST_F(PlugFileAvi, OpenFailuresAreLogged)
{
    const std::pair<IVideoSource::EOpenResult, std::string> cases[] = {
        {IVideoSource::Open_NoFile, "AVI: Unable to open 'Intro.avi'\r\n"},
        {IVideoSource::Open_NoFileInfo, "AVI: Unable to read fileinfo\r\n"},
        {IVideoSource::Open_NoStream, "AVI: Unable to get a video stram\r\n"},
        {IVideoSource::Open_NoStreamInfo, "AVI: Unable to read streaminfo\r\n"},
    };
    for (const auto& [result, line] : cases)
    {
        // The log is reset for each case, so each search only sees the lines from that case's
        // open.
        GetLog().GetCollector().Reset();
        CMwNodRef<CPlugFileAvi> avi = new CPlugFileAvi;
        g_NextResult = result;
        EXPECT_FALSE(avi->Open("Intro.avi"));
        EXPECT_FALSE(avi->IsOpen());
        EXPECT_NE(LogText().find(line), std::string::npos) << line;
    }
    // Without a decoder the import succeeds but no frame is ever written.
    GetLog().GetCollector().Reset();
    CMwNodRef<CPlugFileAvi> avi = new CPlugFileAvi;
    auto source = std::make_unique<CVideoSourceScripted>(2, 2, 250);
    source->AddSolidFrame(1, 2, 3);
    // The source opens but has no decoder, so Open still succeeds and only logs the codec line.
    source->SetDecoder(false);
    g_NextSource = std::move(source);
    EXPECT_TRUE(avi->Open("Intro.avi"));
    EXPECT_NE(
        LogText().find("AVI: Unable to open the frame - Maybe you need to install the correct codec.\r\n"),
        std::string::npos);
    std::vector<u8> texture(16, 0);
    // Four-byte texels with alpha and rows 8 bytes apart: the 2 x 2 texels span all 16 bytes,
    // which must still be zero afterwards.
    CPlugFileAvi::FillFrame(avi.Get(), nullptr, 4, true, texture.data(), 8);
    EXPECT_EQ(texture, std::vector<u8>(16, 0));
}

TEST_F(PlugFileAvi, FramesLoopByTheDurationAndAreWrittenOnce)
{
    CMwNodRef<CPlugFileAvi> avi = new CPlugFileAvi;
    CVideoSourceScripted* source = OpenVideo(*avi);
    // Four samples of 250 ms give a duration of 1000 ms.
    EXPECT_EQ(avi->GetDuration(), 1000u);
    EXPECT_EQ(avi->GetWidth(), 2u);
    EXPECT_EQ(avi->GetNbComp(), 3u);
    Frame(10);
    avi->Rewind();
    // Rewinding after the first frame restarts the clock; after 2500 ms the 1000 ms loop is 500 ms
    // in, which gives sample 500 / 250 = 2, with colour (30, 31, 32) and alpha 255.
    Play(2500);
    std::vector<u8> texture(2 * 8, 0);
    CPlugFileAvi::FillFrame(avi.Get(), nullptr, 4, true, texture.data(), 8);
    EXPECT_EQ(avi->GetLastFrame(), 2); // 500 ms into the second loop
    EXPECT_EQ((std::vector<u8>{texture[0], texture[1], texture[2], texture[3]}),
              (std::vector<u8>{30, 31, 32, 255}));
    // A second fill at the same time fetches no new sample from the source.
    const u32 fetched = source->GetFetchCount();
    CPlugFileAvi::FillFrame(avi.Get(), nullptr, 4, true, texture.data(), 8);
    EXPECT_EQ(source->GetFetchCount(), fetched);
}

TEST_F(PlugFileAvi, RowsAndTexelLayout)
{
    // 6 pixels wide: 18 bytes of pixels, rows 20 bytes apart; 3-byte texels get no alpha.
    CMwNodRef<CPlugFileAvi> avi = new CPlugFileAvi;
    // Each source row takes 20 bytes for 18 bytes of pixels, while the texture rows are 32 bytes
    // apart.
    auto source = std::make_unique<CVideoSourceScripted>(6, 2, 100);
    std::vector<u8> frame(40, 0);
    for (u32 i = 0; i < 18; ++i)
        frame[i] = static_cast<u8>(i + 1), frame[20 + i] = static_cast<u8>(100 + i);
    source->AddFrame(frame);
    g_NextSource = std::move(source);
    ASSERT_TRUE(avi->Open("Six.avi"));
    Frame(10);
    std::vector<u8> texture(2 * 32, 0xEE);
    CPlugFileAvi::FillFrame(avi.Get(), nullptr, 3, false, texture.data(), 32);
    // Bytes 0 to 17 of each texture row are that row's pixels, byte 18 keeps the 0xEE fill, and
    // the second row starts at byte 32.
    EXPECT_EQ(texture[15], 16);
    EXPECT_EQ(texture[17], 18);
    EXPECT_EQ(texture[18], 0xEE);
    EXPECT_EQ(texture[32], 100);
    EXPECT_EQ(texture[32 + 17], 117);
}

TEST_F(PlugFileAvi, ZeroDurationShowsTheFirstSample)
{
    CMwNodRef<CPlugFileAvi> avi = new CPlugFileAvi;
    // Zero milliseconds per sample makes a zero duration, and 123 ms of play still shows sample 0.
    auto source = std::make_unique<CVideoSourceScripted>(1, 1, 0);
    source->AddSolidFrame(7, 8, 9);
    g_NextSource = std::move(source);
    ASSERT_TRUE(avi->Open("Still.avi"));
    EXPECT_EQ(avi->GetDuration(), 0u);
    Frame(123);
    std::vector<u8> texture(4, 0);
    CPlugFileAvi::FillFrame(avi.Get(), nullptr, 4, true, texture.data(), 4);
    EXPECT_EQ(texture, (std::vector<u8>{7, 8, 9, 255}));
}

TEST_F(PlugFileAvi, HumanTimerRewindsOnlyOnChange)
{
    CMwNodRef<CPlugFileAvi> avi = new CPlugFileAvi;
    OpenVideo(*avi);
    Frame(10);
    std::vector<u8> texture(16, 0);
    CPlugFileAvi::FillFrame(avi.Get(), nullptr, 4, true, texture.data(), 8);
    // About 610 ms of play at 250 ms a sample selects sample 2.
    Play(600);
    CPlugFileAvi::FillFrame(avi.Get(), nullptr, 4, true, texture.data(), 8);
    EXPECT_EQ(avi->GetLastFrame(), 2);
    CMwMemberPath path;
    path.SetFromMemberIds({CPlugFileAvi::Member_UseHumanTimer});
    const u32 off = 0;
    // Setting the flag to the value it already has leaves the sample at 2; switching it on
    // rewinds, so the next fill shows sample 0.
    avi->ParamSet(&path, &off); // same value: no rewind
    CPlugFileAvi::FillFrame(avi.Get(), nullptr, 4, true, texture.data(), 8);
    EXPECT_EQ(avi->GetLastFrame(), 2);
    const u32 on = 1;
    path.SetFromMemberIds({CPlugFileAvi::Member_UseHumanTimer});
    avi->ParamSet(&path, &on);
    EXPECT_TRUE(avi->GetUseHumanTimer());
    CPlugFileAvi::FillFrame(avi.Get(), nullptr, 4, true, texture.data(), 8);
    EXPECT_EQ(avi->GetLastFrame(), 0);
}

TEST_F(PlugFileAvi, BitmapGivenAVideoBecomesAVideoTexture)
{
    CMwNodRef<CPlugFileAvi> avi = new CPlugFileAvi;
    OpenVideo(*avi);
    CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
    // Given a video, the bitmap builds a video record that points at the video and uses FillFrame
    // as its frame function.
    bitmap->SetImage(avi.Get());
    ASSERT_EQ(bitmap->GetDynamicKind(), CPlugBitmap::Kind_Video);
    SPlugBitmapVideo* record = bitmap->GetVideoRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_Video, avi.Get());
    ASSERT_EQ(record->m_FrameFunc, &CPlugFileAvi::FillFrame);
    record->m_Refresh = 0;
    Frame(10);
    std::vector<u8> texture(16, 0);
    // Calling through the record with the bitmap raises its refresh count from 0 to 1 and writes
    // sample 0, whose first byte is 10.
    record->m_FrameFunc(record->m_Video, bitmap.Get(), 4, true, texture.data(), 8);
    EXPECT_EQ(record->m_Refresh, 1u);
    EXPECT_EQ(texture[0], 10);
}

TEST_F(PlugFileAvi, RealAviThroughTheDefaultBackend)
{
    // The tiny uncompressed AVI of the video_read seeds: 6 x 4 pixels, five
    // solid frames of 100 ms; the third is (B, G, R) = (0, 200, 0).
    const std::filesystem::path path =
        std::filesystem::path(SALVORIN_TEST_DATA) / "../../fuzz/corpus/video_read/tiny_raw.avi";
    // The opener saved by the fixture is put back so that a file on disk is read.
    CPlugFileAvi::s_Opener = m_OldOpener;
    ASSERT_NE(CPlugFileAvi::s_Opener, nullptr);
    CMwNodRef<CPlugFileAvi> avi = new CPlugFileAvi;
    ASSERT_TRUE(avi->Open(path.string().c_str()));
    EXPECT_EQ(avi->GetWidth(), 6u);
    EXPECT_EQ(avi->GetDuration(), 500u);
    Frame(10);
    avi->Rewind();
    // 250 ms at 100 ms a sample selects sample 2, the third frame.
    Play(250);
    std::vector<u8> texture(6 * 4 * 4, 0);
    CPlugFileAvi::FillFrame(avi.Get(), nullptr, 4, true, texture.data(), 6 * 4);
    EXPECT_EQ(avi->GetLastFrame(), 2);
    // All 24 texels must carry the third frame's colour with alpha 255.
    for (size_t texel = 0; texel < 24; ++texel)
        EXPECT_EQ((std::vector<u8>(texture.begin() + texel * 4, texture.begin() + texel * 4 + 4)),
                  (std::vector<u8>{0, 200, 0, 255}))
            << texel;
}

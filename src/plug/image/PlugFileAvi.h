// CPlugFileAvi: a video file (".avi") used as an animated texture. Importing
// opens the file's video stream and sizes the image to the video; whenever
// the renderer refreshes the texture, the frame of the current time (looping
// over the video's duration) is written straight into the texture's memory.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberInfo.h"
#include "platform/VideoSource.h"
#include "plug/image/PlugFileImg.h"

#include <memory>

class CPlugBitmap;

class CPlugFileAvi : public CPlugFileImg
{
    MW_DECLARE_CLASS(CPlugFileAvi, 0x09032000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_UseHumanTimer = ClassId,
        Member_Rewind = ClassId + 1,
    };

    CPlugFileAvi();
    ~CPlugFileAvi() override;

    u32 ImportFromFile(const CFastString& path) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // Opens the video of the path; false, with a log line, when it cannot be
    // read. A video without a frame decoder opens but never shows a frame.
    bool Open(const CFastString& path);
    void Close();
    // Restarts the video at the current time of the chosen clock.
    void Rewind();
    void SetUseHumanTimer(bool human);
    bool GetUseHumanTimer() const { return m_UseHumanTimer != 0; }
    // The frame callback: writes the frame of the current time into the
    // locked texture (texelStride bytes a texel, an alpha byte of 255 when
    // hasAlpha, rows pitch bytes apart).
    static void FillFrame(CPlugFileAvi* video, CPlugBitmap* bitmap, u32 texelStride, bool hasAlpha, u8* dst,
                          u32 pitch);

    bool IsOpen() const { return m_Source != nullptr; }
    u32 GetDuration() const { return m_Duration; }
    s32 GetLastFrame() const { return m_LastFrame; }

    // How videos are opened: the FFmpeg backend unless a test installs a
    // scripted source; null opens nothing.
    static VideoSourceOpener s_Opener;

private:
    u32 CurrentTime() const;

    u32 m_StartTime;
    s32 m_LastFrame;
    std::unique_ptr<IVideoSource> m_Source;
    u32 m_Duration;
    u32 m_UseHumanTimer;
};

/*
 * Plays a video file as a texture. Open gets a video source through the replaceable s_Opener,
 * records the duration and sizes the image. FillFrame, called with the locked texture memory,
 * picks the sample for the time elapsed since m_StartTime, on either the human timer or the game
 * clock, and copies its pixels row by row. The start time and the last decoded frame are the only
 * playback state. Rewind, the UseHumanTimer member and the first FillFrame after opening all reset
 * the start time.
 */
#include "plug/image/PlugFileAvi.h"

#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberPath.h"
#include "light/GxLightAccess.h"
#include "plug/image/PlugBitmap.h"

#include <cstring>

MW_REGISTER_CLASS(CPlugFileAvi, CPlugFileImg)

struct CPlugFileAvi::SMwMembers
{
    static inline CMwMemberInfo UseHumanTimer = MwMemberValue(
        EMwType_Bool, Member_UseHumanTimer, "UseHumanTimer", MW_FIELD(CPlugFileAvi, m_UseHumanTimer),
        "UseHumanTimer", MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet);
    static inline CMwMemberInfoAction Rewind = MwMemberAction(
        Member_Rewind, "Rewind", MW_VIRTUAL_HANDLER_ACTION, "Rewind", MwAccess_Write | MwAccess_VirtualSet);
    static inline CMwMemberInfo* const Table[] = {&UseHumanTimer, &Rewind};
};
MW_REGISTER_MEMBERS(CPlugFileAvi, CPlugFileAvi::SMwMembers::Table)

VideoSourceOpener CPlugFileAvi::s_Opener = &PlatformOpenVideoFile;

namespace
{
// Texts ending in an opening quote get the path and a closing quote, so "Unable to open '" puts
// the path in quotes.
void LogAvi(const char* text, const char* path = nullptr)
{
    LogLine.Clear();
    LogLine << text;
    if (path)
        LogLine << path << "'";
    LogLine << "\r\n";
    LogFlush();
}
} // namespace

CPlugFileAvi::CPlugFileAvi() : m_StartTime(0), m_LastFrame(-1), m_Duration(0), m_UseHumanTimer(0) {}

CPlugFileAvi::~CPlugFileAvi()
{
    Close();
}

u32 CPlugFileAvi::ImportFromFile(const CFastString& path)
{
    return Open(path) ? 1 : 0;
}

void CPlugFileAvi::Close()
{
    m_Source.reset();
    m_Duration = 0;
}

bool CPlugFileAvi::Open(const CFastString& path)
{
    Close();
    // A zero start time makes the next FillFrame rewind to the current time; -1 as the last frame
    // makes that first frame always decode.
    m_StartTime = 0;
    m_LastFrame = -1;
    // Stays Open_NoFile when no opener is installed, which gives the generic "Unable to open"
    // line.
    IVideoSource::EOpenResult result = IVideoSource::Open_NoFile;
    std::unique_ptr<IVideoSource> source = s_Opener ? s_Opener(path.GetText(), result) : nullptr;
    if (!source)
    {
        switch (result)
        {
        case IVideoSource::Open_NoFileInfo:
            LogAvi("AVI: Unable to read fileinfo");
            break;
        case IVideoSource::Open_NoStream:
            LogAvi("AVI: Unable to get a video stram");
            break;
        case IVideoSource::Open_NoStreamInfo:
            LogAvi("AVI: Unable to read streaminfo");
            break;
        default:
            LogAvi("AVI: Unable to open '", path.GetText());
            break;
        }
        return false;
    }
    // The duration is the time of the sample just past the last one, the length of the loop
    // FillFrame wraps around.
    m_Duration = source->SampleToTime(source->GetFirstSample() + source->GetSampleCount());
    // Without a decoder the source is still kept, but FillFrame returns before touching the
    // texture.
    if (!source->HasDecoder())
        LogAvi("AVI: Unable to open the frame - Maybe you need to install the correct codec.");
    const u32 w = source->GetWidth();
    const u32 h = source->GetHeight();
    m_Source = std::move(source);
    // Frames go to the texture, not to this buffer.
    m_ImgFlags = (m_ImgFlags & (FlagOneBitAlpha | FlagPaletteAlpha)) | 3;
    m_Width = w;
    m_Height = h;
    // Three bytes per texel at the video's size; for example, 320 by 240 gives 230400 bytes.
    const u32 size = w * h * 3;
    AdoptData(new u8[size], size);
    return true;
}

u32 CPlugFileAvi::CurrentTime() const
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    if (!core)
        return 0;
    // Without a command buffer core the time is 0.
    return m_UseHumanTimer ? core->GetTimer().GetLiveTime() : *core->GetClock().GetTime();
}

void CPlugFileAvi::Rewind()
{
    m_StartTime = CurrentTime();
}

void CPlugFileAvi::SetUseHumanTimer(bool human)
{
    const u32 v = human ? 1u : 0u;
    // Setting the same clock again keeps the playback position; switching clocks rewinds, because
    // the start time was taken on the other clock.
    if (v == m_UseHumanTimer)
        return;
    m_UseHumanTimer = v;
    Rewind();
}

u32 CPlugFileAvi::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_UseHumanTimer:
    {
        u32 on;
        if (!MwTakeValue(path, value, on))
            return MwParam_NullOrRange;
        SetUseHumanTimer(on != 0);
        return MwParam_Ok;
    }
    case Member_Rewind:
        // An action carries no value: the member is popped off the path and the video restarts.
        path->Pop(nullptr);
        Rewind();
        return MwParam_Ok;
    default:
        return CPlugFileImg::VirtualSet(path, value);
    }
}

void CPlugFileAvi::FillFrame(CPlugFileAvi* video, CPlugBitmap* bitmap, u32 texelStride, bool hasAlpha,
                             u8* dst, u32 pitch)
{
    if (!video || !video->m_Source || !video->m_Source->HasDecoder() || !dst)
        return;
    // Marks the bitmap's video record for refresh even when the frame below turns out to be
    // unchanged.
    if (bitmap)
        if (SPlugBitmapVideo* record = bitmap->GetVideoRecord())
            record->m_Refresh = 1;
    if (video->m_StartTime == 0)
        video->Rewind();
    IVideoSource& source = *video->m_Source;
    // A stream without duration always shows its first sample.
    const u32 elapsed = video->CurrentTime() - video->m_StartTime;
    const u32 t = video->m_Duration ? elapsed % video->m_Duration : 0;
    const s32 frame = source.TimeToSample(t) + source.GetFirstSample();
    // When the time maps to the same sample, the texture keeps the last frame written.
    if (frame == video->m_LastFrame)
        return;
    video->m_LastFrame = frame;
    const u8* pixels = source.GetFrame(frame);
    if (!pixels)
        return;
    const u32 w = video->m_Width;
    const u32 h = video->m_Height;
    // Source rows are RowBytes(w) apart, which need not equal w * 3, so source rows and
    // destination rows (pitch apart) are addressed separately.
    const u32 rowBytes = IVideoSource::RowBytes(w);
    for (u32 y = 0; y < h; ++y)
    {
        const u8* row = pixels + static_cast<size_t>(y) * rowBytes;
        u8* out = dst + static_cast<size_t>(y) * pitch;
        for (u32 x = 0; x < w; ++x, out += texelStride)
        {
            // The three source bytes are copied in their order; a fourth byte is written only when
            // hasAlpha, as opaque 255.
            out[0] = row[x * 3];
            out[1] = row[x * 3 + 1];
            out[2] = row[x * 3 + 2];
            if (hasAlpha)
                out[3] = 255;
        }
    }
}

// The sound resource: its 3D type, setters and change codes, zone notices,
// instances and chunks.
#include "audio/PlugSound.h"
#include "AudioWavFixture.h"
#include "audio/PlugFileWav.h"

#include <gtest/gtest.h>


// Hardware 3D needs a mono sample; the other modes are always taken.
TEST(PlugSound, HardwareThreeDNeedsAMonoSample)
{
    struct SCase
    {
        s32 m_Channels; // -1: no sample file
        u32 m_Type;
        bool m_Taken;
    };
    const SCase cases[] = {
        {1, CPlugSound::EType3d_Hard3d, true},   {2, CPlugSound::EType3d_Hard3d, false},
        {-1, CPlugSound::EType3d_Hard3d, false}, {2, CPlugSound::EType3d_Soft3d, true},
        {-1, CPlugSound::EType3d_None, true},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CPlugSound> sound(new CPlugSound);
        if (c.m_Channels >= 0)
        {
            SWavFixture fixture;
            fixture.m_Channels = u16(c.m_Channels);
            fixture.m_Data = SWavFixture::Pattern(8);
            const std::string path = fixture.Write("channels" + std::to_string(c.m_Channels) + ".wav");
            CMwNodRef<CPlugFileWav> file(new CPlugFileWav);
            file->ImportFromFile(CFastString(path.c_str()));
            sound->SetSampleFile(file.Get());
        }
        EXPECT_EQ(sound->SetType3d(c.m_Type), c.m_Taken) << c.m_Channels << " " << c.m_Type;
        EXPECT_EQ(sound->GetType3d(), c.m_Taken ? c.m_Type : u32(CPlugSound::EType3d_None));
    }
}


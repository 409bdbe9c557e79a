// Test helpers of the musics: a port on a headless device of the test's own
// and the scheduler on a manual clock (frames of 16 ms run the music's
// refills and fades in the update buffer, the port's update in the render
// buffer), and music resources over files written by the test.
#pragma once

#include "audio/AudioPortDx8.h"
#include "audio/PlugFileMidi.h"
#include "audio/PlugFileMp3.h"
#include "audio/PlugMusic.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "platform/sound/SoundDeviceHeadless.h"
#include "platform/sound/SoundStartup.h"

#include "TestTempPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

class CAudioMusicFixture : public CSchedulerFixture
{
protected:
    CAudioMusicFixture() { SetSoundStartupDevice(CSoundRef<ISoundDevice>(m_Device.Get())); }
    ~CAudioMusicFixture() override
    {
        m_Port = nullptr;
        SetSoundStartupDevice(nullptr);
        for (const std::string& path : m_Files)
            std::remove(path.c_str());
    }

    // The port, initialised and switched on, with a listener so that its
    // update runs.
    void StartPort()
    {
        m_Port = new CAudioPortDx8;
        m_Port->Init(nullptr);
        m_Port->SwitchOn();
        m_Port->SetListener(m_Listener.Get());
    }

    std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const std::string path = TestTempPath(name);
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f)
        {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        m_Files.push_back(path);
        return path;
    }

    // A music resource over a file of class F imported from path.
    template <class F>
    CMwNodRef<CPlugMusic> Music(const std::string& path)
    {
        CMwNodRef<F> file(new F);
        file->ImportFromFile(CFastString(path.c_str()));
        CMwNodRef<CPlugMusic> music(new CPlugMusic);
        music->SetMusicFile(file.Get());
        return music;
    }

    void Run(u32 frames)
    {
        for (u32 i = 0; i < frames; ++i)
            Frame(16);
    }

    // The RMS of the device's mix over [from, to) seconds of the mix (left and right).
    double MixRms(double from, double to) const
    {
        const std::vector<float>& mix = m_Device->GetMix();
        const size_t begin = std::min(mix.size(), static_cast<size_t>(from * SoundMixRate) * 2);
        const size_t end = std::min(mix.size(), static_cast<size_t>(to * SoundMixRate) * 2);
        double sum = 0.0;
        for (size_t i = begin; i < end; ++i)
            sum += double(mix[i]) * mix[i];
        return end > begin ? std::sqrt(sum / double(end - begin)) : 0.0;
    }
    double MixSeconds() const { return double(m_Device->GetMixFrameCount()) / SoundMixRate; }

    CSoundRef<CSoundDeviceHeadless> m_Device =
        CSoundRef<CSoundDeviceHeadless>::Adopt(new CSoundDeviceHeadless);
    CMwNodRef<CMwNod> m_Listener{new CMwNod};
    CMwNodRef<CAudioPortDx8> m_Port;
    std::vector<std::string> m_Files;
};

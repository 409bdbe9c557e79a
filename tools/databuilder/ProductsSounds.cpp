// The game's sounds: short samples synthesised here (22050 Hz, 16-bit mono)
// with the engine's generator at fixed seeds, each written as
// "OrqCommon\Media\Sound\<name>.wav" and wrapped by CPlugFileWav::CreateResource
// into the "<name>.Sound.Knv" the game's files refer to. The menus' three
// (MenuTables.h): the page-show chime, the up/down tick and the button click.
#include "DataProducts.h"
#include "MenuTables.h"
#include "WaveWriter.h"

#include "audio/PlugFileWav.h"
#include "audio/PlugSound.h"
#include "foundation/base/MwRandom.h"
#include "foundation/engine/MwEngineTable.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
constexpr u32 SoundRate = 22050;
constexpr double Pi = 3.14159265358979323846;

// A noise value -1..1 from the generator.
double Noise(CMwRandom& random)
{
    return double(random.Next()) / double(CMwRandom::Max) * 2.0 - 1.0;
}

s16 ToSample(double value)
{
    return s16(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
}

// Two bells a fifth apart (A5 and E6), struck and dying away, with a breath of noise.
std::vector<s16> SynthesiseChime()
{
    CMwRandom random(0x5A1E);
    const u32 frames = SoundRate * 35 / 100;
    std::vector<s16> out(frames);
    for (u32 i = 0; i < frames; ++i)
    {
        const double t = double(i) / SoundRate;
        const double attack = std::min(1.0, t / 0.005);
        const double tone = 0.6 * std::sin(2.0 * Pi * 880.0 * t) +
                            0.4 * std::sin(2.0 * Pi * 1318.51 * t) * std::exp(-t / 0.05);
        out[i] = ToSample(0.5 * attack * std::exp(-t / 0.09) * (tone + 0.02 * Noise(random)));
    }
    return out;
}

// A short high blip with a touch of noise at its start.
std::vector<s16> SynthesiseTick()
{
    CMwRandom random(0x71C4);
    const u32 frames = SoundRate * 4 / 100;
    std::vector<s16> out(frames);
    for (u32 i = 0; i < frames; ++i)
    {
        const double t = double(i) / SoundRate;
        const double value = 0.4 * std::sin(2.0 * Pi * 2200.0 * t) * std::exp(-t / 0.008) +
                             0.2 * Noise(random) * std::exp(-t / 0.002);
        out[i] = ToSample(value);
    }
    return out;
}

// Softened noise over a low thump, both gone in a few hundredths of a second.
std::vector<s16> SynthesiseClick()
{
    CMwRandom random(0xC11C);
    const u32 frames = SoundRate * 8 / 100;
    std::vector<s16> out(frames);
    double low = 0.0;
    for (u32 i = 0; i < frames; ++i)
    {
        const double t = double(i) / SoundRate;
        low += 0.35 * (Noise(random) - low);
        const double value =
            0.7 * low * std::exp(-t / 0.01) + 0.35 * std::sin(2.0 * Pi * 160.0 * t) * std::exp(-t / 0.02);
        out[i] = ToSample(value);
    }
    return out;
}

std::vector<u8> MakeSampleBytes(const SDataProduct& product)
{
    switch (EMenuSound(product.m_Arg))
    {
    case EMenuSound::Show:
        return WriteWave16(SynthesiseChime(), 1, SoundRate);
    case EMenuSound::UpDown:
        return WriteWave16(SynthesiseTick(), 1, SoundRate);
    case EMenuSound::Click:
        return WriteWave16(SynthesiseClick(), 1, SoundRate);
    }
    return {};
}

CMwNod* MakeSampleFile(CDataBuildContext&, const SDataProduct&)
{
    return new CPlugFileWav;
}

// Saves the sound resource of the sample through the sample's own
// CreateResource, beside it, and answers it loaded back from its file.
CMwNod* MakeSound(CDataBuildContext& context, const SDataProduct& product)
{
    const EMenuSound sound = EMenuSound(product.m_Arg);
    CPlugFileWav* sample = context.FindAs<CPlugFileWav>(EDataRoot::GameData, GetMenuSampleFile(sound));
    CSystemEngine* system = MwGetGlobalEngine<CSystemEngine>();
    if (sample == nullptr || sample->GetFid() == nullptr || system == nullptr)
    {
        std::fprintf(stderr, "salvorin2-data: %s needs its sample %s\n", product.m_Path.c_str(),
                     GetMenuSampleFile(sound).c_str());
        return nullptr;
    }
    std::string target = CSystemNodArchive::GetFullName(sample->GetFid()).GetText();
    target = target.substr(0, target.size() - std::string(".wav").size()) + ".Sound.Knv";
    sample->CreateResource(CFastString(target.c_str()));
    CMwNod* loaded = nullptr;
    if (!LoadNodFromFile(product.m_Path.c_str(), loaded, system->GetGameDataFolder(),
                         CSystemNodArchive::LoadFlags_Load, 1))
        return nullptr;
    return loaded;
}
} // namespace

void AddDataProductsSounds(CDataProductList& list)
{
    for (u32 sound = 0; sound < MenuSoundCount; ++sound)
    {
        AddGameDataProduct(list, EDataSave::Sample, GetMenuSampleFile(EMenuSound(sound)),
                           CPlugFileWav::ClassId, &MakeSampleFile, sound);
        list.back().m_MakeBytes = &MakeSampleBytes;
        AddGameDataProduct(list, EDataSave::Resource, GetMenuSoundFile(EMenuSound(sound)),
                           CPlugSound::ClassId, &MakeSound, sound);
    }
}

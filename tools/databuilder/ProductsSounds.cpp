// The game's sounds: short samples synthesised here (22050 Hz, 16-bit mono)
// with the engine's generator at fixed seeds, each written as
// "OrqCommon\Media\Sound\<name>.wav" and wrapped by CPlugFileWav::CreateResource
// into the "<name>.Sound.Knv" the game's files refer to. The menus' three
// (MenuTables.h): the page-show chime, the up/down tick and the button click;
// the race's (RaceSounds.h): the boats' sound set and the start gun; the
// land yacht's rolling sound "Media\Audio\Sound\SandSound.*". The
// loops are made periodic (noise filtered around the loop, modulations a
// whole number of cycles long), so that their end runs on into their start.
//
// The menu music: eight bars composed here on General MIDI instruments,
// written by the builder's MIDI writer as "OrqCommon\Media\Music\Menu.mid",
// and the music resource "Menu.Music.Knv" playing it (the main menu's Music,
// looping while the menu shows).
#include "DataProducts.h"
#include "MenuTables.h"
#include "MidiWriter.h"
#include "RaceSounds.h"
#include "WaveWriter.h"

#include "audio/PlugFileMidi.h"
#include "audio/PlugFileWav.h"
#include "audio/PlugMusic.h"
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
CMwNod* MakeSoundOf(CDataBuildContext& context, const SDataProduct& product, const std::string& sampleFile)
{
    CPlugFileWav* sample = context.FindAs<CPlugFileWav>(EDataRoot::GameData, sampleFile);
    CSystemEngine* system = MwGetGlobalEngine<CSystemEngine>();
    if (sample == nullptr || sample->GetFid() == nullptr || system == nullptr)
    {
        std::fprintf(stderr, "salvorin2-data: %s needs its sample %s\n", product.m_Path.c_str(),
                     sampleFile.c_str());
        return nullptr;
    }
    // Beside the sample, under the name the product spells (".Sound.Knv" or ".Sound.knv").
    const size_t kind = product.m_Path.rfind(".Sound.");
    const std::string extension = kind == std::string::npos ? ".Sound.Knv" : product.m_Path.substr(kind);
    std::string target = CSystemNodArchive::GetFullName(sample->GetFid()).GetText();
    target = target.substr(0, target.size() - std::string(".wav").size()) + extension;
    sample->CreateResource(CFastString(target.c_str()));
    CMwNod* loaded = nullptr;
    if (!LoadNodFromFile(product.m_Path.c_str(), loaded, system->GetGameDataFolder(),
                         CSystemNodArchive::LoadFlags_Load, 1))
        return nullptr;
    return loaded;
}

CMwNod* MakeSound(CDataBuildContext& context, const SDataProduct& product)
{
    return MakeSoundOf(context, product, GetMenuSampleFile(EMenuSound(product.m_Arg)));
}
// ---------------------------------------------------------------------------
// The race's sounds.

// Noise low-passed around a loop of frames: the filter runs twice round the
// ring and the second turn is kept, so the last frame leads into the first.
// k is the filter's share of each new value (smaller: darker).
std::vector<double> LoopNoise(CMwRandom& random, u32 frames, double k)
{
    std::vector<double> white(frames);
    for (double& v : white)
        v = Noise(random);
    std::vector<double> out(frames);
    double state = 0.0;
    for (u32 turn = 0; turn < 2; ++turn)
        for (u32 i = 0; i < frames; ++i)
        {
            state += k * (white[i] - state);
            out[i] = state;
        }
    double peak = 1e-9;
    for (double v : out)
        peak = std::max(peak, std::fabs(v));
    for (double& v : out)
        v /= peak;
    return out;
}

// A periodic envelope: cycles whole cycles over the loop, from floor to 1.
double LoopSwell(u32 i, u32 frames, u32 cycles, double floor)
{
    const double phase = 2.0 * Pi * double(cycles) * double(i) / double(frames);
    return floor + (1.0 - floor) * 0.5 * (1.0 - std::cos(phase));
}

std::vector<s16> SynthesiseRaceSound(ERaceSound sound)
{
    const u32 second = SoundRate;
    std::vector<double> v;
    switch (sound)
    {
    case ERaceSound::Wind:
    {
        // A hiss rising and falling three times in 2 s.
        CMwRandom random(0x3100);
        const u32 frames = 2 * second;
        const std::vector<double> hiss = LoopNoise(random, frames, 0.25);
        v.resize(frames);
        for (u32 i = 0; i < frames; ++i)
            v[i] = 0.45 * hiss[i] * LoopSwell(i, frames, 3, 0.5);
        break;
    }
    case ERaceSound::Deck:
    {
        // Water along the hull: dark noise in four waves a second and a half.
        CMwRandom random(0x3101);
        const u32 frames = second * 3 / 2;
        const std::vector<double> wash = LoopNoise(random, frames, 0.05);
        v.resize(frames);
        for (u32 i = 0; i < frames; ++i)
            v[i] = 0.6 * wash[i] * LoopSwell(i, frames, 4, 0.3);
        break;
    }
    case ERaceSound::Mast:
    {
        // Two low creaks a second over a faint rumble.
        CMwRandom random(0x3102);
        const u32 frames = 2 * second;
        const std::vector<double> rumble = LoopNoise(random, frames, 0.02);
        v.resize(frames);
        for (u32 i = 0; i < frames; ++i)
        {
            const double t = double(i % (second / 2)) / second;
            const double creak = std::sin(2.0 * Pi * 190.0 * t + 3.0 * std::sin(2.0 * Pi * 23.0 * t)) *
                                 std::exp(-t / 0.06) * std::min(1.0, t / 0.01);
            v[i] = 0.35 * creak + 0.15 * rumble[i];
        }
        break;
    }
    case ERaceSound::Flapping:
    case ERaceSound::SpiFlapping:
    {
        // Cloth snapping: noise bursts, eight (the spinnaker six) a second.
        const bool spi = sound == ERaceSound::SpiFlapping;
        CMwRandom random(spi ? 0x3104 : 0x3103);
        const u32 beats = spi ? 6 : 8;
        const u32 frames = second / beats * beats;
        const std::vector<double> cloth = LoopNoise(random, frames, spi ? 0.3 : 0.45);
        v.resize(frames);
        for (u32 i = 0; i < frames; ++i)
        {
            const double t = double(i % (frames / beats)) / second;
            v[i] = 0.7 * cloth[i] * (0.15 + 0.85 * std::exp(-t / 0.025));
        }
        break;
    }
    case ERaceSound::Contact:
    {
        // A hollow knock.
        CMwRandom random(0x3105);
        const u32 frames = second * 4 / 10;
        v.resize(frames);
        for (u32 i = 0; i < frames; ++i)
        {
            const double t = double(i) / second;
            v[i] = (0.7 * std::sin(2.0 * Pi * 85.0 * t) + 0.3 * std::sin(2.0 * Pi * 140.0 * t)) *
                       std::exp(-t / 0.08) +
                   0.25 * Noise(random) * std::exp(-t / 0.01);
        }
        break;
    }
    case ERaceSound::Hoist:
    case ERaceSound::Lower:
    {
        // A rope running through a block: pulled in strokes (hoisting) or
        // running out at once (lowering), its pitch rising or falling.
        const bool hoist = sound == ERaceSound::Hoist;
        CMwRandom random(hoist ? 0x3106 : 0x3107);
        const u32 frames = second * (hoist ? 12 : 8) / 10;
        v.resize(frames);
        double low = 0.0;
        double phase = 0.0;
        for (u32 i = 0; i < frames; ++i)
        {
            const double t = double(i) / second;
            const double along = double(i) / frames;
            low += 0.3 * (Noise(random) - low);
            phase += 2.0 * Pi * (hoist ? 600.0 + 500.0 * along : 1100.0 - 600.0 * along) / second;
            const double stroke = hoist ? 0.5 * (1.0 - std::cos(2.0 * Pi * 3.0 * along)) : 1.0;
            const double fade = std::min(1.0, t / 0.02) * std::min(1.0, (1.0 - along) * 8.0);
            v[i] = fade * stroke * (0.5 * low + 0.15 * std::sin(phase));
        }
        break;
    }
    case ERaceSound::Winch:
    {
        // The ratchet: twelve clicks a second, each a short ring.
        CMwRandom random(0x3108);
        const u32 period = second / 12;
        const u32 frames = period * 12;
        v.resize(frames);
        for (u32 i = 0; i < frames; ++i)
        {
            const double t = double(i % period) / second;
            v[i] = (0.5 * std::sin(2.0 * Pi * 2400.0 * t) + 0.3 * Noise(random)) * std::exp(-t / 0.004);
        }
        break;
    }
    case ERaceSound::Gybe:
    {
        // A rush of air, then the boom's bang.
        CMwRandom random(0x3109);
        const u32 frames = second;
        v.resize(frames);
        double air = 0.0;
        for (u32 i = 0; i < frames; ++i)
        {
            const double t = double(i) / second;
            air += 0.2 * (Noise(random) - air);
            const double rush = air * std::sin(Pi * std::min(1.0, t / 0.5));
            const double b = t - 0.5;
            const double bang =
                b < 0.0 ? 0.0
                        : (0.8 * std::sin(2.0 * Pi * 70.0 * b) + 0.4 * Noise(random)) * std::exp(-b / 0.07);
            v[i] = 0.6 * rush + 0.6 * bang;
        }
        break;
    }
    case ERaceSound::Gun:
    {
        // A crack, a boom dying away over a second and its echo.
        CMwRandom random(0x310A);
        const u32 frames = second * 8 / 5;
        v.resize(frames);
        double low = 0.0;
        for (u32 i = 0; i < frames; ++i)
        {
            const double t = double(i) / second;
            low += 0.08 * (Noise(random) - low);
            const double crack = Noise(random) * std::exp(-t / 0.006);
            const double boom = (4.0 * low + 0.5 * std::sin(2.0 * Pi * 55.0 * t)) * std::exp(-t / 0.25);
            const double e = t - 0.35;
            const double echo = e < 0.0 ? 0.0 : 1.5 * low * std::exp(-e / 0.3);
            v[i] = 0.6 * crack + 0.35 * boom + 0.12 * echo;
        }
        break;
    }
    }
    double peak = 1e-9;
    for (double x : v)
        peak = std::max(peak, std::fabs(x));
    // Each sound peaks at its level in the race's mix.
    const double level = GetRaceSoundPeak(sound);
    std::vector<s16> out(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        out[i] = ToSample(level * v[i] / peak);
    return out;
}

std::vector<u8> MakeRaceSampleBytes(const SDataProduct& product)
{
    return WriteWave16(SynthesiseRaceSound(ERaceSound(product.m_Arg)), 1, SoundRate);
}

CMwNod* MakeRaceSound(CDataBuildContext& context, const SDataProduct& product)
{
    const std::string sampleFile = GetRaceSampleFile(ERaceSound(product.m_Arg));
    return MakeSoundOf(context, product, sampleFile);
}

// ---------------------------------------------------------------------------
// The land yacht's rolling sound: wheels on sand, a loop of 1.5 s. A dark
// rumble under a grainy hiss, both swelling with the wheels' turns (six a
// loop) so that the end runs on into the start.

std::vector<s16> SynthesiseSandRoll()
{
    CMwRandom random(0x5A4D);
    const u32 frames = SoundRate * 3 / 2;
    const std::vector<double> rumble = LoopNoise(random, frames, 0.03);
    const std::vector<double> grain = LoopNoise(random, frames, 0.5);
    std::vector<s16> out(frames);
    for (u32 i = 0; i < frames; ++i)
    {
        const double value =
            0.55 * rumble[i] * LoopSwell(i, frames, 6, 0.6) + 0.25 * grain[i] * LoopSwell(i, frames, 6, 0.3);
        out[i] = ToSample(0.8 * value);
    }
    return out;
}

std::vector<u8> MakeSandSampleBytes(const SDataProduct&)
{
    return WriteWave16(SynthesiseSandRoll(), 1, SoundRate);
}

CMwNod* MakeSandSound(CDataBuildContext& context, const SDataProduct& product)
{
    return MakeSoundOf(context, product, GetSandSampleFile());
}

// ---------------------------------------------------------------------------
// The menu music: 8 bars of 4 beats at 100 beats a minute (about 19
// seconds, looping): a harp's arpeggios in eighths over string chords, a
// finger bass on the first and third beats, a flute's tune in the second
// half and a soft kit (kick, side stick, closed hi-hat).

constexpr u16 MusicTicksPerBeat = 96;
constexpr u32 MusicBars = 8;

enum : u8
{
    Harp = 0,
    Strings = 1,
    Bass = 2,
    Flute = 3,
};

std::vector<u8> ComposeMenuMusic()
{
    CMidiWriter midi(MusicTicksPerBeat);
    midi.SetTempo(600000);
    const u32 beat = MusicTicksPerBeat;
    const u32 bar = 4 * beat;
    // Program (General MIDI, from 0), volume and pan of each channel.
    const u8 setup[][4] = {
        {Harp, 46, 96, 44}, {Strings, 48, 72, 84}, {Bass, 33, 100, 64}, {Flute, 73, 84, 70}};
    for (const auto& s : setup)
    {
        midi.ProgramChange(0, s[0], s[1]);
        midi.Controller(0, s[0], 7, s[2]);
        midi.Controller(0, s[0], 10, s[3]);
    }
    midi.Controller(0, CMidiWriter::DrumChannel, 7, 80);
    // C, A minor, F, G; C, E minor, F, G: the chord's root (C3 = 48) and its third.
    const u8 roots[MusicBars] = {48, 45, 41, 43, 48, 40, 41, 43};
    const u8 thirds[MusicBars] = {4, 3, 4, 4, 4, 3, 4, 4};
    const u8 arpeggio[8] = {0, 1, 2, 3, 4, 3, 2, 1}; // chord tones, up and down
    // The tune of bars 5 to 8: a key (0 none) and a length in eighths.
    const u8 tune[][2] = {{76, 3}, {74, 1}, {72, 2}, {67, 2}, {71, 3}, {72, 1}, {74, 4},
                          {72, 3}, {69, 1}, {72, 2}, {77, 2}, {76, 2}, {74, 2}, {71, 4}};
    for (u32 b = 0; b < MusicBars; ++b)
    {
        const u32 start = b * bar;
        const u8 root = roots[b];
        const u8 tones[5] = {u8(root + 24), u8(root + 24 + thirds[b]), u8(root + 31), u8(root + 36),
                             u8(root + 36 + thirds[b])};
        for (u32 i = 0; i < 8; ++i)
            midi.Note(start + i * beat / 2, beat / 2, Harp, tones[arpeggio[i]], i % 2 ? 58 : 70);
        for (u32 k = 0; k < 3; ++k)
            midi.Note(start, bar, Strings, tones[k] - 12 + 12 * (k == 0), 52);
        midi.Note(start, 2 * beat - 8, Bass, root - 12, 84);
        midi.Note(start + 2 * beat, 2 * beat - 8, Bass, u8(root - 5), 76);
        for (u32 i = 0; i < 8; ++i)
            midi.Note(start + i * beat / 2, beat / 4, CMidiWriter::DrumChannel, 42, i % 2 ? 34 : 48);
        midi.Note(start, beat / 2, CMidiWriter::DrumChannel, 36, 64);
        midi.Note(start + 2 * beat, beat / 2, CMidiWriter::DrumChannel, 36, 56);
        midi.Note(start + beat, beat / 2, CMidiWriter::DrumChannel, 37, 44);
        midi.Note(start + 3 * beat, beat / 2, CMidiWriter::DrumChannel, 37, 44);
    }
    u32 at = 4 * bar;
    for (const auto& note : tune)
    {
        const u32 length = note[1] * beat / 2;
        midi.Note(at, length - 6, Flute, note[0], 78);
        at += length;
    }
    return midi.Write(MusicBars * bar);
}

std::vector<u8> MakeMenuMusicBytes(const SDataProduct&)
{
    return ComposeMenuMusic();
}

CMwNod* MakeMenuMusicFile(CDataBuildContext&, const SDataProduct&)
{
    return new CPlugFileMidi;
}

// The music resource: the MIDI file by reference.
CMwNod* MakeMenuMusic(CDataBuildContext& context, const SDataProduct& product)
{
    CPlugFileMidi* file = context.FindAs<CPlugFileMidi>(EDataRoot::GameData, GetMenuMusicMidiFile());
    if (file == nullptr || file->GetFid() == nullptr)
    {
        std::fprintf(stderr, "salvorin2-data: %s needs its MIDI file %s\n", product.m_Path.c_str(),
                     GetMenuMusicMidiFile());
        return nullptr;
    }
    auto* music = new CPlugMusic;
    music->SetMusicFile(file);
    return music;
}
} // namespace

void AddDataProductsSounds(CDataProductList& list)
{
    AddGameDataProduct(list, EDataSave::Sample, GetMenuMusicMidiFile(), CPlugFileMidi::ClassId,
                       &MakeMenuMusicFile);
    list.back().m_MakeBytes = &MakeMenuMusicBytes;
    AddGameDataProduct(list, EDataSave::Knv, GetMenuMusicFile(), CPlugMusic::ClassId, &MakeMenuMusic);
    for (u32 sound = 0; sound < MenuSoundCount; ++sound)
    {
        AddGameDataProduct(list, EDataSave::Sample, GetMenuSampleFile(EMenuSound(sound)),
                           CPlugFileWav::ClassId, &MakeSampleFile, sound);
        list.back().m_MakeBytes = &MakeSampleBytes;
        AddGameDataProduct(list, EDataSave::Resource, GetMenuSoundFile(EMenuSound(sound)),
                           CPlugSound::ClassId, &MakeSound, sound);
    }
    for (u32 sound = 0; sound < RaceSoundCount; ++sound)
    {
        AddGameDataProduct(list, EDataSave::Sample, GetRaceSampleFile(ERaceSound(sound)),
                           CPlugFileWav::ClassId, &MakeSampleFile, sound);
        list.back().m_MakeBytes = &MakeRaceSampleBytes;
        AddGameDataProduct(list, EDataSave::Resource, GetRaceSoundFile(ERaceSound(sound)),
                           CPlugSound::ClassId, &MakeRaceSound, sound);
    }
    AddGameDataProduct(list, EDataSave::Sample, GetSandSampleFile(), CPlugFileWav::ClassId, &MakeSampleFile);
    list.back().m_MakeBytes = &MakeSandSampleBytes;
    AddGameDataProduct(list, EDataSave::Resource, GetSandSoundFile(), CPlugSound::ClassId, &MakeSandSound);
}

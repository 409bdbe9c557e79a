// The game's sounds: short samples synthesised here (22050 Hz, 16-bit mono)
// with the engine's generator at fixed seeds, each written as
// "OrqCommon\Media\Sound\<name>.wav" and wrapped by CPlugFileWav::CreateResource
// into the "<name>.Sound.Knv" the game's files refer to. The menus' three
// (MenuTables.h): the page-show chime, the up/down tick and the button click.
//
// The menu music: eight bars composed here on General MIDI instruments,
// written by the builder's MIDI writer as "OrqCommon\Media\Music\Menu.mid",
// and the music resource "Menu.Music.Knv" playing it (the main menu's Music,
// looping while the menu shows).
#include "DataProducts.h"
#include "MenuTables.h"
#include "MidiWriter.h"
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
}

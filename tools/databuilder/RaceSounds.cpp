#include "RaceSounds.h"

#include "scene/boat/BoatSounds.h"
#include "scene/toys/SceneToySandYacht.h"

const char* GetRaceSoundName(ERaceSound sound)
{
    static const char* const s_Names[RaceSoundCount] = {
        "BoatWind",  "BoatDeck",  "BoatMast", "BoatFlapping", "BoatSpiFlapping", "BoatContact", "BoatHoist",
        "BoatLower", "BoatWinch", "BoatGybe", "Gun"};
    return u32(sound) < RaceSoundCount ? s_Names[u32(sound)] : "";
}

std::string GetRaceSampleFile(ERaceSound sound)
{
    return std::string("OrqCommon\\Media\\Sound\\") + GetRaceSoundName(sound) + ".wav";
}

std::string GetRaceSoundFile(ERaceSound sound)
{
    return std::string("OrqCommon\\Media\\Sound\\") + GetRaceSoundName(sound) + ".Sound.Knv";
}

std::string GetSandSampleFile()
{
    return "Media\\Audio\\Sound\\SandSound.wav";
}

std::string GetSandSoundFile()
{
    return std::string("Media\\Audio\\Sound\\") + CSceneToySandYacht::SandSoundFile;
}

bool IsRaceSoundLoop(ERaceSound sound)
{
    switch (sound)
    {
    case ERaceSound::Wind:
    case ERaceSound::Deck:
    case ERaceSound::Mast:
    case ERaceSound::Flapping:
    case ERaceSound::SpiFlapping:
    case ERaceSound::Winch:
        return true;
    default:
        return false;
    }
}

// The local boat's loops play the whole race, together and near their full
// volume (the mast's creak always at it, the deck's wash and the wind from
// -6 dB up with the speed and the wind; a luffing sail's flapping and the
// winch over them): they are the bed, mastered low so that their sum stays
// far below full scale and near the loudness of the menus' music. The
// manoeuvres' one-shots stand a little above the bed; the gun, the start
// sequence's signal, well above it, with room left for the bed under it.
double GetRaceSoundPeak(ERaceSound sound)
{
    switch (sound)
    {
    case ERaceSound::Wind:
        return 0.12;
    case ERaceSound::Mast:
        return 0.07;
    case ERaceSound::Deck:
    case ERaceSound::Flapping:
    case ERaceSound::SpiFlapping:
        return 0.1;
    case ERaceSound::Winch:
        return 0.08;
    case ERaceSound::Hoist:
    case ERaceSound::Lower:
        return 0.16;
    case ERaceSound::Gybe:
        return 0.25;
    case ERaceSound::Contact:
        return 0.3;
    case ERaceSound::Gun:
        return 0.63;
    }
    return 0.0;
}

const std::vector<SBoatSoundSlot>& GetBoatSoundSlots()
{
    static const std::vector<SBoatSoundSlot> s_Slots = {
        {CBoatSounds::Slot_SoundWind, ERaceSound::Wind},
        {CBoatSounds::Slot_SoundContact, ERaceSound::Contact},
        {CBoatSounds::Slot_SoundHisserSpi, ERaceSound::Hoist},
        {CBoatSounds::Slot_SoundAffalerSpi, ERaceSound::Lower},
        {CBoatSounds::Slot_SoundHisserVoile, ERaceSound::Hoist},
        {CBoatSounds::Slot_SoundAffalerVoile, ERaceSound::Lower},
        {CBoatSounds::Slot_SoundFaseyage, ERaceSound::Flapping},
        {CBoatSounds::Slot_SoundFaseyageSpi, ERaceSound::SpiFlapping},
        {CBoatSounds::Slot_SoundWinch, ERaceSound::Winch},
        {CBoatSounds::Slot_SoundEmpannage, ERaceSound::Gybe},
        {CBoatSounds::Slot_SoundPont, ERaceSound::Deck},
        {CBoatSounds::Slot_SoundMat, ERaceSound::Mast},
    };
    return s_Slots;
}

// The race's sounds, synthesised by the Sounds group (ProductsSounds.cpp):
// the boats' sound set and the start gun. Each is a sample
// "OrqCommon\Media\Sound\<name>.wav" and the sound resource
// "OrqCommon\Media\Sound\<name>.Sound.Knv" the boat files (their
// CBoatSounds) and the regattas (their gun) refer to.
#pragma once

#include "foundation/base/MwTypes.h"

#include <string>
#include <vector>

enum class ERaceSound : u32
{
    Wind,        // the wind in the rig, a loop
    Deck,        // water along the hull, a loop
    Mast,        // the rig's creak, a loop
    Flapping,    // a luffing sail, a loop
    SpiFlapping, // a luffing spinnaker, a loop
    Contact,     // a collision's knock
    Hoist,       // a sail hoisted
    Lower,       // a sail lowered
    Winch,       // the winch's ratchet, a loop
    Gybe,        // the boom crossing over
    Gun,         // the start and penalty gun
};
constexpr u32 RaceSoundCount = 11;

// "BoatWind", "BoatDeck" ... "Gun".
const char* GetRaceSoundName(ERaceSound sound);
std::string GetRaceSampleFile(ERaceSound sound);
std::string GetRaceSoundFile(ERaceSound sound);
// Whether the game plays it looping (its end runs on into its start).
bool IsRaceSoundLoop(ERaceSound sound);
// The peak of its sample, a share of full scale: its place in the race's
// mix, where the game plays it at up to its full volume.
double GetRaceSoundPeak(ERaceSound sound);

// The slots of a boat's sound set (CBoatSounds) and the sound each holds;
// the slots not listed stay empty.
struct SBoatSoundSlot
{
    u32 m_Slot;
    ERaceSound m_Sound;
};
const std::vector<SBoatSoundSlot>& GetBoatSoundSlots();

// The land yacht's rolling sound, a loop in the second racing mode's sound
// folder: the sample "Media\Audio\Sound\SandSound.wav" and the resource
// "Media\Audio\Sound\SandSound.Sound.knv" the yacht loads by name.
std::string GetSandSampleFile();
std::string GetSandSoundFile();

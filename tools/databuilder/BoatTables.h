// The boats' hand-written tables of data/: per boat class its hull and rig
// sizes, its polar and heel parameters and its tuning (BoatClasses.tsv), and
// per catalogue boat its hull and sail colours (BoatColours.tsv). From them
// the builder makes the class solids, the polar and heel texts and the boat
// files.
#pragma once

#include "BoatCatalogue.h"

#include "foundation/base/MwTypes.h"

#include <map>
#include <string>

struct SBoatClassSpec
{
    // The class's word in file names ("Acc", "Open60" ...).
    std::string m_Word;
    // Hull, in world units (metres): overall length and beam, deck height
    // above the waterline, keel depth below it.
    f32 m_Length = 0.f, m_Beam = 0.f, m_Freeboard = 0.f, m_Draft = 0.f;
    // Rig: mast height above the deck, boom length, headsail luff height and
    // foot, spinnaker width and height.
    f32 m_MastHeight = 0.f, m_BoomLength = 0.f, m_JibHeight = 0.f, m_JibFoot = 0.f;
    f32 m_SpiWidth = 0.f, m_SpiHeight = 0.f;
    // Polar: the boat speed (polar unit) the best point of sail tends to in a
    // strong wind, the wind speed over which it builds up, the dead angle
    // around the wind (degrees) and the largest heel of the heel curve
    // (degrees).
    f32 m_MaxSpeed = 0.f, m_WindScale = 0.f, m_DeadAngle = 0.f, m_MaxHeel = 0.f;
    // Tuning (CBoatParam).
    f32 m_InertieBateau = 0.f, m_InertieBateauDeceleration = 0.f, m_RayonGirationMin = 0.f;
    f32 m_CameraFollowBack = 0.f, m_CameraFollowHigh = 0.f, m_CameraFollowMinZoom = 0.f;
    f32 m_IndicatorHeight = 0.f;
    // The crew on deck: 1 to 5 (helm, bowman, trimmer, grinder, mainsail
    // trimmer, in that order).
    f32 m_Crew = 0.f;
};

struct SBoatColours
{
    // r, g, b in [0, 1].
    f32 m_Hull[3] = {1.f, 1.f, 1.f};
    f32 m_Sails[3] = {1.f, 1.f, 1.f};
};

struct SBoatTables
{
    SBoatCatalogue m_Catalogue;
    SBoatClassSpec m_Classes[SBoatCatalogue::ClassCount];
    std::map<std::string, SBoatColours> m_Colours;
};

// Parses BoatClasses.tsv: lines "key TAB value of class 0 TAB ... class 3";
// "Word" gives file-safe words, every other key a positive number. False
// with the line and reason for an unknown, repeated or missing key, a wrong
// field count, a bad number or an unsafe or repeated word.
bool ParseBoatClasses(const std::string& table, SBoatClassSpec (&out)[SBoatCatalogue::ClassCount],
                      std::string& error);

// Parses BoatColours.tsv: lines "name TAB hull RRGGBB TAB sails RRGGBB". False
// for a malformed line, a bad colour or a name given twice.
bool ParseBoatColours(const std::string& table, std::map<std::string, SBoatColours>& out, std::string& error);

// All three tables of the folder, checked against one another (every
// catalogue boat has its colours, no colour line names an unknown boat).
bool ReadBoatTables(const std::string& folder, SBoatTables& out, std::string& error);

// The "VPP_FILE2" text of a class: four tables (sail sets 1 to 4), each a
// curve per tabulated wind speed over the angles 0 to 2 pi, symmetric about
// pi, zero head to wind and rising straight to the dead angle's edge.
std::string FormatBoatPolar(const SBoatClassSpec& spec);
// The "GITE_CURVE" text of a class: heel by the wind's angle to the bow,
// 0 to pi, in radians.
std::string FormatHeelCurve(const SBoatClassSpec& spec);
// The boat speed of the polar (polar unit) for a sail set 1..4 at a wind
// angle in degrees (0..180) and wind speed.
f32 BoatPolarSpeed(const SBoatClassSpec& spec, u32 sailSet, f32 degrees, f32 windSpeed);

// The wind speeds the polar tabulates (around the game's strengths).
constexpr f32 BoatPolarWinds[] = {4.f, 8.f, 13.f, 18.f, 23.f, 28.f, 35.f};

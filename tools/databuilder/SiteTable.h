// The hand-written table of the Cowes site, data/Weathers.tsv: how each of
// the four weathers looks (sky, sun, ambient light, fog, clear colour, sea)
// and the swells of the sea at each wind force.
//
// One line per value, fields separated by TABs, "C" locale numbers; empty
// lines and lines starting with '#' are skipped:
//   <weather> <key> <numbers...>   weather Sunny, Stormy, Rainy or Cloudy
//   Swell <name> <length across> <length along> <speed> <angle> <floats boats>
//         <amplitude at force 3> ... <amplitude at force 7>
// Each weather gives every key once: SkyTop, SkyHorizon, LightColor, Ambient,
// ClearColor, SeaColor (r g b), LightDirection (x y z), Fog (r g b start end
// density), Foam (share) and Veil (r g b share). The swells are the three of s_SiteSwellNames,
// each once.
//   Site <name> <swell scale>   one line per racing site of s_SiteNames:
//         its swell tables' amplitudes are the swells' times the scale.
#pragma once

#include "foundation/base/MwTypes.h"

#include <array>
#include <string>

// The racing sites in the race description's order (its site index): the
// names of their folders and of their menu miniatures.
inline constexpr u32 SiteCount = 5;
inline constexpr const char* s_SiteNames[SiteCount] = {"Cowes", "Auckland", "LaTrinite", "SanFrancisco",
                                                       "PortoCervo"};

// The weathers in the race description's order (1 to 4).
inline constexpr u32 SiteWeatherCount = 4;
inline constexpr const char* s_SiteWeatherWords[SiteWeatherCount] = {"Sunny", "Stormy", "Rainy", "Cloudy"};
// Whether it rains in the weather (index 0 to 3): the race set-up drops the
// rain and spreads the veil in "Stormy" and "Rainy".
inline constexpr bool SiteWeatherRains(u32 weather)
{
    return weather == 1 || weather == 2;
}
// Wind forces 3 to 7.
inline constexpr u32 SiteForceCount = 5;
inline constexpr u32 SiteFirstForce = 3;

struct SSiteColor
{
    f32 r = 0.f, g = 0.f, b = 0.f;
};

struct SSiteWeather
{
    SSiteColor m_SkyTop;     // the sky overhead
    SSiteColor m_SkyHorizon; // the sky at the horizon
    // The way the sunlight travels (unit length, pointing down).
    f32 m_LightDirection[3] = {0.f, -1.f, 0.f};
    SSiteColor m_LightColor;
    SSiteColor m_Ambient;
    SSiteColor m_FogColor;
    // Linear fog: start and end as fractions of the camera's far distance.
    f32 m_FogStart = 0.f;
    f32 m_FogEnd = 1.f;
    f32 m_FogDensity = 1.f;
    SSiteColor m_ClearColor;
    SSiteColor m_SeaColor;
    // The share of the foam texture covered with foam (0 to 1).
    f32 m_Foam = 0.f;
    // The rain's grey veil over the picture in a weather with rain: its
    // colour and how much of the picture it covers (0 to 1).
    SSiteColor m_VeilColor;
    f32 m_VeilShare = 0.f;
};

// The swells every table holds ("Long", "Short") and the one the "Insane"
// tables add ("Chop").
inline constexpr u32 SiteSwellCount = 3;
inline constexpr const char* s_SiteSwellNames[SiteSwellCount] = {"Long", "Short", "Chop"};
inline constexpr u32 SiteSwellChop = 2;

struct SSiteSwell
{
    f32 m_RepresentedX = 100.f; // world length across the crests
    f32 m_RepresentedZ = 100.f; // world length along the travel
    f32 m_Speed = 10.f;
    f32 m_DeltaWindAngle = 0.f; // degrees off the wind
    u32 m_UsedForAssiette = 1;  // the boats float on it
    std::array<f32, SiteForceCount> m_Amplitudes{};
};

struct SSiteTable
{
    std::array<SSiteWeather, SiteWeatherCount> m_Weathers;
    std::array<SSiteSwell, SiteSwellCount> m_Swells;
    // Per racing site, the scale of its swells' amplitudes.
    std::array<f32, SiteCount> m_SwellScales{};
};

// The index of a racing site's name in s_SiteNames, or -1.
s32 FindSiteIndex(const std::string& name);

// Reads the table; false with a message naming the line and the fault.
bool ParseSiteTable(const std::string& text, SSiteTable& out, std::string& error);

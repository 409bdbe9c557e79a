// The course layouts of data/Courses.tsv: the eight regattas of a site (four
// length words, each a fleet race and a match race), the marks of each race
// kind, and how far each racing site turns the wind (and with it the whole
// course and the current). A course is laid out in the wind's frame: "up" runs from the
// start line's middle towards the wind (a boat heading the wind's direction
// d faces (-sin d, 0, cos d)), "across" to the port hand of a boat sailing
// up (cos d, 0, sin d).
#pragma once

#include "SiteTable.h"
#include "foundation/base/MwTypes.h"

#include <array>

#include <string>
#include <vector>

enum class ECourseKind : u32
{
    Fleet,
    MatchRace,
};

// One mark of a race kind, in course order.
struct SCourseMark
{
    u32 m_Side = 0;        // EOrqCourseComponentSide: 0 Left, 1 Right
    f32 m_Across = 0.f;    // metres to port of the line's middle
    f32 m_BeatShare = 0.f; // share of the beat up the wind
    f32 m_Up = 0.f;        // metres up the wind added to it
};

struct SCourse
{
    std::string m_Length; // "Short", "Medium", "Long", "Very_Long"
    ECourseKind m_Kind = ECourseKind::Fleet;
    f32 m_WindDirection = 0.f;    // degrees
    f32 m_Beat = 0.f;             // metres from the line's middle to the windward mark
    f32 m_LineLength = 0.f;       // both lines, metres
    f32 m_FinishShare = 0.f;      // the finish line's share of the beat up the wind
    f32 m_CurrentDirection = 0.f; // degrees
    f32 m_CurrentSpeed = 0.f;
};

struct SCourseTable
{
    static constexpr u32 LengthCount = 4;
    std::vector<SCourse> m_Courses;      // in table order
    std::vector<SCourseMark> m_Marks[2]; // by ECourseKind
    // Per racing site (s_SiteNames), degrees added to the wind's and the
    // current's directions.
    std::array<f32, SiteCount> m_SiteTurns{};
};

// The course as the site sails it: the wind and the current turned by the
// site's turn (a turn of 0 leaves them exactly as they are).
SCourse TurnCourseForSite(const SCourse& course, f32 turn);

// The length words in growing order.
const char* GetCourseLengthWord(u32 index);
// "_Fleet" or "_MR".
const char* GetCourseKindSuffix(ECourseKind kind);
// The regatta's file name: length word, kind suffix, ".Regatta.Knv".
std::string GetCourseFileName(const SCourse& course);

// Parses the table. Lines (TAB-separated, '#' comments and empty lines
// skipped):
//   course  length  kind  wind  beat  line  finish  current-direction  current-speed
//   mark    kind    side  across  beat-share  up
//   site    name    turn
// False with the line's number and reason on a malformed line; false too
// when a length and kind is missing or given twice, when beats do not grow
// from "Short" to "Very_Long" within a kind, when a match race has not
// exactly two marks or a fleet race fewer than three (a fleet course of two
// marks would have the six components of a match race), when the first mark
// is not up the wind within 5 degrees of the line's middle, or when a
// course's finish line does not lie between its last two marks; false too
// when a site of s_SiteNames has no line or two, or its turn is not 0 up to
// 360 degrees.
bool ParseCourseTable(const std::string& table, SCourseTable& out, std::string& error);

struct SCoursePoint
{
    u32 m_Type = 0; // EOrqCourseComponentType: 0 Start, 1 In, 2 End
    u32 m_Side = 0;
    f32 m_X = 0.f;
    f32 m_Z = 0.f;
    bool m_Committee = false; // the committee boat, else a buoy
};

// The course components in course order, in world (x, z): Start Left (a
// buoy), Start Right (the committee boat), the marks, End Left, End Right.
// The start line lies across the wind through the origin, its Left end to
// port; the finish line across the wind at its share of the beat, crossed
// going down the wind, so its Left end lies to starboard of a boat sailing
// up.
std::vector<SCoursePoint> LayOutCourse(const SCourseTable& table, const SCourse& course);

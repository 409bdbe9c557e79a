/*
 * Reads the course table and lays its courses out in the world. ParseCourseTable resets its output
 * and fills courses, per-kind marks and site turns line by line with per-line checks. It then runs
 * the checks that need the whole table: CheckCourses, then CheckSites. LayOutCourse rotates a
 * course's (across, up) points through the wind's direction into world (x, z), and
 * TurnCourseForSite shifts wind and current by a site's turn beforehand.
 */
#include "CourseTable.h"

#include "DataTable.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <sstream>

namespace
{
// This order gives the length index used by the checks and GetCourseLengthWord; beats must grow
// along it.
const char* const s_LengthWords[SCourseTable::LengthCount] = {"Short", "Medium", "Long", "Very_Long"};

constexpr f32 DegToRad = std::numbers::pi_v<f32> / 180.f;
// The first mark's bearing from the line's middle may leave the wind by this
// much at most (degrees).
constexpr f32 FirstMarkTolerance = 5.f;

// Prefixes the reason with the file name and line; the parser returns its result on failure.
bool FailCourses(std::string& error, u32 line, const std::string& reason)
{
    return DataTableFail(error, "Courses.tsv", line, reason);
}

// Exact, case-sensitive words; on an unknown word out is left untouched.
bool ParseKind(const std::string& text, ECourseKind& out)
{
    if (text == "Fleet")
        out = ECourseKind::Fleet;
    else if (text == "MR")
        out = ECourseKind::MatchRace;
    else
        return false;
    return true;
}

// -1 for an unknown word; the parser rejects those, so CheckCourses can index by it directly.
s32 LengthIndex(const std::string& word)
{
    for (u32 i = 0; i < SCourseTable::LengthCount; ++i)
        if (word == s_LengthWords[i])
            return static_cast<s32>(i);
    return -1;
}

// Metres up the wind: with a beat of 1000, share 1 and up 0 gives 1000, while share 0 and up -50
// puts a mark 50 behind the line.
f32 MarkUp(const SCourseMark& mark, const SCourse& course)
{
    return mark.m_BeatShare * course.m_Beat + mark.m_Up;
}

// The course's checks once the whole table is read.
bool CheckCourses(const SCourseTable& table, std::string& error)
{
    // Duplicates were rejected while parsing, so each cell is set at most once; a null cell is a
    // missing course.
    const SCourse* found[2][SCourseTable::LengthCount] = {};
    for (const SCourse& course : table.m_Courses)
        found[static_cast<u32>(course.m_Kind)][LengthIndex(course.m_Length)] = &course;
    for (u32 kind = 0; kind < 2; ++kind)
    {
        const char* suffix = GetCourseKindSuffix(static_cast<ECourseKind>(kind));
        for (u32 length = 0; length < SCourseTable::LengthCount; ++length)
        {
            if (!found[kind][length])
            {
                error = std::string("Courses.tsv: no course ") + s_LengthWords[length] + suffix;
                return false;
            }
            // Strictly growing: a Medium beat equal to Short's fails.
            if (length > 0 && found[kind][length]->m_Beat <= found[kind][length - 1]->m_Beat)
            {
                error = std::string("Courses.tsv: the beat of ") + s_LengthWords[length] + suffix +
                        " is not longer than that of " + s_LengthWords[length - 1] + suffix;
                return false;
            }
        }
        const std::vector<SCourseMark>& marks = table.m_Marks[kind];
        const bool match = kind == static_cast<u32>(ECourseKind::MatchRace);
        // Checked before the per-course loop, which reads marks[0] and marks[size - 2] and so
        // needs at least two marks.
        if (match ? marks.size() != 2 : marks.size() < 3)
        {
            error = std::string("Courses.tsv: ") +
                    (match ? "a match race needs exactly two marks, "
                           : "a fleet race needs at least three marks, ") +
                    std::to_string(marks.size()) + " given";
            return false;
        }
        for (u32 length = 0; length < SCourseTable::LengthCount; ++length)
        {
            const SCourse& course = *found[kind][length];
            const std::string name = course.m_Length + suffix;
            const f32 up = MarkUp(marks[0], course);
            // Angle off the wind: up 1000 with across 80 gives about 4.6 degrees and passes,
            // across 100 about 5.7 and fails; a mark at or behind the line always fails.
            if (up <= 0.f || std::atan2(std::fabs(marks[0].m_Across), up) > FirstMarkTolerance * DegToRad)
            {
                error = "Courses.tsv: the first mark of " + name + " is not up the wind of the start line";
                return false;
            }
            // On the last lap boats head for the last mark from the one
            // before it: the finish line must lie across that leg.
            const f32 finish = course.m_FinishShare * course.m_Beat;
            const f32 last = MarkUp(marks[marks.size() - 1], course);
            const f32 before = MarkUp(marks[marks.size() - 2], course);
            // Strictly between: beat 1000 with finish share 0.3 is 300 up, which passes for a last
            // mark at 100 and one before at 1000, but fails for a last mark at 300.
            if (!(finish > last && finish < before))
            {
                error =
                    "Courses.tsv: the finish line of " + name + " does not lie between its last two marks";
                return false;
            }
        }
    }
    return true;
}

bool CheckSites(const bool (&seen)[SiteCount], std::string& error)
{
    for (u32 site = 0; site < SiteCount; ++site)
        if (!seen[site])
        {
            error = std::string("Courses.tsv: no site ") + s_SiteNames[site];
            return false;
        }
    return true;
}
} // namespace

const char* GetCourseLengthWord(u32 index)
{
    return index < SCourseTable::LengthCount ? s_LengthWords[index] : "";
}

const char* GetCourseKindSuffix(ECourseKind kind)
{
    return kind == ECourseKind::MatchRace ? "_MR" : "_Fleet";
}

SCourse TurnCourseForSite(const SCourse& course, f32 turn)
{
    SCourse turned = course;
    if (turn != 0.f)
    {
        // Both terms are in [0, 360), so the sum is below 720 and fmod brings it back: wind 300
        // turned by 90 gives 30.
        turned.m_WindDirection = std::fmod(course.m_WindDirection + turn, 360.f);
        turned.m_CurrentDirection = std::fmod(course.m_CurrentDirection + turn, 360.f);
    }
    return turned;
}

std::string GetCourseFileName(const SCourse& course)
{
    // A Short match race gives "Short_MR.Regatta.Knv"; the duplicate message names courses this
    // way too.
    return course.m_Length + GetCourseKindSuffix(course.m_Kind) + ".Regatta.Knv";
}

bool ParseCourseTable(const std::string& table, SCourseTable& out, std::string& error)
{
    // A failed parse leaves out holding what was read before the failing line.
    out = SCourseTable();
    bool sitesSeen[SiteCount] = {};
    for (const SDataTableLine& split : SplitDataTable(table))
    {
        const u32 number = split.m_Number;
        const std::vector<std::string>& fields = split.m_Fields;
        if (fields[0] == "course")
        {
            SCourse course;
            f32 values[6];
            // Field count and all six numbers are checked first, so either fault gets the same
            // message.
            bool numbers = fields.size() == 9;
            for (u32 i = 0; numbers && i < 6; ++i)
                numbers = ParseDataReal(fields[3 + i], values[i]);
            if (!numbers)
                return FailCourses(
                    error, number,
                    "expected course, length, kind, wind, beat, line, finish, current direction "
                    "and current speed separated by TABs");
            course.m_Length = fields[1];
            if (LengthIndex(course.m_Length) < 0)
                return FailCourses(error, number,
                                   "\"" + fields[1] + "\" is not Short, Medium, Long or Very_Long");
            if (!ParseKind(fields[2], course.m_Kind))
                return FailCourses(error, number, "\"" + fields[2] + "\" is not Fleet or MR");
            course.m_WindDirection = values[0];
            course.m_Beat = values[1];
            course.m_LineLength = values[2];
            // The finish share gets no range here; CheckCourses bounds it against the marks.
            course.m_FinishShare = values[3];
            course.m_CurrentDirection = values[4];
            course.m_CurrentSpeed = values[5];
            if (course.m_WindDirection < 0.f || course.m_WindDirection >= 360.f ||
                course.m_CurrentDirection < 0.f || course.m_CurrentDirection >= 360.f)
                return FailCourses(error, number, "directions are degrees from 0 up to 360");
            if (course.m_Beat <= 0.f || course.m_LineLength <= 0.f)
                return FailCourses(error, number, "the beat and the line length must be above 0");
            if (course.m_CurrentSpeed < 0.f || course.m_CurrentSpeed > 1.f)
                return FailCourses(error, number, "the current's speed must be 0 to 1 (a weak current)");
            for (const SCourse& other : out.m_Courses)
                if (other.m_Length == course.m_Length && other.m_Kind == course.m_Kind)
                    return FailCourses(error, number, "course " + GetCourseFileName(course) + " given twice");
            out.m_Courses.push_back(course);
        }
        else if (fields[0] == "mark")
        {
            SCourseMark mark;
            ECourseKind kind = ECourseKind::Fleet;
            if (fields.size() != 6 || !ParseDataReal(fields[3], mark.m_Across) ||
                !ParseDataReal(fields[4], mark.m_BeatShare) || !ParseDataReal(fields[5], mark.m_Up))
                return FailCourses(error, number,
                                   "expected mark, kind, side, across, beat share and up separated by TABs");
            if (!ParseKind(fields[1], kind))
                return FailCourses(error, number, "\"" + fields[1] + "\" is not Fleet or MR");
            if (fields[2] == "Left")
                mark.m_Side = 0;
            else if (fields[2] == "Right")
                mark.m_Side = 1;
            else
                return FailCourses(error, number, "\"" + fields[2] + "\" is not Left or Right");
            // Table order within a kind is the course order; fleet and match lines may interleave.
            out.m_Marks[static_cast<u32>(kind)].push_back(mark);
        }
        else if (fields[0] == "site")
        {
            f32 turn = 0.f;
            if (fields.size() != 3 || !ParseDataReal(fields[2], turn))
                return FailCourses(error, number, "expected site, name and turn separated by TABs");
            const s32 site = FindSiteIndex(fields[1]);
            if (site < 0)
                return FailCourses(error, number, "\"" + fields[1] + "\" is not a racing site");
            if (sitesSeen[site])
                return FailCourses(error, number, "site " + fields[1] + " given twice");
            if (turn < 0.f || turn >= 360.f)
                return FailCourses(error, number, "a site's turn is degrees from 0 up to 360");
            out.m_SiteTurns[site] = turn;
            sitesSeen[site] = true;
        }
        else
            return FailCourses(error, number,
                               "a line starts with course, mark or site, not \"" + fields[0] + "\"");
    }
    // && keeps the first failing check's message.
    return CheckCourses(out, error) && CheckSites(sitesSeen, error);
}

std::vector<SCoursePoint> LayOutCourse(const SCourseTable& table, const SCourse& course)
{
    // Up is (-sin d, cos d) and across (cos d, sin d) in (x, z): with d = 90 a point 100 up lands
    // at x = -100, z = 0.
    const f32 d = course.m_WindDirection * DegToRad;
    const f32 c = std::cos(d);
    const f32 s = std::sin(d);
    auto point = [&](u32 type, u32 side, f32 across, f32 up, bool committee)
    {
        SCoursePoint p;
        p.m_Type = type;
        p.m_Side = side;
        p.m_X = across * c - up * s;
        p.m_Z = across * s + up * c;
        p.m_Committee = committee;
        return p;
    };
    const f32 half = 0.5f * course.m_LineLength;
    std::vector<SCoursePoint> points;
    // With a 200 line and wind 0, Start Left lies at x = 100 (port) and the committee boat at x =
    // -100.
    points.push_back(point(0, 0, half, 0.f, false));
    points.push_back(point(0, 1, -half, 0.f, true));
    for (const SCourseMark& mark : table.m_Marks[static_cast<u32>(course.m_Kind)])
        points.push_back(point(1, mark.m_Side, mark.m_Across, MarkUp(mark, course), false));
    const f32 finish = course.m_FinishShare * course.m_Beat;
    // The finish is crossed going down the wind, so its Left end takes the -half side.
    points.push_back(point(2, 0, -half, finish, false));
    points.push_back(point(2, 1, half, finish, false));
    return points;
}

#include "foundation/base/MwAssert.h"

#include "foundation/base/ExceptionReport.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/Log.h"
#include "platform/DebugOutput.h"

#include <new>

namespace
{
// One assertion site. Sites are ordered by line, then by file address.
struct CMwAssertSite
{
    const char* m_File;
    u32 m_Line;
    u32 m_Counter;
};

// A new site starts at 3 and each further failure adds 2; a site is reported
// while its counter is at most 11, that is its first five failures.
constexpr u32 SiteFirstCounter = 3;
constexpr u32 SiteCounterStep = 2;
constexpr u32 SiteLastReported = 11;

// Owns the site table: created on the first assertion, freed at exit.
struct CAssertSites
{
    CFastBuffer<CMwAssertSite>* m_Table = nullptr;
    bool m_Destroyed = false;

    ~CAssertSites()
    {
        delete m_Table;
        m_Table = nullptr;
        m_Destroyed = true;
    }
};

CAssertSites s_Sites;

bool SiteLess(const CMwAssertSite& site, const char* file, u32 line)
{
    if (site.m_Line != line)
        return site.m_Line < line;
    return reinterpret_cast<uptr>(site.m_File) < reinterpret_cast<uptr>(file);
}

// Counts one failure of the site; true when it is to be reported.
bool CountSiteFailure(const char* file, u32 line)
{
    if (s_Sites.m_Destroyed)
        return true;
    try
    {
        if (s_Sites.m_Table == nullptr)
        {
            auto* table = new CFastBuffer<CMwAssertSite>();
            table->Reserve(1);
            s_Sites.m_Table = table;
        }
        CFastBuffer<CMwAssertSite>& table = *s_Sites.m_Table;

        // Binary search for the first site not below {line, file}.
        u32 low = 0;
        u32 high = table.GetCount();
        while (low < high)
        {
            const u32 middle = low + (high - low) / 2;
            if (SiteLess(table[middle], file, line))
                low = middle + 1;
            else
                high = middle;
        }

        if (low < table.GetCount() && table[low].m_Line == line && table[low].m_File == file)
        {
            CMwAssertSite& site = table[low];
            // Once past the limit the counter stays put (it would wrap after
            // two billion failures and report the site again).
            if (site.m_Counter <= SiteLastReported)
                site.m_Counter += SiteCounterStep;
            return site.m_Counter <= SiteLastReported;
        }

        // A new site at its sorted place; the records after it move up by one.
        table.AddUninit();
        for (u32 i = table.GetCount() - 1; i > low; --i)
            table[i] = table[i - 1];
        table[low] = CMwAssertSite{file, line, SiteFirstCounter};
        return true;
    }
    catch (const std::bad_alloc&)
    {
        // Without a table every assertion is reported.
        return true;
    }
}
} // namespace

void ReportAssert(const char* file, u32 line, const char* text, const char* callerFile, u32 callerLine)
{
    if (!CountSiteFailure(file, line))
        return;

    CFastString report;
    report.Format("Assert Failed in %s Line %d", file, static_cast<s32>(line));
    if (callerFile != nullptr)
        report.AppendFormat("\r\n\tCalled from %s line %d", callerFile, static_cast<s32>(callerLine));
    if (text != nullptr)
        report.AppendFormat("\r\n\t=> %s", text);

    LogLine.Clear();
    LogLine.Append(report);
    LogLine.Append("\r\n");
    LogWriteToFile();

    PlatformDebugOutput(report.GetText());
    PlatformDebugOutput("\r\n");

    PrintCallStack(__builtin_frame_address(0), true, true);
}

void MwAssertFailed(const char* file, u32 line)
{
    ReportAssert(file, line, nullptr, nullptr, 0);
}

void MwAssertFailed(const char* file, u32 line, const char* text)
{
    ReportAssert(file, line, text, nullptr, 0);
}

void MwAssertFailed(const char* file, u32 line, const char* callerFile, u32 callerLine)
{
    ReportAssert(file, line, nullptr, callerFile, callerLine);
}

void ResetAssertSites()
{
    delete s_Sites.m_Table;
    s_Sites.m_Table = nullptr;
}

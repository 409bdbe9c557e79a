/*
 * Holds the process-wide list of language tables and a pointer to the current one.
 * BuildBuiltInTables empties the list, then fills, checks and registers the built-in tables.
 * ChooseAtStart then picks the current table: the system language first, then a stored registry
 * choice, then Polski. Lookups compare names ignoring case and stop at the first match.
 */
#include "regatta/OrqLanguages.h"

#include "foundation/base/FastString.h"
#include "foundation/base/Log.h"
#include "platform/Registry.h"
#include "platform/SystemLanguage.h"

#include <string>

COrqLanguages& COrqLanguages::Get()
{
    static COrqLanguages s_Languages;
    return s_Languages;
}

void COrqLanguages::Register(std::unique_ptr<COrqLanguage> language)
{
    // A null record is ignored. Once MaxLanguages records are held, a refused record is destroyed
    // along with the parameter.
    if (!language || m_Count >= MaxLanguages)
        return;
    m_Languages[m_Count++] = std::move(language);
}

COrqLanguage* COrqLanguages::Find(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    const CFastString wanted(name);
    for (u32 i = 0; i < m_Count; ++i)
    {
        if (CFastString(m_Languages[i]->GetName()).CompareNoCase(wanted) == 0)
            return m_Languages[i].get();
    }
    return nullptr;
}

COrqLanguage* COrqLanguages::Select(const char* name)
{
    COrqLanguage* language = Find(name);
    if (language != nullptr)
        m_Current = language;
    return language;
}

void COrqLanguages::Clear()
{
    // Cleared before the records so the current pointer never refers to a table that the loop
    // below destroys.
    m_Current = nullptr;
    for (u32 i = 0; i < m_Count; ++i)
        m_Languages[i].reset();
    m_Count = 0;
}

void COrqLanguages::BuildBuiltInTables()
{
    Clear();
    struct SBuiltIn
    {
        const char* m_Name;
        void (*m_Fill)(COrqLanguage&);
    };
    for (const SBuiltIn& builtIn : {SBuiltIn{"English", &OrqFillEnglish}, SBuiltIn{"Polski", &OrqFillPolish}})
    {
        // The registry was just emptied, so this only skips a name repeated within this list.
        if (Find(builtIn.m_Name) != nullptr)
            continue;
        auto language = std::make_unique<COrqLanguage>();
        language->SetName(builtIn.m_Name);
        builtIn.m_Fill(*language);
        language->CheckComplete();
        Register(std::move(language));
    }
    ChooseAtStart();
}

void COrqLanguages::ChooseFromSystem()
{
    const char* name = "English";
    // Only the low ten bits of the system value are compared; any value not listed keeps English.
    switch (PlatformSystemPrimaryLanguage() & 0x3FF)
    {
    case 7:
        name = "Deutsch";
        break;
    case 10:
        name = "Espa\xF1ol";
        break;
    case 12:
        name = "Fran\xE7"
               "ais";
        break;
    case 16:
        name = "Italiano";
        break;
    case 21:
        name = "Polski";
        break;
    default:
        break;
    }
    // A chosen name with no registered table falls back to Polski.
    if (Select(name) == nullptr)
        Select("Polski");
}

void COrqLanguages::ChooseAtStart()
{
    ChooseFromSystem();
    std::string value;
    // The stored choice replaces the system one only when it names a registered table; otherwise
    // Select leaves the current one unchanged.
    if (PlatformRegQueryText(OrqRegistryKey, "Language", value))
        Select(value.c_str());
    if (m_Current == nullptr)
        Select("Polski");
}

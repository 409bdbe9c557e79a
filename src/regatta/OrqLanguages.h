// COrqLanguages: the registry of the language tables (one global object that
// exists before any game object) and the current language. The built-in
// tables are built and the language chosen once at start-up, before any text
// is asked for; the registry releases the tables at exit.
#pragma once

#include "foundation/base/MwTypes.h"
#include "regatta/OrqLanguage.h"

#include <memory>

class COrqLanguages
{
public:
    static constexpr u32 MaxLanguages = 256;

    static COrqLanguages& Get();

    // Appends the record (the registry owns it from then on); refused
    // (record deleted) when 256 are registered.
    void Register(std::unique_ptr<COrqLanguage> language);
    // The first record whose name equals name ignoring case, or null.
    COrqLanguage* Find(const char* name) const;
    // Makes the named record current when it is registered; answers it, or
    // null (the current language unchanged).
    COrqLanguage* Select(const char* name);
    COrqLanguage* GetCurrent() const { return m_Current; }
    u32 GetCount() const { return m_Count; }
    // Releases every record, no language current.
    void Clear();

    // Empties the registry, registers "English" and "Polski" (each checked
    // for unassigned slots), then ChooseAtStart.
    void BuildBuiltInTables();
    // The system language's table ("Polski" when that one is not
    // registered), then the registry value "Language" when it names a
    // registered table, then "Polski" if none is current yet.
    void ChooseAtStart();
    void ChooseFromSystem();

private:
    std::unique_ptr<COrqLanguage> m_Languages[MaxLanguages];
    u32 m_Count = 0;
    COrqLanguage* m_Current = nullptr;
};

// The registry key of the game's settings (the current user's).
inline constexpr const char* OrqRegistryKey = "Software\\Morvane\\Salvorin 2";

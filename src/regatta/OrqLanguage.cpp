/*
 * Keeps one language's slot texts with an assigned flag each, answers the "Undefined string"
 * fallback for a slot out of range, unassigned or null, and lists unassigned slots on the debug
 * output.
 */
#include "regatta/OrqLanguage.h"

#include "platform/DebugOutput.h"
#include "regatta/OrqLanguages.h"

#include <cstdio>

COrqLanguage::COrqLanguage() : m_Strings{}, m_Assigned{}, m_Name("") {}

void COrqLanguage::SetString(u32 slot, const char* text)
{
    if (slot >= SlotCount)
        return;
    m_Strings[slot] = text;
    m_Assigned[slot] = 1;
}

void COrqLanguage::SetName(const char* name)
{
    // Keeps m_Name non-null, since CheckComplete passes it to %s.
    m_Name = name != nullptr ? name : "";
}

const char* COrqLanguage::GetText(u32 slot) const
{
    // A slot set to null counts as assigned yet still falls back here.
    if (!IsAssigned(slot) || m_Strings[slot] == nullptr)
        return UndefinedText;
    return m_Strings[slot];
}

void COrqLanguage::CheckComplete() const
{
    for (u32 slot = 0; slot < SlotCount; ++slot)
    {
        if (m_Assigned[slot] != 0)
            continue;
        char line[256];
        std::snprintf(line, sizeof line, "LOCALIZATION ERROR : string %d not assigned in language %s\n",
                      static_cast<int>(slot), m_Name);
        PlatformDebugOutput(line);
    }
}

const char* COrqLanguage::GetString(u32 slot)
{
    const COrqLanguage* current = COrqLanguages::Get().GetCurrent();
    return current != nullptr ? current->GetText(slot) : UndefinedText;
}

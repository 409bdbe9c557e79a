// COrqLanguage: one language's table of the texts the game shows from its
// own code, 123 numbered slots of constant 8-bit texts (the language's code
// page) and the language's name. Built once at start-up, never changed after.
// GetString answers the current language's text (COrqLanguages).
#pragma once

#include "foundation/base/MwTypes.h"

class COrqLanguage
{
public:
    static constexpr u32 SlotCount = 123;
    static constexpr const char* UndefinedText = "Undefined string";

    COrqLanguage();

    // Stores the text (which must outlive the record) and marks the slot
    // assigned; a slot outside 0..122 is ignored.
    void SetString(u32 slot, const char* text);
    void SetName(const char* name);
    const char* GetName() const { return m_Name; }
    bool IsAssigned(u32 slot) const { return slot < SlotCount && m_Assigned[slot] != 0; }
    // This table's text; "Undefined string" for a slot outside 0..122 or
    // not assigned.
    const char* GetText(u32 slot) const;
    // One line on the debug output for each slot not assigned:
    // "LOCALIZATION ERROR : string %d not assigned in language %s\n".
    void CheckComplete() const;

    // The current language's text of the slot; "Undefined string" when no
    // language is current.
    static const char* GetString(u32 slot);

private:
    const char* m_Strings[SlotCount];
    u8 m_Assigned[SlotCount];
    const char* m_Name;
};

// The built-in tables' texts, slot by slot.
void OrqFillEnglish(COrqLanguage& language);
void OrqFillPolish(COrqLanguage& language);

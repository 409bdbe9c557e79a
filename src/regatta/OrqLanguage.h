// COrqLanguage: one language's table of the texts the game shows from its
// own code, 130 numbered slots of constant 8-bit texts (the language's code
// page) and the language's name. Slots 123 to 129 are the network pages'
// and the results panel's own lines (see the slot names below). Built once at start-up, never changed after.
// GetString answers the current language's text (COrqLanguages).
#pragma once

#include "foundation/base/MwTypes.h"

class COrqLanguage
{
public:
    static constexpr u32 SlotCount = 130;
    // The server browser's answers to a query (after "Querying servers...",
    // slot 122) and the results panel's line of a boat that left the race.
    static constexpr u32 SlotNoMasterServerSet = 123;
    static constexpr u32 SlotNoMasterServerAnswer = 124;
    static constexpr u32 SlotNoGameFound = 125;
    static constexpr u32 SlotRetired = 126;
    // The server browser's answer to a query while networking is off.
    static constexpr u32 SlotNetworkOff = 127;
    // Why a guest's lobby ended, on the server browser's line: the host
    // started the race without its players (not ready), or the host was
    // lost.
    static constexpr u32 SlotLeftOutNotReady = 128;
    static constexpr u32 SlotHostLost = 129;
    static constexpr const char* UndefinedText = "Undefined string";

    COrqLanguage();

    // Stores the text (which must outlive the record) and marks the slot
    // assigned; a slot outside 0..129 is ignored.
    void SetString(u32 slot, const char* text);
    void SetName(const char* name);
    const char* GetName() const { return m_Name; }
    bool IsAssigned(u32 slot) const { return slot < SlotCount && m_Assigned[slot] != 0; }
    // This table's text; "Undefined string" for a slot outside 0..129 or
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

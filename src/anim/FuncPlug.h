// CFuncPlug: the base of the functions that animate resources. Least form:
// abstract, with the loop length and the start offset that a player's clock
// takes from the function (plain fields: the reflected members and their
// chunks come with the function classes themselves).
#pragma once

#include "anim/Func.h"
#include "anim/FuncKeysCursor.h"
#include "foundation/base/MwTypes.h"

// The caller's state slot (FuncApplyState) and the records a function keeps
// there between the calls of one caller (CFuncApplyRecord: a flicker state,
// a key-search cache), made by the function on first use: declared with the
// key cursor, the first record kind.

class CFuncPlug : public CFunc
{
    MW_DECLARE_CLASS(CFuncPlug, 0x0500B000)
public:
    CFuncPlug();
    ~CFuncPlug() override;

    // Length of one loop, in seconds (1.0 at creation). Files may hold any
    // value; readers of it must not trust its range.
    f32 GetPeriod() const { return m_Period; }
    void SetPeriod(f32 seconds) { m_Period = seconds; }
    // Offset of the loop's start as a fraction of the period (0.0 at creation).
    f32 GetPhase() const { return m_Phase; }
    void SetPhase(f32 phase) { m_Phase = phase; }

private:
    f32 m_Period = 1.0f;
    f32 m_Phase = 0.0f;
};

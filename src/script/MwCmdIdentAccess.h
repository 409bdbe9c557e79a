// CMwCmdIdentAccess: the variable an identifier or an assignment names: the
// name as compiled (its whole archive form) and the live variable record
// found at binding (not owned; null before binding or when no visible
// variable has the name).
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"

class CBlockVariable;
class CClassicArchive;
class CMwCmdBlock;

class CMwCmdIdentAccess
{
public:
    void Archive(CClassicArchive& ar);
    // Looks the name up from the block outward (case-sensitive).
    void Bind(CMwCmdBlock* block);
    // The bound variable when its type is one of the mask's bits (1 << type);
    // else null, and the name is logged once.
    CBlockVariable* Get(u32 typeMask);

    CFastString m_Name;
    CBlockVariable* m_Variable = nullptr;

private:
    bool m_Logged = false;
};

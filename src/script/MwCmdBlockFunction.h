// CMwCmdBlockFunction: a script function, a procedure whose Return hands a
// value back. The result expression is the one the Return of the last call
// that ended gave (not counted: it lies in the function's own tree), or null
// when that call's body ended without a Return or returned no expression (as
// a Sleep inside the body does): its call expression then keeps its value. A
// call refused as too deep leaves the result as it was.
#pragma once

#include "script/MwCmdBlockProcedure.h"

class CMwCmdBlockFunction : public CMwCmdBlockProcedure
{
    MW_DECLARE_CLASS(CMwCmdBlockFunction, MwScriptClassId::CMwCmdBlockFunction)
public:
    CMwCmdBlockFunction() = default;

    // Sets the stopped flag and keeps the expression (or null): as the
    // result of the call in progress, or at once outside a call.
    void Return(CMwCmdExp* value) override;
    void DropScriptChildren() override;

    CMwCmdExp* GetResult() const { return m_Result; }

protected:
    void OnCallEnded(CMwCmdExp* result) override;

private:
    CMwCmdExp* m_Result = nullptr; // not counted
};

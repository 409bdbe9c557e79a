// CMwCmdBlockFunction: the result of the last Return.
#include "script/MwCmdBlockFunction.h"

MW_REGISTER_CLASS(CMwCmdBlockFunction, CMwCmdBlockProcedure)

void CMwCmdBlockFunction::Return(CMwCmdExp* value)
{
    // Inside a call the value goes to the call's return slot; only a Return made outside any call
    // sets the result directly.
    if (m_ReturnSlot)
        CMwCmdBlockProcedure::Return(value);
    else
    {
        m_Flags |= Flag_Stopped;
        m_Result = value;
    }
}

void CMwCmdBlockFunction::OnCallEnded(CMwCmdExp* result)
{
    // The value the body's Return left in the slot, or null, replaces the previous result.
    m_Result = result;
}

void CMwCmdBlockFunction::DropScriptChildren()
{
    CMwCmdBlockProcedure::DropScriptChildren();
    m_Result = nullptr;
}

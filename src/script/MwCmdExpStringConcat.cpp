// CMwCmdExpStringConcat: the concatenation of two texts.
#include "script/MwCmdExpStringConcat.h"

// Registers the class under CMwCmdExpString.
MW_REGISTER_CLASS(CMwCmdExpStringConcat, CMwCmdExpString)

void CMwCmdExpStringConcat::Run()
{
    if (!HasOperands())
        return;
    // Value1's text is kept apart because m_String receives Value2's text first: for "ab" and
    // "cd", m_String becomes "cd", then "abcd".
    CFastString first;
    m_Value1->Run();
    m_Value1->ToString(first);
    m_Value2->Run();
    m_Value2->ToString(m_String);
    m_String.Prepend(first);
}

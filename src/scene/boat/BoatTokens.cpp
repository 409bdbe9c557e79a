/*
 * Walks the tokens of one text in order, counting them once in the constructor with a separate
 * tokenizer, so that every read advances one shared index that can be checked against the tokens
 * that remain.
 */
#include "scene/boat/BoatTokens.h"

CBoatTokens::CBoatTokens(const CFastString& text) : m_Text(text)
{
    CFastStringTokenizer counter;
    while (m_Text.NextToken(counter))
        ++m_Total;
}

const CFastString& CBoatTokens::Next()
{
    if (m_Index >= m_Total)
    {
        ++m_Index;
        return m_Empty;
    }
    ++m_Index;
    m_Text.NextToken(m_Walk);
    return m_Walk.m_Token;
}

void CBoatTokens::SkipTo(u32 index)
{
    while (m_Index < index && m_Index < m_Total)
        Next();
    if (m_Index < index)
        m_Index = index;
}

bool CBoatTokens::NextCount(u32& out)
{
    s32 value = 0;
    Next().ToIntegerOrHex(value, false);
    // The check runs after Next has advanced. Example: with 10 tokens, a count read at index 3
    // leaves the index at 4 and 6 remaining, so 6 is accepted and 7 is refused.
    if (value < 0 || static_cast<u32>(value) > GetRemaining())
        return false;
    out = static_cast<u32>(value);
    return true;
}

f32 CBoatTokens::NextReal()
{
    f32 value = 0.0f;
    Next().ToReal(value);
    return value;
}

// CBoatTokens: one walk over the tokens of a boat data text (polar tables,
// heel curves). Tokens are separated by runs of space, tab, CR and LF; past
// the last token every read yields an empty token. The number of tokens is
// counted once up front, so a count read from the text can be checked
// against what remains before anything is sized by it.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"

class CBoatTokens
{
public:
    explicit CBoatTokens(const CFastString& text);

    // The next token (empty past the end).
    const CFastString& Next();
    // Skips tokens until the walk stands at index (tokens delivered so far).
    void SkipTo(u32 index);
    // The next token as a decimal count; false for a negative count or one
    // above the tokens that remain after it (a non-numeric token reads 0).
    bool NextCount(u32& out);
    // The next token as a real ("C" locale; "inf" and "nan" included).
    f32 NextReal();

    u32 GetIndex() const { return m_Index; }
    u32 GetRemaining() const { return m_Total - (m_Index < m_Total ? m_Index : m_Total); }

private:
    const CFastString& m_Text;
    CFastStringTokenizer m_Walk;
    CFastString m_Empty;
    u32 m_Total = 0;
    u32 m_Index = 0;
};

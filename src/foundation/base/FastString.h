// CFastString: the engine's one string type. It owns a heap buffer of 8-bit
// characters of exactly length + 1 bytes, always ending in a zero byte and
// never absent (the empty string is a one-byte buffer). Operations that change
// the length allocate a buffer of the new exact size, copy and free the old.
// Number texts are rendered and parsed in the "C" locale.
//
// The buffer is null only in the state MoveFrom leaves behind; such a string
// may only be destroyed or assigned (Set, SetString, SetBytes, Clear, =).
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/MwTypes.h"

class CFastStringTokenizer;

class CFastString : public CExactArray<char>
{
public:
    CFastString();
    CFastString(const char* text);
    // Concatenation of three C strings; the empty string if any is null.
    CFastString(const char* a, const char* b, const char* c);
    CFastString(const CFastString& other);
    ~CFastString() override;

    CFastString& operator=(const CFastString& other);
    CFastString& operator=(const char* text);

    // Accessors: the text (never null except when moved from), its length
    // (size - 1) and the number of bytes allocated (terminator included).
    const char* GetText() const { return m_Data; }
    u32 GetLength() const { return m_Count - 1; }
    u32 GetSize() const { return m_Count; }
    bool IsEmpty() const { return m_Count <= 1; }

    // Assignment and storage.
    void Set(const char* text);
    void SetString(const CFastString& other);
    void SetBytes(u32 n, const void* bytes);
    void Clear();
    // Reallocates to n + 1 bytes keeping the first min(size, n + 1); writes no
    // terminator (the caller fills the buffer through GetData()). A request
    // of the largest u32 is refused.
    void Resize(u32 n);
    // Takes over the other's buffer; the other is left without one.
    void MoveFrom(CFastString& other);

    // Appending.
    void AppendChar(char c);
    void AppendBytes(u32 n, const void* bytes);
    void Append(const CFastString& other);
    void Append(const char* text);
    void Prepend(const CFastString& other);
    void AppendOnNewLine(const char* text); // "\r\n" then text
    void AppendOnNewLine(const CFastString& text);
    void AppendLine(const char* text); // text then "\r\n"
    void AppendLine(const CFastString& text);

    CFastString& operator<<(const CFastString& other);
    CFastString& operator<<(const char* text);
    CFastString& operator<<(u32 value); // grouped decimal
    CFastString& operator<<(s32 value); // grouped decimal
    CFastString& operator<<(f32 value); // 3 significant digits

    // Printf-style formatting: Format replaces the text, AppendFormat appends.
    void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // Numbers to text (each replaces the text).
    void SetNatural(u32 value, bool grouping = false, u32 minWidth = 0, bool zeroPad = false,
                    bool hex = false);
    void SetInteger(s32 value, bool grouping = false, u32 minWidth = 0);
    void SetReal(f32 value, u32 digits = 6);

    // Text to numbers (the string is left unchanged). True when the value is
    // non-zero, or when the text really spells zero.
    bool ToInteger(s32& out) const;
    bool ToIntegerOrHex(s32& out, bool hex) const;
    // As ToIntegerOrHex for an unsigned 32-bit value: the whole u32 range
    // reads back (what SetNatural writes), larger values are capped.
    bool ToNaturalOrHex(u32& out, bool hex) const;
    bool ToReal(f32& out) const;

    // Comparison: -1, 0 or 1. With n > 0 only the first n bytes are compared,
    // provided n is below both sizes; otherwise the result is -1.
    s32 Compare(const CFastString& other, u32 n = 0) const;
    s32 CompareNoCase(const CFastString& other, u32 n = 0) const;

    // Search: indices from 0, -1 when not found.
    s32 FindChar(char c, u32 start = 0) const;
    s32 ReverseFindChar(char c, u32 start = 0xFFFFFFFFu) const;
    s32 FindOneOf(const char* set, u32 start = 0) const;
    s32 Find(const char* sub, u32 start = 0, bool caseSensitive = true) const;

    // Cutting and editing.
    void KeepLeft(u32 n);
    void KeepRight(u32 n);
    bool TruncateAtChar(char c, bool dropChar = false);
    bool KeepAfterChar(char c, bool dropChar = false);
    bool RemovePrefix(const char* prefix, bool trimBefore = false, bool trimAfter = false);
    void TrimLeft(const char* set = " \t\r\n");
    void TrimRight(const char* set = " \t\r\n");
    void RemoveChars(const char* set);
    void MakeUpper(u32 index = 0, s32 count = -1);
    void MakeLower(u32 index = 0, s32 count = -1);
    bool Replace(const char* oldText, const char* newText, u32 start = 0, u32 count = 0);

    // Tokens.
    bool GetToken(u32& index, CFastString& out, const char* delimiters) const;
    bool NextToken(CFastStringTokenizer& tokenizer) const;

private:
    // The array operations would break the terminator invariant.
    using CExactArray<char>::SetCount;
    using CExactArray<char>::AddCount;
    using CExactArray<char>::RemoveRange;

    // Frees the current buffer and takes block (of size bytes) in its place.
    void Adopt(char* block, u32 size);
    // Replaces each character of the range (MakeUpper/MakeLower's) by map of it.
    void MapChars(u32 index, s32 count, char (*map)(char));
    // Stores n bytes and a terminator; aliasing the own buffer is allowed.
    void Assign(const void* bytes, u32 n);
    // Appends the bytes of a then those of b in one new buffer.
    void AppendTwo(const void* a, u32 na, const void* b, u32 nb);
};

// State of a token walk over a string (see CFastString::NextToken).
class CFastStringTokenizer
{
public:
    explicit CFastStringTokenizer(const char* delimiters = " \t\r\n")
        : m_AtEnd(0), m_Count(0), m_Position(0), m_Delimiters(delimiters)
    {
    }

    CFastString m_Token;      // the current token
    u32 m_AtEnd;              // 1 when the last token has been delivered
    u32 m_Count;              // tokens delivered so far; 0 restarts the walk
    u32 m_Position;           // index where the next search begins
    const char* m_Delimiters; // the delimiter characters
};

// The directive reading shared by the vertex- and pixel-shader texts: a
// shader text is cut into lines, and comment lines "// Decl(", "// Load("
// and "// LoadFx(" carry arguments separated by ',' (the last one closed by
// ')'), which bind vertex elements, engine values and named effect values to
// registers.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParam.h"
#include "geometry/GmVec4.h"

// A named effect value: where it sits among the LoadFx registers (the packed
// word's layout is each file class's).
struct SPlugShaderLoadFx
{
    CFastString m_Name;
    u32 m_Packed;
};

// A compile hook of the renderer: assembles the temporary file given and
// fills its token tables; nonzero on success, else the error text and line
// (-1 when unknown).
template <class TFile>
struct SPlugShaderCompileHook
{
    void* m_Context = nullptr;
    u32 (*m_Function)(void* context, TFile* shader, s32* errorLine, CFastString* errorText) = nullptr;
};

enum class EPlugShaderDirective
{
    None,
    Decl,
    Load,
    LoadFx,
};

// The non-empty lines of a text (cut at CR and LF), leading blanks removed.
class CPlugShaderLines
{
public:
    explicit CPlugShaderLines(const CFastString& text) : m_Text(text) {}
    bool Next(CFastString& line);

private:
    const CFastString& m_Text;
    u32 m_Position = 0;
};

// The arguments of a directive line, from just after its '('.
class CPlugShaderArgs
{
public:
    // mergeSeparators: separators that follow one another count as one.
    CPlugShaderArgs(const CFastString& line, u32 start, bool mergeSeparators)
        : m_Line(line), m_Position(start), m_Merge(mergeSeparators)
    {
    }
    // The next argument (the first ends at ',', the others at ',' or ')');
    // false when the line runs out first.
    bool Next(CFastString& out);

private:
    const CFastString& m_Line;
    u32 m_Position;
    bool m_Merge;
    bool m_First = true;
};

// For a line starting "//": the directive it holds and where its arguments
// start (after the '(' and the blanks that follow).
EPlugShaderDirective PlugShaderDirectiveOf(const CFastString& line, u32& argStart);

// A whole number of an argument ("C" locale); false when unreadable or
// negative.
bool PlugShaderReadNumber(const CFastString& text, s32& out);
// A register argument: blanks before it, then the letter in either case and
// a number; false otherwise.
bool PlugShaderReadRegister(const CFastString& arg, char letter, s32& out);
// A value of a LoadFx directive; false when unreadable.
bool PlugShaderReadReal(CPlugShaderArgs& args, f32& out);

// The constant record at an offset, the records made on the way (0, 0, 0, 1).
GmVec4& PlugShaderConstantAt(CFastBuffer<GmVec4>& constants, u32 offset);

// The start of a LoadFx directive: its name (trimmed), the 'c' register's
// number and the mask after its '.' (hasMask false without a '.'); false for
// a syntax error.
bool PlugShaderReadLoadFxHead(CPlugShaderArgs& args, CFastString& name, s32& reg, CFastString& mask,
                              bool& hasMask);
// The offset of a LoadFx register from the first one (base), which must be
// the last record's offset or the next; -1 when out of place.
s32 PlugShaderLoadFxOffset(const CFastBuffer<SPlugShaderLoadFx>& records, s32 reg, s32 base);
// The values of the components (bit c: component c) of the constant record
// at the offset, from the next arguments; false when one is missing.
bool PlugShaderReadComponents(CPlugShaderArgs& args, CFastBuffer<GmVec4>& constants, u32 offset,
                              u32 components);

// The set override of a shader file: its Compile member parses the current
// text (named after the file's path); other members go to CMwNod.
template <class TFile>
u32 PlugShaderVirtualSet(TFile& file, CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member || member->m_MemberId != TFile::Member_Compile)
        return file.CMwNod::VirtualSet(path, value);
    path->Pop(nullptr);
    CFastString name;
    file.GetFullFileName(name);
    file.Parse(name.GetText());
    return MwParam_Ok;
}

// The text starts with the word.
bool PlugShaderStartsWith(const CFastString& text, const char* word, u32 at = 0);

// One log line.
void PlugShaderLog(const char* text);

#include "regatta/OrqTextFit.h"

#include "foundation/nod/MwNod.h"
#include "geometry/GmBox.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"

#include <algorithm>
#include <cstring>

u32 OrqCountFittingChars(CPlugFont* font, const char* text, const GmVec2& size, f32 available)
{
    const u32 length = text ? static_cast<u32>(std::strlen(text)) : 0u;
    if (length == 0 || !font)
        return length;
    // One tree a character: the text up to a character ends where its box
    // ends (the text runs towards -x from the first box's +x side).
    static constexpr f32 TextFitWhite[4] = {1.f, 1.f, 1.f, 1.f};
    CMwNodRef<CPlugTree> laid = new CPlugTree;
    font->FillTextTree(laid.Get(), length, text, size, TextFitWhite, false);
    const u32 count = std::min(length, laid->GetChildCount());
    if (count == 0)
        return length;
    const GmBox& first = laid->GetChild(0)->GetBBox();
    const f32 start = first.m_Center.x + first.m_HalfSize.x;
    u32 fitting = 0;
    for (; fitting < count; ++fitting)
    {
        const GmBox& box = laid->GetChild(fitting)->GetBBox();
        if (start - (box.m_Center.x - box.m_HalfSize.x) > available)
            break;
    }
    return fitting;
}

std::vector<std::string> OrqBreakLines(const std::string& text,
                                       const std::function<size_t(const char*)>& countFitting)
{
    std::vector<std::string> lines;
    std::string rest(text);
    while (!rest.empty())
    {
        const size_t fitting = countFitting ? countFitting(rest.c_str()) : rest.size();
        size_t end = rest.size();
        size_t next = end;
        if (fitting < rest.size())
        {
            // At the last space that fits, else (one long word) where the
            // line is full.
            const size_t space = rest.rfind(' ', fitting);
            if (space != std::string::npos && space != 0)
                next = (end = space) + 1;
            else
                next = end = std::max<size_t>(fitting, 1);
        }
        lines.push_back(rest.substr(0, end));
        // The next line starts at a word.
        next = rest.find_first_not_of(' ', next);
        rest.erase(0, next == std::string::npos ? rest.size() : next);
    }
    return lines;
}

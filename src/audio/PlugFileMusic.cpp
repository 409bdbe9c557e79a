/*
 * Implements the music file base: import records the path and reports whether FileExists finds it
 * there, and the id is derived from the file's name.
 */
#include "audio/PlugFileMusic.h"
#include "system/SystemFileStream.h"

#include <string>

MW_REGISTER_ABSTRACT(CPlugFileMusic, CPlugFile)

u32 CPlugFileMusic::ImportFromFile(const CFastString& path)
{
    m_FilePath = path;
    return FileExists(path.GetText()) ? 1u : 0u;
}

void CPlugFileMusic::UpdateIdFromFileName()
{
    CFastString name;
    GetFileName(name);
    std::string text(name.GetText(), name.GetLength());
    if (text.empty())
    {
        // Falls back to the last part of the imported path; both slash kinds count, so "a/b\c.sgt"
        // gives "c.sgt".
        text.assign(m_FilePath.GetText(), m_FilePath.GetLength());
        const size_t slash = text.find_last_of("\\/");
        if (slash != std::string::npos)
            text.erase(0, slash + 1);
    }
    // Cuts at the first dot, not the last: "intro.v2.sgt" gives "intro".
    const size_t dot = text.find('.');
    if (dot != std::string::npos)
        text.erase(dot);
    m_Id = MwId::CreateFromName(text.c_str());
}

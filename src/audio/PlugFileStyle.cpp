/*
 * Registers the style file with one reflected, read-only member that exposes the motif name list,
 * and implements appending a motif name.
 */
#include "audio/PlugFileStyle.h"

MW_REGISTER_CLASS(CPlugFileStyle, CPlugFileMusic)

struct CPlugFileStyle::SMwMembers
{
    static inline CMwMemberInfoContainer Motifs =
        MwMemberContainer(MwContainerCode(EMwType_String, EMwForm_ExactArray), ClassId, "Motifs",
                          MW_FIELD(CPlugFileStyle, m_Motifs), "Motifs", MwAccess_Read, MwToolFlags_Default,
                          MwAccess_Read, "Motif");
    static inline CMwMemberInfo* Table[] = {&Motifs};
};
MW_REGISTER_MEMBERS(CPlugFileStyle, CPlugFileStyle::SMwMembers::Table)

void CPlugFileStyle::AddMotif(const char* name)
{
    const u32 count = m_Motifs.GetCount();
    m_Motifs.SetCount(count + 1);
    // Null is stored as an empty name, so the list grows by one on every call.
    m_Motifs[count] = name ? name : "";
}

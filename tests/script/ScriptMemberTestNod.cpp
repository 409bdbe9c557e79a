// Registration and member table of the member-access test node.
#include "ScriptMemberTestNod.h"

// Only the class is registered here; its members are registered at the end of the file from the
// table in SMwMembers.
MW_REGISTER_CLASS(CScriptMemberTestNod, CMwNod)

struct CScriptMemberTestNod::SMwMembers
{
    using C = CScriptMemberTestNod;
    // Every entry gives its type, its id from the enum in the header, its name, where its field
    // lies and the access it allows. ReadOnly allows only MwAccess_Read, and WriteOnly below
    // allows only MwAccess_Write.
    static inline CMwMemberInfo ReadOnly = MwMemberValue(EMwType_Integer, Member_ReadOnly, "ReadOnly",
                                                         MW_FIELD(C, m_ReadOnly), "ReadOnly", MwAccess_Read);
    static inline CMwMemberInfo WriteOnly =
        MwMemberValue(EMwType_Integer, Member_WriteOnly, "WriteOnly", MW_FIELD(C, m_WriteOnly), "WriteOnly",
                      MwAccess_Write);
    // Container entries also name an element type and form in the container code, pass a second
    // access value and give an element name.
    static inline CMwMemberInfoContainer Naturals = MwMemberContainer(
        MwContainerCode(EMwType_Natural, EMwForm_ExactArray), Member_Naturals, "Naturals",
        MW_FIELD(C, m_Naturals), "Naturals", MwAccess_Read, MwToolFlags_Default, MwAccess_Rights, "Natural");
    // Nods also passes the CMwNod class info, which gives the class of the nodes the buffer holds.
    static inline CMwMemberInfoContainer Nods = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_Nods, "Nods", MW_FIELD(C, m_Nods), "Nods",
        MwAccess_Read, MwToolFlags_Default, MwAccess_Rights, "Nod", &CMwNod::s_MwClassInfo);
    // Integers is the only container that passes MwAccess_Read where the others pass
    // MwAccess_Rights.
    static inline CMwMemberInfoContainer Integers = MwMemberContainer(
        MwContainerCode(EMwType_Integer, EMwForm_BucketBuffer), Member_Integers, "Integers",
        MW_FIELD(C, m_Integers), "Integers", MwAccess_Read, MwToolFlags_Default, MwAccess_Read, "Integer");
    static inline CMwMemberInfoContainer Colors = MwMemberContainer(
        MwContainerCode(EMwType_Color, EMwForm_ExactArray), Member_Colors, "Colors", MW_FIELD(C, m_Colors),
        "Colors", MwAccess_Read, MwToolFlags_Default, MwAccess_Rights, "Color");
    static inline CMwMemberInfoContainer Vec3s = MwMemberContainer(
        MwContainerCode(EMwType_Vec3, EMwForm_FastBuffer), Member_Vec3s, "Vec3s", MW_FIELD(C, m_Vec3s),
        "Vec3s", MwAccess_Read, MwToolFlags_Default, MwAccess_Rights, "Vec3");
    static inline CMwMemberInfo Color = MwMemberValue(
        EMwType_Color, Member_Color, "Color", MW_FIELD(C, m_Color), "Color", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo Pointer =
        MwMemberValue(EMwType_Pointer, Member_Pointer, "Pointer", MW_FIELD(C, m_Pointer), "Pointer",
                      MwAccess_Read | MwAccess_Write);
    // Hidden is a class member that allows only MwAccess_Write. It uses the same CMwNod class info
    // as Nods.
    static inline CMwMemberInfoClass Hidden =
        MwMemberClass(Member_Hidden, "Hidden", MW_FIELD(C, m_Hidden), "Hidden", MwAccess_Write,
                      MwToolFlags_Default, &CMwNod::s_MwClassInfo);
    // The table lists all ten members in the order of the header's enum, whose ids count up by one
    // from ClassId.
    static inline CMwMemberInfo* const Table[] = {&ReadOnly, &WriteOnly, &Naturals, &Nods,    &Integers,
                                                  &Colors,   &Vec3s,     &Color,    &Pointer, &Hidden};
};
MW_REGISTER_MEMBERS(CScriptMemberTestNod, CScriptMemberTestNod::SMwMembers::Table)

// CBlockVariable: storage, copies, moves and the dependency link of a node.
#include "script/BlockVariable.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/nod/MwClassInfo.h"

#include <bit>
#include <cstring>
#include <utility>

MW_REGISTER_CLASS(CBlockVariable, CMwNod)

CBlockVariable::CBlockVariable(const CFastString& name) : m_Name(name) {}

// SetType creates the storage the type needs, so a typed variable starts with zeroed floats or an
// empty string.
CBlockVariable::CBlockVariable(const CFastString& name, u32 type) : m_Name(name)
{
    SetType(type);
}

CBlockVariable::~CBlockVariable()
{
    FreeValue();
}

// Only the vector and Iso4 types use a float array; every other type gives 0, which the code reads
// as "no float array".
u32 CBlockVariable::GetFloatCount(u32 type)
{
    switch (type)
    {
    case BlockVariable_Vec2:
        return 2;
    case BlockVariable_Vec3:
        return 3;
    case BlockVariable_Iso4:
        return 12;
    default:
        return 0;
    }
}

f32* CBlockVariable::GetFloats() const
{
    // Returns null for a string or class variable even though m_Ptr is set.
    return GetFloatCount(m_Type) ? static_cast<f32*>(m_Ptr) : nullptr;
}

f32 CBlockVariable::GetReal() const
{
    // A real is kept as the bit pattern in the u32 word; bit_cast reads it back unchanged.
    return std::bit_cast<f32>(m_Word);
}

void CBlockVariable::FreeValue()
{
    // What m_Ptr means depends on m_Type: an owned string, an owned float array, or a watched node
    // that is not owned. The release is chosen by the current type, so this must run before m_Type
    // changes.
    if (m_Type == BlockVariable_String)
        delete static_cast<CFastString*>(m_Ptr);
    else if (GetFloatCount(m_Type))
        delete[] static_cast<f32*>(m_Ptr);
    else if (m_Type == BlockVariable_Class && m_Ptr)
        static_cast<CMwNod*>(m_Ptr)->DependantRemoveIfPresent(this);
    m_Ptr = nullptr;
    m_Word = 0;
}

void CBlockVariable::SetType(u32 type)
{
    FreeValue();
    m_Type = type;
    m_Qualifier = 0;
    MakeStorage();
}

void CBlockVariable::MakeStorage()
{
    // Existing storage is kept, so this can run before every write; Bool, Integer, Real, Enum and
    // Class allocate nothing.
    if (m_Ptr)
        return;
    if (m_Type == BlockVariable_String)
        m_Ptr = new CFastString;
    else if (const u32 n = GetFloatCount(m_Type))
        m_Ptr = new f32[n]();
}

void CBlockVariable::Assign(const CBlockVariable& other)
{
    if (this == &other)
        return;
    m_Name.SetString(other.m_Name);
    m_Assigned = other.m_Assigned;
    m_Cast = other.m_Cast;
    m_Kept = other.m_Kept;
    // Storage is freed only on a change of type; with the same type the string or array is reused.
    if (m_Type != other.m_Type)
    {
        FreeValue();
        m_Type = other.m_Type;
    }
    switch (m_Type)
    {
    case BlockVariable_Bool:
    case BlockVariable_Integer:
    case BlockVariable_Real:
        m_Word = other.m_Word;
        break;
    case BlockVariable_Enum:
        m_Word = other.m_Word;
        m_Qualifier = other.m_Qualifier;
        break;
    case BlockVariable_String:
        // A source without storage leaves this variable without storage too.
        if (other.m_Ptr)
        {
            MakeStorage();
            static_cast<CFastString*>(m_Ptr)->SetString(*static_cast<const CFastString*>(other.m_Ptr));
        }
        else
            FreeValue();
        break;
    case BlockVariable_Class:
        m_Qualifier = other.m_Qualifier;
        // SetNod moves the watch from the old node to the new one.
        SetNod(static_cast<CMwNod*>(other.m_Ptr));
        break;
    case BlockVariable_Vec2:
    case BlockVariable_Vec3:
    case BlockVariable_Iso4:
        if (other.m_Ptr)
        {
            MakeStorage();
            std::memcpy(m_Ptr, other.m_Ptr, GetFloatCount(m_Type) * sizeof(f32));
        }
        else
            FreeValue();
        break;
    default:
        break;
    }
}

void CBlockVariable::MoveFrom(CBlockVariable& other)
{
    if (this == &other)
        return;
    // Frees first, while m_Type and m_Ptr still describe this variable's own value.
    FreeValue();
    m_Name.SetString(other.m_Name);
    m_Assigned = other.m_Assigned;
    m_Cast = other.m_Cast;
    m_Kept = other.m_Kept;
    m_Qualifier = other.m_Qualifier;
    m_Type = other.m_Type;
    m_Word = other.m_Word;
    // The pointer is taken over, not copied; for a node the dependant entry moves from other to
    // this, so that the node notifies the variable that now holds it.
    m_Ptr = std::exchange(other.m_Ptr, nullptr);
    if (m_Type == BlockVariable_Class && m_Ptr)
    {
        CMwNod* nod = static_cast<CMwNod*>(m_Ptr);
        nod->DependantRemoveIfPresent(&other);
        nod->DependantAdd(this);
    }
    // Leaves other untyped and empty, so its destructor frees nothing.
    other.m_Type = BlockVariable_Untyped;
    other.m_Word = 0;
}

void CBlockVariable::GetValue(void* destination) const
{
    if (!destination)
        return;
    switch (m_Type)
    {
    case BlockVariable_Bool:
    case BlockVariable_Integer:
    case BlockVariable_Real:
    case BlockVariable_Enum:
        // The scalar types copy the raw four bytes.
        std::memcpy(destination, &m_Word, sizeof(u32));
        break;
    case BlockVariable_Class:
        *static_cast<CMwNod**>(destination) = static_cast<CMwNod*>(m_Ptr);
        break;
    case BlockVariable_String:
        if (m_Ptr)
            static_cast<CFastString*>(destination)->SetString(*static_cast<const CFastString*>(m_Ptr));
        else
            static_cast<CFastString*>(destination)->Clear();
        break;
    case BlockVariable_Vec2:
    case BlockVariable_Vec3:
    case BlockVariable_Iso4:
        if (m_Ptr)
            std::memcpy(destination, m_Ptr, GetFloatCount(m_Type) * sizeof(f32));
        else
            std::memset(destination, 0, GetFloatCount(m_Type) * sizeof(f32));
        break;
    default:
        break;
    }
}

void CBlockVariable::SetValueFrom(const void* source)
{
    if (!source)
        return;
    switch (m_Type)
    {
    case BlockVariable_Bool:
    case BlockVariable_Integer:
    case BlockVariable_Real:
    case BlockVariable_Enum:
        std::memcpy(&m_Word, source, sizeof(u32));
        break;
    case BlockVariable_Class:
        SetNod(*static_cast<CMwNod* const*>(source));
        break;
    case BlockVariable_String:
        // Storage freed by Assign is rebuilt before the write.
        MakeStorage();
        static_cast<CFastString*>(m_Ptr)->SetString(*static_cast<const CFastString*>(source));
        break;
    case BlockVariable_Vec2:
    case BlockVariable_Vec3:
    case BlockVariable_Iso4:
        MakeStorage();
        std::memcpy(m_Ptr, source, GetFloatCount(m_Type) * sizeof(f32));
        break;
    default:
        break;
    }
}

void CBlockVariable::SetNod(CMwNod* nod)
{
    if (m_Type != BlockVariable_Class)
        return;
    CMwNod* old = static_cast<CMwNod*>(m_Ptr);
    // The same node changes nothing, so it is never added twice as a dependant.
    if (old == nod)
        return;
    if (old)
        old->DependantRemoveIfPresent(this);
    m_Ptr = nod;
    if (nod)
        nod->DependantAdd(this);
}

void CBlockVariable::DropNodUnlessKept()
{
    // A kept variable, a non-class or empty one, and one named "this" all keep their node.
    if (m_Kept || m_Type != BlockVariable_Class || !m_Ptr || std::strcmp(m_Name.GetText(), "this") == 0)
        return;
    SetNod(nullptr);
}

void CBlockVariable::GetTypeName(CFastString& text) const
{
    // Indexed by type value; 4, 5 and any value past the table give an empty name.
    static const char* const s_Names[] = {"Bool", "Integer", "Real",   "CFastString", "",
                                          "",     "GmVec2",  "GmVec3", "GmIso4"};
    if (m_Type == BlockVariable_Class)
    {
        // For a class the qualifier is a class id; a registered one gives the class name followed
        // by "*", an unknown one an empty text.
        const CMwClassInfo* info = CMwClassRegistry::Global().Find(m_Qualifier);
        if (!info)
        {
            text.Clear();
            return;
        }
        text.Set(info->GetName());
        text.Append("*");
        return;
    }
    text.Set(m_Type < std::size(s_Names) ? s_Names[m_Type] : "");
}

void CBlockVariable::ArchiveNameKeptType(CClassicArchive& ar)
{
    ar.ArchiveString(&m_Name);
    ar.ArchiveBool(&m_Kept);
    u32 type = m_Type;
    ar.ArchiveNat32(&type);
    // On a read the type is set without MakeStorage, so string and float storage is created on the
    // first write.
    if (!ar.IsWriting())
    {
        // Values are never stored: a variable read starts without value.
        FreeValue();
        m_Type = type;
        m_Qualifier = 0;
    }
}

void CBlockVariable::ArchiveEmbedded(CClassicArchive& ar)
{
    ArchiveNameKeptType(ar);
    if (m_Type == BlockVariable_Class || m_Type == BlockVariable_Enum)
        ar.ArchiveNat32(&m_Qualifier, 1, true);
}

u32 CBlockVariable::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    // The chunk holds the name, the kept flag and the type, but not the qualifier.
    ArchiveNameKeptType(ar);
    return 0;
}

void CBlockVariable::OnDependencyDestroyed(CMwNod* nod)
{
    // The node is gone, so the pointer is only forgotten.
    if (m_Type == BlockVariable_Class && m_Ptr == nod)
        m_Ptr = nullptr;
}

void CBlockVariable::OnDependencyReleased(CMwNod* nod)
{
    if (m_Type == BlockVariable_Class && m_Ptr == nod)
    {
        // A released node is forgotten, and this variable is removed from its dependants; any
        // other node goes on to the base.
        m_Ptr = nullptr;
        nod->DependantRemoveAndCollect(this);
        return;
    }
    CMwNod::OnDependencyReleased(nod);
}

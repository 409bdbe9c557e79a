// Helpers of the script tests: an in-memory archive that carries node
// references with their body (and answers the release-format query as
// asked), statements that run a function, sleep or wait, and script
// builders.
#pragma once

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "foundation/nod/MwClassInfo.h"
#include "script/MwCmdScriptClasses.h"

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Node references: 0xFFFFFFFF null, an index already met, or the next index
// followed by the class id and the node's chunks.
class CScriptTestArchive : public CClassicArchive
{
public:
    explicit CScriptTestArchive(bool release = true, bool text = false) : m_Release(release)
    {
        OpenWrite(m_Stream, true);
        SetText(text);
    }
    CScriptTestArchive(const std::vector<u8>& bytes, bool release, bool text) : m_Release(release)
    {
        if (!bytes.empty())
            m_Stream->Write(bytes.data(), static_cast<u32>(bytes.size()));
        OpenRead(m_Stream, true);
        SetText(text);
    }
    ~CScriptTestArchive() override
    {
        SetBuffer(nullptr);
        delete m_Stream;
    }

    bool IsRFlagSet() const override { return m_Release; }

    void ArchiveNodRef(CMwNod*& nod) override
    {
        u32 tag = 0xFFFFFFFF;
        if (IsWriting())
        {
            if (!nod)
            {
                ArchiveNat32(&tag, 1, true);
                return;
            }
            for (u32 i = 0; i < m_Written.size(); ++i)
                if (m_Written[i] == nod)
                {
                    tag = i;
                    ArchiveNat32(&tag, 1, true);
                    return;
                }
            tag = static_cast<u32>(m_Written.size());
            m_Written.push_back(nod);
            u32 classId = nod->GetClassId();
            ArchiveNat32(&tag, 1, true);
            ArchiveNat32(&classId, 1, true);
            nod->Archive(*this);
            return;
        }
        ArchiveNat32(&tag, 1, true);
        if (tag == 0xFFFFFFFF)
        {
            nod = nullptr;
            return;
        }
        if (tag < m_Made.size())
        {
            nod = m_Made[tag].Get();
            return;
        }
        if (tag != m_Made.size())
            throw CClassicBufferException(0, CFastString("bad node index"));
        u32 classId = 0;
        ArchiveNat32(&classId, 1, true);
        nod = NewNodFromClassId(classId);
        if (!nod)
            throw CClassicBufferException(0, CFastString("unknown class"));
        m_Made.emplace_back(nod);
        if (++m_Depth > 1000)
            throw CClassicBufferException(0, CFastString("nested too deep"));
        nod->Archive(*this);
        --m_Depth;
    }

    std::vector<u8> Bytes() const
    {
        const u8* data = m_Stream->GetData();
        return std::vector<u8>(data, data + m_Stream->GetSize());
    }

private:
    CClassicBufferMemory* m_Stream = new CClassicBufferMemory;
    bool m_Release;
    std::vector<CMwNod*> m_Written;
    std::vector<CMwNodRef<CMwNod>> m_Made; // held until the read is over
    u32 m_Depth = 0;
};

// The bytes of a node saved as a reference (with its body).
inline std::vector<u8> SaveScriptNod(CMwNod* nod, bool release = true, bool text = false)
{
    CScriptTestArchive ar(release, text);
    ar.ArchiveNodRef(nod);
    return ar.Bytes();
}

// The node read back, or null when the read failed (the nodes made are
// released with the archive).
inline CMwNodRef<CMwNod> LoadScriptNod(const std::vector<u8>& bytes, bool release = true, bool text = false)
{
    CScriptTestArchive ar(bytes, release, text);
    CMwNod* nod = nullptr;
    try
    {
        ar.ArchiveNodRef(nod);
    }
    catch (const CClassicBufferException&)
    {
        return {};
    }
    return CMwNodRef<CMwNod>(nod);
}

// A statement that calls a function when run.
class CTestStatement : public CMwCmdInst
{
public:
    explicit CTestStatement(std::function<void(CTestStatement&)> action) : m_Action(std::move(action)) {}
    void Run() override { m_Action(*this); }
    CMwCmdBlock* Block() const { return GetParentBlock(); }

    std::function<void(CTestStatement&)> m_Action;
};

// Sleeps for the milliseconds a function gives (evaluated when run); on
// resume it steps its block past itself, as the sleep statement does.
class CTestSleep : public CMwCmdInst
{
public:
    explicit CTestSleep(std::function<u32(CTestSleep&)> ms) : m_Ms(std::move(ms)) {}
    void Run() override { GetParentBlock()->Sleep(m_Ms(*this)); }
    bool Resume(u32) override
    {
        GetParentBlock()->SetPc(GetParentBlock()->GetPc() + 1);
        return true;
    }

    std::function<u32(CTestSleep&)> m_Ms;
};

// Waits until its Bool expression is true.
class CTestWait : public CMwCmdInst
{
public:
    explicit CTestWait(CMwCmdExpBool* condition) : m_Condition(condition) {}
    void Run() override
    {
        m_Condition->Run();
        if (!m_Condition->m_Bool)
            GetParentBlock()->Wait(m_Condition.Get());
    }
    bool Resume(u32) override
    {
        GetParentBlock()->SetPc(GetParentBlock()->GetPc() + 1);
        return true;
    }

    CMwNodRef<CMwCmdExpBool> m_Condition;
};

inline CMwCmdExpNum* NewInt(s32 value)
{
    CMwCmdExpNum* num = new CMwCmdExpNum;
    num->SetInteger(value);
    return num;
}

inline CMwCmdExpNum* NewReal(f32 value)
{
    CMwCmdExpNum* num = new CMwCmdExpNum;
    num->SetReal(value);
    return num;
}

// The text the log collected since the last call.
inline std::string TakeLog()
{
    std::string text = GetLog().GetCollector().GetText().GetText();
    GetLog().GetCollector().Reset();
    return text;
}

// The text of an expression.
inline std::string Text(CMwCmdExp* exp)
{
    CFastString text;
    exp->ToString(text);
    return text.GetText();
}

// The i-th little-endian u32 of the bytes.
inline u32 Word(const std::vector<u8>& bytes, size_t i)
{
    u32 word = 0;
    std::memcpy(&word, bytes.data() + i * 4, 4);
    return word;
}

// A number literal that counts its runs (and keeps its value).
class CCountedNum : public CMwCmdExpNum
{
public:
    explicit CCountedNum(s32 value) { SetInteger(value); }
    void Run() override { ++m_Runs; }
    u32 m_Runs = 0;
};

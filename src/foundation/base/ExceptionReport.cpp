#include "foundation/base/ExceptionReport.h"

#include "foundation/base/Log.h"
#include "platform/DebugOutput.h"
#include "platform/FatalSignal.h"

#include <atomic>
#include <iterator>

namespace
{
// ---------------------------------------------------------------------------
// Code names

struct CExceptionCodeName
{
    u32 m_Code;
    const char* m_Name;
};

constexpr CExceptionCodeName s_CodeNames[] = {
    {MwExceptionCode::DatatypeMisalignment, "Datatype misalignment"},
    {MwExceptionCode::Breakpoint, "Breakpoint was encountered"},
    {MwExceptionCode::SingleStep, "Single step"},
    {MwExceptionCode::AccessViolation, "Access violation"},
    {MwExceptionCode::InPageError, "Page error"},
    {MwExceptionCode::IllegalInstruction, "Illegal instruction"},
    {MwExceptionCode::NoncontinuableException, "Noncontinuable exception"},
    {MwExceptionCode::InvalidDisposition, "Invalid disposition"},
    {MwExceptionCode::ArrayBoundsExceeded, "Array bounds exceeded"},
    {MwExceptionCode::FloatDenormalOperand, "Float: Denormal operand"},
    {MwExceptionCode::FloatDivideByZero, "Float: Divide by zero"},
    {MwExceptionCode::FloatInexactResult, "Float: Inexact result"},
    {MwExceptionCode::FloatInvalidOperation, "Float: Invalid operation"},
    {MwExceptionCode::FloatOverflow, "Float: Overflow"},
    {MwExceptionCode::FloatStackCheck, "Float: Stack check"},
    {MwExceptionCode::FloatUnderflow, "Float: Underflow"},
    {MwExceptionCode::IntegerDivideByZero, "Integer: Divide by zero"},
    {MwExceptionCode::IntegerOverflow, "Integer: Overflow"},
    {MwExceptionCode::PrivilegedInstruction, "Private Instruction"},
    {MwExceptionCode::StackOverflow, "Stack overflow"},
};

// ---------------------------------------------------------------------------
// Report text: a fixed buffer filled without allocation or locale, so that it
// can be built inside a signal handler. Text beyond the buffer is dropped.

class CReportText
{
public:
    void Clear()
    {
        m_Length = 0;
        m_Buffer[0] = '\0';
    }

    void Append(const char* text)
    {
        while (*text != '\0' && m_Length < Capacity)
            m_Buffer[m_Length++] = *text++;
        m_Buffer[m_Length] = '\0';
    }

    // Upper-case hexadecimal, at least 8 digits (the "0x" is the caller's).
    void AppendHex(u64 value)
    {
        char digits[16];
        u32 n = 0;
        do
        {
            digits[n++] = "0123456789ABCDEF"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        while (n < 8)
            digits[n++] = '0';
        char text[17];
        for (u32 i = 0; i < n; ++i)
            text[i] = digits[n - 1 - i];
        text[n] = '\0';
        Append(text);
    }

    void AppendSigned(s32 value)
    {
        char digits[12];
        u32 n = 0;
        // Work on the magnitude as unsigned so that the smallest value fits.
        u32 magnitude = value < 0 ? 0u - static_cast<u32>(value) : static_cast<u32>(value);
        do
        {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        char text[13];
        u32 length = 0;
        if (value < 0)
            text[length++] = '-';
        while (n > 0)
            text[length++] = digits[--n];
        text[length] = '\0';
        Append(text);
    }

    const char* GetText() const { return m_Buffer; }
    u32 GetLength() const { return m_Length; }

private:
    static constexpr u32 Capacity = 1023;
    char m_Buffer[Capacity + 1] = {};
    u32 m_Length = 0;
};

// ---------------------------------------------------------------------------
// Where the report goes. The ordinary outputs are the log (file only) and the
// platform debug output; inside the signal handler both go through the
// platform's signal-safe writes.

struct CReportOutput
{
    // Writes text followed by "\r\n" to the log file only.
    void (*m_ToLog)(const CReportText& text);
    // Writes text, then "\r\n", to the debug output.
    void (*m_ToDebug)(const CReportText& text);
    // The stack a walk may read: [m_StackLow, m_StackHigh).
    uptr m_StackLow;
    uptr m_StackHigh;
};

void LogFileLine(const CReportText& text)
{
    LogLine.Clear();
    LogLine.AppendBytes(text.GetLength(), text.GetText());
    LogLine.Append("\r\n");
    LogWriteToFile();
}

void DebugOutputLine(const CReportText& text)
{
    PlatformDebugOutput(text.GetText());
    PlatformDebugOutput("\r\n");
}

// The log file's handle while the signal handler reports (-1: none).
int s_SignalLogHandle = -1;

void SignalLogLine(const CReportText& text)
{
    PlatformSignalSafeWrite(s_SignalLogHandle, text.GetText(), text.GetLength());
    PlatformSignalSafeWrite(s_SignalLogHandle, "\r\n", 2);
}

void SignalDebugLine(const CReportText& text)
{
    PlatformSignalSafeWrite(PlatformStandardErrorHandle, text.GetText(), text.GetLength());
    PlatformSignalSafeWrite(PlatformStandardErrorHandle, "\r\n", 2);
}

// ---------------------------------------------------------------------------
// Stack walk

// Reads raw stack words: the chain may run through memory the address
// sanitizer keeps poisoned (other frames' red zones), which is still mapped.
__attribute__((no_sanitize("address", "undefined"))) uptr ReadStackWord(uptr address)
{
    return *reinterpret_cast<const volatile uptr*>(address);
}

void WalkStack(uptr framePointer, bool toLog, bool toDebugOutput, const CReportOutput& output)
{
    constexpr u32 MaxFrames = 8;
    constexpr uptr FrameSize = 2 * sizeof(uptr); // saved frame pointer, return address
    if (output.m_StackHigh < output.m_StackLow + FrameSize)
        return;

    CReportText line;
    uptr frame = framePointer;
    for (u32 i = 0; i < MaxFrames; ++i)
    {
        if (frame < output.m_StackLow || frame > output.m_StackHigh - FrameSize || frame % sizeof(uptr) != 0)
            return;
        const uptr next = ReadStackWord(frame);
        const uptr returnAddress = ReadStackWord(frame + sizeof(uptr));

        line.Clear();
        line.Append("\tCalled from address 0x");
        line.AppendHex(returnAddress);
        if (toLog)
            output.m_ToLog(line);
        if (toDebugOutput)
            output.m_ToDebug(line);

        // Callers' frames lie above: a chain that goes down or stays ends here.
        if (next <= frame)
            return;
        frame = next;
    }
}

// The readable part of the calling thread's stack: from the current frame
// (everything above it is in use, so mapped) to the top.
__attribute__((noinline)) CReportOutput OrdinaryOutput()
{
    const SPlatformStackRange& stack = PlatformCurrentThreadStack();
    CReportOutput output{&LogFileLine, &DebugOutputLine, 0, 0};
    const uptr here = reinterpret_cast<uptr>(__builtin_frame_address(0));
    if (stack.m_High > here && stack.m_Low <= here)
    {
        output.m_StackLow = here;
        output.m_StackHigh = stack.m_High;
    }
    return output;
}

// ---------------------------------------------------------------------------
// The report

void BuildReport(u32 code, const CMwExceptionRecord& record, const CMwExceptionContext& context,
                 CReportText& text)
{
    text.Clear();
    text.Append("Win32 Exception : ");
    if (const char* name = GetExceptionCodeName(code))
    {
        text.Append(name);
    }
    else
    {
        text.Append("Unknown exception code: ");
        text.AppendSigned(static_cast<s32>(code));
    }

    text.Append("\r\n\t=>Occured at address 0x");
    text.AppendHex(record.m_Address);

    if (code == MwExceptionCode::AccessViolation && record.m_ParameterCount > 1)
    {
        text.Append("\r\n\tThe thread tried to ");
        text.Append(record.m_Parameters[0] != 0 ? "write to" : "read from");
        text.Append(" the invalid address (data) 0x");
        text.AppendHex(record.m_Parameters[1]);
    }

    const struct
    {
        const char* m_Label;
        u64 m_Value;
    } registers[] = {
        {"\r\n\teax=0x", context.m_Rax}, {"   ebx=0x", context.m_Rbx},    {"   ecx=0x", context.m_Rcx},
        {"   edx=0x", context.m_Rdx},    {"\r\n\tedi=0x", context.m_Rdi}, {"   esi=0x", context.m_Rsi},
        {"   ebp=0x", context.m_Rbp},    {"   esp=0x", context.m_Rsp},    {"   eip=0x", context.m_Rip},
    };
    for (const auto& reg : registers)
    {
        text.Append(reg.m_Label);
        text.AppendHex(reg.m_Value);
    }
}

void WriteReport(u32 code, const CMwExceptionRecord* record, const CMwExceptionContext* context,
                 const CReportOutput& output)
{
    const CMwExceptionRecord emptyRecord;
    const CMwExceptionContext emptyContext;
    CReportText text;
    BuildReport(code, record != nullptr ? *record : emptyRecord, context != nullptr ? *context : emptyContext,
                text);
    output.m_ToLog(text);
    output.m_ToDebug(text);
    if (context != nullptr)
        WalkStack(static_cast<uptr>(context->m_Rbp), true, true, output);
}

// ---------------------------------------------------------------------------
// The fatal signal

// Set while the log object is known to exist (the handler reads it then).
std::atomic<CLog*> s_Log{nullptr};

// The handler finds the log file through the log object: whether a file is
// open and its name are plain memory reads.
void OpenSignalLog()
{
    s_SignalLogHandle = -1;
    const CLog* log = s_Log.load(std::memory_order_acquire);
    if (log == nullptr || !log->IsFileOpen())
        return;
    s_SignalLogHandle = PlatformSignalSafeOpenAppend(log->GetFileName().GetText());
}

void CloseSignalLog()
{
    PlatformSignalSafeClose(s_SignalLogHandle);
    s_SignalLogHandle = -1;
}

void ReportFatalSignal(const SPlatformFault& fault)
{
    u32 code = 0;
    CMwExceptionRecord record;
    CMwExceptionContext context;
    TranslateFault(fault, code, record, context);
    const CReportOutput output{&SignalLogLine, &SignalDebugLine, fault.m_StackLow, fault.m_StackHigh};
    OpenSignalLog();
    WriteReport(code, &record, &context, output);
    CloseSignalLog();
}
} // namespace

const char* GetExceptionCodeName(u32 code)
{
    for (const CExceptionCodeName& entry : s_CodeNames)
    {
        if (entry.m_Code == code)
            return entry.m_Name;
    }
    return nullptr;
}

bool InstallExceptionTranslator()
{
    // The log object must exist before a handler may read it.
    s_Log.store(&GetLog(), std::memory_order_release);
    return PlatformInstallFatalSignalHandler(&ReportFatalSignal);
}

void TranslateFault(const SPlatformFault& fault, u32& code, CMwExceptionRecord& record,
                    CMwExceptionContext& context)
{
    static constexpr u32 s_Codes[] = {
        0, // Other: the signal number
        MwExceptionCode::AccessViolation,
        MwExceptionCode::StackOverflow,
        MwExceptionCode::DatatypeMisalignment,
        MwExceptionCode::InPageError,
        MwExceptionCode::IntegerDivideByZero,
        MwExceptionCode::IntegerOverflow,
        MwExceptionCode::FloatDivideByZero,
        MwExceptionCode::FloatOverflow,
        MwExceptionCode::FloatUnderflow,
        MwExceptionCode::FloatInexactResult,
        MwExceptionCode::FloatInvalidOperation,
        MwExceptionCode::ArrayBoundsExceeded,
        MwExceptionCode::IllegalInstruction,
        MwExceptionCode::PrivilegedInstruction,
    };
    static_assert(std::size(s_Codes) == static_cast<size_t>(EPlatformFault::PrivilegedInstruction) + 1);
    const size_t kind = static_cast<size_t>(fault.m_Kind);
    code = kind != 0 && kind < std::size(s_Codes) ? s_Codes[kind] : static_cast<u32>(fault.m_Signal);

    record = CMwExceptionRecord();
    record.m_Code = code;
    record.m_Address = fault.m_InstructionAddress;
    if (fault.m_HasDataAccess)
    {
        record.m_ParameterCount = 2;
        record.m_Parameters[0] = fault.m_Write ? 1 : 0;
        record.m_Parameters[1] = fault.m_DataAddress;
    }

    const SPlatformRegisters& r = fault.m_Registers;
    context.m_Rax = r.m_Rax;
    context.m_Rbx = r.m_Rbx;
    context.m_Rcx = r.m_Rcx;
    context.m_Rdx = r.m_Rdx;
    context.m_Rdi = r.m_Rdi;
    context.m_Rsi = r.m_Rsi;
    context.m_Rbp = r.m_Rbp;
    context.m_Rsp = r.m_Rsp;
    context.m_Rip = r.m_Rip;
}

void ReportException(u32 code, const CMwExceptionRecord* record, const CMwExceptionContext* context)
{
    WriteReport(code, record, context, OrdinaryOutput());
}

void PrintCallStack(const void* framePointer, bool toLog, bool toDebugOutput)
{
    WalkStack(reinterpret_cast<uptr>(framePointer), toLog, toDebugOutput, OrdinaryOutput());
}

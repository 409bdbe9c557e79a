#include "foundation/base/ExceptionReport.h"

#include "foundation/base/Log.h"
#include "platform/DebugOutput.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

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
// platform debug output; inside the signal handler both are raw descriptors.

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

void WriteAll(int fd, const char* bytes, size_t length)
{
    while (length > 0)
    {
        const ssize_t written = write(fd, bytes, length);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
}

// The log file's descriptor while the signal handler reports (-1: none).
int s_SignalLogFd = -1;

void SignalLogLine(const CReportText& text)
{
    if (s_SignalLogFd < 0)
        return;
    WriteAll(s_SignalLogFd, text.GetText(), text.GetLength());
    WriteAll(s_SignalLogFd, "\r\n", 2);
}

void SignalDebugLine(const CReportText& text)
{
    WriteAll(STDERR_FILENO, text.GetText(), text.GetLength());
    WriteAll(STDERR_FILENO, "\r\n", 2);
}

// ---------------------------------------------------------------------------
// Stacks

struct CStackRange
{
    uptr m_Low = 0;
    uptr m_High = 0;
};

// The stack of the calling thread, from the thread's attributes.
CStackRange QueryThreadStack()
{
    CStackRange range;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return range;
    void* address = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &address, &size) == 0)
    {
        range.m_Low = reinterpret_cast<uptr>(address);
        range.m_High = range.m_Low + size;
    }
    pthread_attr_destroy(&attr);
    return range;
}

// The calling thread's stack, looked up once per thread.
const CStackRange& CurrentThreadStack()
{
    thread_local CStackRange s_Range = QueryThreadStack();
    return s_Range;
}

// Stacks of the threads that installed the translator, for the handler
// (which may not query them). Filled under no lock: each entry is published
// by the count only after it is written.
constexpr u32 MaxInstalledStacks = 16;
CStackRange s_InstalledStacks[MaxInstalledStacks];
std::atomic<u32> s_InstalledStackCount{0};
std::atomic<bool> s_InstallLock{false};

// The kernel keeps this much unmapped room below a growing stack; a fault in
// it is a stack overflow.
constexpr uptr StackGuardGap = 1024 * 1024;
// A fault this close to the stack pointer is the stack itself failing.
constexpr uptr StackFaultReach = 64 * 1024;

const CStackRange* FindInstalledStack(uptr address)
{
    const u32 count = s_InstalledStackCount.load(std::memory_order_acquire);
    for (u32 i = 0; i < count; ++i)
    {
        const CStackRange& range = s_InstalledStacks[i];
        const uptr guardLow = range.m_Low > StackGuardGap ? range.m_Low - StackGuardGap : 0;
        if (address >= guardLow && address < range.m_High)
            return &range;
    }
    return nullptr;
}

// True for a fault caused by the stack running out: its address lies in the
// guard room below a known stack or right next to the stack pointer.
bool IsStackOverflowFault(uptr faultAddress, uptr stackPointer)
{
    const CStackRange* range = FindInstalledStack(stackPointer);
    if (range != nullptr && faultAddress < range->m_Low && faultAddress + StackGuardGap >= range->m_Low)
        return true;
    if (stackPointer == 0)
        return false;
    const uptr distance =
        faultAddress > stackPointer ? faultAddress - stackPointer : stackPointer - faultAddress;
    return distance < StackFaultReach;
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
    const CStackRange& stack = CurrentThreadStack();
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
// The signal handler

constexpr int s_FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// Set while the log object is known to exist (the handler reads it then).
std::atomic<CLog*> s_Log{nullptr};
std::atomic<bool> s_Reporting{false};
// Read at install time: sysconf is not safe inside a handler.
std::atomic<uptr> s_PageSize{4096};

void RestoreDefaultAndRaise(int signo)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signo, &action, nullptr);
    // The signal is blocked while its handler runs: the raised one is taken
    // with the default action as the handler returns (a hardware fault would
    // also recur on the faulting instruction).
    raise(signo);
}

void OpenSignalLog()
{
    s_SignalLogFd = -1;
    const CLog* log = s_Log.load(std::memory_order_acquire);
    if (log == nullptr || !log->IsFileOpen())
        return;
    const char* name = log->GetFileName().GetText();
    if (name == nullptr || name[0] == '\0')
        return;
    s_SignalLogFd = open(name, O_WRONLY | O_APPEND | O_CLOEXEC);
}

void CloseSignalLog()
{
    if (s_SignalLogFd >= 0)
        close(s_SignalLogFd);
    s_SignalLogFd = -1;
}

void FatalSignalHandler(int signo, siginfo_t* info, void* ucontext)
{
    const int savedErrno = errno;
    // One report per process: a fault on another thread meanwhile, or inside
    // the report, ends the process without a second one.
    if (info != nullptr && !s_Reporting.exchange(true))
    {
        u32 code = 0;
        CMwExceptionRecord record;
        CMwExceptionContext context;
        TranslateSignal(*info, ucontext, code, record, context);

        CReportOutput output{&SignalLogLine, &SignalDebugLine, 0, 0};
        const uptr stackPointer = static_cast<uptr>(context.m_Rsp);
        if (const CStackRange* stack = FindInstalledStack(stackPointer))
        {
            output.m_StackLow = stackPointer > stack->m_Low ? stackPointer : stack->m_Low;
            output.m_StackHigh = stack->m_High;
            // Below a stack that ran out, only what lies above the failing page is mapped.
            if (code == MwExceptionCode::StackOverflow && record.m_ParameterCount > 1)
            {
                const uptr pageSize = s_PageSize.load(std::memory_order_relaxed);
                const uptr abovePage = (record.m_Parameters[1] | (pageSize - 1)) + 1;
                if (abovePage > output.m_StackLow)
                    output.m_StackLow = abovePage;
            }
        }

        OpenSignalLog();
        WriteReport(code, &record, &context, output);
        CloseSignalLog();
    }
    RestoreDefaultAndRaise(signo);
    errno = savedErrno;
}

void RecordInstalledStack(const CStackRange& range)
{
    if (range.m_High == 0)
        return;
    while (s_InstallLock.exchange(true, std::memory_order_acquire))
    {
    }
    const u32 count = s_InstalledStackCount.load(std::memory_order_relaxed);
    bool known = false;
    for (u32 i = 0; i < count; ++i)
        known = known ||
                (s_InstalledStacks[i].m_Low == range.m_Low && s_InstalledStacks[i].m_High == range.m_High);
    if (!known && count < MaxInstalledStacks)
    {
        s_InstalledStacks[count] = range;
        s_InstalledStackCount.store(count + 1, std::memory_order_release);
    }
    s_InstallLock.store(false, std::memory_order_release);
}

// Gives the calling thread an alternate signal stack of its own, so that a
// stack overflow can still be reported. The block is mapped (never taken
// from the heap) and lives as long as the thread.
bool InstallAlternateStack()
{
    thread_local bool s_Installed = false;
    if (s_Installed)
        return true;
    long minimum = sysconf(_SC_SIGSTKSZ);
    size_t size = 64 * 1024;
    if (minimum > 0 && static_cast<size_t>(minimum) * 4 > size)
        size = static_cast<size_t>(minimum) * 4;
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return false;
    stack_t stack;
    std::memset(&stack, 0, sizeof(stack));
    stack.ss_sp = block;
    stack.ss_size = size;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, nullptr) != 0)
    {
        munmap(block, size);
        return false;
    }
    s_Installed = true;
    return true;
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
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize > 0)
        s_PageSize.store(static_cast<uptr>(pageSize), std::memory_order_relaxed);
    RecordInstalledStack(CurrentThreadStack());
    // Without an alternate stack the report still works, except for a stack overflow.
    InstallAlternateStack();

    bool ok = true;
    for (int signo : s_FatalSignals)
    {
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_sigaction = &FatalSignalHandler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (int blocked : s_FatalSignals)
            sigaddset(&action.sa_mask, blocked);
        if (sigaction(signo, &action, nullptr) != 0)
            ok = false;
    }
    return ok;
}

void TranslateSignal(const siginfo_t& info, const void* ucontext, u32& code, CMwExceptionRecord& record,
                     CMwExceptionContext& context)
{
    context = CMwExceptionContext();
    record = CMwExceptionRecord();
    u64 pageFaultError = 0;
#if defined(__x86_64__)
    if (ucontext != nullptr)
    {
        const greg_t* regs = static_cast<const ucontext_t*>(ucontext)->uc_mcontext.gregs;
        context.m_Rax = static_cast<u64>(regs[REG_RAX]);
        context.m_Rbx = static_cast<u64>(regs[REG_RBX]);
        context.m_Rcx = static_cast<u64>(regs[REG_RCX]);
        context.m_Rdx = static_cast<u64>(regs[REG_RDX]);
        context.m_Rdi = static_cast<u64>(regs[REG_RDI]);
        context.m_Rsi = static_cast<u64>(regs[REG_RSI]);
        context.m_Rbp = static_cast<u64>(regs[REG_RBP]);
        context.m_Rsp = static_cast<u64>(regs[REG_RSP]);
        context.m_Rip = static_cast<u64>(regs[REG_RIP]);
        pageFaultError = static_cast<u64>(regs[REG_ERR]);
    }
#endif

    const uptr dataAddress = reinterpret_cast<uptr>(info.si_addr);
    // The faulting instruction: the saved instruction pointer, or for the
    // signals that carry it, the address in the signal information.
    record.m_Address = static_cast<uptr>(context.m_Rip);
    if (record.m_Address == 0 && (info.si_signo == SIGFPE || info.si_signo == SIGILL))
        record.m_Address = dataAddress;

    // Signals raised by the hardware carry a positive code; sent ones do not.
    const bool fromFault = info.si_code > 0 && info.si_code != SI_KERNEL;
    switch (info.si_signo)
    {
    case SIGSEGV:
        code = MwExceptionCode::AccessViolation;
        if (fromFault)
        {
            // Bit 1 of the page-fault error code: the access was a write.
            record.m_ParameterCount = 2;
            record.m_Parameters[0] = (pageFaultError & 0x2) != 0 ? 1 : 0;
            record.m_Parameters[1] = dataAddress;
            if (IsStackOverflowFault(dataAddress, static_cast<uptr>(context.m_Rsp)))
                code = MwExceptionCode::StackOverflow;
        }
        break;
    case SIGBUS:
        code =
            info.si_code == BUS_ADRALN ? MwExceptionCode::DatatypeMisalignment : MwExceptionCode::InPageError;
        if (fromFault)
        {
            record.m_ParameterCount = 2;
            record.m_Parameters[0] = (pageFaultError & 0x2) != 0 ? 1 : 0;
            record.m_Parameters[1] = dataAddress;
        }
        break;
    case SIGFPE:
        switch (info.si_code)
        {
        case FPE_INTDIV:
            code = MwExceptionCode::IntegerDivideByZero;
            break;
        case FPE_INTOVF:
            code = MwExceptionCode::IntegerOverflow;
            break;
        case FPE_FLTDIV:
            code = MwExceptionCode::FloatDivideByZero;
            break;
        case FPE_FLTOVF:
            code = MwExceptionCode::FloatOverflow;
            break;
        case FPE_FLTUND:
            code = MwExceptionCode::FloatUnderflow;
            break;
        case FPE_FLTRES:
            code = MwExceptionCode::FloatInexactResult;
            break;
        case FPE_FLTINV:
            code = MwExceptionCode::FloatInvalidOperation;
            break;
        case FPE_FLTSUB:
            code = MwExceptionCode::ArrayBoundsExceeded;
            break;
        default:
            code = static_cast<u32>(info.si_signo);
            break;
        }
        break;
    case SIGILL:
        code = (info.si_code == ILL_PRVOPC || info.si_code == ILL_PRVREG)
                   ? MwExceptionCode::PrivilegedInstruction
                   : MwExceptionCode::IllegalInstruction;
        break;
    default:
        code = static_cast<u32>(info.si_signo);
        break;
    }
}

void ReportException(u32 code, const CMwExceptionRecord* record, const CMwExceptionContext* context)
{
    WriteReport(code, record, context, OrdinaryOutput());
}

void PrintCallStack(const void* framePointer, bool toLog, bool toDebugOutput)
{
    WalkStack(reinterpret_cast<uptr>(framePointer), toLog, toDebugOutput, OrdinaryOutput());
}

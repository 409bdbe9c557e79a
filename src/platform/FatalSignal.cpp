#include "platform/FatalSignal.h"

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
using uptr = std::uintptr_t;

constexpr int s_FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

std::atomic<PlatformFatalSignalCallback> s_Callback{nullptr};
std::atomic<bool> s_Reporting{false};
// Read at install time: sysconf is not safe inside a handler.
std::atomic<uptr> s_PageSize{4096};

// ---------------------------------------------------------------------------
// Stacks

// The stack of the calling thread, from the thread's attributes.
SPlatformStackRange QueryThreadStack()
{
    SPlatformStackRange range;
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

// Stacks of the threads that installed the handler, for the handler (which
// may not query them). Filled under a spin lock the handler never takes: each
// entry is published by the count only after it is written.
constexpr unsigned MaxInstalledStacks = 16;
SPlatformStackRange s_InstalledStacks[MaxInstalledStacks];
std::atomic<unsigned> s_InstalledStackCount{0};
std::atomic<bool> s_InstallLock{false};

// The kernel keeps this much unmapped room below a growing stack; a fault in
// it is a stack overflow.
constexpr uptr StackGuardGap = 1024 * 1024;
// A fault this close to the stack pointer is the stack itself failing.
constexpr uptr StackFaultReach = 64 * 1024;

const SPlatformStackRange* FindInstalledStack(uptr address)
{
    const unsigned count = s_InstalledStackCount.load(std::memory_order_acquire);
    for (unsigned i = 0; i < count; ++i)
    {
        const SPlatformStackRange& range = s_InstalledStacks[i];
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
    const SPlatformStackRange* range = FindInstalledStack(stackPointer);
    if (range != nullptr && faultAddress < range->m_Low && faultAddress + StackGuardGap >= range->m_Low)
        return true;
    if (stackPointer == 0)
        return false;
    const uptr distance =
        faultAddress > stackPointer ? faultAddress - stackPointer : stackPointer - faultAddress;
    return distance < StackFaultReach;
}

void RecordInstalledStack(const SPlatformStackRange& range)
{
    if (range.m_High == 0)
        return;
    while (s_InstallLock.exchange(true, std::memory_order_acquire))
    {
    }
    const unsigned count = s_InstalledStackCount.load(std::memory_order_relaxed);
    bool known = false;
    for (unsigned i = 0; i < count; ++i)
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

// ---------------------------------------------------------------------------
// Reading a signal

EPlatformFault FloatFaultOf(int sigCode)
{
    switch (sigCode)
    {
    case FPE_INTDIV:
        return EPlatformFault::IntegerDivideByZero;
    case FPE_INTOVF:
        return EPlatformFault::IntegerOverflow;
    case FPE_FLTDIV:
        return EPlatformFault::FloatDivideByZero;
    case FPE_FLTOVF:
        return EPlatformFault::FloatOverflow;
    case FPE_FLTUND:
        return EPlatformFault::FloatUnderflow;
    case FPE_FLTRES:
        return EPlatformFault::FloatInexactResult;
    case FPE_FLTINV:
        return EPlatformFault::FloatInvalidOperation;
    case FPE_FLTSUB:
        return EPlatformFault::FloatSubscriptOutOfRange;
    default:
        return EPlatformFault::Other;
    }
}

// The readable stack window of a fault: from the stack pointer to the top of
// the recorded stack that holds it; below a stack that ran out, only what
// lies above the failing page is mapped.
void FindStackWindow(SPlatformFault& fault)
{
    const uptr stackPointer = static_cast<uptr>(fault.m_Registers.m_Rsp);
    const SPlatformStackRange* stack = FindInstalledStack(stackPointer);
    if (stack == nullptr)
        return;
    fault.m_StackLow = stackPointer > stack->m_Low ? stackPointer : stack->m_Low;
    fault.m_StackHigh = stack->m_High;
    if (fault.m_Kind == EPlatformFault::StackOverflow)
    {
        const uptr pageSize = s_PageSize.load(std::memory_order_relaxed);
        const uptr abovePage = (fault.m_DataAddress | (pageSize - 1)) + 1;
        if (abovePage > fault.m_StackLow)
            fault.m_StackLow = abovePage;
    }
}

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

void FatalSignalHandler(int signo, siginfo_t* info, void* ucontext)
{
    const int savedErrno = errno;
    // One report per process: a fault on another thread meanwhile, or inside
    // the report, ends the process without a second one.
    const PlatformFatalSignalCallback callback = s_Callback.load(std::memory_order_acquire);
    if (info != nullptr && callback != nullptr && !s_Reporting.exchange(true))
        callback(PlatformReadFatalSignal(*info, ucontext));
    RestoreDefaultAndRaise(signo);
    errno = savedErrno;
}
} // namespace

bool PlatformInstallFatalSignalHandler(PlatformFatalSignalCallback callback)
{
    s_Callback.store(callback, std::memory_order_release);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize > 0)
        s_PageSize.store(static_cast<uptr>(pageSize), std::memory_order_relaxed);
    RecordInstalledStack(PlatformCurrentThreadStack());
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

SPlatformFault PlatformReadFatalSignal(const siginfo_t& info, const void* ucontext)
{
    SPlatformFault fault;
    fault.m_Signal = info.si_signo;
    std::uint64_t pageFaultError = 0;
#if defined(__x86_64__)
    if (ucontext != nullptr)
    {
        const greg_t* regs = static_cast<const ucontext_t*>(ucontext)->uc_mcontext.gregs;
        SPlatformRegisters& r = fault.m_Registers;
        r.m_Rax = static_cast<std::uint64_t>(regs[REG_RAX]);
        r.m_Rbx = static_cast<std::uint64_t>(regs[REG_RBX]);
        r.m_Rcx = static_cast<std::uint64_t>(regs[REG_RCX]);
        r.m_Rdx = static_cast<std::uint64_t>(regs[REG_RDX]);
        r.m_Rdi = static_cast<std::uint64_t>(regs[REG_RDI]);
        r.m_Rsi = static_cast<std::uint64_t>(regs[REG_RSI]);
        r.m_Rbp = static_cast<std::uint64_t>(regs[REG_RBP]);
        r.m_Rsp = static_cast<std::uint64_t>(regs[REG_RSP]);
        r.m_Rip = static_cast<std::uint64_t>(regs[REG_RIP]);
        pageFaultError = static_cast<std::uint64_t>(regs[REG_ERR]);
    }
#endif

    const uptr dataAddress = reinterpret_cast<uptr>(info.si_addr);
    // The signals that carry no saved instruction pointer name the
    // instruction in the signal information.
    fault.m_InstructionAddress = static_cast<uptr>(fault.m_Registers.m_Rip);
    if (fault.m_InstructionAddress == 0 && (info.si_signo == SIGFPE || info.si_signo == SIGILL))
        fault.m_InstructionAddress = dataAddress;

    // Signals raised by the hardware carry a positive code; sent ones do not.
    const bool fromFault = info.si_code > 0 && info.si_code != SI_KERNEL;
    switch (info.si_signo)
    {
    case SIGSEGV:
    case SIGBUS:
        if (info.si_signo == SIGSEGV)
            fault.m_Kind = EPlatformFault::InvalidAccess;
        else
            fault.m_Kind =
                info.si_code == BUS_ADRALN ? EPlatformFault::Misaligned : EPlatformFault::PageError;
        if (fromFault)
        {
            // Bit 1 of the page-fault error code: the access was a write.
            fault.m_HasDataAccess = true;
            fault.m_Write = (pageFaultError & 0x2) != 0;
            fault.m_DataAddress = dataAddress;
            if (info.si_signo == SIGSEGV &&
                IsStackOverflowFault(dataAddress, static_cast<uptr>(fault.m_Registers.m_Rsp)))
                fault.m_Kind = EPlatformFault::StackOverflow;
        }
        break;
    case SIGFPE:
        fault.m_Kind = FloatFaultOf(info.si_code);
        break;
    case SIGILL:
        fault.m_Kind = (info.si_code == ILL_PRVOPC || info.si_code == ILL_PRVREG)
                           ? EPlatformFault::PrivilegedInstruction
                           : EPlatformFault::IllegalInstruction;
        break;
    default:
        break;
    }
    FindStackWindow(fault);
    return fault;
}

const SPlatformStackRange& PlatformCurrentThreadStack()
{
    thread_local SPlatformStackRange s_Range = QueryThreadStack();
    return s_Range;
}

int PlatformSignalSafeOpenAppend(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return -1;
    return open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
}

void PlatformSignalSafeWrite(int handle, const char* bytes, std::size_t length)
{
    if (handle < 0)
        return;
    while (length > 0)
    {
        const ssize_t written = write(handle, bytes, length);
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

void PlatformSignalSafeClose(int handle)
{
    if (handle >= 0)
        close(handle);
}

// CMwCmdMethodCall: a command that calls a stored function with the command
// itself as its object. Not a registered class (it answers as CMwCmd).
#pragma once

#include "foundation/cmd/MwCmd.h"

class CMwCmdMethodCall : public CMwCmd
{
public:
    // A function of the command (or of a class derived from it), no argument.
    using Method = void (CMwCmdMethodCall::*)();

    CMwCmdMethodCall();
    ~CMwCmdMethodCall() override;

    void SetMethod(Method method) { m_Method = method; }
    // A method of a class derived from CMwCmdMethodCall.
    template <class C>
    void SetMethod(void (C::*method)())
    {
        m_Method = static_cast<Method>(method);
    }
    Method GetMethod() const { return m_Method; }

    // Calls the function on this command; nothing while none is set.
    void Run() override;

private:
    Method m_Method;
};

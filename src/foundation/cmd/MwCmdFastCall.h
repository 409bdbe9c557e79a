// CMwCmdFastCall: a command that calls a method without arguments on a node.
// The node is not referenced by the command: its owner uninstalls and drops
// the command before the node dies. Not a registered class (it answers as
// CMwCmd).
#pragma once

#include "foundation/cmd/MwCmd.h"

// A method of some node class, without argument.
using CallMethod = void (CMwNod::*)();

class CMwCmdFastCall : public CMwCmd
{
public:
    CMwCmdFastCall(CMwNod* nod, CallMethod method);
    // A method of the node's own class.
    template <class C>
    CMwCmdFastCall(C* nod, void (C::*method)())
        : CMwCmdFastCall(static_cast<CMwNod*>(nod), static_cast<CallMethod>(method))
    {
    }
    ~CMwCmdFastCall() override;

    // Calls the method on the node.
    void Run() override;

    CMwNod* GetNod() const { return m_Nod; }
    CallMethod GetMethod() const { return m_Method; }

private:
    CallMethod m_Method;
    CMwNod* m_Nod; // not counted
};

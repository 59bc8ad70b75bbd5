// Attributes: messages that name an attribute, and the box arguments.

#include "HostInternal.h"

namespace maxhost::detail
{
bool dispatchAttributeMessage (t_object* x, t_symbol* s, long ac, const t_atom* av)
{
    (void) x, (void) s, (void) ac, (void) av;
    return false;
}

void freeObjectAttributes (ObjectRec* r)
{
    (void) r;
}

bool prepareBoxArguments (ClassRec* c, std::vector<t_atom>& args, std::string* error)
{
    (void) c, (void) args, (void) error;
    return true;
}

void finishBoxArguments (std::vector<t_atom>& args)
{
    (void) args;
}
} // namespace maxhost::detail

// Placeholder of the reverberator-message router until it lands.

#include "externals/orvelverbcontrol/OrvelVerbControlObject.h"

void orvelverb_control_defer_msg (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av)
{
    (void) x, (void) s, (void) ac, (void) av;
}

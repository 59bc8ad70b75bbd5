/* Compiled by the tests, not built: with BAD_FORMAT a t_atom_long printed
   with %d must not compile (the console functions carry printf formats). */
#include "platform/maxhost/MaxApi.h"

void format_check(t_object* x, t_atom_long n)
{
#ifdef BAD_FORMAT
    object_error(x, "count %d", n);
#else
    object_error(x, "count %lld", (long long) n);
#endif
}

// Placeholder of the viewer attribute table until it lands.

#include "externals/orvelverbcontrol/OrvelVerbControlObject.h"

void orvelverb_control_addviewerattributes (t_class* c)
{
    (void) c;
}

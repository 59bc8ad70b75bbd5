// Placeholder of the panel's listener until it lands: an object that hears
// nothing, so that creation can go on.

#include "externals/orvelverbcontrol/OrvelVerbControlObject.h"

class MaxOrvelVerbListener
{
};

MaxOrvelVerbListener* orvelverb_control_createlistener (t_orvelverb_control* x)
{
    (void) x;
    return new MaxOrvelVerbListener;
}

void orvelverb_control_deletelistener (MaxOrvelVerbListener* listener)
{
    delete listener;
}

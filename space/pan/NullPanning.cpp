/*
 * Clears the outputs each block and never reads the inputs.
 */
#include "space/pan/NullPanning.h"

namespace Vort
{
void NullPanning::process (float** out, float**, unsigned n)
{
    clearOutputs (out, n);
}
} // namespace Vort

// Faust architecture of the benchmark's reverberators: the generated class
// and one factory, FAUST_FACTORY (set per file by bench/faust/CMakeLists.txt).
#include <faust/dsp/dsp.h>
#include <faust/gui/UI.h>
#include <faust/gui/meta.h>

<<includeIntrinsic>>

<<includeclass>>

dsp* FAUST_FACTORY()
{
    return new FAUSTCLASS();
}

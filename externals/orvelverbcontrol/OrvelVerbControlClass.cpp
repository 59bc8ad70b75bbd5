// Start-up of the control external and registration of its class: the
// documentation attributes, the service methods, the control's own methods
// in their order, the attributes and their "order" properties.

#include "externals/orvelverbcontrol/OrvelVerbControlJuce.h"
#include "externals/orvelverbcontrol/OrvelVerbControlObject.h"
#include "externals/orvelverbcontrol/OrvelVerbControlViewer.h"

#include "max/MaxXmlDocumentation.h"
#include "max/OrvelMaxServices.h"
#include "max/OrvelMaxSymbols.h"

#include "dsp/common/Version.h"
#include "dsp/math/VectorOps.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
// Null until orvelverb_control_registerclass has reached its end. orvelverb_control_main takes a
// non-null value as the sign that the class exists, and object creation gets its class from here
// through orvelverb_control_getclass.
t_class* controlClass = nullptr;

const char* const kClassName = "orvelverb~.control";
const char* const kWindowOpenText =
    "opens the Graphical User Interface window. (or brings the window to front if it was already opened)";
const char* const kWindowCloseText = "closes the Graphical User Interface window.";
} // namespace

// Runs before the class is made. The order inside matters: the shared symbols come before any code
// that uses them, and JUCE's message manager comes before the idle hook that dispatches its
// messages.
bool orvelverb_control_initialize()
{
    (void) olv::initializeIpp();
    orvelmax_initsymbols();
    // The first call creates the manager and makes the calling thread JUCE's message thread, so
    // this has to run on the host's main thread.
    juce::MessageManager::getInstance();
    orvelverb_control_startjuceidle();
    return true;
}

olv::String orvelverb_control_versiontext()
{
    char text[128];
    std::snprintf (text, sizeof text, "%d.%d.%d (Build %s) (%d bits float)", 4, 9, 2, "Feb 14 2017",
                   olv::getSampleBits());
    return text;
}

t_class* orvelverb_control_getclass()
{
    return controlClass;
}

void orvelverb_control_addbangmethod (t_class* c, method handler)
{
    // The 0 ends the argument type list, so bang takes no arguments. A failure is posted but does
    // not stop the registration; the class then simply lacks this message.
    if (class_addmethod (c, handler, "bang", 0) != MAX_ERR_NONE)
        object_post (nullptr, "error when adding method %s", "bang");
}

void orvelverb_control_addwindowmethods (t_class* c, method openHandler, method closeHandler)
{
    class_addmethod (c, openHandler, "open", 0);
    // A_CANT keeps dblclick from being sent as a message in a patcher; the host calls it when the
    // box is double-clicked. It shares the handler of "open", so both ways lead to the same
    // window.
    class_addmethod (c, openHandler, "dblclick", A_CANT, 0);
    class_addmethod (c, closeHandler, "wclose", 0);
    MaxXmlDocumentation::AddMethodDigest (c, "open", kWindowOpenText);
    MaxXmlDocumentation::AddMethodDigest (c, "dblclick", kWindowOpenText);
    MaxXmlDocumentation::AddMethodDigest (c, "wclose", kWindowCloseText);
}

int orvelverb_control_registerclass (t_class* c)
{
    // The result is 0 here as well as on success, so a caller cannot tell the two apart by it.
    // controlClass stays null, and a later orvelverb_control_main tries again.
    if (c == nullptr)
    {
        error ("%s: could not create the class", kClassName);
        return 0;
    }
    orvelmax_usedictionaryconstructor (c);
    orvelverb_control_adddocumentationattributes (c);

    orvelmax_addservicemethods (c);
    orvelmax_adddumpmethod (c);
    orvelmax_addresetmethod (c);
    orvelmax_addassistmethod (c, reinterpret_cast<method> (orvelverb_control_assist));

    // The control's own methods, in this order:
    // snapshots, listener, rotate, areas, anchor, adjustzoom
    viewer_addmethods (c);
    // roomsize, bang, reset, source, the four filter blocks, reverb
    orvelmax_addgimmemethod (c, reinterpret_cast<method> (orvelverb_control_roomsize), "roomsize");
    orvelverb_control_addbangmethod (c, reinterpret_cast<method> (orvelverb_control_bang));
    orvelmax_addnothingmethod (c, reinterpret_cast<method> (orvelverb_control_reset), "reset");
    viewer_addsourcemethod (c); // source (29): after reset, before direct
    orvelmax_addgimmemethod (c, reinterpret_cast<method> (orvelverb_control_direct), "direct");
    orvelmax_addgimmemethod (c, reinterpret_cast<method> (orvelverb_control_room), "room");
    orvelmax_addgimmemethod (c, reinterpret_cast<method> (orvelverb_control_early), "early");
    orvelmax_addgimmemethod (c, reinterpret_cast<method> (orvelverb_control_cluster), "cluster");
    orvelmax_addgimmemethod (c, reinterpret_cast<method> (orvelverb_control_reverb), "reverb");
    // loudspeakers, speakers, loudspeaker, speaker (each with its digest)
    viewer_addspeakermethods (c);
    // open, dblclick, wclose
    orvelverb_control_addwindowmethods (c, reinterpret_cast<method> (orvelverb_control_open),
                                        reinterpret_cast<method> (orvelverb_control_wclose));

    orvelverb_control_addattributes (c);
    orvelverb_control_addviewerattributes (c);
    // Comes after both attribute calls, since an order property is put on an attribute that the
    // class already has.
    orvelverb_control_addorders (c);

    // CLASS_BOX makes the class available as an object box. Methods and attributes are added
    // above, so the class is complete by the time the host can create an object from it.
    class_register (CLASS_BOX, c);
    controlClass = c;
    return 0;
}

int orvelverb_control_main()
{
    // A repeated call ends here, so neither the initialization nor the registration runs twice
    // once a class is in place.
    if (controlClass != nullptr)
        return 0;
    orvelverb_control_initialize();
    // A_GIMME makes the host call the creation function with a symbol, an atom count and the
    // atoms, which is the signature of orvelverb_control_new. The size is that of the whole
    // record, not just its host header.
    t_class* c = class_new (kClassName, reinterpret_cast<method> (orvelverb_control_new),
                            reinterpret_cast<method> (orvelverb_control_free),
                            static_cast<long> (sizeof (t_orvelverb_control)), nullptr, A_GIMME, 0);
    return orvelverb_control_registerclass (c);
}

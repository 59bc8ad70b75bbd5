// Registration of the viewer's messages on the control's class.

#include "externals/orvelverbcontrol/OrvelVerbControlViewer.h"

#include "max/MaxXmlDocumentation.h"
#include "max/OrvelMaxServices.h"
#include "space/documentation/MaxMspExternalDocumentation.h"

namespace
{
// A template, so that each handler can be passed with its real signature and the cast to method
// stands in one place.
template <typename Handler>
void addGimme (t_class* c, Handler handler, const char* name)
{
    orvelmax_addgimmemethod (c, reinterpret_cast<method> (handler), name);
}

void addDocumentedGimme (t_class* c, method handler, const char* name)
{
    // The message is registered first, then described by a text looked up under the same name. The
    // string behind c_str lives until the end of the call.
    orvelmax_addgimmemethod (c, handler, name);
    MaxXmlDocumentation::AddMethodDigest (c, name, Vort::MaxMspExternalDocumentation::getMethodDescription (name).c_str());
}
} // namespace

void viewer_addmethods (t_class* c)
{
    addGimme (c, viewer_writesnapshot, "writesnapshot");
    addGimme (c, viewer_readsnapshot, "readsnapshot");
    addGimme (c, viewer_clearsnapshot, "clearsnapshot");
    addGimme (c, viewer_store, "store");
    addGimme (c, viewer_recall, "recall");
    addGimme (c, viewer_xsnapshot, "xsnapshot");
    addGimme (c, viewer_listener, "listener");
    addGimme (c, viewer_rotate, "rotate");
    addGimme (c, viewer_areas, "areas");
    // "area" is a second name for "areas", with the same handler.
    addGimme (c, viewer_areas, "area");
    addGimme (c, viewer_anchor, "anchor");
    // Registered as a message without arguments, unlike those above.
    orvelmax_addnothingmethod (c, reinterpret_cast<method> (viewer_adjustzoom), "adjustzoom");
}

void viewer_addsourcemethod (t_class* c)
{
    // Takes the wrapper and not viewer_source, because the wrapper reports a refused message.
    addGimme (c, viewer_sourcemethod, "source");
}

void viewer_addspeakermethods (t_class* c)
{
    // Each message has a long and a short name for one handler.
    addDocumentedGimme (c, reinterpret_cast<method> (viewer_speakersmethod), "loudspeakers");
    addDocumentedGimme (c, reinterpret_cast<method> (viewer_speakersmethod), "speakers");
    addDocumentedGimme (c, reinterpret_cast<method> (viewer_speakermethod), "loudspeaker");
    addDocumentedGimme (c, reinterpret_cast<method> (viewer_speakermethod), "speaker");
    // The argument texts are attached to "speaker" alone.
    MaxXmlDocumentation::AddMethodArgument (c, "speaker", "speaker index", "int");
    MaxXmlDocumentation::AddMethodArgument (c, "speaker", "name of the property", "symbol");
    MaxXmlDocumentation::AddMethodArgument (c, "speaker", "value", "list of int or float or symbol");
}

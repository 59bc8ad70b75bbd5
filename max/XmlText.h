#pragma once
/** Escaping of texts written into the glue's reference pages. */

#include "dsp/common/String.h"

/** An XML attribute value: & < > and " escaped. */
olv::String orvelmax_xmlattribute (const olv::String& text);
/** Element text: & < > escaped, except the inline tags <br/>, <m>, </m>,
    <o> and </o>, which stay markup. */
olv::String orvelmax_xmltext (const olv::String& text);

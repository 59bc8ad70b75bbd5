#pragma once
// The one place where the interface components parse XML that comes from
// outside (snapshot files): the document is read as text and parsed from
// memory by the library's reader for hostile XML (olv::readXmlDocument, on
// Expat), so that nothing it names is ever opened and a document type
// declaration (the home of entities, which could name other files or expand
// without bound) is refused; the tree it reads is handed on as JUCE
// elements.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <string>

namespace olv { class File; }

namespace kelo
{
/** Largest XML file read: 64 MiB. */
constexpr std::size_t kMaxUntrustedXmlBytes = 64u << 20;

/** The root element of the XML text, or null when the text is larger than
    kMaxUntrustedXmlBytes or is refused by olv::readXmlDocument (a document
    type declaration, an entity but the predefined ones, text that is not
    valid UTF-8, nesting deeper than olv::kMaxXmlDepth, markup that is not
    well-formed). */
std::unique_ptr<juce::XmlElement> parseUntrustedXmlText (const std::string& text);

/** parseUntrustedXmlText of the whole file (refused unread when larger than
    kMaxUntrustedXmlBytes); null on any fault. Read errors of the file layer
    pass as its exceptions. */
std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile (const olv::File& file);
} // namespace kelo

#pragma once

#include "core/JuceHeaders.h"

#include <map>
#include <optional>
#include <string>

/** The wire format of the web service: a request is a JSON text whose first member is "action", sent as the form
    fields `crc1` (the text's MD5 digest) and `data2` (the text with a trailing zero byte, zlib-compressed), both in
    URL-safe base64 without padding; a reply body is one ignored character, the base64url zlib stream of the reply
    text, a line feed and the base64url MD5 digest of the reply text, whose first line is "OK", "HOLD" or "Error".
    Pure functions; any thread. */
namespace WebProtocol
{
using Parameters = std::map<juce::String, juce::String>;

/** URL-safe base64 (RFC 4648 section 5) without padding. */
juce::String base64UrlEncode (const void* data, size_t size);

/** The bytes of a URL-safe base64 text; nothing when the text holds a character outside the alphabet (a final
    single character, which carries no whole byte, is dropped). Never reads outside its table. */
std::optional<std::string> base64UrlDecode (const juce::String& text);

/** The request text: "action" first, then one string member per parameter in key order (a parameter named
    "action" replaces the action in place), written multi-line by JUCE's JSON writer (pure ASCII). */
juce::String requestText (const juce::String& action, const Parameters& parameters);

/** The two form fields of a request, in the order they are sent: `crc1`, then `data2`. */
std::vector<std::pair<juce::String, juce::String>> requestFields (const juce::String& action,
                                                                  const Parameters& parameters);

/** The base URL with every entry of the three maps added as a parameter, in map order. */
juce::URL withUrlParameters (const juce::URL& base,
                             const Parameters& first,
                             const Parameters& second = {},
                             const Parameters& third = {});

/** The largest reply text taken (the library dump of a large account is a few megabytes). */
inline constexpr juce::int64 maxReplyTextBytes = 64 * 1024 * 1024;

/** zlib stream (RFC 1950) at level 9; the inflate of such a stream, nothing when it is not one or when it inflates
    to more than maxReplyTextBytes. */
juce::MemoryBlock deflate (const void* data, size_t size);
std::optional<juce::MemoryBlock> inflate (const void* data, size_t size);

/** MD5 of bytes, the raw 16 bytes. */
juce::MemoryBlock md5 (const void* data, size_t size);

/** What a reply body says. */
struct Reply
{
    enum class Outcome
    {
        ok,
        hold,
        error,
        /** One of the two lines is missing. */
        incomplete,
        /** A line does not decode, the stream does not inflate, or the digest is not the reply text's. */
        broken,
        /** The status line is none of the three. */
        protocol,
    };

    Outcome outcome = Outcome::broken;
    /** The payload: everything after the status line's line feed. */
    juce::String payload;
};

Reply parseReply (const juce::MemoryBlock& body);

/** The body of a reply (the service's side; the tests' server writes the same). `status` is the first line. */
juce::String makeReplyBody (const juce::String& status, const juce::String& payload);
} // namespace WebProtocol

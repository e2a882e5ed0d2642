#include "library/sync/WebProtocol.h"

#include "core/BoundedInput.h"

namespace WebProtocolDetail
{
const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

/** The six-bit value of an alphabet character, -1 for any other character. */
int sextet (juce::juce_wchar c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<int> (c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<int> (c - 'a') + 26;
    if (c >= '0' && c <= '9')
        return static_cast<int> (c - '0') + 52;
    if (c == '-')
        return 62;
    if (c == '_')
        return 63;
    return -1;
}
} // namespace WebProtocolDetail

juce::String WebProtocol::base64UrlEncode (const void* data, size_t size)
{
    using WebProtocolDetail::alphabet;
    const auto* bytes = static_cast<const juce::uint8*> (data);
    std::string text;
    text.reserve ((size * 4 + 2) / 3);
    size_t i = 0;
    for (; i + 3 <= size; i += 3)
    {
        const auto b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2];
        text += alphabet[b0 >> 2];
        text += alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        text += alphabet[((b1 & 15) << 2) | (b2 >> 6)];
        text += alphabet[b2 & 63];
    }
    if (size - i == 1)
    {
        const auto b0 = bytes[i];
        text += alphabet[b0 >> 2];
        text += alphabet[(b0 & 3) << 4];
    }
    else if (size - i == 2)
    {
        const auto b0 = bytes[i], b1 = bytes[i + 1];
        text += alphabet[b0 >> 2];
        text += alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        text += alphabet[(b1 & 15) << 2];
    }
    return juce::String (text);
}

std::optional<std::string> WebProtocol::base64UrlDecode (const juce::String& text)
{
    std::string bytes;
    bytes.reserve (static_cast<size_t> (text.length()) * 3 / 4);
    juce::uint32 group = 0;
    int count = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const int value = WebProtocolDetail::sextet (*p);
        if (value < 0)
            return std::nullopt;
        group = (group << 6) | static_cast<juce::uint32> (value);
        if (++count == 4)
        {
            bytes += static_cast<char> ((group >> 16) & 0xff);
            bytes += static_cast<char> ((group >> 8) & 0xff);
            bytes += static_cast<char> (group & 0xff);
            group = 0;
            count = 0;
        }
    }
    if (count == 2)
        bytes += static_cast<char> ((group >> 4) & 0xff);
    else if (count == 3)
    {
        bytes += static_cast<char> ((group >> 10) & 0xff);
        bytes += static_cast<char> ((group >> 2) & 0xff);
    }
    return bytes;
}

juce::String WebProtocol::requestText (const juce::String& action, const Parameters& parameters)
{
    auto* object = new juce::DynamicObject();
    const juce::var root (object);
    object->setProperty ("action", action);
    for (const auto& [key, value] : parameters)
        object->setProperty (juce::Identifier (key), value);
    return juce::JSON::toString (root, false, 15);
}

juce::MemoryBlock WebProtocol::md5 (const void* data, size_t size)
{
    // JUCE's digest copies from the pointer even for no bytes: an empty reply must not hand it a null one.
    static const char nothing = 0;
    return juce::MD5 (size == 0 ? &nothing : data, size).getRawChecksumData();
}

juce::MemoryBlock WebProtocol::deflate (const void* data, size_t size)
{
    juce::MemoryOutputStream output;
    {
        juce::GZIPCompressorOutputStream zlib (output, 9);
        zlib.write (data, size);
        zlib.flush();
    }
    return output.getMemoryBlock();
}

std::optional<juce::MemoryBlock> WebProtocol::inflate (const void* data, size_t size)
{
    // A zlib stream starts with a header whose 16-bit value is a multiple of 31 and names deflate.
    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (size < 2 || (bytes[0] & 0x0f) != 8 || ((bytes[0] << 8) | bytes[1]) % 31 != 0)
        return std::nullopt;
    juce::MemoryInputStream input (data, size, false);
    juce::GZIPDecompressorInputStream zlib (&input, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryBlock result;
    juce::MemoryOutputStream output (result, false);
    char buffer[16384];
    for (;;)
    {
        const int read = zlib.read (buffer, sizeof (buffer));
        if (read <= 0)
            break;
        // A small stream can claim gigabytes: the reply text is refused as soon as it passes its cap.
        if (output.getDataSize() + static_cast<size_t> (read) > static_cast<size_t> (maxReplyTextBytes))
            return std::nullopt;
        output.write (buffer, static_cast<size_t> (read));
    }
    output.flush();
    if (! zlib.isExhausted())
        return std::nullopt;
    return result;
}

std::vector<std::pair<juce::String, juce::String>> WebProtocol::requestFields (const juce::String& action,
                                                                               const Parameters& parameters)
{
    const auto text = requestText (action, parameters);
    const auto* utf8 = text.toRawUTF8();
    const auto size = text.getNumBytesAsUTF8();
    // The compressed text carries a trailing zero byte; the digest does not.
    const auto compressed = deflate (utf8, size + 1);
    const auto digest = md5 (utf8, size);
    return { { "crc1", base64UrlEncode (digest.getData(), digest.getSize()) },
             { "data2", base64UrlEncode (compressed.getData(), compressed.getSize()) } };
}

juce::URL WebProtocol::withUrlParameters (const juce::URL& base,
                                          const Parameters& first,
                                          const Parameters& second,
                                          const Parameters& third)
{
    auto url = base;
    for (const auto* map : { &first, &second, &third })
        for (const auto& [key, value] : *map)
            url = url.withParameter (key, value);
    return url;
}

WebProtocol::Reply WebProtocol::parseReply (const juce::MemoryBlock& body)
{
    Reply reply;
    const auto text = BoundedInput::textFromBytes (body.getData(), body.getSize());
    if (text.isEmpty())
    {
        reply.outcome = Reply::Outcome::incomplete;
        return reply;
    }
    const auto rest = text.substring (1);
    const int feed = rest.indexOfChar ('\n');
    const auto line = feed >= 0 ? rest.substring (0, feed) : rest;
    const auto digestLine = feed >= 0 ? rest.substring (feed + 1) : juce::String();
    if (line.isEmpty() || digestLine.isEmpty())
    {
        reply.outcome = Reply::Outcome::incomplete;
        return reply;
    }

    reply.outcome = Reply::Outcome::broken;
    const auto stream = base64UrlDecode (line);
    const auto digest = base64UrlDecode (digestLine);
    if (! stream || ! digest || digest->size() != 16)
        return reply;
    const auto replyBytes = inflate (stream->data(), stream->size());
    if (! replyBytes)
        return reply;
    // The digest covers every byte of the reply text's UTF-8 form.
    if (md5 (replyBytes->getData(), replyBytes->getSize()) != juce::MemoryBlock (digest->data(), digest->size()))
        return reply;

    // The service's text is taken as UTF-8; bytes that are not become U+FFFD rather than a broken string.
    const auto replyText = BoundedInput::textFromBytes (replyBytes->getData(), replyBytes->getSize());
    const int statusEnd = replyText.indexOfChar ('\n');
    const auto status = statusEnd >= 0 ? replyText.substring (0, statusEnd) : replyText;
    reply.payload = statusEnd >= 0 ? replyText.substring (statusEnd + 1) : juce::String();
    if (status == "OK")
        reply.outcome = Reply::Outcome::ok;
    else if (status == "HOLD")
        reply.outcome = Reply::Outcome::hold;
    else if (status == "Error")
        reply.outcome = Reply::Outcome::error;
    else
        reply.outcome = Reply::Outcome::protocol;
    return reply;
}

juce::String WebProtocol::makeReplyBody (const juce::String& status, const juce::String& payload)
{
    const auto text = status + "\n" + payload;
    const auto* utf8 = text.toRawUTF8();
    const auto size = text.getNumBytesAsUTF8();
    const auto compressed = deflate (utf8, size);
    const auto digest = md5 (utf8, size);
    return "x" + base64UrlEncode (compressed.getData(), compressed.getSize()) + "\n"
           + base64UrlEncode (digest.getData(), digest.getSize());
}

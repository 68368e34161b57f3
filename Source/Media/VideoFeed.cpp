// Reading the video service's feed entry (see the header).
#include "Media/VideoFeed.h"

#include "IO/Documents/XmlFile.h"

#include <tinyxml.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace Pelvane::Video
{

namespace
{

// An id of 64 bytes still passes IsValidVideoId; one of 65 is refused.
constexpr size_t kMaxVideoIdLength = 64;

std::string WithSlash(const std::string& base)
{
    if (!base.empty() && base.back() != '/')
        return base + "/";
    return base;
}

// Whether the text's elements nest deeper than the limit (a rough count of
// start and end tags, which may only err towards refusing).
bool NestsTooDeep(const uint8_t* data, size_t size, int limit)
{
    int depth = 0;
    // Stopping one byte short of the end keeps data[i + 1] in range, for an empty buffer too.
    for (size_t i = 0; i + 1 < size; ++i)
    {
        if (data[i] == '<')
        {
            const uint8_t next = data[i + 1];
            // "</a>" lowers the depth, "<?xml" and "<!--" leave it alone, and "<a" raises it; for
            // "<a/>" the raise is undone at the "/>" below.
            if (next == '/')
                --depth;
            else if (next != '?' && next != '!')
                ++depth;
            // A depth equal to the limit passes: with 16, the seventeenth element open at once
            // refuses the text.
            if (depth > limit)
                return true;
        }
        else if (data[i] == '/' && data[i + 1] == '>')
        {
            --depth;
        }
    }
    return false;
}

// The decimal number a field starts with, as atof reads one; 0 when it
// starts with none.
bool ReadField(std::string_view field, double& out)
{
    out = 0.0;
    if (field.size() > kMaxTimeFieldLength)
        return false;
    size_t start = 0;
    while (start < field.size() && (field[start] == ' ' || field[start] == '\t'))
        ++start;
    if (start < field.size() && field[start] == '+')
        ++start;
    const char* first = field.data() + start;
    const char* last = field.data() + field.size();
    // The fixed format knows no exponent, so "1e3" reads as 1; "inf" and "nan" are still numbers
    // to it, which is why ParseThumbnailTime tests its sum.
    const std::from_chars_result result = std::from_chars(first, last, out, std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range)
        return false;
    // No number is no failure: an empty or wordy field counts as 0 and the call still succeeds.
    if (result.ec != std::errc())
        out = 0.0;
    return true;
}

// Reads the digits the text starts with, "12px" as 12; null, leading white space and a value too
// large for an int give 0.
int ReadInt(const char* text)
{
    if (text == nullptr)
        return 0;
    int value = 0;
    const char* last = text + std::strlen(text);
    if (std::from_chars(text, last, value).ec != std::errc())
        return 0;
    return value;
}

// GetText gives null when the element is empty or starts with another element; that becomes an
// empty string here.
std::string TextOf(const TiXmlElement* element)
{
    const char* text = element->GetText();
    return text != nullptr ? text : "";
}

void ReadThumbnail(const TiXmlElement* element, MediaGroup::Thumbnail& out)
{
    out = MediaGroup::Thumbnail();
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next())
    {
        const std::string_view name = attribute->Name();
        if (name == "url")
            out.url = attribute->Value();
        else if (name == "height")
            out.height = ReadInt(attribute->Value());
        else if (name == "width")
            out.width = ReadInt(attribute->Value());
        else if (name == "yt:name")
            out.name = attribute->Value();
        else if (name == "time")
            out.time = ParseThumbnailTime(attribute->Value());
    }
}

void ReadMediaGroup(const TiXmlElement* group, VideoEntry& entry)
{
    std::vector<const TiXmlElement*> thumbnails;
    for (const TiXmlElement* child = group->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        const std::string_view name = child->Value();
        if (name == "media:description")
            entry.description = TextOf(child);
        else if (name == "media:title")
            entry.title = TextOf(child);
        else if (name == "yt:duration")
            entry.duration = ReadInt(child->Attribute("seconds"));
        else if (name == "yt:videoid")
            entry.videoId = AsciiString(TextOf(child).c_str());
        else if (name == "media:thumbnail")
            thumbnails.push_back(child);
    }
    // The vector takes the size of this group, so a second "media:group" replaces the thumbnails
    // of the first: three followed by one leaves one.
    entry.thumbnails.resize(thumbnails.size());
    for (size_t i = 0; i < thumbnails.size(); ++i)
        ReadThumbnail(thumbnails[i], entry.thumbnails[i]);
}

} // namespace

bool IsValidVideoId(const AsciiString& id)
{
    const char* text = id.CStr();
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length == 0 || length > kMaxVideoIdLength)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        const char c = text[i];
        // Plain ranges rather than isalnum keep the answer free of the locale and turn away bytes
        // above 0x7F.
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                             c == '_' || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

std::string FeedAddress(const std::string& base, const AsciiString& id)
{
    // The id goes in unescaped, so it must have passed IsValidVideoId: a '/' or '?' in it would
    // change what the address means.
    return WithSlash(base) + "feeds/api/videos/" + id.CStr() + "?v=2";
}

std::string MediaAddressOf(const std::string& base, const AsciiString& id)
{
    return WithSlash(base) + id.CStr() + ".webm";
}

// Splits at ':' and weighs the fields from the left: "00:01:30.5" gives 0 * 3600 + 1 * 60 + 30.5 =
// 90.5. A fourth field is ignored.
float ParseThumbnailTime(const char* text)
{
    if (text == nullptr)
        return -1.0f;
    const std::string_view all(text);
    double fields[3] = {0.0, 0.0, 0.0};
    size_t start = 0;
    // start may equal the size, so that "1:" has an empty second field; after the last field start
    // is one past the size and the loop ends.
    for (int i = 0; i < 3 && start <= all.size(); ++i)
    {
        size_t end = all.find(':', start);
        if (end == std::string_view::npos)
            end = all.size();
        if (!ReadField(all.substr(start, end - start), fields[i]))
            return -1.0f;
        start = end + 1;
    }
    const double seconds = fields[0] * 60.0 * 60.0 + fields[1] * 60.0 + fields[2];
    // Checked while still a double, because casting a value beyond float's range (about 3.4e38) is
    // undefined.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 3.0e38)
        return -1.0f;
    return static_cast<float>(seconds);
}

bool ReadVideoEntry(const uint8_t* data, size_t size, VideoEntry& out, std::string& error)
{
    if (data == nullptr || size == 0)
    {
        error = "the reply is empty";
        return false;
    }
    // The limit also makes the cast to uint32_t below lossless.
    if (size > kMaxFeedBytes)
    {
        error = "the reply is larger than " + std::to_string(kMaxFeedBytes) + " bytes";
        return false;
    }
    if (size >= 4 && std::memcmp(data, "bxml", 4) == 0)
    {
        error = "the reply is binary";
        return false;
    }
    // This runs before the parser, since TinyXML calls itself for nested elements and deep input
    // would use up the stack.
    if (NestsTooDeep(data, size, kMaxFeedDepth))
    {
        error = "the reply nests deeper than " + std::to_string(kMaxFeedDepth) + " elements";
        return false;
    }
    TiXmlDocument document("video feed");
    // Titles and descriptions keep their white space as written.
    const bool condensed = TiXmlBase::IsWhiteSpaceCondensed();
    // The setting is one for the whole of TinyXML, so it is put back straight after the load,
    // before the result is looked at, and other documents are parsed as before.
    TiXmlBase::SetCondenseWhiteSpace(false);
    const bool loaded = XmlFile::LoadFromMemory(document, data, static_cast<uint32_t>(size), TIXML_ENCODING_UNKNOWN);
    TiXmlBase::SetCondenseWhiteSpace(condensed);
    if (!loaded)
    {
        error = std::string("the reply is not well-formed XML (") + document.ErrorDesc() + ")";
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::strcmp(root->Value(), "entry") != 0)
    {
        error = "the reply is not a feed entry";
        return false;
    }
    VideoEntry entry;
    for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        const std::string_view name = child->Value();
        if (name == "title")
            entry.title = TextOf(child);
        else if (name == "media:group")
            ReadMediaGroup(child, entry);
    }
    out = std::move(entry);
    return true;
}

} // namespace Pelvane::Video

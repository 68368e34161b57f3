/*
 * Turns a BMFont text description into glyph records, kerning pairs and page textures. Load reads
 * the file and passes its bytes to LoadDescription, which first splits the text into lines and
 * counts the records, then reads the attributes, and at the end converts lengths to line heights
 * and fetches the textures. Lookup and measuring work on the finished tables. The table for small
 * ids points into the glyph vector, so the two have to be filled and cleared together.
 */
#include "Text/BitmapFont.h"

#include "Core/Log.h"
#include "Image/TextureManager.h"
#include "IO/Files/File.h"
#include "IO/Files/PathUtils.h"

#include <charconv>
#include <cstring>
#include <map>

namespace Pelvane
{

namespace
{

constexpr uint32_t VerticesPerPage = 1536;

// One line's attributes: name=value pairs, a value an integer or a quoted
// string. Integers with any other character are left out.
struct Attributes
{
    std::map<std::string, int64_t> numbers;
    std::map<std::string, std::string> strings;

    // Leaves out untouched when the name is missing or its value was no integer, so callers preset
    // the default they want.
    bool Number(const char* name, int64_t& out) const
    {
        auto found = numbers.find(name);
        if (found == numbers.end())
        {
            return false;
        }
        out = found->second;
        return true;
    }
};

// Hops from one '=' to the next and takes the name from the text before it. In "char id=65 x=3"
// the first '=' follows the space after "char", giving id 65; the search resumes behind 65 and
// finds x. Words without '=' are passed over, and a repeated name keeps its last value.
Attributes ReadAttributes(std::string_view line)
{
    Attributes out;
    size_t at = 0;
    while (true)
    {
        const size_t equals = line.find('=', at);
        if (equals == std::string_view::npos)
        {
            break;
        }
        const size_t space = line.rfind(' ', equals);
        // A space before the current position belongs to the previous pair. In face="A B"c=1 the
        // last space before the second '=' lies inside the quotes, so the name starts at the
        // current position and is "c".
        const size_t nameStart = space == std::string_view::npos || space < at ? at : space + 1;
        const std::string name(line.substr(nameStart, equals - nameStart));
        size_t valueStart = equals + 1;
        if (valueStart < line.size() && line[valueStart] == '"')
        {
            // Quoted values may hold spaces and '='; resuming behind the closing quote keeps them
            // out of the search. Without a closing quote the value is the rest of the line.
            const size_t close = line.find('"', valueStart + 1);
            const size_t end = close == std::string_view::npos ? line.size() : close;
            out.strings[name] = std::string(line.substr(valueStart + 1, end - valueStart - 1));
            at = end == line.size() ? end : end + 1;
            continue;
        }
        size_t end = line.find(' ', valueStart);
        if (end == std::string_view::npos)
        {
            end = line.size();
        }
        const std::string_view value = line.substr(valueStart, end - valueStart);
        int64_t number = 0;
        const auto [last, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        // The whole value must be consumed, so a list such as 1,1,1,1 is skipped instead of being
        // read as 1. Numbers too large for 64 bits fail here too.
        if (error == std::errc() && last == value.data() + value.size() && !value.empty())
        {
            out.numbers[name] = number;
        }
        at = end;
    }
    return out;
}

// The keyword must end at a space or at the end of the line; otherwise "char" would also match a
// "chars count=3" line and spoil the record count.
bool StartsWith(std::string_view line, const char* keyword)
{
    const size_t n = std::strlen(keyword);
    return line.size() >= n && line.compare(0, n, keyword) == 0 && (line.size() == n || line[n] == ' ');
}

// The page picture's texture: its last extension replaced by ".tex".
std::string TextureName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("/\\");
    // A dot in a folder name is no extension: "a.b/page" stays as it is, while "page_0.png"
    // becomes "page_0.tex".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    {
        return name;
    }
    return name.substr(0, dot) + ".tex";
}

} // namespace

void BitmapFont::Clear()
{
    glyphs.clear();
    std::memset(byId, 0, sizeof(byId));
    pages.clear();
    kernings.clear();
    scaleW = scaleH = 0;
    lineHeight = base = 0.0f;
    pageVertices.clear();
}

bool BitmapFont::Load(const char* fileName)
{
    Clear();
    if (fileName == nullptr)
    {
        return false;
    }
    File file(fileName);
    if (!file.Load())
    {
        PELVANE_LOG_WARNING("Bitmap font %s could not be read", fileName);
        return false;
    }
    // The description's own folder is passed on, so that page names resolve next to it.
    const AsciiString folder = GetParentFolder(NormalisePath(fileName));
    return LoadDescription(reinterpret_cast<const char*>(file.GetData()), file.GetSize(), folder.CStr());
}

// The lines are views into text, which has to stay alive during the call but not after it, since
// names are copied. The size bounds the text, so no terminator is needed.
bool BitmapFont::LoadDescription(const char* text, size_t size, const char* folder)
{
    Clear();
    std::vector<std::string_view> lines;
    const std::string_view all(text, size);
    size_t at = 0;
    size_t charLines = 0, kerningLines = 0, pageLines = 0;
    while (at < all.size())
    {
        // Either character ends a line. A CR LF pair therefore yields an empty line in between,
        // which is dropped below.
        size_t end = all.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
        {
            end = all.size();
        }
        std::string_view line = all.substr(at, end - at);
        // A NUL ends the text, as it ends a C string.
        const size_t nul = line.find('\0');
        const bool stop = nul != std::string_view::npos;
        if (stop)
        {
            line = line.substr(0, nul);
        }
        if (!line.empty())
        {
            lines.push_back(line);
            // Counted before anything is parsed, because the declared counts come ahead of the
            // records they describe and are capped by these totals.
            charLines += StartsWith(line, "char");
            kerningLines += StartsWith(line, "kerning");
            pageLines += StartsWith(line, "page");
        }
        if (stop)
        {
            break;
        }
        at = end + 1;
    }

    // Raw values wait here because the line height and the picture size may stand on a later line.
    // They stay 64 bits wide so that ids and pages can be range checked before they are narrowed.
    struct PendingGlyph
    {
        int64_t id, x, y, width, height, xoffset, yoffset, xadvance, page;
    };
    std::vector<PendingGlyph> pending;
    bool charsSeen = false, kerningsSeen = false, pagesSeen = false;
    size_t charCapacity = 0, kerningCapacity = 0, nextPage = 0;
    int64_t declaredLineHeight = 0, declaredBase = 0;
    for (std::string_view line : lines)
    {
        if (StartsWith(line, "page"))
        {
            const Attributes a = ReadAttributes(line.substr(4));
            auto file = a.strings.find("file");
            // Page lines before "pages", or more than it declared, are dropped.
            if (pagesSeen && nextPage < pages.size() && file != a.strings.end())
            {
                // Pages are numbered by the order of their lines; the first accepted line fills
                // page 0.
                pages[nextPage++].fileName = TextureName(file->second);
            }
            continue;
        }
        if (StartsWith(line, "chars") || StartsWith(line, "kernings"))
        {
            const bool isChars = StartsWith(line, "chars");
            int64_t count = 0;
            if (!ReadAttributes(line).Number("count", count))
            {
                continue;
            }
            // Must come before the cast to size_t, which would turn -1 into a huge count.
            if (count < 0)
            {
                PELVANE_LOG_ERROR("Bitmap font: negative %s count", isChars ? "chars" : "kernings");
                Clear();
                return false;
            }
            // Never more records than the file has lines for.
            if (isChars && !charsSeen)
            {
                charsSeen = true;
                charCapacity = std::min(static_cast<size_t>(count), charLines);
            }
            else if (!isChars && !kerningsSeen)
            {
                kerningsSeen = true;
                kerningCapacity = std::min(static_cast<size_t>(count), kerningLines);
            }
            continue;
        }
        if (StartsWith(line, "char"))
        {
            // Glyph lines ahead of the count, or beyond it, are ignored: with count=2 and three
            // lines, the first two are kept.
            if (!charsSeen || pending.size() >= charCapacity)
            {
                continue;
            }
            const Attributes a = ReadAttributes(line);
            // Zeroed, so an attribute missing from the line reads as 0; a glyph without a page
            // goes to page 0.
            PendingGlyph g{};
            a.Number("id", g.id);
            a.Number("x", g.x);
            a.Number("y", g.y);
            a.Number("width", g.width);
            a.Number("height", g.height);
            a.Number("xoffset", g.xoffset);
            a.Number("yoffset", g.yoffset);
            a.Number("xadvance", g.xadvance);
            a.Number("page", g.page);
            pending.push_back(g);
            continue;
        }
        if (StartsWith(line, "kerning"))
        {
            if (!kerningsSeen || kernings.size() >= kerningCapacity)
            {
                continue;
            }
            const Attributes a = ReadAttributes(line);
            int64_t first = 0, second = 0, amount = 0;
            a.Number("first", first);
            a.Number("second", second);
            a.Number("amount", amount);
            kernings.push_back({static_cast<int32_t>(first), static_cast<int32_t>(second), static_cast<float>(amount)});
            continue;
        }
        // Lines with other keywords are all searched for the font-wide values. A later line
        // replaces the scale, line height and base, while the page count is taken once.
        const Attributes a = ReadAttributes(line);
        int64_t value = 0;
        if (a.Number("pages", value) && !pagesSeen)
        {
            if (value < 0)
            {
                PELVANE_LOG_ERROR("Bitmap font: negative page count");
                Clear();
                return false;
            }
            pagesSeen = true;
            // Each page needs a line of its own.
            pages.resize(std::min(static_cast<size_t>(value), pageLines));
        }
        if (a.Number("scaleW", value))
        {
            scaleW = static_cast<int32_t>(value);
        }
        if (a.Number("scaleH", value))
        {
            scaleH = static_cast<int32_t>(value);
        }
        a.Number("lineHeight", declaredLineHeight);
        a.Number("base", declaredBase);
    }

    // Also catches a description without a line height, which is still 0 here, and so protects the
    // divisions below.
    if (declaredLineHeight <= 0)
    {
        PELVANE_LOG_ERROR("Bitmap font: the line height must be positive");
        Clear();
        return false;
    }
    lineHeight = static_cast<float>(declaredLineHeight);
    // Without a usable picture size the divisor is 1 and texture coordinates stay in pixels.
    const float w = scaleW > 0 ? static_cast<float>(scaleW) : 1.0f;
    const float h = scaleH > 0 ? static_cast<float>(scaleH) : 1.0f;
    glyphs.reserve(pending.size());
    for (const PendingGlyph& g : pending)
    {
        if (g.id < 0 || g.id > 0xFFFF)
        {
            PELVANE_LOG_WARNING("Bitmap font: glyph id %lld dropped", static_cast<long long>(g.id));
            continue;
        }
        // Ensures that a stored glyph's page is a valid index into pages. A font that declares no
        // pages loses all its glyphs here.
        if (g.page < 0 || g.page >= static_cast<int64_t>(pages.size()))
        {
            PELVANE_LOG_WARNING("Bitmap font: glyph %lld on page %lld of %zu dropped", static_cast<long long>(g.id),
                                static_cast<long long>(g.page), pages.size());
            continue;
        }
        BitmapGlyph glyph;
        glyph.id = static_cast<uint16_t>(g.id);
        glyph.u = static_cast<float>(g.x) / w;
        glyph.v = static_cast<float>(g.y) / h;
        // With a line height of 32, a width of 16 is stored as 0.5; a caller drawing at size 24
        // gets 12.
        glyph.width = static_cast<float>(g.width) / lineHeight;
        glyph.height = static_cast<float>(g.height) / lineHeight;
        glyph.xoffset = static_cast<float>(g.xoffset) / lineHeight;
        glyph.yoffset = static_cast<float>(g.yoffset) / lineHeight;
        glyph.xadvance = static_cast<float>(g.xadvance) / lineHeight;
        glyph.page = static_cast<uint32_t>(g.page);
        glyphs.push_back(glyph);
    }
    // Runs after the last push_back, since a growing vector would move the glyphs and leave these
    // pointers dangling. When an id below 256 occurs twice, the later glyph wins.
    for (const BitmapGlyph& glyph : glyphs)
    {
        if (glyph.id < 256)
        {
            byId[glyph.id] = &glyph;
        }
    }
    base = static_cast<float>(declaredBase) / lineHeight;

    const AsciiString where(folder != nullptr ? folder : "");
    for (BitmapFontPage& page : pages)
    {
        if (!page.fileName.empty())
        {
            const AsciiString path = where.IsEmpty() ? AsciiString(page.fileName.c_str())
                                                     : CombinePaths(where, AsciiString(page.fileName.c_str()));
            page.texture = TextureManager::GetInstance().GetTexture(path.CStr());
        }
        // Added for pages without a picture too, so that pageVertices and pages share one index.
        pageVertices.emplace_back(VerticesPerPage);
    }
    return true;
}

const BitmapGlyph* BitmapFont::FindGlyph(int32_t id) const
{
    if (id < 0)
    {
        // Serves bytes held in a signed char: -23 becomes 233. Anything below -256 is still
        // negative and has no glyph.
        id += 256;
        if (id < 0)
        {
            return nullptr;
        }
    }
    if (id < 256 && byId[id] != nullptr)
    {
        return byId[id];
    }
    // Ids from 256 up have no table and are searched one by one, so the cost grows with the font;
    // the first match wins.
    for (const BitmapGlyph& glyph : glyphs)
    {
        if (glyph.id == id)
        {
            return &glyph;
        }
    }
    return nullptr;
}

// The cursor is a copy, so the caller's position does not move. Characters without a glyph add no
// width, and kerning is not included.
float BitmapFont::MeasureText(Utf8Text::Cursor cursor) const
{
    float width = 0.0f;
    while (cursor.codePoint != 0 && cursor.codePoint != '\n')
    {
        // A larger value would turn negative in the cast and FindGlyph would wrap it to an
        // unrelated glyph: 0xFFFFFFE9 would become -23 and then 233.
        const BitmapGlyph* glyph =
            cursor.codePoint <= 0x7FFFFFFF ? FindGlyph(static_cast<int32_t>(cursor.codePoint)) : nullptr;
        if (glyph != nullptr)
        {
            width += glyph->xadvance;
        }
        cursor.Advance();
    }
    return width;
}

} // namespace Pelvane

// UIScreenFile: the reader and the writer of binary screen files.
//
// The layout is written down once, in the Transfer functions below, and
// walked by both directions: the reader fills the records from a stream and
// checks each tag, the writer appends each field to a byte buffer. So the
// two can never disagree about the order of fields.
#include "UI/Screens/UIScreenFile.h"

#include "Core/Log.h"
#include "IO/Files/DataStreamReader.h"

#include <bit>
#include <cstdio>
#include <type_traits>

namespace KestUI
{

// Turns the bytes of a screen file into records and back. Both Read overloads end in one walk of
// TransferFile by a UIScreenFileReader, and Write sends a UIScreenFileWriter through the same
// walk. The Transfer templates call whichever of the two they are given, so both classes must
// offer the same set of calls. The reader keeps a failure flag that turns its later reads into
// no-ops, which is why the Transfer code has no error checks. Array counts are checked against
// minimum element sizes worked out by hand from the layout, so a change of layout must change
// those sizes too.
void UIFileString::Assign(const char* value)
{
    // A std::string must not be built from a null pointer, so null becomes the empty text, which
    // the file stores as a zero length word.
    text = value != nullptr ? value : "";
}

namespace
{

// The fewest bytes each element of the layout can take in a file, so that
// a count is checked against the bytes that remain before anything is made.
constexpr uint32_t kWord = 4;
// Must never exceed what a value can really take: too large a size would refuse valid files, while
// too small a one only loosens the count check. The last branch covers the one-word types
// (UIFileBool, float, int32_t); a new stored type of another size needs its own branch.
template <typename Stored>
constexpr uint32_t StoredSize()
{
    if constexpr (std::is_same_v<Stored, UIFileString>)
        return kWord; // the length word of an empty text
    else if constexpr (std::is_same_v<Stored, UIFileColour>)
        return 4 * kWord;
    else if constexpr (std::is_same_v<Stored, Pelvane::Vector3> || std::is_same_v<Stored, UIRotation>)
        return 3 * kWord;
    else if constexpr (std::is_same_v<Stored, Pelvane::Vector2>)
        return 2 * kWord;
    else
        return kWord;
}
// The first word is the SKU index. A colour entry therefore takes at least 4 + 16 = 20 bytes, and
// a bool entry 4 + 4 = 8.
template <typename T>
constexpr uint32_t kSkuValueSize = kWord + StoredSize<UIFileValueOf<T>>();
// name, marker, index word, value, two empty arrays
template <typename T>
constexpr uint32_t kPropertySize = 5 * kWord + StoredSize<UIFileValueOf<T>>();
// tag, name, two empty arrays, tag
constexpr uint32_t kCommandSize = 5 * kWord;
// tag, name, empty array, tag
constexpr uint32_t kEventSize = 4 * kWord;
// tag, time, interpolation, value
template <typename T>
constexpr uint32_t kKeyframeSize = 3 * kWord + StoredSize<UIFileValueOf<T>>();
// tag, name, empty array, word
constexpr uint32_t kTrackSize = 4 * kWord;
// tag, time, word, event
constexpr uint32_t kEventKeySize = 3 * kWord + kEventSize;
// tag, SKU index, word, loops, next name, ghost flag, eight empty track
// arrays, event track
constexpr uint32_t kVariantSize = 14 * kWord + kTrackSize;
// tag, name, empty array
constexpr uint32_t kAnimationSize = 3 * kWord;
// eleven header fields, eight empty property blocks of six words, the empty
// animation section, no events, the end marker
constexpr uint32_t kComponentSize = 11 * kWord + 8 * 6 * kWord + 4 * kWord + 2 * kWord;

} // namespace

// Reads fields from a stream. The first failure is logged with the source
// and the offset of the field; every read after it does nothing.
class UIScreenFileReader
{
public:
    // Keeps only a reference to the stream and the pointer to the name, so both must outlive the
    // reader. A null name becomes the empty text because Fail prints it with %s.
    UIScreenFileReader(Pelvane::DataStreamReader& in, const char* name)
        : stream(in), source(name != nullptr ? name : "")
    {
    }

    bool Ok() const { return !failed; }

    void Tag(uint32_t expected)
    {
        // Taken before the read moves the stream on, so that the log gives the offset where the
        // tag starts and not where it ends.
        const uint32_t at = stream.GetPosition();
        uint32_t value = 0;
        if (!Word(value))
            return;
        if (value != expected)
        {
            // Unpacks the expected word, high byte first, into printable letters: 0x55495346 gives
            // "UISF". The value found is logged in hexadecimal because it may be any four bytes.
            char letters[5] = {static_cast<char>(expected >> 24), static_cast<char>(expected >> 16),
                               static_cast<char>(expected >> 8), static_cast<char>(expected), '\0'};
            Fail(at, "the tag \"%s\" is missing (found 0x%08X)", letters, value);
        }
    }

    bool Word(uint32_t& value)
    {
        // Cleared even after an earlier failure, so the caller gets 0 and not the field's old
        // value. Int and Float rely on this, as they convert the word without looking at the
        // result.
        value = 0;
        if (failed)
            return false;
        const uint32_t at = stream.GetPosition();
        if (stream.GetRemaining() < kWord || !stream.ReadUInt32(value))
        {
            Fail(at, "the file ends inside a field");
            return false;
        }
        return true;
    }

    void Int(int32_t& value)
    {
        uint32_t bits = 0;
        Word(bits);
        value = static_cast<int32_t>(bits);
    }

    void Float(float& value)
    {
        // Floats travel as their bit patterns, so every value, negative zero and NaN included, is
        // carried over without a numeric conversion.
        uint32_t bits = 0;
        Word(bits);
        value = std::bit_cast<float>(bits);
    }

    void String(UIFileString& value)
    {
        // Emptied first, so a failed read leaves the empty text and not an older one.
        value.text.clear();
        if (failed)
            return;
        const uint32_t at = stream.GetPosition();
        std::string bytes;
        // The stream refuses a length beyond the bytes that remain before
        // it allocates anything.
        if (stream.GetRemaining() < kWord || !stream.ReadString(bytes))
        {
            Fail(at, "a text runs past the end of the file");
            return;
        }
        // A text ends at its first NUL, or at its last byte when it has none.
        const size_t end = bytes.find('\0');
        // The bytes "ab", NUL, "cd" give "ab". Such a text does not come back byte for byte: Write
        // stores "ab" with length 3, and a stored "ab" of length 2 without a NUL also grows to 3.
        value.text.assign(bytes, 0, end == std::string::npos ? bytes.size() : end);
    }

    // The count of an array whose elements take at least elementSize bytes
    // each; 0 after a failure.
    uint32_t Count(uint32_t elementSize, const char* what)
    {
        const uint32_t at = stream.GetPosition();
        uint32_t count = 0;
        if (!Word(count))
            return 0;
        // The product is taken in 64 bits because it can overflow 32: a count of 0x40000000 with
        // 4-byte elements would wrap to 0 and pass. The bytes left are those after the count word.
        if (static_cast<uint64_t>(count) * elementSize > stream.GetRemaining())
        {
            Fail(at, "%u %s cannot fit in the %u bytes left", count, what, stream.GetRemaining());
            return 0;
        }
        return count;
    }

    template <typename E, typename Each>
    void Array(std::vector<E>& items, uint32_t elementSize, const char* what, Each&& each)
    {
        items.clear();
        const uint32_t count = Count(elementSize, what);
        // Count has already bounded this number by the bytes left, and gives 0 after a failure, so
        // nothing is reserved then.
        items.reserve(count);
        for (uint32_t i = 0; i < count && !failed; ++i)
        {
            // The element is added before it is filled, so a failure inside it leaves a partly
            // read element at the end of the array. The loop condition then stops any further
            // ones.
            items.emplace_back();
            each(items.back());
        }
    }

    // As Array, but each element has its own allocation, so its address stays the same when the
    // vector grows or moves.
    template <typename E, typename Each>
    void PointerArray(std::vector<std::unique_ptr<E>>& items, uint32_t elementSize, const char* what, Each&& each)
    {
        items.clear();
        const uint32_t count = Count(elementSize, what);
        items.reserve(count);
        for (uint32_t i = 0; i < count && !failed; ++i)
        {
            items.push_back(std::make_unique<E>());
            each(*items.back());
        }
    }

private:
    template <typename... Args>
    void Fail(uint32_t at, const char* format, Args... args)
    {
        // Keeps the log to the first cause; what follows from it would only be noise.
        if (failed)
            return;
        failed = true;
        char what[160];
        // Cuts a message longer than the buffer at 159 characters, still terminated.
        std::snprintf(what, sizeof(what), format, args...);
        PELVANE_LOG_ERROR("UIScreenFile: \"%s\": %s at byte %u", source, what, at);
    }
    // For fixed messages. The explicit template argument selects the formatting overload, and
    // passing the text through "%s" keeps a percent sign in it from being read as a format.
    void Fail(uint32_t at, const char* text) { Fail<const char*>(at, "%s", text); }

    Pelvane::DataStreamReader& stream;
    const char* source;
    bool failed = false;
};

// Appends fields to a buffer, every word big-endian.
class UIScreenFileWriter
{
public:
    explicit UIScreenFileWriter(std::vector<uint8_t>& buffer) : out(buffer) {}

    void Tag(uint32_t tag) { Put(tag); }
    // Returns true to match the reader's signature; writing to the buffer has no failure to
    // report.
    bool Word(const uint32_t& value)
    {
        Put(value);
        return true;
    }
    void Int(const int32_t& value) { Put(static_cast<uint32_t>(value)); }
    void Float(const float& value) { Put(std::bit_cast<uint32_t>(value)); }
    void String(const UIFileString& value)
    {
        // The length counts the NUL: "abc" is stored as 4 and then four bytes. The empty text is
        // the word 0 alone, with no NUL after it.
        Put(value.GetSize());
        if (!value.IsEmpty())
        {
            const char* text = value.CStr();
            out.insert(out.end(), text, text + value.GetLength() + 1);
        }
    }

    // The element size and description serve only the reader's checks and are ignored here. The
    // cast is needed because the layout's callbacks take changeable references; the writer's own
    // calls take their fields as const.
    template <typename E, typename Each>
    void Array(const std::vector<E>& items, uint32_t, const char*, Each&& each)
    {
        Put(static_cast<uint32_t>(items.size()));
        for (const E& item : items)
            each(const_cast<E&>(item));
    }

    template <typename E, typename Each>
    void PointerArray(const std::vector<std::unique_ptr<E>>& items, uint32_t, const char*, Each&& each)
    {
        Put(static_cast<uint32_t>(items.size()));
        for (const std::unique_ptr<E>& item : items)
            each(*item);
    }

private:
    // Shifts instead of copying memory, so the bytes come out high byte first whatever the byte
    // order of the machine.
    void Put(uint32_t value)
    {
        const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                                  static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
        out.insert(out.end(), bytes, bytes + 4);
    }

    std::vector<uint8_t>& out;
};

namespace
{

// ---- The layout, once for both directions ---------------------------------

template <typename IO>
void TransferValue(IO& io, UIFileBool& value)
{
    io.Int(value.value);
}
template <typename IO>
void TransferValue(IO& io, UIFileString& value)
{
    io.String(value);
}
template <typename IO>
void TransferValue(IO& io, Pelvane::Vector3& value)
{
    io.Float(value.x);
    io.Float(value.y);
    io.Float(value.z);
}
template <typename IO>
void TransferValue(IO& io, Pelvane::Vector2& value)
{
    io.Float(value.x);
    io.Float(value.y);
}
template <typename IO>
void TransferValue(IO& io, float& value)
{
    io.Float(value);
}
template <typename IO>
void TransferValue(IO& io, UIRotation& value)
{
    io.Float(value.x);
    io.Float(value.y);
    io.Float(value.z);
}
template <typename IO>
void TransferValue(IO& io, int32_t& value)
{
    io.Int(value);
}
template <typename IO>
void TransferValue(IO& io, UIFileColour& value)
{
    io.Float(value.r);
    io.Float(value.g);
    io.Float(value.b);
    io.Float(value.a);
}

template <typename IO>
void TransferStrings(IO& io, std::vector<UIFileString>& strings, const char* what)
{
    io.Array(strings, kWord, what, [&](UIFileString& text) { io.String(text); });
}

// The TransferValue overload is chosen by the stored type, not by T: a bool goes through
// UIFileBool and a colour through UIFileColour's four floats.
template <typename IO, typename T>
void TransferBlock(IO& io, UIFilePropertyBlock<T>& block)
{
    using Stored = UIFileValueOf<T>;
    io.Word(block.marker);
    io.Word(block.word1);
    io.Word(block.word2);
    io.Word(block.listMarker);
    // kPropertySize counts both inner arrays as empty, one count word each. For a bool property
    // that is 5 * 4 + 4 = 24 bytes.
    io.Array(block.properties, kPropertySize<T>, "properties", [&](UIFilePropertyRecord<T>& record) {
        io.String(record.name);
        io.Word(record.marker);
        io.Int(record.index);
        TransferValue(io, record.value);
        io.Array(record.skuValues, kSkuValueSize<T>, "SKU values", [&](UIFileSkuValue<T>& entry) {
            io.Word(entry.skuIndex);
            TransferValue(io, entry.value);
        });
        io.Array(record.valueList, StoredSize<Stored>(), "listed values",
                 [&](Stored& value) { TransferValue(io, value); });
    });
    io.Word(block.endMarker);
}

template <typename IO>
void TransferEvent(IO& io, UIFileEvent& event)
{
    io.Tag(UIFileTag("EVTH"));
    io.String(event.name);
    io.Array(event.commands, kCommandSize, "commands", [&](UIFileCommand& command) {
        io.Tag(UIFileTag("UIEC"));
        io.String(command.command);
        TransferStrings(io, command.arguments, "arguments");
        TransferStrings(io, command.secondList, "texts");
        io.Tag(UIFileTag("UIEF"));
    });
    io.Tag(UIFileTag("EVTF"));
}

template <typename IO, typename T>
void TransferTracks(IO& io, std::vector<UIFileTrack<T>>& tracks)
{
    io.Array(tracks, kTrackSize, "tracks", [&](UIFileTrack<T>& track) {
        io.Tag(UIFileTag("UIAT"));
        io.String(track.property);
        io.Array(track.keyframes, kKeyframeSize<T>, "keyframes", [&](UIFileKeyframe<T>& keyframe) {
            io.Tag(UIFileTag("UIKF"));
            io.Word(keyframe.time);
            io.Word(keyframe.interpolation);
            TransferValue(io, keyframe.value);
        });
        io.Word(track.ghostInterpolation);
    });
}

template <typename IO>
void TransferVariant(IO& io, UIFileAnimationVariant& variant)
{
    io.Tag(UIFileTag("UISA"));
    io.Word(variant.skuIndex);
    io.Word(variant.word);
    io.Int(variant.loopCount);
    io.String(variant.nextAnimation);
    io.Int(variant.ghostFrame);
    // The comma fold runs from left to right, so the order of types in the tuple is the order of
    // the track arrays in the file. Reordering the tuple changes the format.
    std::apply([&](auto&... tracks) { (TransferTracks(io, tracks), ...); }, variant.tracks);
    UIFileEventTrack& eventTrack = variant.eventTrack;
    // The event track has the shape of a value track, with the same tags, but each key carries a
    // whole event in place of a value.
    io.Tag(UIFileTag("UIAT"));
    io.String(eventTrack.name);
    io.Array(eventTrack.keys, kEventKeySize, "event keys", [&](UIFileEventKey& key) {
        io.Tag(UIFileTag("UIKF"));
        io.Word(key.time);
        io.Word(key.word);
        TransferEvent(io, key.event);
    });
    io.Word(eventTrack.word);
}

template <typename IO>
void TransferComponent(IO& io, UIFileComponent& component)
{
    io.Tag(UIFileTag("UICH"));
    io.Word(component.word1);
    io.Int(component.builtIn);
    io.Word(component.word2);
    io.Word(component.marker);
    io.String(component.name);
    io.Int(component.parentIndex);
    io.Int(component.typeIndex);
    io.Int(component.indexWord);
    io.String(component.secondText);
    io.Word(component.marker2);
    // As with the tracks, the tuple's order is the file's order. All eight blocks are present in
    // every component, and an empty one still takes six words.
    std::apply([&](auto&... blocks) { (TransferBlock(io, blocks), ...); }, component.blocks);
    io.Tag(UIFileTag("UIAM"));
    io.Tag(UIFileTag("UIAB"));
    io.Array(component.animations, kAnimationSize, "animations", [&](UIFileAnimation& animation) {
        io.Tag(UIFileTag("USAM"));
        io.String(animation.name);
        io.Array(animation.variants, kVariantSize, "animation variants",
                 [&](UIFileAnimationVariant& variant) { TransferVariant(io, variant); });
    });
    // Closes the section opened by "UIAM" and "UIAB". The three tags and the animation count are
    // the four words that kComponentSize allows for it.
    io.Tag(UIFileTag("UIME"));
    io.Array(component.events, kEventSize, "events", [&](UIFileEvent& event) { TransferEvent(io, event); });
    io.Word(component.endMarker);
}

// With no version, strings or components this comes to eleven words: four tags, two header words,
// the version's length and four counts. That is the 44 bytes of kEmptyFileSize.
template <typename IO>
void TransferFile(IO& io, UIScreenFile& file)
{
    io.Tag(UIScreenFile::kHeaderTag);
    io.Word(file.headerWord1);
    io.Word(file.headerWord2);
    io.Tag(UIFileTag("UISB"));
    io.String(file.version);
    TransferStrings(io, file.skuTable, "SKU names");
    TransferStrings(io, file.typeTable, "type names");
    TransferStrings(io, file.thirdTable, "texts");
    io.Tag(UIFileTag("COMP"));
    io.PointerArray(file.components, kComponentSize, "components",
                    [&](UIFileComponent& component) { TransferComponent(io, component); });
    io.Tag(UIFileTag("UISE"));
}

// Passes each length along with the text, so the name need not be measured again.
std::vector<Pelvane::AsciiString> Names(const std::vector<UIFileString>& table)
{
    std::vector<Pelvane::AsciiString> names;
    names.reserve(table.size());
    for (const UIFileString& text : table)
        names.emplace_back(text.CStr(), text.GetLength());
    return names;
}

} // namespace

// ---- UIScreenFile -----------------------------------------------------------

bool UIScreenFile::Read(Pelvane::DataStreamReader& stream, const char* source)
{
    // Drops the records of an earlier read, so one object can read several files in turn.
    Clear();
    UIScreenFileReader reader(stream, source);
    TransferFile(reader, *this);
    // Done after a failed read as well, so the name lists match whatever the tables hold by then.
    RefreshNames();
    return reader.Ok();
}

bool UIScreenFile::Read(const uint8_t* data, uint32_t size, const char* source)
{
    Pelvane::DataStreamReader stream(data, size, Pelvane::DataStreamReversedOrder);
    return Read(stream, source);
}

// Appends after anything already in the buffer and does not clear it, so a caller who wants only
// this file passes an empty one.
void UIScreenFile::Write(std::vector<uint8_t>& out) const
{
    UIScreenFileWriter writer(out);
    // The layout walk takes its records as changeable for the reader's sake;
    // the writer only reads them.
    TransferFile(writer, const_cast<UIScreenFile&>(*this));
}

// The reference points into the name list and is good only until the next Read, Clear or
// RefreshNames.
const Pelvane::AsciiString& UIScreenFile::GetSkuName(uint32_t index) const
{
    return index < skuNames.size() ? skuNames[index] : Pelvane::AsciiString::EmptyString;
}

// An index of -1, the default of a component's typeIndex, becomes 0xFFFFFFFF as unsigned and so
// gives the empty string.
const Pelvane::AsciiString& UIScreenFile::GetTypeName(uint32_t index) const
{
    return index < typeNames.size() ? typeNames[index] : Pelvane::AsciiString::EmptyString;
}

// Also puts the header words back to their defaults, so writing a cleared object gives a valid
// empty file.
void UIScreenFile::Clear()
{
    headerWord1 = kHeaderWord;
    headerWord2 = 0;
    version = UIFileString();
    skuTable.clear();
    typeTable.clear();
    thirdTable.clear();
    components.clear();
    // The names are copies, so they must be rebuilt once the tables are empty or the getters would
    // go on giving the old ones.
    RefreshNames();
}

void UIScreenFile::RefreshNames()
{
    skuNames = Names(skuTable);
    typeNames = Names(typeTable);
    thirdNames = Names(thirdTable);
}

} // namespace KestUI

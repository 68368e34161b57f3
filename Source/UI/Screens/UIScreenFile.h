// Binary screen files (".uiscreen"): the records of one screen as the file
// holds them, with their one reader and one writer.
//
// The file is a flat sequence of big-endian fields: a header ("UISF" and two
// words), the body ("UISB", the version text, the SKU names, the type names,
// a third string table nothing uses, "COMP" and the component records) and
// the end tag "UISE". A component record ("UICH") holds its name, the index
// of its parent record and of its type name, eight property blocks (bool,
// string, vector3, vector2, float, rotation, int, colour), its animations
// ("UIAM" "UIAB" ... "UIME") and its events ("EVTH" blocks of "UIEC"
// commands). A string is a u32 length that counts a terminating NUL, then
// that many bytes; 0 is the empty text. An array is a u32 count and then the
// elements. Nothing is aligned or padded.
//
// Reading is strict: every tag must be the one the layout puts there, and a
// file that ends early, or whose counts or lengths ask for more than the
// bytes that remain, is refused with a log line naming the file and the byte
// offset. Nothing is allocated for elements or bytes that the rest of the
// file could not hold. Marker words and words nothing uses are read and
// kept but never checked. Indices (parent, type, SKU) are not checked here:
// the conversion into a description tree does that.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"
#include "Core/Strings/AsciiString.h"
#include "UI/Values/UIValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace Pelvane
{
class DataStreamReader;
}

namespace KestUI
{

// The four letters of a tag as the big-endian word that holds them.
constexpr uint32_t UIFileTag(const char (&letters)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(letters[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(letters[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(letters[2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(letters[3]));
}

// A text of the file. Its size counts the NUL that the file stores after
// the text (0 for the empty text). A stored text that lacks its NUL, or has
// one early, ends at its first NUL or at its last byte.
class UIFileString
{
public:
    // Texts whose size is below this count as short (IsInline); longer ones
    // are the texts a reader must not trust to fit a small buffer.
    static constexpr uint32_t kInlineLimit = 256;

    UIFileString() = default;
    UIFileString(const char* value) { Assign(value); }
    UIFileString(const Pelvane::AsciiString& value) { Assign(value.CStr()); }

    void Assign(const char* value);
    const std::string& GetText() const { return text; }
    const char* CStr() const { return text.c_str(); }
    uint32_t GetLength() const { return static_cast<uint32_t>(text.size()); }
    bool IsEmpty() const { return text.empty(); }
    // The length word the file stores: the text and its NUL, 0 when empty.
    uint32_t GetSize() const { return text.empty() ? 0 : GetLength() + 1; }
    bool IsInline() const { return GetSize() < kInlineLimit; }

    friend bool operator==(const UIFileString& a, const UIFileString& b) { return a.text == b.text; }

private:
    friend class UIScreenFileReader;
    std::string text;
};

// A bool as the file stores it: 1 is true, anything else false.
struct UIFileBool
{
    int32_t value = 0;
};

// A colour as the file stores it: four floats, red, green, blue, alpha, each
// 0 to 255.
struct UIFileColour
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

// The stored form of each property value type.
template <typename T>
struct UIFileValue;
template <>
struct UIFileValue<bool>
{
    using Type = UIFileBool;
};
template <>
struct UIFileValue<Pelvane::AsciiString>
{
    using Type = UIFileString;
};
template <>
struct UIFileValue<Pelvane::Vector3>
{
    using Type = Pelvane::Vector3;
};
template <>
struct UIFileValue<Pelvane::Vector2>
{
    using Type = Pelvane::Vector2;
};
template <>
struct UIFileValue<float>
{
    using Type = float;
};
template <>
struct UIFileValue<UIRotation>
{
    using Type = UIRotation;
};
template <>
struct UIFileValue<int32_t>
{
    using Type = int32_t;
};
template <>
struct UIFileValue<Pelvane::Colour>
{
    using Type = UIFileColour;
};

template <typename T>
using UIFileValueOf = typename UIFileValue<T>::Type;

// One SKU's value of a property.
template <typename T>
struct UIFileSkuValue
{
    uint32_t skuIndex = 0;
    UIFileValueOf<T> value{};
};

// One property of a component: its name and its values per SKU. The default
// value and the value list are kept as read; nothing uses them.
template <typename T>
struct UIFilePropertyRecord
{
    UIFileString name;
    uint32_t marker = 0x0007DEE1u;
    int32_t index = -1;
    UIFileValueOf<T> value{};
    std::vector<UIFileSkuValue<T>> skuValues;
    std::vector<UIFileValueOf<T>> valueList;
};

// The properties of one value type.
template <typename T>
struct UIFilePropertyBlock
{
    uint32_t marker = 0x0007AAA1u;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    uint32_t listMarker = 0x0007BBB1u;
    std::vector<UIFilePropertyRecord<T>> properties;
    uint32_t endMarker = 0x0007FFF1u;
};

// One command of an event: its name and argument texts.
struct UIFileCommand
{
    UIFileString command;
    std::vector<UIFileString> arguments;
    std::vector<UIFileString> secondList;
};

// An event's command list ("EVTH" ... "EVTF").
struct UIFileEvent
{
    UIFileString name;
    std::vector<UIFileCommand> commands;
};

template <typename T>
struct UIFileKeyframe
{
    uint32_t time = 0;
    uint32_t interpolation = 0;
    UIFileValueOf<T> value{};
};

template <typename T>
struct UIFileTrack
{
    UIFileString property;
    std::vector<UIFileKeyframe<T>> keyframes;
    uint32_t ghostInterpolation = 0;
};

struct UIFileEventKey
{
    uint32_t time = 0;
    uint32_t word = 0;
    UIFileEvent event;
};

struct UIFileEventTrack
{
    UIFileString name;
    std::vector<UIFileEventKey> keys;
    uint32_t word = 0;
};

// One SKU's variant of an animation ("UISA").
struct UIFileAnimationVariant
{
    template <typename T>
    using Tracks = std::vector<UIFileTrack<T>>;

    template <typename T>
    Tracks<T>& GetTracks()
    {
        return std::get<Tracks<T>>(tracks);
    }
    template <typename T>
    const Tracks<T>& GetTracks() const
    {
        return std::get<Tracks<T>>(tracks);
    }

    uint32_t skuIndex = 0;
    uint32_t word = 0;
    int32_t loopCount = 0;
    UIFileString nextAnimation;
    int32_t ghostFrame = 0;
    std::tuple<Tracks<bool>, Tracks<Pelvane::AsciiString>, Tracks<Pelvane::Vector3>, Tracks<Pelvane::Vector2>,
               Tracks<float>, Tracks<UIRotation>, Tracks<int32_t>, Tracks<Pelvane::Colour>>
        tracks;
    UIFileEventTrack eventTrack;
};

// One animation name with its SKU variants ("USAM").
struct UIFileAnimation
{
    UIFileString name;
    std::vector<UIFileAnimationVariant> variants;
};

// One component ("UICH").
struct UIFileComponent
{
    template <typename T>
    UIFilePropertyBlock<T>& GetBlock()
    {
        return std::get<UIFilePropertyBlock<T>>(blocks);
    }
    template <typename T>
    const UIFilePropertyBlock<T>& GetBlock() const
    {
        return std::get<UIFilePropertyBlock<T>>(blocks);
    }

    uint32_t word1 = 0;
    int32_t builtIn = 0;
    uint32_t word2 = 0;
    uint32_t marker = 0xCB980001u;
    UIFileString name;
    int32_t parentIndex = -1;
    int32_t typeIndex = -1;
    int32_t indexWord = -1;
    UIFileString secondText;
    uint32_t marker2 = 0xCB980B91u;
    std::tuple<UIFilePropertyBlock<bool>, UIFilePropertyBlock<Pelvane::AsciiString>,
               UIFilePropertyBlock<Pelvane::Vector3>, UIFilePropertyBlock<Pelvane::Vector2>,
               UIFilePropertyBlock<float>, UIFilePropertyBlock<UIRotation>, UIFilePropertyBlock<int32_t>,
               UIFilePropertyBlock<Pelvane::Colour>>
        blocks;
    std::vector<UIFileAnimation> animations;
    std::vector<UIFileEvent> events;
    uint32_t endMarker = 0xCF980001u;
};

class UIScreenFile
{
public:
    static constexpr uint32_t kHeaderTag = UIFileTag("UISF");
    static constexpr uint32_t kHeaderWord = 0x01010301u;
    // The size of a file without a version, strings or components.
    static constexpr uint32_t kEmptyFileSize = 44;

    UIScreenFile() = default;
    UIScreenFile(const UIScreenFile&) = delete;
    UIScreenFile& operator=(const UIScreenFile&) = delete;

    // Reads a whole file from the stream (whose byte order the caller gives:
    // the loader's is big-endian). False, with a log line naming source and
    // the byte offset, when a tag is wrong, the stream runs short or a count
    // asks for more than the rest holds; the records are then incomplete
    // and must not be used.
    bool Read(Pelvane::DataStreamReader& stream, const char* source);
    // Reads the bytes of a whole file (big-endian).
    bool Read(const uint8_t* data, uint32_t size, const char* source);

    // The file's bytes, big-endian, in the exact layout Read reads.
    void Write(std::vector<uint8_t>& out) const;

    // The SKU name at the index; the empty string outside the table.
    const Pelvane::AsciiString& GetSkuName(uint32_t index) const;
    const Pelvane::AsciiString& GetTypeName(uint32_t index) const;
    uint32_t GetSkuNameCount() const { return static_cast<uint32_t>(skuNames.size()); }
    uint32_t GetTypeNameCount() const { return static_cast<uint32_t>(typeNames.size()); }

    // Frees every record and empties the tables.
    void Clear();
    // Rebuilds the name lists from the tables (Read does it itself); a
    // writer that fills the tables calls it before asking for names.
    void RefreshNames();

    uint32_t headerWord1 = kHeaderWord;
    uint32_t headerWord2 = 0;
    UIFileString version;
    std::vector<UIFileString> skuTable;
    std::vector<UIFileString> typeTable;
    std::vector<UIFileString> thirdTable;
    std::vector<std::unique_ptr<UIFileComponent>> components;

private:
    // The tables as names, rebuilt by Read and by RefreshNames.
    std::vector<Pelvane::AsciiString> skuNames;
    std::vector<Pelvane::AsciiString> typeNames;
    std::vector<Pelvane::AsciiString> thirdNames;
};

} // namespace KestUI

// Screen files and description trees: reading a file's records into a tree
// (ComponentDescription::ReadScreenFile), writing a tree into records
// (BuildScreenFile) and comparing two trees.
#include "UI/Screens/ScreenFileConversion.h"

#include "Core/Log.h"
#include "IO/Files/DataStreamReader.h"
#include "IO/Files/File.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Definitions/SkuPropertyValue.h"
#include "UI/Definitions/SkuRecord.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIScreenFile.h"
#include "UI/Values/UIValueVisit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace KestUI
{

namespace
{

// ---- File values to property values ----------------------------------------

bool FromFile(const UIFileBool& stored, bool*)
{
    // Only a stored 1 is true; 0, 2 and -1 all read as false.
    return stored.value == 1;
}
Pelvane::AsciiString FromFile(const UIFileString& stored, Pelvane::AsciiString*)
{
    return Pelvane::AsciiString(stored.CStr(), stored.GetLength());
}
Pelvane::Vector3 FromFile(const Pelvane::Vector3& stored, Pelvane::Vector3*)
{
    return stored;
}
Pelvane::Vector2 FromFile(const Pelvane::Vector2& stored, Pelvane::Vector2*)
{
    return stored;
}
float FromFile(const float& stored, float*)
{
    return stored;
}
UIRotation FromFile(const UIRotation& stored, UIRotation*)
{
    return stored;
}
int32_t FromFile(const int32_t& stored, int32_t*)
{
    return stored;
}
Pelvane::Colour FromFile(const UIFileColour& stored, Pelvane::Colour*)
{
    Pelvane::Colour colour;
    colour.r = ColourChannelFromFile(stored.r);
    colour.g = ColourChannelFromFile(stored.g);
    colour.b = ColourChannelFromFile(stored.b);
    colour.a = ColourChannelFromFile(stored.a);
    return colour;
}

template <typename T>
T Convert(const UIFileValueOf<T>& stored)
{
    // The null pointer carries only its type and is not read. It picks the FromFile overload by
    // the wanted property type, which a return type alone could not do.
    return FromFile(stored, static_cast<T*>(nullptr));
}

// ---- Property values to file values ----------------------------------------

UIFileBool ToFile(bool value)
{
    return UIFileBool{value ? 1 : 0};
}
UIFileString ToFile(const Pelvane::AsciiString& value)
{
    return UIFileString(value);
}
Pelvane::Vector3 ToFile(const Pelvane::Vector3& value)
{
    return value;
}
Pelvane::Vector2 ToFile(const Pelvane::Vector2& value)
{
    return value;
}
float ToFile(float value)
{
    return value;
}
UIRotation ToFile(const UIRotation& value)
{
    return value;
}
int32_t ToFile(int32_t value)
{
    return value;
}
UIFileColour ToFile(const Pelvane::Colour& value)
{
    // Channels are not scaled: 255 is stored as 255.0, not 1.0, and ColourChannelFromFile brings
    // it back unchanged.
    return UIFileColour{static_cast<float>(value.r), static_cast<float>(value.g), static_cast<float>(value.b),
                        static_cast<float>(value.a)};
}

std::vector<UICommandCall> CommandsFromFile(const std::vector<UIFileCommand>& commands)
{
    std::vector<UICommandCall> calls;
    calls.reserve(commands.size());
    for (const UIFileCommand& command : commands)
    {
        std::vector<Pelvane::AsciiString> arguments;
        arguments.reserve(command.arguments.size());
        for (const UIFileString& argument : command.arguments)
            arguments.emplace_back(argument.CStr(), argument.GetLength());
        calls.emplace_back(Pelvane::AsciiString(command.command.CStr(), command.command.GetLength()), arguments);
    }
    return calls;
}

// Calls each once per block type, starting at UIPT_bool and following NextPropertyType until
// UIPT_Invalid. VisitValueType turns the run-time number into a template argument, so one generic
// lambda serves all the value types. Since each is called repeatedly, it is passed on as an lvalue
// and not forwarded.
template <typename Each>
void ForEachBlockType(Each&& each)
{
    for (uint32_t type = UIPT_bool; type != UIPT_Invalid; UIValue::NextPropertyType(type))
        VisitValueType(type, each);
}

// ---- Checking a file's indices ---------------------------------------------

class IndexCheck
{
public:
    IndexCheck(const UIScreenFile& checked, const char* name) : file(checked), source(name != nullptr ? name : "") {}

    bool Run()
    {
        // The index checks run first and the parents last; a problem is logged and ends the run.
        // ReadScreenFile relies on this pass, because afterwards it uses type, SKU and parent
        // indices without testing their upper bounds.
        const uint32_t count = static_cast<uint32_t>(file.components.size());
        for (uint32_t i = 0; i < count; ++i)
            if (!Component(i, *file.components[i]))
                return false;
        return Parents();
    }

private:
    bool Component(uint32_t i, const UIFileComponent& record)
    {
        if (record.typeIndex < 0 || static_cast<uint32_t>(record.typeIndex) >= file.GetTypeNameCount())
            return Refuse(i, "type index", record.typeIndex, file.GetTypeNameCount());
        // A return inside the lambda would leave only the lambda, so ok carries the outcome. Once
        // false it keeps later entries from being tested, and one record logs one SKU problem at
        // most.
        bool ok = true;
        ForEachBlockType([&]<typename T>() {
            for (const UIFilePropertyRecord<T>& property : record.GetBlock<T>().properties)
                for (const UIFileSkuValue<T>& entry : property.skuValues)
                    if (ok && entry.skuIndex >= file.GetSkuNameCount())
                        ok = Refuse(i, "SKU index", static_cast<int64_t>(entry.skuIndex), file.GetSkuNameCount());
        });
        for (const UIFileAnimation& animation : record.animations)
            for (const UIFileAnimationVariant& variant : animation.variants)
                if (ok && variant.skuIndex >= file.GetSkuNameCount())
                    ok = Refuse(i, "SKU index", static_cast<int64_t>(variant.skuIndex), file.GetSkuNameCount());
        return ok;
    }

    // Every parent index names a record; the root has none; no record is
    // its own ancestor. A parent may come after its child.
    bool Parents()
    {
        const uint32_t count = static_cast<uint32_t>(file.components.size());
        if (count == 0)
            return true;
        if (file.components[0]->parentIndex >= 0)
            return Refuse(0, "parent index of the root", file.components[0]->parentIndex, 0);
        // A negative parent is accepted here: the record then heads a tree of its own, which
        // ReadScreenFile throws away.
        for (uint32_t i = 1; i < count; ++i)
        {
            const int32_t parent = file.components[i]->parentIndex;
            if (parent >= 0 && static_cast<uint32_t>(parent) >= count)
                return Refuse(i, "parent index", parent, count);
        }
        // 0 not seen, 1 on the walk in progress, 2 known to end well.
        std::vector<uint8_t> state(count, 0);
        std::vector<uint32_t> path;
        // Follows the parents upwards from each record in turn. A record is marked once and walks
        // stop at marked ones, so the work grows with the record count and not with depth times
        // count.
        for (uint32_t start = 0; start < count; ++start)
        {
            uint32_t at = start;
            path.clear();
            while (state[at] == 0)
            {
                state[at] = 1;
                path.push_back(at);
                const int32_t parent = file.components[at]->parentIndex;
                if (parent < 0)
                    break;
                at = static_cast<uint32_t>(parent);
            }
            // The walk stops at a head, at a record proven earlier, or at one marked during this
            // same walk. State 1 with a parent is the last case: if 1 has parent 2 and 2 has
            // parent 1, the walk 1, 2 returns to 1. A head just marked is also in state 1, hence
            // the test of its parent.
            if (state[at] == 1 && file.components[at]->parentIndex >= 0)
            {
                // A ring has no head, so neither the root nor the final clean-up in ReadScreenFile
                // would reach its nodes.
                PELVANE_LOG_ERROR("UIScreenFile: \"%s\": component %u is its own ancestor", source, at);
                return false;
            }
            for (uint32_t visited : path)
                state[visited] = 2;
        }
        return true;
    }

    bool Refuse(uint32_t component, const char* what, int64_t value, uint32_t limit)
    {
        // The limit is widened before 1 is taken off, so a limit of 0 prints as -1 and not as
        // 4294967295. A count of 3 prints as 0 to 2. Returning false lets callers report and fail
        // in one expression.
        PELVANE_LOG_ERROR("UIScreenFile: \"%s\": component %u has %s %lld, outside 0 to %lld", source, component, what,
                          static_cast<long long>(value), static_cast<long long>(limit) - 1);
        return false;
    }

    const UIScreenFile& file;
    const char* source;
};

} // namespace

// Turns a stored channel into a byte. The fraction is cut off and the low eight bits are kept, so
// values wrap instead of being clamped: 254.9 gives 254, 300 gives 300 - 256 = 44 and -1 gives
// 255.
uint8_t ColourChannelFromFile(float value)
{
    // Beyond 32 bits (or NaN) a conversion to an integer is undefined.
    if (!(value > -4294967296.0f && value < 4294967296.0f))
        return 0;
    return static_cast<uint8_t>(static_cast<int64_t>(value) & 0xFF);
}

// ---- File to tree -------------------------------------------------------------

bool ComponentDescription::ReadScreenFile(const UIScreenFile& file, const char* source)
{
    // Fills this node from record 0 and builds the other records below it, in separate passes over
    // the records. A file without records succeeds and leaves the node as it was.
    const uint32_t count = static_cast<uint32_t>(file.components.size());
    if (count == 0)
        return true;
    // The check comes before the first change, so a refused file leaves this node untouched.
    if (!IndexCheck(file, source).Run())
        return false;

    version = file.version.IsEmpty() ? Pelvane::AsciiString() : Pelvane::AsciiString(file.version.CStr());
    // nodes runs parallel to file.components. Entry 0 is this object, which must not be allocated
    // or deleted here, so the loops that create and delete nodes start at 1.
    std::vector<ComponentDescription*> nodes(count, nullptr);
    nodes[0] = this;
    for (uint32_t i = 1; i < count; ++i)
        nodes[i] = new ComponentDescription();
    for (uint32_t i = 0; i < count; ++i)
        nodes[i]->ReadComponentRecord(file, i);
    // Linking waits until all nodes exist, since a parent may come later in the file than its
    // child. Going through the records in order also appends siblings in file order.
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t parent = file.components[i]->parentIndex;
        if (parent >= 0)
            AppendChild(nodes[static_cast<uint32_t>(parent)], nodes[i]);
    }
    // Records outside the root's tree head trees of their own, which
    // nothing uses: each such head goes with its subtree.
    for (uint32_t i = 1; i < count; ++i)
        if (file.components[i]->parentIndex < 0)
            delete nodes[i];
    return true;
}

void ComponentDescription::ReadComponentRecord(const UIScreenFile& file, uint32_t index)
{
    const UIFileComponent& record = *file.components[index];
    UIManager& manager = UIManager::GetInstance();
    // Any number but 0 counts as set, so 5 is kept as 1; FromFile for UIFileBool is stricter.
    builtIn = record.builtIn != 0 ? 1 : 0;
    typeName = file.GetTypeName(static_cast<uint32_t>(record.typeIndex));
    // RefreshType follows the new type name, and screen is tested only afterwards; keep this
    // order.
    RefreshType();
    // Nested screens also take the one version the file holds, which is why FileBuilder::Add
    // reports a nested screen whose version differs.
    if (screen != 0)
        version = Pelvane::AsciiString(file.version.CStr(), file.version.GetLength());
    // An empty stored name leaves the present name in place.
    if (!record.name.IsEmpty())
        name = Pelvane::AsciiString(record.name.CStr(), record.name.GetLength());

    ForEachBlockType([&]<typename T>() {
        for (const UIFilePropertyRecord<T>& property : record.GetBlock<T>().properties)
        {
            // A property without entries is passed over, so a value already held under the name
            // stays. If there are entries but the manager knows none of their SKUs, the new value
            // still replaces the old one.
            if (property.skuValues.empty())
                continue;
            auto value = std::make_unique<TypedSkuPropertyValue<T>>(
                Pelvane::AsciiString(property.name.CStr(), property.name.GetLength()));
            // An entry for a SKU the manager has no record of is dropped without a log here, and
            // the rest of the property is kept.
            for (const UIFileSkuValue<T>& entry : property.skuValues)
                if (const SkuRecord* sku = manager.GetSkuRecord(file.GetSkuName(entry.skuIndex).CStr()))
                    value->SetSkuValue(sku) = Convert<T>(entry.value);
            // Replaces a value of the name, whatever its type.
            propertyValues.Set(std::move(value));
        }
    });

    for (const UIFileAnimation& animation : record.animations)
    {
        const Pelvane::AsciiString animationName(animation.name.CStr(), animation.name.GetLength());
        AnimationSkuMap& variants = animations[animationName];
        // An animation replaces an earlier one of its name as a whole. Without the clear, two
        // records of one name would mix their variants. The animation stays, with an empty map,
        // when none of its SKUs is known.
        variants.clear();
        for (const UIFileAnimationVariant& variant : animation.variants)
        {
            const Pelvane::AsciiString& skuName = file.GetSkuName(variant.skuIndex);
            if (manager.GetSkuRecord(skuName.CStr()) == nullptr)
                continue;
            // A second variant for the same SKU takes the place of the first. It starts from a
            // fresh definition because ReadAnimationRecord adds tracks and event keys to whatever
            // is there.
            UIAnimationDefinition& added =
                variants.insert_or_assign(skuName, UIAnimationDefinition(definition)).first->second;
            added.name = animationName;
            added.skuName = skuName;
            ReadAnimationRecord(added, variant);
        }
    }

    // When two events share a name, the commands of the later one replace those of the earlier.
    for (const UIFileEvent& event : record.events)
        events[Pelvane::AsciiString(event.name.CStr(), event.name.GetLength())] = CommandsFromFile(event.commands);
}

void ReadAnimationRecord(UIAnimationDefinition& definition, const UIFileAnimationVariant& record)
{
    definition.loops = record.loopCount;
    definition.nextAnimationName = Pelvane::AsciiString(record.nextAnimation.CStr(), record.nextAnimation.GetLength());
    definition.hasGhostFrame = static_cast<uint32_t>(record.ghostFrame);
    ForEachBlockType([&]<typename T>() {
        for (const UIFileTrack<T>& file : record.GetTracks<T>())
        {
            // No track is created for a record without keyframes. TreeComparison::SameTracks
            // passes over empty tracks too, so losing one does not make two trees differ.
            if (file.keyframes.empty())
                continue;
            UIAnimationTrackDefinition<T>& track =
                definition.GetOrAddTrack<T>(Pelvane::AsciiString(file.property.CStr(), file.property.GetLength()));
            track.SetGhostLerpType(static_cast<LerpType>(file.ghostInterpolation));
            for (const UIFileKeyframe<T>& keyframe : file.keyframes)
            {
                UITime time;
                time.SetMilliseconds(keyframe.time);
                // An interpolation number outside the known types becomes kLerpTypeInvalid and
                // does not reject the file. The comparison is unsigned, so there is no lower bound
                // to test.
                const LerpType lerp = keyframe.interpolation < static_cast<uint32_t>(kLerpTypeCount)
                                          ? static_cast<LerpType>(keyframe.interpolation)
                                          : kLerpTypeInvalid;
                track.AddKeyframe(UITypedKeyframe<T>(time, Convert<T>(keyframe.value), lerp));
            }
        }
    });
    for (const UIFileEventKey& key : record.eventTrack.keys)
    {
        UITime time;
        time.SetMilliseconds(key.time);
        EventKeyframeDefinition& added = definition.eventKeyframes.emplace_back(time);
        added.commands = CommandsFromFile(key.event.commands);
    }
}

namespace
{

ComponentDescription* ConvertScreenFile(const UIScreenFile& file, const char* source)
{
    // The pointer owns the new root until the read has succeeded, so a refused file frees it on
    // return. A file with no records gives the bare screen.
    std::unique_ptr<ComponentDescription> root(ComponentDescription::CreateScreen());
    if (!root->ReadScreenFile(file, source))
        return nullptr;
    return root.release();
}

} // namespace

ComponentDescription* ReadScreenDescription(const char* path)
{
    if (path == nullptr || !Pelvane::File::Exists(path))
    {
        PELVANE_LOG_WARNING("UIScreenFile: \"%s\" does not exist", path != nullptr ? path : "");
        return nullptr;
    }
    Pelvane::File input(path);
    if (!input.Open())
    {
        PELVANE_LOG_ERROR("UIScreenFile: \"%s\" cannot be opened", path);
        return nullptr;
    }
    UIScreenFile file;
    Pelvane::DataStreamReader stream(input, Pelvane::DataStreamReversedOrder);
    const bool read = file.Read(stream, path);
    // Reading from the stream is over here, so input can close before the conversion, which works
    // on the records alone. Closing ahead of the test of read covers a failed read as well.
    input.Close();
    return read ? ConvertScreenFile(file, path) : nullptr;
}

ComponentDescription* ReadScreenDescription(const uint8_t* data, uint32_t size, const char* source)
{
    UIScreenFile file;
    return file.Read(data, size, source) ? ConvertScreenFile(file, source) : nullptr;
}

// ---- Tree to file -------------------------------------------------------------

namespace
{

// Keys of an unordered map in byte order, so that a tree always gives the
// same file.
template <typename Map>
std::vector<typename Map::const_iterator> Sorted(const Map& map)
{
    // The entries are iterators into map, so map must stay alive and unchanged while the result is
    // in use.
    std::vector<typename Map::const_iterator> entries;
    entries.reserve(map.size());
    for (auto it = map.begin(); it != map.end(); ++it)
        entries.push_back(it);
    // strcmp compares bytes, so upper case sorts before lower: Zoom comes before alpha.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a->first.CStr(), b->first.CStr()) < 0; });
    return entries;
}

std::vector<UIFileCommand> CommandsToFile(const std::vector<UICommandCall>& calls)
{
    std::vector<UIFileCommand> commands;
    commands.reserve(calls.size());
    for (const UICommandCall& call : calls)
    {
        UIFileCommand& command = commands.emplace_back();
        command.command = UIFileString(call.GetName());
        for (const Pelvane::AsciiString& argument : call.GetArguments())
            command.arguments.emplace_back(argument);
    }
    return commands;
}

class FileBuilder
{
public:
    FileBuilder(UIScreenFile& target, std::vector<ScreenFileProblem>* list) : file(target), problems(list) {}

    bool Build(const ComponentDescription& root)
    {
        // The version must be in file before Add runs, which compares nested screens with it.
        // RefreshNames waits until Add has put the last names into the type and SKU tables.
        file.Clear();
        file.version = UIFileString(root.GetVersion());
        Add(root, -1);
        file.RefreshNames();
        return ok;
    }

private:
    void Add(const ComponentDescription& node, int32_t parentIndex)
    {
        // Records are written depth first, a node before its children, so a parent's index is
        // always lower. A root with children A and C, where A has child B, gives root 0, A 1, B 2,
        // C 3 with parents -1, 0, 1, 0.
        const uint32_t index = static_cast<uint32_t>(file.components.size());
        // Each record is allocated on its own, so the reference record stays good when
        // file.components grows.
        file.components.push_back(std::make_unique<UIFileComponent>());
        UIFileComponent& record = *file.components.back();
        record.builtIn = static_cast<int32_t>(node.GetBuiltIn());
        record.name = UIFileString(node.GetName());
        record.parentIndex = parentIndex;
        record.typeIndex = static_cast<int32_t>(IndexOf(file.typeTable, node.GetTypeName()));
        if (index != 0 && node.IsScreen() && node.GetVersion() != file.version.CStr())
            Problem(ScreenFileProblem::NestedScreenVersion, index, Pelvane::AsciiString());

        // The map's order fixes the order in which properties are written. Its keys serve for
        // sorting only; AddProperty writes the name held by the value.
        std::map<std::string, const SkuPropertyValue*> properties;
        for (const auto& entry : node.GetPropertyValues())
            properties[entry.first.CStr()] = entry.second.get();
        for (const auto& entry : properties)
        {
            const SkuPropertyValue* value = entry.second;
            VisitValueType(value->GetType(), [&]<typename T>() { AddProperty<T>(record, index, *value); });
        }

        for (const auto& animation : Sorted(node.GetAnimations()))
        {
            UIFileAnimation& added = record.animations.emplace_back();
            added.name = UIFileString(animation->first);
            for (const auto& variant : Sorted(animation->second))
            {
                // File variants refer to SKUs by table index, and an empty name is reported
                // instead of entered there. The animation itself stays, even if no variant is
                // left.
                if (variant->first.IsEmpty())
                {
                    Problem(ScreenFileProblem::AnimationWithoutSku, index, animation->first);
                    continue;
                }
                AddVariant(added.variants.emplace_back(), IndexOf(file.skuTable, variant->first), variant->second);
            }
        }

        for (const auto& event : Sorted(node.GetEvents()))
        {
            UIFileEvent& added = record.events.emplace_back();
            added.name = UIFileString(event->first);
            added.commands = CommandsToFile(event->second);
        }

        for (const ComponentDescription* child = node.GetFirstChild(); child != nullptr;
             child = child->GetNextSibling())
            Add(*child, static_cast<int32_t>(index));
    }

    template <typename T>
    void AddProperty(UIFileComponent& record, uint32_t index, const SkuPropertyValue& value)
    {
        // T must be the type of value, as typed is used without a null test. Add sees to this by
        // letting VisitValueType choose T from GetType().
        const TypedSkuPropertyValue<T>* typed = TypedSkuPropertyValue<T>::From(&value);
        UIFilePropertyRecord<T>& added = record.GetBlock<T>().properties.emplace_back();
        added.name = UIFileString(value.GetName());
        for (const auto& [sku, stored] : typed->GetSkuValues())
        {
            // A value without a named SKU record cannot be entered in the SKU table, so it is
            // reported and left out. The property record remains, and when left without entries it
            // is skipped on reading.
            if (sku == nullptr || sku->name.IsEmpty())
            {
                Problem(ScreenFileProblem::PropertyWithoutSku, index, value.GetName());
                continue;
            }
            added.skuValues.push_back(UIFileSkuValue<T>{IndexOf(file.skuTable, sku->name), ToFile(stored)});
        }
        std::sort(added.skuValues.begin(), added.skuValues.end(),
                  [](const UIFileSkuValue<T>& a, const UIFileSkuValue<T>& b) { return a.skuIndex < b.skuIndex; });
    }

    void AddVariant(UIFileAnimationVariant& variant, uint32_t skuIndex, const UIAnimationDefinition& definition)
    {
        variant.skuIndex = skuIndex;
        variant.loopCount = definition.loops;
        variant.nextAnimation = UIFileString(definition.nextAnimationName);
        variant.ghostFrame = static_cast<int32_t>(definition.hasGhostFrame);
        ForEachBlockType([&]<typename T>() {
            for (const auto& track : Sorted(definition.GetTracks<T>()))
            {
                UIFileTrack<T>& added = variant.GetTracks<T>().emplace_back();
                added.property = UIFileString(track->second.GetPropertyName());
                added.ghostInterpolation = static_cast<uint32_t>(track->second.GetGhostLerpType());
                for (uint32_t k = 0; k < track->second.GetKeyframeCount(); ++k)
                {
                    const UITypedKeyframe<T>& keyframe = track->second.GetKeyframe(k);
                    added.keyframes.push_back(UIFileKeyframe<T>{keyframe.time.GetMilliseconds(),
                                                                static_cast<uint32_t>(keyframe.GetLerpType()),
                                                                ToFile(keyframe.value)});
                }
            }
        });
        variant.eventTrack.keys.reserve(definition.eventKeyframes.size());
        for (const EventKeyframeDefinition& keyframe : definition.eventKeyframes)
        {
            UIFileEventKey& key = variant.eventTrack.keys.emplace_back();
            key.time = keyframe.time.GetMilliseconds();
            key.event.commands = CommandsToFile(keyframe.commands);
        }
    }

    // The index of the name in the table, added at its end when missing.
    static uint32_t IndexOf(std::vector<UIFileString>& table, const Pelvane::AsciiString& name)
    {
        // Names are compared by text from the front: with A and B in the table, B gives 1, and an
        // unknown C is appended and gives 2. Names are added only at the end, so indices already
        // written to records stay right.
        for (uint32_t i = 0; i < table.size(); ++i)
            if (table[i].GetText() == name.CStr())
                return i;
        table.emplace_back(name);
        return static_cast<uint32_t>(table.size() - 1);
    }

    void Problem(ScreenFileProblem::Kind kind, uint32_t index, const Pelvane::AsciiString& name)
    {
        // The flag is set even without a list, so Build fails either way. Building goes on
        // afterwards, which lets one run collect several problems.
        ok = false;
        if (problems != nullptr)
            problems->push_back(ScreenFileProblem{kind, index, name});
    }

    UIScreenFile& file;
    std::vector<ScreenFileProblem>* problems;
    bool ok = true;
};

} // namespace

bool BuildScreenFile(const ComponentDescription& root, UIScreenFile& file, std::vector<ScreenFileProblem>* problems)
{
    // Build clears file first, but problems is only appended to, so entries the caller already had
    // in it remain.
    return FileBuilder(file, problems).Build(root);
}

// ---- Comparing trees ------------------------------------------------------------

namespace
{

// Values compare exactly; floats by their bits, so that a NaN read back
// equals the NaN written.
template <typename T>
bool SameValue(const T& a, const T& b)
{
    return UIValueTraits<T>::Equal(a, b);
}
bool SameFloat(float a, float b)
{
    // Comparing bits also tells 0.0 from -0.0, which == would call equal.
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}
template <>
bool SameValue<float>(const float& a, const float& b)
{
    return SameFloat(a, b);
}
template <>
bool SameValue<Pelvane::Vector2>(const Pelvane::Vector2& a, const Pelvane::Vector2& b)
{
    return SameFloat(a.x, b.x) && SameFloat(a.y, b.y);
}
template <>
bool SameValue<Pelvane::Vector3>(const Pelvane::Vector3& a, const Pelvane::Vector3& b)
{
    return SameFloat(a.x, b.x) && SameFloat(a.y, b.y) && SameFloat(a.z, b.z);
}
template <>
bool SameValue<UIRotation>(const UIRotation& a, const UIRotation& b)
{
    return SameFloat(a.x, b.x) && SameFloat(a.y, b.y) && SameFloat(a.z, b.z);
}

bool SameCommands(const std::vector<UICommandCall>& a, const std::vector<UICommandCall>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].GetName() != b[i].GetName() || a[i].GetArguments() != b[i].GetArguments())
            return false;
    return true;
}

class TreeComparison
{
public:
    // out may be null. It receives one difference only, since the comparison stops at the first.
    explicit TreeComparison(std::string* out) : difference(out) {}

    bool Nodes(const ComponentDescription& a, const ComponentDescription& b, const std::string& path)
    {
        if (a.GetTypeName() != b.GetTypeName())
            return Differ(path, "type");
        if (a.GetName() != b.GetName())
            return Differ(path, "name");
        if (a.GetBuiltIn() != b.GetBuiltIn() || a.IsScreen() != b.IsScreen() ||
            a.IsSerialisable() != b.IsSerialisable())
            return Differ(path, "flags");
        if (a.GetVersion() != b.GetVersion())
            return Differ(path, "version");
        if (!Properties(a, b, path) || !Animations(a, b, path))
            return false;
        if (a.GetEvents().size() != b.GetEvents().size())
            return Differ(path, "events");
        // The counts are equal and a name occurs once in a tree's events, so finding each event of
        // a in b proves that b has no others.
        for (const auto& [eventName, commands] : a.GetEvents())
        {
            const std::vector<UICommandCall>* other = b.FindEvent(eventName);
            if (other == nullptr || !SameCommands(commands, *other))
                return Differ(path, "event " + std::string(eventName.CStr()));
        }
        if (a.GetChildCount() != b.GetChildCount())
            return Differ(path, "child count");
        uint32_t index = 0;
        // Only x is tested for the end; y stays in step because the child counts were found equal.
        // The path grows by position and name, as in /0:Menu/2:Title, so children of the same name
        // can be told apart.
        for (const ComponentDescription *x = a.GetFirstChild(), *y = b.GetFirstChild(); x != nullptr;
             x = x->GetNextSibling(), y = y->GetNextSibling(), ++index)
            if (!Nodes(*x, *y, path + "/" + std::to_string(index) + ":" + x->GetName().CStr()))
                return false;
        return true;
    }

private:
    bool Properties(const ComponentDescription& a, const ComponentDescription& b, const std::string& path)
    {
        if (a.GetPropertyValues().Size() != b.GetPropertyValues().Size())
            return Differ(path, "property count");
        for (const auto& entry : a.GetPropertyValues())
        {
            const Pelvane::AsciiString& propertyName = entry.first;
            const SkuPropertyValue* value = entry.second.get();
            const SkuPropertyValue* other = b.GetPropertyValues().Find(propertyName.CStr());
            // The types must match before the visit below, which casts both values to the type of
            // the first. The count test above makes one direction enough here as well.
            bool same = other != nullptr && other->GetType() == value->GetType() &&
                        other->GetName() == value->GetName();
            if (same)
                VisitValueType(value->GetType(), [&]<typename T>() {
                    same = SameSkuValues(*TypedSkuPropertyValue<T>::From(value),
                                         *TypedSkuPropertyValue<T>::From(other));
                });
            if (!same)
                return Differ(path, "property " + std::string(propertyName.CStr()));
        }
        return true;
    }

    template <typename T>
    static bool SameSkuValues(const TypedSkuPropertyValue<T>& a, const TypedSkuPropertyValue<T>& b)
    {
        if (a.GetSkuValueCount() != b.GetSkuValueCount())
            return false;
        // Entries are looked up by SKU record and not by the record's name, so both trees must
        // refer to the same set of records.
        for (const auto& [sku, value] : a.GetSkuValues())
        {
            auto found = b.GetSkuValues().find(sku);
            if (found == b.GetSkuValues().end() || !SameValue<T>(value, found->second))
                return false;
        }
        return true;
    }

    bool Animations(const ComponentDescription& a, const ComponentDescription& b, const std::string& path)
    {
        if (a.GetAnimations().size() != b.GetAnimations().size())
            return Differ(path, "animation count");
        for (const auto& [animationName, variants] : a.GetAnimations())
        {
            auto other = b.GetAnimations().find(animationName);
            bool same = other != b.GetAnimations().end() && other->second.size() == variants.size();
            // same guards the use of other, which is the end iterator when the animation is
            // missing.
            for (auto it = variants.begin(); same && it != variants.end(); ++it)
            {
                auto match = other->second.find(it->first);
                same = match != other->second.end() && SameAnimation(it->second, match->second);
            }
            if (!same)
                return Differ(path, "animation " + std::string(animationName.CStr()));
        }
        return true;
    }

    static bool SameAnimation(const UIAnimationDefinition& a, const UIAnimationDefinition& b)
    {
        if (a.loops != b.loops || a.name != b.name || a.skuName != b.skuName ||
            a.nextAnimationName != b.nextAnimationName || a.hasGhostFrame != b.hasGhostFrame ||
            a.eventKeyframes.size() != b.eventKeyframes.size())
            return false;
        for (size_t i = 0; i < a.eventKeyframes.size(); ++i)
            if (a.eventKeyframes[i].time != b.eventKeyframes[i].time ||
                !SameCommands(a.eventKeyframes[i].commands, b.eventKeyframes[i].commands))
                return false;
        bool same = true;
        // SameTracks checks one direction and skips empty tracks, so track counts would prove
        // nothing. If only b has a track with keyframes, the first call still passes and the
        // swapped call finds it.
        ForEachBlockType([&]<typename T>() { same = same && SameTracks<T>(a, b) && SameTracks<T>(b, a); });
        return same;
    }

    // Every track of a with keyframes is in b with the same keyframes and
    // ghost easing.
    template <typename T>
    static bool SameTracks(const UIAnimationDefinition& a, const UIAnimationDefinition& b)
    {
        for (const auto& [propertyName, track] : a.GetTracks<T>())
        {
            if (track.GetKeyframeCount() == 0)
                continue;
            const UIAnimationTrackDefinition<T>* other = b.FindTrack<T>(propertyName);
            if (other == nullptr || other->GetKeyframeCount() != track.GetKeyframeCount() ||
                other->GetGhostLerpType() != track.GetGhostLerpType())
                return false;
            for (uint32_t k = 0; k < track.GetKeyframeCount(); ++k)
            {
                const UITypedKeyframe<T>& x = track.GetKeyframe(k);
                const UITypedKeyframe<T>& y = other->GetKeyframe(k);
                if (x.time != y.time || x.GetLerpType() != y.GetLerpType() || !SameValue<T>(x.value, y.value))
                    return false;
            }
        }
        return true;
    }

    bool Differ(const std::string& path, const std::string& what)
    {
        // An empty path stands for the root, as in "at the root: type differs"; a child gives, for
        // example, "at /0:Menu: name differs". The false result lets callers return the call
        // directly.
        if (difference != nullptr)
            *difference = "at " + (path.empty() ? std::string("the root") : path) + ": " + what + " differs";
        return false;
    }

    std::string* difference;
};

} // namespace

bool SameDescriptionTrees(const ComponentDescription& a, const ComponentDescription& b, std::string* difference)
{
    // difference is written only when one is found; equal trees leave its old text.
    return TreeComparison(difference).Nodes(a, b, std::string());
}

} // namespace KestUI

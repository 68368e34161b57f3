// A named link to a live UI editor: builds the editor's records (property
// changed, animation started, stopped and running) with the current time and
// hands their messages to the editor connection, keyed by the hash of the
// link's name (EditorRecord.h has the message layout).
//
// Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>

namespace KestUI
{

class EditorRecord;

class EditorLink
{
public:
    explicit EditorLink(const char* name) : name(name) {}

    const Pelvane::AsciiString& GetName() const { return name; }

    static void SendPropertyChanged(const EditorLink& link, const Pelvane::AsciiString& path,
        const Pelvane::AsciiString& property, const Pelvane::AsciiString& sku, const Pelvane::AsciiString& value);
    static void SendAnimationStarted(const EditorLink& link, const Pelvane::AsciiString& path,
        const Pelvane::AsciiString& animation, uint32_t milliseconds);
    static void SendAnimationStopped(const EditorLink& link, const Pelvane::AsciiString& path,
        const Pelvane::AsciiString& animation);
    static void SendAnimationTime(const EditorLink& link, const Pelvane::AsciiString& path,
        const Pelvane::AsciiString& animation, uint32_t milliseconds);
    // Serialises the record big-endian and sends the message.
    static void SendRecord(const EditorLink& link, const EditorRecord& record);

private:
    Pelvane::AsciiString name;
};

} // namespace KestUI

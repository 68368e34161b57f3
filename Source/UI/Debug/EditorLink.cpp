/*
 * Wraps each editor event in a record and passes it to SendRecord, the single way out. There the
 * record is serialised into memory first and reaches the shared EditorConnection as one finished
 * message.
 */
#include "UI/Debug/EditorLink.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "IO/Files/DataStreamReader.h"
#include "IO/Files/DataStreamWriter.h"
#include "UI/Debug/EditorConnection.h"
#include "UI/Debug/EditorRecord.h"

namespace KestUI
{

using Pelvane::AsciiString;

void EditorLink::SendPropertyChanged(const EditorLink& link, const AsciiString& path, const AsciiString& property,
    const AsciiString& sku, const AsciiString& value)
{
    SendRecord(link, EditorPropertyChangedRecord(path, property, sku, value));
}

void EditorLink::SendAnimationStarted(const EditorLink& link, const AsciiString& path, const AsciiString& animation,
    uint32_t milliseconds)
{
    SendRecord(link, EditorAnimationRecord(EditorRecordAnimationStarted, path, animation, milliseconds));
}

void EditorLink::SendAnimationStopped(const EditorLink& link, const AsciiString& path, const AsciiString& animation)
{
    // The 0 only fills the constructor's parameter; a stopped record writes no time chunk.
    SendRecord(link, EditorAnimationRecord(EditorRecordAnimationStopped, path, animation, 0));
}

void EditorLink::SendAnimationTime(const EditorLink& link, const AsciiString& path, const AsciiString& animation,
    uint32_t milliseconds)
{
    SendRecord(link, EditorAnimationRecord(EditorRecordAnimationTime, path, animation, milliseconds));
}

void EditorLink::SendRecord(const EditorLink& link, const EditorRecord& record)
{
    Pelvane::DataStreamWriter writer(Pelvane::DataStreamReversedOrder);
    writer.Reserve(4096);
    // A failure leaves before Send, so a half-written record never gets into the stream, where it
    // would upset the reading of those behind it.
    if (!record.Serialize(writer))
    {
        PELVANE_LOG_ERROR("Editor link: a kind %u record could not be serialised", record.GetKind());
        return;
    }
    // The link does not ask whether the connection is open: records are built and serialised
    // regardless, and Send drops them while it is closed.
    EditorConnection::GetInstance().Send(Pelvane::HashString(link.name.CStr(), link.name.Length()),
        writer.GetData(), writer.GetSize());
}

} // namespace KestUI

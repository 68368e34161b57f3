// The component's text dumps: the debug dump of its type, id, properties and
// children, the state dump and the description of the state under the type's
// name.
#include "UI/ComponentBase/Component.h"

#include "UI/Definitions/ComponentType.h"
#include "UI/Values/UIValue.h"

namespace KestUI
{

// The text ends at the closing brace without a newline, so a parent that embeds it can go on
// writing on the same line.
void Component::DebugDump(Pelvane::AsciiString& out)
{
    out.Append(componentType->GetName());
    out.Append("\n{\n");
    out.Append("  id: \"");
    out.Append(m_id);
    out.Append("\",\n");
    out.Append("  Properties:\n");
    out.Append("  {\n");
    Pelvane::AsciiString value;
    const uint32_t count = GetPropertyCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const ComponentProperty* property = GetPropertyAt(i);
        property->ToString(value);
        out.Append("    \"");
        out.Append(property->GetName());
        out.Append("\"<");
        out.Append(UIValue::TypeName(property->GetType()));
        out.Append("> = ");
        out.Append(value);
        out.Append(",\n");
    }
    out.Append("  },\n");
    out.Append("  Children:\n");
    out.Append("  {\n");
    for (uint32_t i = 0; i < children.size(); ++i)
    {
        // A fresh string for each child keeps its text apart from out, so the indent touches the
        // child alone. The recursion adds up: a grandchild's lines are indented once by its parent
        // and again here.
        Pelvane::AsciiString childDump;
        children[i]->DebugDump(childDump);
        out.Append("    ");
        out.Append(m_id);
        out.AppendChar('[');
        out.AppendUnsigned(i);
        out.Append("] = ");
        // Indented after every newline, not before the first line.
        out.Append(childDump.PrefixLines("    ", 2));
        out.Append(", // ");
        // The label uses the parent's id and the child's index, so the second child of "menu"
        // opens with menu[1] and closes with the same mark after its brace.
        out.Append(m_id);
        out.AppendChar('[');
        out.AppendUnsigned(i);
        out.Append("]\n");
    }
    out.Append("  },\n");
    out.Append("}");
}

// Starts with a newline and ends without one, which is what DescribeState relies on when it writes
// the braces around this text.
void Component::DumpState(Pelvane::AsciiString& out)
{
    out.Append("\n");
    out.Append("m_id = ");
    out.Append(m_id);
    out.Append("\n");
    out.Append("m_bHasFocus = ");
    out.Append(m_bHasFocus != 0 ? "true" : "false");
}

void Component::DescribeState(Pelvane::AsciiString& out)
{
    // Collected separately so that the state can be indented without shifting what out already
    // holds.
    Pelvane::AsciiString state;
    DumpState(state);
    out.Append(componentType->GetName());
    out.Append("\n");
    out.Append("{");
    out.Append(state.PrefixLines("  ", 0));
    out.Append("\n");
    out.Append("}");
}

} // namespace KestUI

/*
 * Routes dialogs and links to the installed presenter, or to a built-in one that only traces the
 * dialog's kind and opens links.
 */
#include "Services/Framework/DialogPresenter.h"

#include "Core/Strings/AsciiString.h"
#include "Platform/Views/OpenURL.h"
#include "Services/Framework/ServicesTrace.h"

namespace Pelvane
{

namespace
{

DialogPresenter* g_presenter = nullptr;

} // namespace

DialogPresenter& DialogPresenter::Get()
{
    static DialogPresenter fallback;
    return g_presenter != nullptr ? *g_presenter : fallback;
}

void DialogPresenter::Set(DialogPresenter* presenter)
{
    // Only the pointer is kept, so the presenter must be replaced or reset here before it is
    // destroyed.
    g_presenter = presenter;
}

void DialogPresenter::ShowDialog(const Dialog& dialog, const ButtonHandler& /*pressed*/)
{
    AsciiString line("dialog ");
    line.Append(dialog.kind);
    WriteServicesTrace(line.CStr());
}

void DialogPresenter::OpenLink(const char* url)
{
    OpenURL(url);
}

} // namespace Pelvane

// The process-wide connection to a live UI editor.
//
// The only transport here is a file: once Open has named one, every complete
// message Send receives is appended to it. The link is outbound only: the
// file is created owner-only (0600), emptied when it is opened, and never
// read back; nothing an editor could write reaches the program. Without Open
// no file is made and Send does nothing.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace KestUI
{

class EditorConnection
{
public:
    static EditorConnection& GetInstance();

    EditorConnection() = default;
    ~EditorConnection();
    EditorConnection(const EditorConnection&) = delete;
    EditorConnection& operator=(const EditorConnection&) = delete;

    // Creates or empties the file (mode 0600) and keeps it open for
    // appending; a file open before is closed first. False, logged, when it
    // cannot be opened.
    bool Open(const char* path);
    void Close();
    bool IsOpen() const { return descriptor >= 0; }
    const std::string& GetPath() const { return path; }

    // Appends the message; nothing while closed. A failed write is logged
    // and closes the connection. The name hash says which link sent it.
    void Send(uint32_t nameHash, const uint8_t* bytes, uint32_t length);

private:
    int descriptor = -1;
    std::string path;
};

} // namespace KestUI

// Many small files kept inside one host file of fixed size.
//
// The whole host file is read into memory by OpenImage; entries are named only
// by the HashPath of their path (so case and separator do not matter) and
// never deleted. Every close of a stream that wrote saves the whole image
// through a temporary file renamed over the host file. A host file that cannot
// be accepted is kept beside it as "<name>.bad" (later different ones as
// "<name>.bad.1" and on, never replacing a kept copy) before an empty
// container takes its place, so a damaged save is never silently lost. A host
// file longer than the checksum and the image is read by its first bytes.
//
// Main thread only; streams must be closed before the file system is deleted.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "IO/Files/FileSystem.h"

#include <cstdint>
#include <memory>

namespace Pelvane
{

class ContainerImage;

class ContainerFileSystem : public IFileSystem
{
public:
    ContainerFileSystem();
    ~ContainerFileSystem() override;

    // Reads the host file folder/fileName (fileName alone when folder is
    // null), or makes an empty container of imageSize bytes (a multiple of 4)
    // when there is none or it is rejected. True when an existing file was
    // accepted. Nothing is written until the next Save.
    bool OpenImage(const char* folder, const char* fileName, uint32_t imageSize);

    bool Exists(const char* path) override;
    uint32_t GetFileSize(const char* path) override;
    bool LoadFile(const char* path, uint8_t*& data, uint32_t& size, bool& ownsData) override;
    // Mode 0 reads an existing entry; any other mode empties the entry,
    // creating it when missing. Null when missing (mode 0) or out of room.
    IFileStream* Open(const char* path, uint32_t mode) override;
    // Entries are never deleted: always false.
    bool Delete(const char* path) override;

    // Writes the image to the host file, durably; false (and logged) when it
    // could not, in which case the host file is as it was and the handler
    // set below hears of it. Inside an open SaveCommit the handler also hears
    // of a commit that fails.
    bool Save();
    using SaveFailedHandler = void (*)(const ContainerFileSystem& container);
    void SetSaveFailedHandler(SaveFailedHandler handler) { saveFailed = handler; }

    const AsciiString& GetHostPath() const { return hostPath; }
    ContainerImage* GetImage() const { return image.get(); }

    // The name the image is written to before it replaces the host file:
    // "<host>.tmp". Earlier versions wrote "save2.bitmp" for "save2.bin"
    // (the host's last character dropped, "tmp" added); a leftover under
    // either name is read when the host file is missing or rejected.
    static AsciiString GetTemporaryPath(const AsciiString& hostPath);
    static AsciiString GetOldTemporaryPath(const AsciiString& hostPath);

    // Rejected host files kept at most, and the name of each: "<host>.bad"
    // for index 0, then "<host>.bad.<index>".
    static constexpr uint32_t MaxKeptCopies = 10;
    static AsciiString GetKeptCopyPath(const AsciiString& hostPath, uint32_t index);

private:
    // Keeps a copy of a rejected host file under the first free kept-copy
    // name, unless the same bytes are kept already.
    void KeepRejectedFile(const char* why);
    // Reads the image from a file of the host: true when it passed every
    // check; else rejection says why a file that is there (present) failed.
    bool ReadImageFile(const AsciiString& path, const char*& rejection, bool& present);
    bool WriteHostFile();

    AsciiString hostPath;
    uint32_t imageSize = 0;
    std::unique_ptr<ContainerImage> image;
    SaveFailedHandler saveFailed = nullptr;
};

} // namespace Pelvane

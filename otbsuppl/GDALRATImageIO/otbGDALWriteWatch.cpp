/*
 * Wraps GDAL's handler of plain files so that failed writes can be asked for afterwards by file
 * name. Once the watching handler is installed, a file opened for writing comes back inside a
 * watching handle, which passes calls on to GDAL's own handle and puts failed ones into a
 * process-wide registry. The code that wrote a file then takes the reason from that registry,
 * which also clears it. The watch must be installed before the file is opened, and the reason is
 * complete only after the file is closed, since closing can fail too.
 */
#include "otbGDALWriteWatch.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "cpl_vsi_virtual.h"

namespace otb
{

namespace
{

/** The failed writes noted so far, by file. Never destroyed: GDAL closes its last files while
 *  the process ends, after the static objects of this library are gone. */
class NMWriteFailures
{
public:
    static NMWriteFailures& Instance()
    {
        // Initialising a local static is thread-safe in C++, so handles on several threads may ask
        // for the registry at once.
        static NMWriteFailures* failures = new NMWriteFailures();
        return *failures;
    }

    // Keeps one reason per file: emplace does nothing when the file is already listed, so the
    // errors that follow a first failure don't replace it.
    void Note(const std::string& file, int error)
    {
        const std::string reason = error != 0 ? std::strerror(error) : "the file system stored less than was written";
        std::lock_guard<std::mutex> lock(mMutex);
        mByFile.emplace(file, reason);
        // Set while the lock is held, so that it can't cross with the store at the end of Take and
        // leave a noted failure hidden behind a false flag.
        mbAny.store(true, std::memory_order_release);
    }

    // Matches names as text, without touching the file system. For "a.img" the stem is "a" and the
    // prefix "a.", so "a.img", "a.rrd" and "a.img.aux.xml" match while "ab.img" doesn't.
    std::string Take(const std::string& fileName)
    {
        // the path of every write that did not fail
        if (!mbAny.load(std::memory_order_acquire))
        {
            return std::string();
        }
        const std::size_t sep = fileName.find_last_of("/\\");
        const std::size_t dot = fileName.rfind('.');
        // A dot counts as the start of an extension only after the last separator: "/data.v2/a"
        // keeps its whole name as the stem instead of being cut to "/data", which would match
        // unrelated files.
        const std::string stem =
            dot != std::string::npos && (sep == std::string::npos || dot > sep) ? fileName.substr(0, dot) : fileName;
        const std::string beside = stem + ".";

        std::lock_guard<std::mutex> lock(mMutex);
        std::string result;
        for (auto it = mByFile.begin(); it != mByFile.end();)
        {
            // An entry shorter than the prefix is simply unequal here; compare clips the length
            // and doesn't throw.
            if (it->first != stem && it->first.compare(0, beside.size(), beside) != 0)
            {
                ++it;
                continue;
            }
            // The map is ordered by path, so the reason returned is that of the first matching
            // name in that order.
            if (result.empty())
            {
                // For "a.img" with a failure in "a.rrd" this gives, say, "No space left on device
                // (writing 'a.rrd')"; a failure in "a.img" itself gives the reason alone.
                result = it->second + (it->first == fileName ? std::string() : " (writing '" + it->first + "')");
            }
            // Matches are erased even when their reason isn't returned, or a later write of the
            // same name would report an old failure.
            it = mByFile.erase(it);
        }
        mbAny.store(!mByFile.empty(), std::memory_order_release);
        return result;
    }

private:
    NMWriteFailures() = default;

    std::mutex mMutex;
    std::map<std::string, std::string> mByFile;
    std::atomic<bool> mbAny{false};
};

/** A file opened for writing: every call goes to the file system's own handle, and the calls
 *  that fail are noted with the system's reason. */
class NMWatchingHandle final : public VSIVirtualHandle
{
public:
    // Takes ownership of the inner handle, which the destructor deletes.
    NMWatchingHandle(VSIVirtualHandle* inner, std::string name) : mInner(inner), mName(std::move(name)) {}
    ~NMWatchingHandle() override { delete mInner; }

    int Seek(vsi_l_offset offset, int whence) override
    {
        // a seek first stores what the handle buffered
        return Checked(mInner->Seek(offset, whence) == 0) ? 0 : -1;
    }
    vsi_l_offset Tell() override { return mInner->Tell(); }
    size_t Read(void* buffer, size_t size, size_t count) override { return mInner->Read(buffer, size, count); }
    int ReadMultiRange(int ranges, void** data, const vsi_l_offset* offsets, const size_t* sizes) override
    {
        return mInner->ReadMultiRange(ranges, data, offsets, sizes);
    }
    // The caller gets the inner handle's count unchanged. With size 1 and count 4096, a result of
    // 1000 is noted and 1000 is still returned. A size of 0 can yield 0 items without an error, so
    // it isn't noted.
    size_t Write(const void* buffer, size_t size, size_t count) override
    {
        const size_t written = mInner->Write(buffer, size, count);
        Checked(written == count || size == 0);
        return written;
    }
    int Eof() override { return mInner->Eof(); }
    int Flush() override { return Checked(mInner->Flush() == 0) ? 0 : -1; }
    // Bytes still buffered may reach the disk only here, so a full disk can first show up at this
    // call.
    int Close() override { return Checked(mInner->Close() == 0) ? 0 : -1; }
    int Truncate(vsi_l_offset size) override { return Checked(mInner->Truncate(size) == 0) ? 0 : -1; }
    void* GetNativeFileDescriptor() override { return mInner->GetNativeFileDescriptor(); }
    VSIRangeStatus GetRangeStatus(vsi_l_offset offset, vsi_l_offset length) override
    {
        return mInner->GetRangeStatus(offset, length);
    }
    bool HasPRead() const override { return mInner->HasPRead(); }
    size_t PRead(void* buffer, size_t size, vsi_l_offset offset) const override
    {
        return mInner->PRead(buffer, size, offset);
    }

private:
    /** Notes the failure of a call when \a ok is false; returns \a ok. */
    bool Checked(bool ok)
    {
        if (!ok)
        {
            // errno is read directly after the inner call; any library call put in between could
            // overwrite it.
            NMWriteFailures::Instance().Note(mName, errno);
        }
        return ok;
    }

    VSIVirtualHandle* mInner;
    // The name as GDAL passed it to Open, and the key under which failures are noted.
    std::string mName;
};

/** GDAL's handler of plain files, whose files opened for writing are watched; everything else
 *  it passes on unchanged. Every virtual member is forwarded as GDAL 3.6 declares it: configure
 *  stops at another GDAL (cmake/ORVANEGDALWriteWatch.cmake), whose members are to be compared. */
class NMWatchingFilesystemHandler final : public VSIFilesystemHandler
{
public:
    explicit NMWatchingFilesystemHandler(VSIFilesystemHandler* inner) : mInner(inner) {}
    // GDAL deletes the handler it was given when it shuts down
    ~NMWatchingFilesystemHandler() override { delete mInner; }

    using VSIFilesystemHandler::Open;
    // Modes such as "wb", "ab" and "r+b" are watched, "rb" is not. A failed open returns null as
    // it came and notes nothing.
    VSIVirtualHandle* Open(const char* name, const char* access, bool setError, CSLConstList options) override
    {
        VSIVirtualHandle* handle = mInner->Open(name, access, setError, options);
        const bool writing = access != nullptr && std::strpbrk(access, "wa+") != nullptr;
        return handle != nullptr && writing ? new NMWatchingHandle(handle, name) : handle;
    }
    // Without these forwards the base class's defaults would answer in place of the inner handler.
    int Stat(const char* name, VSIStatBufL* stat, int flags) override { return mInner->Stat(name, stat, flags); }
    int Unlink(const char* name) override { return mInner->Unlink(name); }
    int* UnlinkBatch(CSLConstList files) override { return mInner->UnlinkBatch(files); }
    int Mkdir(const char* dir, long mode) override { return mInner->Mkdir(dir, mode); }
    int Rmdir(const char* dir) override { return mInner->Rmdir(dir); }
    int RmdirRecursive(const char* dir) override { return mInner->RmdirRecursive(dir); }
    char** ReadDir(const char* dir) override { return mInner->ReadDir(dir); }
    char** ReadDirEx(const char* dir, int maxFiles) override { return mInner->ReadDirEx(dir, maxFiles); }
    char** SiblingFiles(const char* name) override { return mInner->SiblingFiles(name); }
    int Rename(const char* from, const char* to) override { return mInner->Rename(from, to); }
    int IsCaseSensitive(const char* name) override { return mInner->IsCaseSensitive(name); }
    GIntBig GetDiskFreeSpace(const char* dir) override { return mInner->GetDiskFreeSpace(dir); }
    int SupportsSparseFiles(const char* path) override { return mInner->SupportsSparseFiles(path); }
    int HasOptimizedReadMultiRange(const char* path) override { return mInner->HasOptimizedReadMultiRange(path); }
    const char* GetActualURL(const char* name) override { return mInner->GetActualURL(name); }
    const char* GetOptions() override { return mInner->GetOptions(); }
    char* GetSignedURL(const char* name, CSLConstList options) override { return mInner->GetSignedURL(name, options); }
    bool Sync(const char* source, const char* target, const char* const* options, GDALProgressFunc progress,
              void* progressData, char*** outputs) override
    {
        return mInner->Sync(source, target, options, progress, progressData, outputs);
    }
    VSIDIR* OpenDir(const char* path, int depth, const char* const* options) override
    {
        return mInner->OpenDir(path, depth, options);
    }
    char** GetFileMetadata(const char* name, const char* domain, CSLConstList options) override
    {
        return mInner->GetFileMetadata(name, domain, options);
    }
    bool SetFileMetadata(const char* name, CSLConstList metadata, const char* domain, CSLConstList options) override
    {
        return mInner->SetFileMetadata(name, metadata, domain, options);
    }
    bool AbortPendingUploads(const char* name) override { return mInner->AbortPendingUploads(name); }
    std::string GetStreamingFilename(const std::string& name) const override
    {
        return mInner->GetStreamingFilename(name);
    }
    bool IsLocal(const char* path) override { return mInner->IsLocal(path); }
    bool SupportsSequentialWrite(const char* path, bool localTemp) override
    {
        return mInner->SupportsSequentialWrite(path, localTemp);
    }
    bool SupportsRandomWrite(const char* path, bool localTemp) override
    {
        return mInner->SupportsRandomWrite(path, localTemp);
    }
    bool SupportsRead(const char* path) override { return mInner->SupportsRead(path); }

private:
    VSIFilesystemHandler* mInner;
};

} // namespace

void NMWatchGDALWrites()
{
    // A second installation would wrap the watching handler in another one, sending each call
    // through both. The old handler is fetched before the new one replaces it, so the forwards
    // don't lead back to themselves.
    static std::once_flag once;
    std::call_once(once, [] {
        // an empty prefix names the handler of the names no other handler claims: plain files
        VSIFileManager::InstallHandler("", new NMWatchingFilesystemHandler(VSIFileManager::GetHandler("")));
    });
}

// The name must be spelled as it was when GDAL opened the file: "./a.img" doesn't find a failure
// noted for "a.img".
std::string NMTakeGDALWriteFailure(const std::string& fileName)
{
    return NMWriteFailures::Instance().Take(fileName);
}

} // namespace otb

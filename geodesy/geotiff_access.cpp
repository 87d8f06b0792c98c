#include "geodesy/geotiff_access.h"

#ifdef _WIN32
#include <windows.h>

#include "files/program_folder.h"
#include "files/win32_text.h"
#endif

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_minixml.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <gdal_frmts.h>
#include <ogr_srs_api.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace tabtransform {

namespace {

// What a GeoTIFF holds of georeferencing, as GDAL gives it.
struct Gcp {
    std::string id;
    std::string info;
    double pixel = 0, line = 0, x = 0, y = 0, z = 0;
    bool operator==(const Gcp&) const = default;
};

struct Georeferencing {
    std::string srs;  // WKT; empty: none
    std::optional<std::array<double, 6>> transform;
    bool gcpList = false;
    std::string gcpSrs;
    std::vector<Gcp> gcps;
    std::string areaOrPoint;  // "Point" when the file says so, else empty

    bool Any() const { return transform.has_value() || !gcps.empty(); }
};

// For the time an object lives, GDAL on this thread writes no auxiliary file and reads none, and
// keeps its messages to itself: what fails is told by what it returns and by the last error.
class PamOff {
  public:
    PamOff() : previous_(Copy(CPLGetThreadLocalConfigOption("GDAL_PAM_ENABLED", nullptr))) {
        CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", "NO");
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    ~PamOff() {
        CPLPopErrorHandler();
        CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED",
                                      previous_ ? previous_->c_str() : nullptr);
    }
    PamOff(const PamOff&) = delete;
    PamOff& operator=(const PamOff&) = delete;

  private:
    static std::optional<std::string> Copy(const char* value) {
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    std::optional<std::string> previous_;
};

std::string LastError() {
    const char* message = CPLGetLastErrorMsg();
    return message && *message ? message : "GDAL gives no reason";
}

std::string Wkt(OGRSpatialReferenceH srs) {
    if (srs == nullptr)
        return {};
    char* text = nullptr;
    if (OSRExportToWkt(srs, &text) != OGRERR_NONE) {
        CPLFree(text);
        return {};
    }
    std::string wkt = text ? text : "";
    CPLFree(text);
    return wkt;
}

// A spatial reference GDAL can be given, read from WKT; null for an empty text.
class SpatialReference {
  public:
    explicit SpatialReference(const std::string& wkt) {
        if (wkt.empty())
            return;
        handle_ = OSRNewSpatialReference(nullptr);
        OSRSetAxisMappingStrategy(handle_, OAMS_TRADITIONAL_GIS_ORDER);
        std::string copy = wkt;
        char* text = copy.data();
        if (OSRImportFromWkt(handle_, &text) != OGRERR_NONE) {
            OSRDestroySpatialReference(handle_);
            throw ConversionError("GDAL cannot read the coordinate system " + wkt);
        }
    }
    ~SpatialReference() {
        if (handle_)
            OSRDestroySpatialReference(handle_);
    }
    SpatialReference(const SpatialReference&) = delete;
    SpatialReference& operator=(const SpatialReference&) = delete;
    OGRSpatialReferenceH Handle() const { return handle_; }

  private:
    OGRSpatialReferenceH handle_ = nullptr;
};

Georeferencing ReadFrom(GDALDatasetH dataset) {
    Georeferencing g;
    std::array<double, 6> terms{};
    if (GDALGetGeoTransform(dataset, terms.data()) == CE_None)
        g.transform = terms;
    g.srs = Wkt(GDALGetSpatialRef(dataset));
    const int count = GDALGetGCPCount(dataset);
    if (count > 0) {
        g.gcpList = true;
        g.gcpSrs = Wkt(GDALGetGCPSpatialRef(dataset));
        const GDAL_GCP* gcps = GDALGetGCPs(dataset);
        for (int i = 0; i < count; ++i) {
            const GDAL_GCP& p = gcps[i];
            g.gcps.push_back({p.pszId ? p.pszId : "", p.pszInfo ? p.pszInfo : "", p.dfGCPPixel,
                              p.dfGCPLine, p.dfGCPX, p.dfGCPY, p.dfGCPZ});
        }
    }
    const char* area = GDALGetMetadataItem(dataset, "AREA_OR_POINT", nullptr);
    if (area && EQUAL(area, "Point"))
        g.areaOrPoint = "Point";
    return g;
}

std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string Escaped(const std::string& text) {
    char* escaped = CPLEscapeString(text.c_str(), -1, CPLES_XML);
    std::string result = escaped;
    CPLFree(escaped);
    return result;
}

std::string TextOf(const Georeferencing& g) {
    if (!g.Any())
        return {};
    std::string text = "<PAMDataset>\n";
    if (!g.srs.empty())
        text += "  <SRS>" + Escaped(g.srs) + "</SRS>\n";
    if (g.transform) {
        const std::array<double, 6>& t = *g.transform;
        text += "  <GeoTransform>" + Number(t[0]);
        for (std::size_t i = 1; i < 6; ++i)
            text += ", " + Number(t[i]);
        text += "</GeoTransform>\n";
    }
    if (g.gcpList) {
        text += "  <GCPList Projection=\"" + Escaped(g.gcpSrs) + "\">\n";
        for (const Gcp& p : g.gcps) {
            text += "    <GCP Id=\"" + Escaped(p.id) + "\" Info=\"" + Escaped(p.info) +
                    "\" Pixel=\"" + Number(p.pixel) + "\" Line=\"" + Number(p.line) + "\" X=\"" +
                    Number(p.x) + "\" Y=\"" + Number(p.y) + "\" Z=\"" + Number(p.z) + "\" />\n";
        }
        text += "  </GCPList>\n";
    }
    if (!g.areaOrPoint.empty()) {
        text += "  <Metadata>\n    <MDI key=\"AREA_OR_POINT\">" + g.areaOrPoint +
                "</MDI>\n  </Metadata>\n";
    }
    return text + "</PAMDataset>\n";
}

// The text of TextOf read back, as the rewriters of auxiliary files left it.
Georeferencing Parse(const std::string& text) {
    CPLXMLNode* tree = CPLParseXMLString(text.c_str());
    if (tree == nullptr)
        throw ConversionError("the georeferencing to write is not well-formed: " + LastError());
    struct Free {
        CPLXMLNode* tree;
        ~Free() { CPLDestroyXMLNode(tree); }
    } free{tree};
    const CPLXMLNode* root = CPLGetXMLNode(tree, "=PAMDataset");
    if (root == nullptr)
        throw ConversionError("the georeferencing to write has no PAMDataset");
    Georeferencing g;
    g.srs = CPLGetXMLValue(root, "SRS", "");
    if (const char* terms = CPLGetXMLValue(root, "GeoTransform", nullptr)) {
        const CPLStringList values(CSLTokenizeStringComplex(terms, ",", FALSE, FALSE));
        if (values.size() != 6)
            throw ConversionError(std::string("a geotransform of other than six terms: ") + terms);
        std::array<double, 6> t{};
        for (int i = 0; i < 6; ++i)
            t[static_cast<std::size_t>(i)] = CPLAtof(values[i]);
        g.transform = t;
    }
    if (const CPLXMLNode* list = CPLGetXMLNode(root, "GCPList")) {
        g.gcpList = true;
        g.gcpSrs = CPLGetXMLValue(list, "Projection", "");
        for (const CPLXMLNode* node = list->psChild; node; node = node->psNext) {
            if (node->eType != CXT_Element || !EQUAL(node->pszValue, "GCP"))
                continue;
            g.gcps.push_back({CPLGetXMLValue(node, "Id", ""), CPLGetXMLValue(node, "Info", ""),
                              CPLAtof(CPLGetXMLValue(node, "Pixel", "0")),
                              CPLAtof(CPLGetXMLValue(node, "Line", "0")),
                              CPLAtof(CPLGetXMLValue(node, "X", "0")),
                              CPLAtof(CPLGetXMLValue(node, "Y", "0")),
                              CPLAtof(CPLGetXMLValue(node, "Z", "0"))});
        }
    }
    if (const CPLXMLNode* metadata = CPLGetXMLNode(root, "Metadata")) {
        for (const CPLXMLNode* node = metadata->psChild; node; node = node->psNext) {
            if (node->eType == CXT_Element && EQUAL(node->pszValue, "MDI") &&
                EQUAL(CPLGetXMLValue(node, "key", ""), "AREA_OR_POINT"))
                g.areaOrPoint = CPLGetXMLValue(node, nullptr, "");
        }
    }
    return g;
}

bool SameGcps(const Georeferencing& a, const Georeferencing& b) {
    if (a.gcps.size() != b.gcps.size() || a.gcpSrs != b.gcpSrs)
        return false;
    for (std::size_t i = 0; i < a.gcps.size(); ++i) {
        const Gcp& p = a.gcps[i];
        const Gcp& q = b.gcps[i];
        if (p.pixel != q.pixel || p.line != q.line || p.x != q.x || p.y != q.y || p.z != q.z)
            return false;
    }
    return true;
}

// Sets on the dataset what of `now` differs from `before`: only what a run changed is written.
void Apply(GDALDatasetH dataset, const Georeferencing& now, const Georeferencing& before) {
    if (now.srs != before.srs && !now.srs.empty() && !now.gcpList) {
        const SpatialReference srs(now.srs);
        if (GDALSetSpatialRef(dataset, srs.Handle()) != CE_None)
            throw ConversionError("GDAL cannot set the coordinate system: " + LastError());
    }
    if (now.transform && now.transform != before.transform) {
        std::array<double, 6> terms = *now.transform;
        if (GDALSetGeoTransform(dataset, terms.data()) != CE_None)
            throw ConversionError("GDAL cannot set the geotransform: " + LastError());
    }
    if (now.gcpList && !SameGcps(now, before)) {
        std::vector<GDAL_GCP> gcps(now.gcps.size());
        for (std::size_t i = 0; i < gcps.size(); ++i) {
            const Gcp& p = now.gcps[i];
            gcps[i].pszId = const_cast<char*>(p.id.c_str());
            gcps[i].pszInfo = const_cast<char*>(p.info.c_str());
            gcps[i].dfGCPPixel = p.pixel;
            gcps[i].dfGCPLine = p.line;
            gcps[i].dfGCPX = p.x;
            gcps[i].dfGCPY = p.y;
            gcps[i].dfGCPZ = p.z;
        }
        const SpatialReference srs(now.gcpSrs);
        if (GDALSetGCPs2(dataset, static_cast<int>(gcps.size()), gcps.data(), srs.Handle()) !=
            CE_None)
            throw ConversionError("GDAL cannot set the GCPs: " + LastError());
    }
}

const char* const kGtiffOnly[] = {"GTiff", nullptr};
// Only what the file holds: no world file or table beside it is taken for its georeferencing.
const char* const kInternalOnly[] = {"GEOREF_SOURCES=INTERNAL", nullptr};

GDALDatasetH Open(const std::string& path, bool update) {
    GDALDatasetH dataset =
        GDALOpenEx(path.c_str(), GDAL_OF_RASTER | (update ? GDAL_OF_UPDATE : GDAL_OF_READONLY),
                   kGtiffOnly, kInternalOnly, nullptr);
    if (dataset == nullptr)
        throw ConversionError("GDAL cannot open it as a GeoTIFF" +
                              std::string(update ? " for writing" : "") + ": " + LastError());
    return dataset;
}

// Closes the dataset, which writes what was set; throws when GDAL reports a failure.
void Close(GDALDatasetH dataset, const std::string& path) {
    CPLErrorReset();
    GDALClose(dataset);
    if (CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal)
        throw ConversionError("GDAL cannot write " + path + ": " + LastError());
}

// The file's bytes on disk before the run goes on to the next one.
void Flush(const std::string& path) {
#ifndef _WIN32
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        throw ConversionError("cannot flush " + path + ": " + std::strerror(error));
    }
    ::close(fd);
#else
    const HANDLE file =
        ::CreateFileW(Utf16(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE || !::FlushFileBuffers(file)) {
        const DWORD error = ::GetLastError();
        if (file != INVALID_HANDLE_VALUE)
            ::CloseHandle(file);
        throw ConversionError("cannot flush " + path + ": " + SystemMessage(error));
    }
    ::CloseHandle(file);
#endif
}

}  // namespace

GdalGeoTiffAccess::GdalGeoTiffAccess() {
    static std::once_flag once;
    std::call_once(once, [] {
#ifdef _WIN32
        // A GeoTIFF's system keys are read and written through PROJ, whose only database on
        // Windows is the proj.db beside the programs: a run with a key alone makes no Geodesy,
        // so GDAL is told here before its first use.
        static const std::string folder = ProgramFolder();
        const char* paths[] = {folder.c_str(), nullptr};
        OSRSetPROJSearchPaths(paths);
#endif
        // Every GeoTIFF is opened and made through the GTiff driver alone (kGtiffOnly); the
        // other drivers would cost the first GeoTIFF of a run their registration and nothing
        // else. The moves between systems register every driver for themselves.
        GDALRegister_GTiff();
    });
}

std::string GdalGeoTiffAccess::Read(const std::string& path) {
    const PamOff pamOff;
    GDALDatasetH dataset = Open(path, false);
    const Georeferencing g = ReadFrom(dataset);
    GDALClose(dataset);
    return TextOf(g);
}

std::string GdalGeoTiffAccess::AsWritten(const std::string& text) {
    const Georeferencing now = Parse(text);
    static std::atomic<unsigned> counter{0};
    const std::string name = "/vsimem/tabtransform-georeferencing-" +
                             std::to_string(counter.fetch_add(1)) + ".tif";
    const PamOff pamOff;
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    if (driver == nullptr)
        throw ConversionError("GDAL has no GTiff driver");
    GDALDatasetH dataset = GDALCreate(driver, name.c_str(), 1, 1, 1, GDT_Byte, nullptr);
    if (dataset == nullptr)
        throw ConversionError("GDAL cannot make a GeoTIFF in memory: " + LastError());
    std::string read;
    try {
        if (!now.areaOrPoint.empty())
            GDALSetMetadataItem(dataset, "AREA_OR_POINT", now.areaOrPoint.c_str(), nullptr);
        Apply(dataset, now, Georeferencing{});
        Close(dataset, name);
        dataset = Open(name, false);
        read = TextOf(ReadFrom(dataset));
        GDALClose(dataset);
    } catch (...) {
        VSIUnlink(name.c_str());
        throw;
    }
    VSIUnlink(name.c_str());
    return read;
}

namespace {

// The write itself, on the calling thread.
void WriteHere(const std::string& path, const Georeferencing& now) {
    const PamOff pamOff;
    GDALDatasetH dataset = Open(path, true);
    try {
        Apply(dataset, now, ReadFrom(dataset));
    } catch (...) {
        GDALClose(dataset);
        throw;
    }
    Close(dataset, path);
    Flush(path);
}

}  // namespace

namespace {

// The messages between the program and its writer, over a stream socket (POSIX) or a pair of
// pipes (Windows): a request is the path's length (8 bytes), the path, the text's length, the
// text; a reply is the length of the failure's message (0 when the write went through) and the
// message.
#ifndef _WIN32
bool SendAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool ReceiveAll(int fd, void* data, std::size_t size) {
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::recv(fd, bytes, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}
#else
bool SendAll(HANDLE pipe, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        DWORD sent = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
        if (!::WriteFile(pipe, bytes, chunk, &sent, nullptr) || sent == 0)
            return false;
        bytes += sent;
        size -= sent;
    }
    return true;
}

bool ReceiveAll(HANDLE pipe, void* data, std::size_t size) {
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        DWORD got = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
        if (!::ReadFile(pipe, bytes, chunk, &got, nullptr) || got == 0)
            return false;
        bytes += got;
        size -= got;
    }
    return true;
}
#endif

template <typename Channel>
bool SendText(Channel channel, const std::string& text) {
    const std::uint64_t size = text.size();
    return SendAll(channel, &size, sizeof size) && SendAll(channel, text.data(), text.size());
}

template <typename Channel>
bool ReceiveText(Channel channel, std::string& text) {
    std::uint64_t size = 0;
    if (!ReceiveAll(channel, &size, sizeof size) || size > (1ull << 32))
        return false;
    text.resize(static_cast<std::size_t>(size));
    return ReceiveAll(channel, text.data(), text.size());
}

#ifndef _WIN32
// The writer's life: a request at a time, each written whole before the next is read; the end
// of the requests (the program done or gone) ends it.
[[noreturn]] void Serve(int fd) {
    ::setpgid(0, 0);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        ::signal(signal, SIG_IGN);
    std::string path;
    std::string text;
    while (ReceiveText(fd, path) && ReceiveText(fd, text)) {
        std::string failure;
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0 || ::flock(file, LOCK_EX) != 0) {
            failure = std::string("cannot lock it: ") + std::strerror(errno);
        } else {
            try {
                WriteHere(path, Parse(text));
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }
        if (file >= 0)
            ::close(file);  // the lock goes with it
        if (!SendText(fd, failure))
            break;
    }
    ::_exit(0);
}
#else
// The file taken for this process alone, for a moment, before GDAL opens it: a file another
// program holds open (a viewer, an editor) is refused, not rewritten under it; a read-only one
// is refused as it is. GDAL then opens it for itself, sharing it as it does.
std::string TakeAlone(const std::string& path) {
    const HANDLE file = ::CreateFileW(Utf16(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
            return "it is open in another program: " + SystemMessage(error);
        return "cannot open it for writing: " + SystemMessage(error);
    }
    ::CloseHandle(file);
    return {};
}

// The name of the writing program, beside the program that runs (files/program_folder.h).
std::string WriterPath() {
    return ProgramFolder() + "\\tabtransform-geotiff-writer.exe";
}

// Starts the writer with the two pipe ends it is given, and these alone: no other handle of the
// program (its output, a file of the run) is kept open by it. It has no window, a process group
// of its own (a Ctrl+C meant for the program does not reach it) and, where the program's job
// lets it, leaves the job, so that closing the job does not end it midway.
HANDLE StartWriter(HANDLE requests, HANDLE replies, std::string& failure) {
    const std::string path = WriterPath();
    std::wstring command = L"\"" + Utf16(path) + L"\" " +
                           std::to_wstring(reinterpret_cast<std::uintptr_t>(requests)) + L" " +
                           std::to_wstring(reinterpret_cast<std::uintptr_t>(replies));
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    HANDLE inherited[2] = {requests, replies};
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size) ||
        !::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                     sizeof inherited, nullptr, nullptr)) {
        failure = SystemMessage(::GetLastError());
        return nullptr;
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION process{};
    const DWORD flags = CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT;
    BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                    flags | CREATE_BREAKAWAY_FROM_JOB, nullptr, nullptr,
                                    &startup.StartupInfo, &process);
    if (!started && ::GetLastError() == ERROR_ACCESS_DENIED) {
        // A job that allows no leaving: the writer stays in it.
        started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                   nullptr, &startup.StartupInfo, &process);
    }
    const DWORD error = ::GetLastError();
    ::DeleteProcThreadAttributeList(attributes);
    if (!started) {
        failure = path + ": " + SystemMessage(error);
        return nullptr;
    }
    ::CloseHandle(process.hThread);
    return process.hProcess;
}
#endif

}  // namespace

#ifdef _WIN32
int ServeGeoTiffWrites(void* requests, void* replies) {
    // Nothing asks it, and nothing it is sent ends it: no error box waits for a click, and a
    // Ctrl+C or the closing of a console leaves the write under way to finish.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::SetConsoleCtrlHandler(nullptr, TRUE);
    const GdalGeoTiffAccess gdal;  // GDAL made ready, PROJ told where its database is
    std::string path;
    std::string text;
    while (ReceiveText(static_cast<HANDLE>(requests), path) &&
           ReceiveText(static_cast<HANDLE>(requests), text)) {
        std::string failure = TakeAlone(path);
        if (failure.empty()) {
            try {
                WriteHere(path, Parse(text));
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }
        if (!SendText(static_cast<HANDLE>(replies), failure))
            break;
    }
    return 0;
}
#endif

GdalGeoTiffAccess::~GdalGeoTiffAccess() {
#ifdef _WIN32
    if (writer_ != nullptr) {
        // The end of the requests ends the writer, once the write under way is done.
        ::CloseHandle(requests_);
        ::CloseHandle(replies_);
        ::WaitForSingleObject(writer_, INFINITE);
        ::CloseHandle(writer_);
    }
#else
    if (writer_ > 0) {
        ::close(socket_);
        while (::waitpid(writer_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
#endif
}

void GdalGeoTiffAccess::Write(const std::string& path, const std::string& text) {
    Parse(text);  // refused here, before anything is written
    // libtiff rewrites a directory by unlinking the old one from the header, appending the new
    // one and linking it: for those moments the file names no directory, and a program killed
    // then would leave it unreadable. So the writes are made by a process of its own, made at
    // the first write and kept for the next ones, which nothing that ends the program ends and
    // which finishes the write under way whatever becomes of the program. On POSIX systems it is
    // forked, ignores the signals that end a program and holds an exclusive flock on the file
    // while it writes, so that a reader that takes a shared one sees the file before or after a
    // write, never during it. On Windows it is tabtransform-geotiff-writer.exe, which takes the
    // file for itself alone before GDAL opens it (a file open in another program is refused).
#ifdef _WIN32
    if (writer_ == nullptr) {
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        HANDLE requestsRead = nullptr, requestsWrite = nullptr;
        HANDLE repliesRead = nullptr, repliesWrite = nullptr;
        if (!::CreatePipe(&requestsRead, &requestsWrite, &inheritable, 0))
            throw ConversionError("cannot write " + path + ": " + SystemMessage(::GetLastError()));
        if (!::CreatePipe(&repliesRead, &repliesWrite, &inheritable, 0)) {
            const DWORD error = ::GetLastError();
            ::CloseHandle(requestsRead);
            ::CloseHandle(requestsWrite);
            throw ConversionError("cannot write " + path + ": " + SystemMessage(error));
        }
        // The program's own ends stay its own.
        ::SetHandleInformation(requestsWrite, HANDLE_FLAG_INHERIT, 0);
        ::SetHandleInformation(repliesRead, HANDLE_FLAG_INHERIT, 0);
        std::string failure;
        const HANDLE writer = StartWriter(requestsRead, repliesWrite, failure);
        ::CloseHandle(requestsRead);
        ::CloseHandle(repliesWrite);
        if (writer == nullptr) {
            ::CloseHandle(requestsWrite);
            ::CloseHandle(repliesRead);
            throw ConversionError("cannot start the writer of GeoTIFFs, " + failure);
        }
        writer_ = writer;
        requests_ = requestsWrite;
        replies_ = repliesRead;
    }
    std::string failure;
    if (!SendText(static_cast<HANDLE>(requests_), path) ||
        !SendText(static_cast<HANDLE>(requests_), text) ||
        !ReceiveText(static_cast<HANDLE>(replies_), failure)) {
        ::CloseHandle(requests_);
        ::CloseHandle(replies_);
        ::WaitForSingleObject(writer_, INFINITE);
        DWORD status = 0;
        ::GetExitCodeProcess(writer_, &status);
        ::CloseHandle(writer_);
        writer_ = requests_ = replies_ = nullptr;
        if (status == 3)  // cli/geotiff_writer_win32.cpp
            throw ConversionError("the writer of GeoTIFFs cannot load tabtransform-geodesy.dll");
        throw ConversionError("the writer of GeoTIFFs ended before " + path + " was written");
    }
    if (!failure.empty())
        throw ConversionError(failure);
#else
    if (writer_ <= 0) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            throw ConversionError("cannot write " + path + ": " + std::strerror(errno));
        const pid_t child = ::fork();
        if (child < 0) {
            const int error = errno;
            ::close(ends[0]);
            ::close(ends[1]);
            throw ConversionError("cannot write " + path + ": " + std::strerror(error));
        }
        if (child == 0) {
            ::close(ends[0]);
            Serve(ends[1]);
        }
        ::close(ends[1]);
        writer_ = child;
        socket_ = ends[0];
    }
    std::string failure;
    if (!SendText(socket_, path) || !SendText(socket_, text) || !ReceiveText(socket_, failure)) {
        ::close(socket_);
        while (::waitpid(writer_, nullptr, 0) < 0 && errno == EINTR) {
        }
        writer_ = 0;
        throw ConversionError("the writer of GeoTIFFs ended before " + path + " was written");
    }
    if (!failure.empty())
        throw ConversionError(failure);
#endif
}

}  // namespace tabtransform

/*
 * Keeps a per-user registry of virtual ports as symbolic links, each named after a port and
 * pointing at its device path. Every operation opens the registry once through
 * OpenPrivateDirectory, which checks both the parent and the directory through their descriptors.
 * All link work is then done relative to that descriptor with the *at calls. Registration writes a
 * dot-named temporary link and renames it over the name; listing keeps only valid names that are
 * symbolic links with existing targets, sorted by name.
 */
#include "platform/port_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace bp {

// The registry's own variable wins, then a folder under XDG_RUNTIME_DIR, then a /tmp folder keyed
// by the user id.
QString PortRegistryDir() {
    const QString own = qEnvironmentVariable("BOXPILOT_PORT_REGISTRY");
    if (!own.isEmpty())
        return own;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/boxpilot/ports");
    return QStringLiteral("/tmp/boxpilot-%1/ports").arg(::getuid());
}

// Allows 1 to 64 ASCII letters, digits, underscores, dashes and dots, not starting with a dot.
// That excludes slashes, "." and "..", and the dot-prefixed temporary links RegisterVirtualPort
// makes, which listing therefore skips.
bool IsValidVirtualPortName(const QString& name) {
    if (name.isEmpty() || name.size() > 64 || name.startsWith(QLatin1Char('.')))
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_') ||
                                     c == QLatin1Char('-') || c == QLatin1Char('.'));
    });
}

namespace {

// A directory descriptor, closed on scope exit.
class DirFd {
public:
    explicit DirFd(int fd = -1) : fd_(fd) {}
    ~DirFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    DirFd(DirFd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    // Swapping hands the old descriptor to the source, which closes it when it is destroyed.
    DirFd& operator=(DirFd&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    DirFd(const DirFd&) = delete;
    DirFd& operator=(const DirFd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// O_NOFOLLOW makes a symbolic link as the last component fail with ELOOP, and O_DIRECTORY makes a
// non-directory fail with ENOTDIR.
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// It reads errno, so it must run directly after the failed open.
QString openFailure(const QString& path) {
    if (errno == ELOOP || errno == ENOTDIR)
        return QStringLiteral("%1 is a symbolic link or no directory").arg(path);
    return QStringLiteral("%1 cannot be opened: %2")
        .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
}

// The registry (or the firmware store under it), opened once: the checks and everything done in
// it afterwards go through this descriptor, so the path is never looked up twice and nobody can
// swap the directory between the check and its use.
DirFd OpenPrivateDirectory(const QString& dir, QString& problem) {
    const QFileInfo info(dir);
    const QString parentPath = info.absolutePath();
    const QByteArray name = QFile::encodeName(info.fileName());
    DirFd parent(::open(QFile::encodeName(parentPath).constData(), kDirFlags));
    if (!parent.valid()) {
        problem = openFailure(parentPath);
        return DirFd();
    }
    struct stat ps {};
    // The parent must belong to the user or root, and must be either not writable by group and
    // others or sticky. A root-owned 1777 passes; 0777 without the sticky bit fails.
    if (::fstat(parent.get(), &ps) != 0 || (ps.st_uid != ::getuid() && ps.st_uid != 0) ||
        ((ps.st_mode & 022) != 0 && (ps.st_mode & S_ISVTX) == 0)) {
        problem = QStringLiteral(
                      "%1 belongs to another user or others may replace what is in it "
                      "(owner %2, mode %3)")
                      .arg(parentPath)
                      .arg(ps.st_uid)
                      .arg(ps.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return DirFd();
    }
    DirFd fd(::openat(parent.get(), name.constData(), kDirFlags));
    if (!fd.valid()) {
        problem = openFailure(dir);
        return DirFd();
    }
    struct stat st {};
    // The directory itself must be the user's and not writable by group or others: 0700 and 0755
    // pass, 0775 fails.
    if (::fstat(fd.get(), &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & 022) != 0) {
        problem = QStringLiteral(
                      "%1 belongs to another user or others may write into it (owner %2, mode "
                      "%3); remove it or make it yours with mode 0700")
                      .arg(dir)
                      .arg(st.st_uid)
                      .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return DirFd();
    }
    // An empty problem means success; OpenRegistry tests this rather than the descriptor.
    problem.clear();
    return fd;
}

// mkdir with mode 0700; an existing entry is left for the check to judge.
void MakePrivate(const QString& dir) {
    ::mkdir(QFile::encodeName(dir).constData(), 0700);
}

// With `create`, the grandparent path is made with default modes, and the parent and the directory
// are made with 0700. An existing entry keeps its mode and is judged by the check that follows;
// mkdir errors are ignored.
DirFd OpenRegistry(QString& problem, bool create) {
    const QString dir = PortRegistryDir();
    if (create) {
        const QString parent = QFileInfo(dir).absolutePath();
        QDir().mkpath(QFileInfo(parent).absolutePath());
        MakePrivate(parent);
        MakePrivate(dir);
    }
    DirFd fd = OpenPrivateDirectory(dir, problem);
    if (!problem.isEmpty())
        problem = QStringLiteral("the virtual-port registry is refused: ") + problem;
    return fd;
}

void setProblem(QString* out, const QString& problem) {
    if (out != nullptr)
        *out = problem;
}

}  // namespace

// The descriptor is discarded at once, closing it; only the verdict is returned.
QString PrivateDirectoryProblem(const QString& dir) {
    QString problem;
    OpenPrivateDirectory(dir, problem);
    return problem;
}

QString PreparePortRegistry() {
    QString problem;
    OpenRegistry(problem, true);
    return problem;
}

// An invalid name, an empty device path or a failed link call returns false and leaves `problem`
// empty; only a refused registry fills it.
bool RegisterVirtualPort(const QString& name, const QString& devicePath, QString* problem) {
    setProblem(problem, QString());
    if (!IsValidVirtualPortName(name) || devicePath.isEmpty())
        return false;
    QString why;
    const DirFd dir = OpenRegistry(why, true);
    if (!dir.valid()) {
        setProblem(problem, why);
        return false;
    }
    const QByteArray target = QFile::encodeName(devicePath);
    const QByteArray link = QFile::encodeName(name);
    // The temporary name ".name.pid" is unique per process. A leftover from an earlier process
    // with the same id is removed first so symlinkat can succeed.
    const QByteArray temp = QFile::encodeName(QStringLiteral(".%1.%2").arg(name).arg(::getpid()));
    ::unlinkat(dir.get(), temp.constData(), 0);
    if (::symlinkat(target.constData(), dir.get(), temp.constData()) != 0)
        return false;
    // renameat() replaces an earlier link of the same name in one step.
    if (::renameat(dir.get(), temp.constData(), dir.get(), link.constData()) != 0) {
        ::unlinkat(dir.get(), temp.constData(), 0);
        return false;
    }
    return true;
}

bool UnregisterVirtualPort(const QString& name) {
    if (!IsValidVirtualPortName(name))
        return false;
    QString problem;
    const DirFd dir = OpenRegistry(problem, false);
    if (!dir.valid())
        return errno == ENOENT;  // no registry, no link
    // A link that is already gone also counts as removed.
    return ::unlinkat(dir.get(), QFile::encodeName(name).constData(), 0) == 0 || errno == ENOENT;
}

std::vector<VirtualPort> ListVirtualPorts(QString* problem) {
    setProblem(problem, QString());
    std::vector<VirtualPort> ports;
    QString why;
    const DirFd dir = OpenRegistry(why, false);
    if (!dir.valid()) {
        // A registry nobody has made yet is no problem; one that fails the check is.
        if (QFileInfo::exists(PortRegistryDir()) || QFileInfo(PortRegistryDir()).isSymLink())
            setProblem(problem, why);
        return ports;
    }
    // closedir closes the descriptor it was given. The duplicate leaves `dir` open for fstatat and
    // readlinkat, and DirFd closes it.
    const int listFd = ::dup(dir.get());
    DIR* entries = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (entries == nullptr) {
        if (listFd >= 0)
            ::close(listFd);
        return ports;
    }
    while (const dirent* e = ::readdir(entries)) {
        const QString name = QFile::decodeName(e->d_name);
        // This also rejects "." and ".." and the temporary links.
        if (!IsValidVirtualPortName(name))
            continue;
        struct stat link {};
        // Examines the entry itself, not its target, so only symbolic links pass.
        if (::fstatat(dir.get(), e->d_name, &link, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(link.st_mode))
            continue;
        char target[4096];
        // readlinkat does not terminate the text, so the returned length n builds the target.
        const ssize_t n = ::readlinkat(dir.get(), e->d_name, target, sizeof target - 1);
        if (n <= 0)
            continue;
        struct stat node {};
        if (::fstatat(dir.get(), e->d_name, &node, 0) != 0)  // follows: dangling links fail
            continue;
        ports.push_back({name, QFile::decodeName(QByteArray(target, n))});
    }
    ::closedir(entries);
    // Sorted by QString comparison, so the order is by UTF-16 code units, not locale.
    std::sort(ports.begin(), ports.end(),
              [](const VirtualPort& a, const VirtualPort& b) { return a.name < b.name; });
    return ports;
}

}  // namespace bp

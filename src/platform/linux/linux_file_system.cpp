/*
 * Answers questions about volumes, free space, case handling and standard folders. Volumes reads
 * mountinfo, ParseMountInfo turns it into entries, and VolumesFrom filters them and picks a store
 * folder for each device. Free space and case handling first go through FolderToMeasure, so a
 * folder that has yet to be created is judged by the volume that would hold it. No state is kept
 * between calls, so each answer reflects the mounts of the moment.
 */
#include "platform/linux/linux_file_system.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

#ifdef FS_CASEFOLD_FL
constexpr int kCaseFoldFlag = FS_CASEFOLD_FL;
#else
// Kernel headers that lack the name still get the case-folding check in IgnoresCase.
constexpr int kCaseFoldFlag = 0x40000000;
#endif

// Mountinfo separates fields with spaces, so a space inside a path arrives as an octal escape.
// Bytes are collected first and read as UTF-8 at the end, so a character spread over several bytes
// stays whole.
QString DecodeMountField(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash, and a first digit of at most 3 keeps the
        // value within one byte (\377 is 255). In "My\040Disk" the code is 32, a space, and i
        // skips the three digits. A sequence that is not octal, such as "\19x", is copied
        // unchanged.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
            field[i + 1] <= '3') {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

// `path` when it is an existing folder, else its nearest existing parent.
QString ExistingAncestor(QString path) {
    // Cuts one component per round: with only "/media" existing, "/media/stick/rec" becomes
    // "/media/stick", then "/media".
    while (!path.isEmpty()) {
        if (QFileInfo(path).isDir())
            return path;
        const int slash = path.lastIndexOf('/');
        // A relative path with no slash left lies in the current folder.
        if (slash < 0)
            return QFileInfo(".").isDir() ? QStringLiteral(".") : QString();
        path = slash == 0 ? QStringLiteral("/") : path.left(slash);
        // Returned untested; another round would find the slash at 0 again and never get shorter.
        if (path == "/")
            return path;
    }
    return {};
}

dev_t DeviceOf(const QString& path) {
    struct stat st {};
    // The value -1 stands for "no device", and VolumesFrom skips mounts that have it.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return dev_t(-1);
    return st.st_dev;
}

} // namespace

QList<LinuxFileSystem::TMountEntry> LinuxFileSystem::ParseMountInfo(const QByteArray& text) {
    QList<TMountEntry> result;
    for (const QByteArray& line : text.split('\n')) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superopts
        const QList<QByteArray> f = line.split(' ');
        // The number of optional fields varies, so the type and source are found relative to the
        // lone "-". In "25 1 8:2 / /data rw - ext4 /dev/sdb1 rw" the dash is at 6, the type at 7
        // and the source at 8. The empty piece after the last newline fails the size check.
        const int dash = f.indexOf("-");
        if (f.size() < 5 || dash < 5 || dash + 2 >= f.size())
            continue;
        result.append({DecodeMountField(f[4]), QString::fromUtf8(f[dash + 1]),
                       DecodeMountField(f[dash + 2])});
    }
    return result;
}

bool LinuxFileSystem::IsRealFileSystem(const TMountEntry& e) {
    static const QSet<QString> diskTypes = {"ext2", "ext3", "ext4", "xfs", "btrfs", "vfat", "exfat",
                                            "ntfs", "ntfs3", "f2fs", "jfs", "reiserfs", "hfsplus",
                                            "zfs", "bcachefs", "nilfs2", "udf", "fuseblk",
                                            // Network volumes take part like local ones.
                                            "nfs", "nfs4", "cifs", "smb3", "9p", "virtiofs"};
    if (diskTypes.contains(e.FsType))
        return true;
    // Fuse file systems backed by a block device report "fuseblk"; other fuse mounts
    // (gvfs, portals) are not volumes.
    return false;
}

QList<TVolume> LinuxFileSystem::VolumesFrom(const QList<TMountEntry>& mounts, const QString& home,
                                            const QString& videos) {
    QList<TMountEntry> real;
    for (const TMountEntry& m : mounts)
        if (IsRealFileSystem(m) && QFileInfo(m.MountPoint).isDir())
            real.append(m);
    // The order decides which mount stands for a device mounted more than once: the first usable
    // one wins, so "/data" beats "/mnt/data".
    std::stable_sort(real.begin(), real.end(), [](const TMountEntry& a, const TMountEntry& b) {
        return a.MountPoint < b.MountPoint;
    });

    // With no home given this is -1, which no mount reaching the comparison can equal.
    const dev_t homeDev = home.isEmpty() ? dev_t(-1) : DeviceOf(home);
    QList<TVolume> result;
    QSet<quint64> seen;
    for (const TMountEntry& m : real) {
        const dev_t dev = DeviceOf(m.MountPoint);
        if (dev == dev_t(-1) || seen.contains(quint64(dev)))
            continue; // bind mounts and stacked mounts show one device several times
        const bool isHome = dev == homeDev;
        // On the home volume the home folder is tested, not the mount point: users can seldom
        // write to "/", yet they can record below their home.
        const QString parent = isHome ? home : m.MountPoint;
        if (::access(QFile::encodeName(parent).constData(), W_OK) != 0)
            continue;
        // Marked only after the write check, so an unwritable mount does not hide a later,
        // writable mount of the same device.
        seen.insert(quint64(dev));
        QString candidate;
        // With home "/home/u" and no videos folder the candidate is "/home/u/Videos/Marowen"; a
        // stick at "/media/stick" gets "/media/stick/Marowen". The root mount contributes an empty
        // string to avoid a double slash.
        if (isHome)
            candidate = (videos.isEmpty() ? home + "/Videos" : videos) + "/Marowen";
        else
            candidate = (m.MountPoint == "/" ? QString() : m.MountPoint) + "/Marowen";
        result.append({m.MountPoint, candidate});
    }
    return result;
}

QList<TVolume> LinuxFileSystem::Volumes() const {
    QFile f("/proc/self/mountinfo");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return VolumesFrom(ParseMountInfo(f.readAll()), QDir::homePath(),
                       SpecialFolderPath(TSpecialFolder::Videos));
}

QString LinuxFileSystem::FolderToMeasure(const QString& path) {
    if (path.isEmpty())
        return {};
    // The folder itself may be a mount point (a stick mounted at the store folder), so it is
    // measured, not its parent; one that does not exist yet is measured on the volume that
    // would hold it.
    return ExistingAncestor(QDir::cleanPath(path));
}

int64_t LinuxFileSystem::DiskFreeBytes(const QString& path) const {
    const QString existing = FolderToMeasure(path);
    if (existing.isEmpty())
        return -1;
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(existing).constData(), &st) != 0)
        return -1;
    // `f_bavail` leaves out blocks reserved for root and counts in units of `f_frsize`: 1000
    // blocks of 4096 bytes give 4096000. Both are widened first so that the product is computed in
    // 64 bits.
    return int64_t(st.f_bavail) * int64_t(st.f_frsize);
}

bool LinuxFileSystem::IgnoresCase(const QString& folder) const {
    const QString existing = FolderToMeasure(folder);
    if (existing.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(existing);
    struct statfs fs {};
    if (::statfs(name.constData(), &fs) != 0)
        return false;
    // The cast matters where `f_type` is a signed 32-bit word: 0xFF534D42 would be negative there
    // and miss its case.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x4d44UL:     // FAT
    case 0x2011BAB0UL: // exFAT
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x517BUL:     // SMB
        return true;
    default:
        break;
    }
    // Folders marked case-folding on ext4 and f2fs.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // A file system that does not support this request makes ioctl fail and counts as
    // case-sensitive.
    const bool folded = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & kCaseFoldFlag) != 0;
    ::close(fd);
    return folded;
}

QString LinuxFileSystem::SpecialFolderPath(TSpecialFolder folder) const {
    QStandardPaths::StandardLocation loc = QStandardPaths::GenericConfigLocation;
    switch (folder) {
    case TSpecialFolder::Config:
        loc = QStandardPaths::GenericConfigLocation;
        break;
    case TSpecialFolder::Documents:
        loc = QStandardPaths::DocumentsLocation;
        break;
    case TSpecialFolder::Videos:
        loc = QStandardPaths::MoviesLocation;
        break;
    }
    return QStandardPaths::writableLocation(loc);
}

QString LinuxFileSystem::ProgramDir() const {
    // The link names the running program file, whatever the current folder or the command line
    // says.
    QString dir = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath();
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    // Callers can append a file name directly; a root folder stays "/".
    return dir.endsWith('/') ? dir : dir + '/';
}

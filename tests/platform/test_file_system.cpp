/*
 * Checks how mount table text becomes the volumes a user can store on, and which folder is
 * measured for free space. Most tests feed static functions of LinuxFileSystem with literal mount
 * entries and temporary folders, going from parsed text to a filter by type and then to one entry
 * per volume with its suggested folder. One test reads the running machine's mount table instead
 * and skips itself where no mount fits.
 */
#include "platform/file_system.h"
#include "platform/linux/linux_file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/statvfs.h>

using Mount = LinuxFileSystem::TMountEntry;

TEST(MountInfo, ParsesFieldsAndDecodesOctalEscapes) {
    // The optional fields before the lone "-" vary in number: one in the first two lines, none in
    // the third. The type and source therefore have to be found from the separator, not from a
    // fixed column. In the text \040 is octal for 32, a space.
    const QByteArray text =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 8:17 / /media/My\\040Disk rw,nosuid master:2 - vfat /dev/sdb1 rw\n"
        "41 22 0:5 / /proc rw - proc proc rw\n"
        "garbage line\n";
    const QList<Mount> m = LinuxFileSystem::ParseMountInfo(text);
    // Four lines go in and three come out: a line that does not have the expected fields is
    // dropped without spoiling its neighbours.
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[0].MountPoint, "/");
    EXPECT_EQ(m[0].FsType, "ext4");
    EXPECT_EQ(m[1].MountPoint, "/media/My Disk");
    EXPECT_EQ(m[1].FsType, "vfat");
    EXPECT_EQ(m[1].Source, "/dev/sdb1");
    EXPECT_EQ(m[2].FsType, "proc");
}

TEST(MountInfo, OnlyDiskAndNetworkFileSystemsAreVolumes) {
    // "fuseblk" counts and "fuse.gvfsd-fuse" does not, so a test for the prefix "fuse" would not
    // be enough.
    const struct {
        const char* type;
        bool real;
    } cases[] = {{"ext4", true},
                 {"btrfs", true},
                 {"vfat", true},
                 {"fuseblk", true},
                 {"nfs4", true},
                 {"cifs", true},
                 {"proc", false},
                 {"tmpfs", false},
                 {"sysfs", false},
                 {"overlay", false},
                 {"fuse.gvfsd-fuse", false}};
    for (const auto& c : cases)
        EXPECT_EQ(LinuxFileSystem::IsRealFileSystem({"/x", c.type, "/dev/x"}), c.real) << c.type;
}

TEST(Volumes, HomeVolumeOffersVideosFolderAndDuplicatesCollapse) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // "/" and the temporary folder are one device here: one volume, the home one.
    const QList<Mount> mounts = {
        {home.path(), "ext4", "/dev/a"}, {"/", "ext4", "/dev/a"}, {"/proc", "proc", "proc"}};
    // /proc falls out by its type, and the other two entries share a device, which leaves one
    // volume.
    const QList<TVolume> v =
        LinuxFileSystem::VolumesFrom(mounts, home.path(), home.path() + "/Clips");
    ASSERT_EQ(v.size(), 1);
    EXPECT_EQ(v[0].MountPoint, "/"); // mount-point order: "/" sorts first
    // The surviving mount point is "/", not the home path, yet the volume is still recognised as
    // the one holding home and gets the folder below the given videos path.
    EXPECT_EQ(v[0].StoreCandidate, home.path() + "/Clips/Marowen");
}

TEST(Volumes, OtherVolumeOffersFolderAtItsRoot) {
    QTemporaryDir mnt;
    ASSERT_TRUE(mnt.isValid());
    // With no home path given, no volume can count as the home one.
    const QList<TVolume> v =
        LinuxFileSystem::VolumesFrom({{mnt.path(), "ext4", "/dev/b"}}, QString(), QString());
    ASSERT_EQ(v.size(), 1);
    EXPECT_EQ(v[0].StoreCandidate, mnt.path() + "/Marowen");
}

TEST(Volumes, MissingMountPointIsSkipped) {
    // The type and source are acceptable, so only the absent folder can be the cause of the empty
    // result.
    EXPECT_TRUE(LinuxFileSystem::VolumesFrom({{"/no/such/mount/point", "ext4", "/dev/c"}},
                                             QString(), QString())
                    .isEmpty());
}

TEST(DiskFree, MeasuresFolderPartAndFailsWithMinusOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LinuxFileSystem fs;
    const int64_t existing = fs.DiskFreeBytes(dir.path() + "/Marowen");
    EXPECT_GT(existing, 0);
    // A folder that does not exist yet is measured on the volume that would hold it.
    EXPECT_GT(fs.DiskFreeBytes(dir.path() + "/not/yet/Marowen"), 0);
    // An empty path has no existing parent to climb to; -1 keeps that failure apart from a full
    // volume, which has 0 bytes free.
    EXPECT_EQ(fs.DiskFreeBytes(QString()), -1);
}

// A store folder that is itself a mount point must be measured, not the volume above it.
TEST(DiskFree, MeasuresTheFolderItselfWhenItExists) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/stick/Marowen"));
    QFile file(dir.path() + "/stick/Marowen/clip.mp4");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString root = dir.path();
    // Trailing slashes and "." are cleaned away first, then missing parts are dropped until a
    // folder exists: /stick/not/yet/there loses three parts and ends at /stick.
    const struct {
        QString path;
        QString measured;
    } cases[] = {
        {root + "/stick/Marowen", root + "/stick/Marowen"},
        {root + "/stick/Marowen/", root + "/stick/Marowen"},
        {root + "/stick/./Marowen", root + "/stick/Marowen"},
        {root + "/stick/Marowen/new", root + "/stick/Marowen"},
        {root + "/stick/not/yet/there", root + "/stick"},
        {root + "/stick/Marowen/clip.mp4", root + "/stick/Marowen"}, // a file: its folder
        {"/", "/"},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinuxFileSystem::FolderToMeasure(c.path), c.measured) << c.path.toStdString();
}

// Where this machine has a mount point below another volume, it is measured itself.
TEST(DiskFree, AMountPointReportsItsOwnVolume) {
    QFile f("/proc/self/mountinfo");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (const Mount& m : LinuxFileSystem::ParseMountInfo(f.readAll())) {
        // "/" has no volume above it to compare with, and a mount point may also be a plain file.
        if (m.FsType != "tmpfs" || m.MountPoint == "/" || !QFileInfo(m.MountPoint).isDir())
            continue;
        struct statvfs own {}, parent {};
        const QString above = QFileInfo(m.MountPoint).absolutePath();
        if (::statvfs(QFile::encodeName(m.MountPoint).constData(), &own) != 0 ||
            ::statvfs(QFile::encodeName(above).constData(), &parent) != 0 ||
            own.f_fsid == parent.f_fsid || own.f_blocks == parent.f_blocks)
            continue;
        // Sizes tell the volumes apart even while their free space moves a little.
        const int64_t ownSize = int64_t(own.f_blocks) * int64_t(own.f_frsize);
        // f_bavail counts blocks of f_frsize bytes, so both are needed to get bytes.
        const int64_t ownFree = int64_t(own.f_bavail) * int64_t(own.f_frsize);
        const int64_t parentFree = int64_t(parent.f_bavail) * int64_t(parent.f_frsize);
        // The two free amounts must differ by at least a tenth of the volume's size. On a volume
        // of 1000 MB a gap of 60 MB is passed over, because ordinary writes could then decide the
        // comparison below.
        if (std::llabs(ownFree - parentFree) < ownSize / 10)
            continue;
        const int64_t measured = LinuxFileSystem().DiskFreeBytes(m.MountPoint);
        // Free space may change between the calls, so the result only has to lie nearer to the
        // mount's own figure than to its parent's.
        EXPECT_LT(std::llabs(measured - ownFree), std::llabs(measured - parentFree))
            << m.MountPoint.toStdString();
        // One suitable mount is enough, and returning here keeps the skip below for machines that
        // have none.
        return;
    }
    GTEST_SKIP() << "no tmpfs mount point with a different volume above it";
}

TEST(SpecialFolders, ResolveToAbsolutePaths) {
    LinuxFileSystem fs;
    for (TSpecialFolder f :
         {TSpecialFolder::Config, TSpecialFolder::Documents, TSpecialFolder::Videos})
        EXPECT_TRUE(QDir::isAbsolutePath(fs.SpecialFolderPath(f)));
    const QString prog = fs.ProgramDir();
    EXPECT_TRUE(prog.endsWith('/'));
    EXPECT_TRUE(QDir(prog).exists());
}

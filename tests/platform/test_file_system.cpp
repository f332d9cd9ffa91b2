#include "platform/file_system.h"
#include "platform/linux/linux_file_system.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Mount = LinuxFileSystem::TMountEntry;

TEST(MountInfo, ParsesFieldsAndDecodesOctalEscapes) {
    const QByteArray text =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 8:17 / /media/My\\040Disk rw,nosuid master:2 - vfat /dev/sdb1 rw\n"
        "41 22 0:5 / /proc rw - proc proc rw\n"
        "garbage line\n";
    const QList<Mount> m = LinuxFileSystem::ParseMountInfo(text);
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[0].MountPoint, "/");
    EXPECT_EQ(m[0].FsType, "ext4");
    EXPECT_EQ(m[1].MountPoint, "/media/My Disk");
    EXPECT_EQ(m[1].FsType, "vfat");
    EXPECT_EQ(m[1].Source, "/dev/sdb1");
    EXPECT_EQ(m[2].FsType, "proc");
}

TEST(MountInfo, OnlyDiskAndNetworkFileSystemsAreVolumes) {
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
    const QList<TVolume> v =
        LinuxFileSystem::VolumesFrom(mounts, home.path(), home.path() + "/Clips");
    ASSERT_EQ(v.size(), 1);
    EXPECT_EQ(v[0].MountPoint, "/"); // mount-point order: "/" sorts first
    EXPECT_EQ(v[0].StoreCandidate, home.path() + "/Clips/Marowen");
}

TEST(Volumes, OtherVolumeOffersFolderAtItsRoot) {
    QTemporaryDir mnt;
    ASSERT_TRUE(mnt.isValid());
    const QList<TVolume> v =
        LinuxFileSystem::VolumesFrom({{mnt.path(), "ext4", "/dev/b"}}, QString(), QString());
    ASSERT_EQ(v.size(), 1);
    EXPECT_EQ(v[0].StoreCandidate, mnt.path() + "/Marowen");
}

TEST(Volumes, MissingMountPointIsSkipped) {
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
    EXPECT_EQ(fs.DiskFreeBytes(QString()), -1);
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

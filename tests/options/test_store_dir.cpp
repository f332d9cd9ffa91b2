/*
 * Checks how a store folder is chosen from the volumes the file system reports, with free space
 * and known folders answered by a fake instead of the real machine. Each test fills the fake's
 * volume list and free-space table, then calls DefaultStoreDir, which reaches them through the
 * installed platform services. The candidate paths lie inside a temporary folder, so folder
 * creation there is real and can be checked on disk. The fake has to be installed before the call
 * and is taken out again in TearDown.
 */
#include "options/store_dir.h"
#include "platform/platform_services.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FakeFileSystem : public IFileSystem {
public:
    QList<TVolume> Volumes() const override { return FVolumes; }
    // A path missing from the table gives -1, the same value the cases use for a failed query.
    // Each request is logged, which is why FAsked is mutable in this const method.
    int64_t DiskFreeBytes(const QString& path) const override {
        FAsked << path;
        return FFree.value(path, -1);
    }
    QString SpecialFolderPath(TSpecialFolder folder) const override {
        return folder == TSpecialFolder::Documents ? FDocuments : QString();
    }
    QString ProgramDir() const override { return "/opt/marowen/"; }

    QList<TVolume> FVolumes;
    QHash<QString, int64_t> FFree;
    QString FDocuments;
    mutable QStringList FAsked;
};

class DefaultStoreDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        FFake.FDocuments = FDir.filePath("Documents");
        InstallPlatformFakesForTesting({.FileSystem = &FFake});
    }
    // The services hold a pointer to FFake, so it is replaced here, before the fixture's members
    // are destroyed.
    void TearDown() override { InstallPlatformFakesForTesting({}); }
    // A volume whose store folder lies a few levels below the temporary folder.
    QString Candidate(const QString& name) { return FDir.filePath(name + "/Videos/Marowen"); }

    QTemporaryDir FDir;
    FakeFileSystem FFake;
};

TEST_F(DefaultStoreDirTest, ChoosesTheMostFreeSpaceAndCreatesTheFolder) {
    const struct {
        const char* name;
        QList<int64_t> free; // per volume a..d
        int chosen;          // index, or -1 for the documents fallback
    } cases[] = {
        {"tie goes to the earlier volume", {100, 100}, 0},
        {"strictly more wins", {100, 200}, 1},
        {"failures and empty volumes are skipped", {-1, 0, 5}, 2},
        {"the largest anywhere", {5, 9000000000LL, 7, 9000000000LL}, 1},
        {"nothing usable", {-1, 0}, -1},
        {"no volumes", {}, -1},
    };
    for (const auto& c : cases) {
        // All cases share one fixture, so the fake is emptied for each. The case name goes into
        // the folder names as well, because a folder created by an earlier case would break the
        // check that unchosen ones do not exist.
        FFake.FVolumes.clear();
        FFake.FFree.clear();
        FFake.FAsked.clear();
        const QString prefix = QString(c.name).replace(' ', '-');
        for (int i = 0; i < c.free.size(); ++i) {
            const QString candidate = Candidate(prefix + QString::number(i));
            FFake.FVolumes << TVolume{FDir.filePath(prefix + QString::number(i)), candidate};
            FFake.FFree.insert(candidate, c.free[i]);
        }
        const QString result = DefaultStoreDir();
        if (c.chosen < 0) {
            EXPECT_EQ(result, FDir.filePath("Documents/Marowen")) << c.name;
            EXPECT_FALSE(QFileInfo::exists(result)) << c.name; // not created here
        } else {
            EXPECT_EQ(result, FFake.FVolumes[c.chosen].StoreCandidate) << c.name;
            EXPECT_TRUE(QFileInfo(result).isDir()) << c.name;
        }
        // Only the chosen folder is created.
        for (int i = 0; i < FFake.FVolumes.size(); ++i)
            if (i != c.chosen) {
                EXPECT_FALSE(QFileInfo::exists(FFake.FVolumes[i].StoreCandidate)) << c.name;
            }
        // With 5, 9000000000, 7, 9000000000 the scan must go past the winner at index 1; the equal
        // value at index 3 does not replace it. That size also needs more than 32 bits.
        EXPECT_EQ(FFake.FAsked.size(), c.free.size()) << c.name; // every volume is measured
    }
}

TEST_F(DefaultStoreDirTest, FallsBackWhenTheChosenFolderCannotBeCreated) {
    QFile blocker(FDir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where a folder would go
    blocker.close();
    const QString candidate = FDir.filePath("blocked/Marowen");
    FFake.FVolumes = {TVolume{FDir.path(), candidate}};
    // The volume wins on space, but its parent "blocked" is a plain file, so creating the folder
    // fails and the documents path is returned.
    FFake.FFree.insert(candidate, 1000);
    EXPECT_EQ(DefaultStoreDir(), FDir.filePath("Documents/Marowen"));
}

TEST_F(DefaultStoreDirTest, AnExistingFolderIsKept) {
    const QString candidate = Candidate("existing");
    ASSERT_TRUE(QDir().mkpath(candidate));
    QFile marker(candidate + "/clip.mp4");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    FFake.FVolumes = {TVolume{FDir.path(), candidate}};
    FFake.FFree.insert(candidate, 1);
    EXPECT_EQ(DefaultStoreDir(), candidate);
    EXPECT_TRUE(QFile::exists(candidate + "/clip.mp4"));
}

TEST_F(DefaultStoreDirTest, SpecialFoldersAndFreeSpaceComeFromThePlatform) {
    EXPECT_EQ(SpecialFolderPath(TSpecialFolder::Documents), FDir.filePath("Documents"));
    EXPECT_EQ(SpecialFolderPath(TSpecialFolder::Config), QString()); // unresolved: empty
    // The fake answers 42 for exactly this string, so the path must arrive unchanged.
    FFake.FFree.insert("/x/Marowen", 42);
    EXPECT_EQ(DiskFreeBytes("/x/Marowen"), 42);
}

} // namespace

/*
 * Checks the low-disk-space guard from the byte count to the changed store folder.
 * CheckDiskSpace() reads the free space of Options().StoreDir through the installed file system,
 * warns through the message box, and on Yes runs the folder dialog, whose OK writes StoreDir back.
 * The row list and the dialog are also tested without the guard in front of them. Options(),
 * Runtime(), the platform services and the message sink are shared by the whole process, so the
 * fixture sets them before a test and clears them afterwards.
 */
#include "app/disk_space_rows.h"
#include "app/fm_disk_space.h"
#include "app/fm_main.h"
#include "control/recording_session.h"
#include "options/file_naming.h"
#include "options/options.h"
#include "options/runtime_values.h"
#include "platform/platform_services.h"
#include "qt_print.h"
#include "widgets/message_box.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Volumes, free space and letter-case rules chosen by the test, inside a scratch folder.
class TDiskFileSystem : public IFileSystem {
public:
    QList<TVolume> Volumes() const override { return FVolumes; }
    // The lookup cleans the path but the keys are stored as given, so tests must insert clean
    // paths. A folder without an entry reports -1, which stands for a volume that cannot be
    // measured.
    int64_t DiskFreeBytes(const QString& path) const override {
        return FFree.value(QDir::cleanPath(path), -1);
    }
    // The answer holds for names directly inside the given folder and is not inherited. With the
    // stick listed, "stick/MAROWEN" equals "stick/Marowen", while "STICK" is a name in the folder
    // above, where case counts.
    bool IgnoresCase(const QString& folder) const override {
        return FCaseless.contains(QDir::cleanPath(folder));
    }
    QString SpecialFolderPath(TSpecialFolder folder) const override {
        return folder == TSpecialFolder::Config ? FConfig : QString();
    }
    QString ProgramDir() const override { return u"/opt/marowen/"_s; }

    QList<TVolume> FVolumes;
    QHash<QString, int64_t> FFree;
    QSet<QString> FCaseless;
    QString FConfig;
};

class DiskSpaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        Options() = TOptions();
        Runtime() = TRuntimeValues();
        FFs.FConfig = Path(u"config"_s);
        // Two volumes: the home one and a FAT stick.
        FFs.FVolumes = {{Path(u"home"_s), Path(u"home/Videos/Marowen"_s)},
                        {Path(u"stick"_s), Path(u"stick/Marowen"_s)}};
        // The home volume has ample space at 123456 MB; the stick has 499999999 bytes, one byte
        // under the limit, so a store folder on the stick triggers the warning.
        FFs.FFree.insert(Path(u"home/Videos/Marowen"_s), 123456789012LL);
        FFs.FFree.insert(Path(u"stick/Marowen"_s), 499999999);
        FFs.FCaseless.insert(Path(u"stick"_s));
        InstallPlatformFakesForTesting({.FileSystem = &FFs});
        // Boxes are recorded instead of shown, so no test blocks on one. FAnswer is read when the
        // box is asked for, so a test may set it at any point before the call that warns.
        SetMessageSinkForTesting([this](const TMessageBoxCall& call) {
            FCalls.append(call);
            return FAnswer;
        });
    }
    // The sink captures this fixture and the services point at FFs, so both are taken out before
    // the fixture is destroyed.
    void TearDown() override {
        SetMessageSinkForTesting({});
        InstallPlatformFakesForTesting({});
        Options() = TOptions();
        Runtime() = TRuntimeValues();
    }
    QString Path(const QString& relative) const { return FDir.filePath(relative); }

    // Runs `inDialog` on the folder dialog once it is shown modally; records whether it was.
    void WhenDialogShows(std::function<void(TFmDiskSpace&)> inDialog) {
        // The zero timer fires in the dialog's own event loop, so this must be called before the
        // call that opens the dialog and blocks. The function is captured by copy because it runs
        // after this method has returned. A failed assertion leaves only the lambda, and
        // FDialogShown then stays false.
        QTimer::singleShot(0, [this, inDialog] {
            auto* dialog = qobject_cast<TFmDiskSpace*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            FDialogShown = true;
            inDialog(*dialog);
        });
    }

    QTemporaryDir FDir;
    TDiskFileSystem FFs;
    QList<TMessageBoxCall> FCalls;
    // No is the default, so a warning leads to the dialog only in tests that choose Yes.
    QMessageBox::StandardButton FAnswer = QMessageBox::No;
    bool FDialogShown = false;
};

QStringList Folders(const TDiskSpaceRows& list) {
    QStringList folders;
    for (const TDiskSpaceRow& row : list.Rows)
        folders.append(row.Folder);
    return folders;
}

// A megabyte is 1000000 bytes here, not 1048576. 499999999 gives 499 rather than 500, and the -1
// of an unmeasured volume gives 0, so no negative size reaches a text.
TEST(DiskSpaceText, MegabytesRoundTowardZero) {
    const struct {
        int64_t bytes;
        int64_t mb;
    } cases[] = {{499999999, 499}, {500000000, 500}, {999999, 0}, {0, 0}, {-1, 0}, {1000000, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(Megabytes(c.bytes), c.mb) << c.bytes;
    EXPECT_EQ(
        LowDiskSpaceText(12345678),
        u"存放录像的磁盘空间只剩余12M，当磁盘空间用完时录像会自动停止，您是否要设置一个新的存储目录？"_s);
}

// The limit itself is enough: 500000000 bytes passes and 499999999 warns. A folder that cannot be
// measured counts as low and is reported as 0M.
TEST_F(DiskSpaceTest, WarnsBelowTheThresholdOnly) {
    const struct {
        int64_t free;
        const char16_t* shown; // nullptr: no warning
    } cases[] = {
        {499999999, u"剩余499M，"}, {500000000, nullptr}, {500000001, nullptr},
        {-1, u"剩余0M，"},          {0, u"剩余0M，"},     {1, u"剩余0M，"},
    };
    TRecordingSession session;
    TFmMain main(session);
    const QString store = Path(u"store"_s);
    for (const auto& c : cases) {
        Options().StoreDir = store;
        // insert() replaces the value of the previous case, and the calls are cleared with it, so
        // the count below belongs to this case alone.
        FFs.FFree.insert(store, c.free);
        FCalls.clear();
        main.CheckDiskSpace();
        if (!c.shown) {
            EXPECT_TRUE(FCalls.isEmpty()) << c.free;
            continue;
        }
        ASSERT_EQ(FCalls.size(), 1) << c.free;
        EXPECT_EQ(FCalls[0].Title, u"提示"_s);
        EXPECT_TRUE(FCalls[0].Text.contains(QString::fromUtf16(c.shown)))
            << FCalls[0].Text.toStdString();
        EXPECT_EQ(FCalls[0].Text, LowDiskSpaceText(c.free));
        EXPECT_EQ(FCalls[0].Icon, QMessageBox::Warning);
        EXPECT_EQ(FCalls[0].Buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(Options().StoreDir, store) << c.free; // No keeps the folder
        EXPECT_FALSE(FDialogShown);
    }
}

// The volumes' folders come first, in the order given. The store folder is appended only when it
// matches none of them, and Selected is the index of the matching or appended row.
TEST_F(DiskSpaceTest, RowsAndSelection) {
    const QString home = Path(u"home/Videos/Marowen"_s);
    const QString stick = Path(u"stick/Marowen"_s);
    // Index 1 means the stick's row was recognised, index 2 that a third row was added.
    // "stick/./Marowen/" cleans to "stick/Marowen" and so selects row 1, keeping the volume's own
    // spelling in the list.
    const struct {
        const char* name;
        QString storeDir;
        QStringList folders;
        int selected;
    } cases[] = {
        {"store folder is a candidate", stick, {home, stick}, 1},
        {"the same folder written otherwise", Path(u"stick/./Marowen/"_s), {home, stick}, 1},
        {"another folder is added and selected",
         Path(u"elsewhere/Video"_s),
         {home, stick, Path(u"elsewhere/Video"_s)},
         2},
        {"other case on a volume that ignores case", Path(u"stick/MAROWEN"_s), {home, stick}, 1},
        {"other case where case counts",
         Path(u"home/videos/marowen"_s),
         {home, stick, Path(u"home/videos/marowen"_s)},
         2},
        // The stick's mount point itself is a name in the case-sensitive folder above it.
        {"other case above the volume",
         Path(u"STICK/Marowen"_s),
         {home, stick, Path(u"STICK/Marowen"_s)},
         2},
    };
    for (const auto& c : cases) {
        // The volumes are passed in, but free space and letter-case rules come from the installed
        // file system.
        const TDiskSpaceRows list = MakeDiskSpaceRows(FFs.FVolumes, c.storeDir);
        EXPECT_EQ(Folders(list), c.folders) << c.name;
        EXPECT_EQ(list.Selected, c.selected) << c.name;
    }

    FFs.FFree.insert(Path(u"elsewhere/Video"_s), 7654321);
    const TDiskSpaceRows list = MakeDiskSpaceRows(FFs.FVolumes, Path(u"elsewhere/Video"_s));
    ASSERT_EQ(list.Rows.size(), 3);
    // The same truncation as in the warning: 123456789012 bytes become 123456 MB and 7654321
    // become 7 MB.
    EXPECT_EQ(list.Rows[0].FreeText, u"123456 MB"_s);
    EXPECT_EQ(list.Rows[1].FreeText, u"499 MB"_s);
    EXPECT_EQ(list.Rows[2].FreeText, u"7 MB"_s);
    // A volume that cannot be measured shows 0 MB.
    FFs.FFree.remove(stick);
    EXPECT_EQ(MakeDiskSpaceRows(FFs.FVolumes, stick).Rows[1].FreeText, u"0 MB"_s);
    // No volume at all: the store folder alone.
    const TDiskSpaceRows alone = MakeDiskSpaceRows({}, stick);
    EXPECT_EQ(Folders(alone), QStringList{stick});
    EXPECT_EQ(alone.Selected, 0);
}

// The dialog is never shown here, so its rows, selection and geometry must be complete once it is
// constructed. StoreDir is therefore set first.
TEST_F(DiskSpaceTest, DialogLayout) {
    Options().StoreDir = Path(u"elsewhere"_s);
    TFmDiskSpace dialog;
    EXPECT_EQ(dialog.windowTitle(), u"选择存储文件夹"_s);
    EXPECT_EQ(dialog.size(), QSize(338, 195));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    QTreeWidget* list = dialog.ListView1;
    EXPECT_EQ(list->headerItem()->text(0), u"存储文件夹"_s);
    EXPECT_EQ(list->headerItem()->text(1), u"剩余空间"_s);
    EXPECT_EQ(list->columnWidth(0), 220);
    EXPECT_EQ(list->columnWidth(1), 80);
    EXPECT_TRUE(list->headerItem()->textAlignment(1) & Qt::AlignRight);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    // Inside the 8-pixel border, above the buttons, which sit right-aligned at the bottom.
    EXPECT_EQ(list->geometry().topLeft(), QPoint(8, 8));
    // QRect::right() is left + width - 1, hence the extra 1: the last pixel column inside the
    // border is 338 - 8 - 1 = 329.
    EXPECT_EQ(list->geometry().right(), 338 - 8 - 1);
    EXPECT_EQ(dialog.BtnCancel->geometry().right(), 338 - 8 - 1);
    EXPECT_EQ(dialog.BtnCancel->geometry().bottom(), 195 - 8 - 1);
    EXPECT_LT(dialog.BtnOk->geometry().right(), dialog.BtnCancel->geometry().left());
    EXPECT_LT(list->geometry().bottom(), dialog.BtnOk->geometry().top());
    EXPECT_EQ(dialog.BtnOk->text(), u"确定"_s);
    EXPECT_EQ(dialog.BtnCancel->text(), u"取消"_s);

    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0), Path(u"home/Videos/Marowen"_s));
    EXPECT_EQ(list->topLevelItem(0)->text(1), u"123456 MB"_s);
    EXPECT_TRUE(list->topLevelItem(0)->textAlignment(1) & Qt::AlignRight);
    EXPECT_EQ(list->topLevelItem(2)->text(0), Path(u"elsewhere"_s));
    // "elsewhere" has no free-space entry, so -1 becomes 0 MB. It matches no volume either, which
    // makes it the added and selected third row.
    EXPECT_EQ(list->topLevelItem(2)->text(1), u"0 MB"_s);
    EXPECT_EQ(list->selectedItems(), QList<QTreeWidgetItem*>{list->topLevelItem(2)});
}

// One dialog goes through three OK clicks: no row, a folder that cannot be made, and one that can.
// A refusal must leave both StoreDir and the dialog untouched so that the user can choose again.
TEST_F(DiskSpaceTest, OkNeedsARowAndAFolderThatCanBeMade) {
    const QString old = Path(u"old"_s);
    Options().StoreDir = old;
    TFmDiskSpace dialog;

    // The old folder was added as a third row and selected on creation, so the selection has to be
    // cleared to reach the case without a row.
    dialog.ListView1->clearSelection();
    dialog.BtnOk->click();
    ASSERT_EQ(FCalls.size(), 1);
    EXPECT_EQ(FCalls[0].Text, u"请选择一个存储文件夹。"_s);
    EXPECT_EQ(FCalls[0].Title, u"提示"_s);
    EXPECT_EQ(FCalls[0].Icon, QMessageBox::Warning);
    // A QDialog's result is Rejected until accept() is called, so this shows that OK did not
    // accept.
    EXPECT_EQ(dialog.result(), QDialog::Rejected); // stays open
    EXPECT_EQ(Options().StoreDir, old);

    // A file stands where the stick's folder would go.
    ASSERT_TRUE(QDir().mkpath(Path(u"stick"_s)));
    // A plain file occupies the path, so creating a directory of that name fails. Its parent had
    // to exist first, or the file could not be opened.
    QFile blocker(Path(u"stick/Marowen"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    dialog.ListView1->setCurrentItem(dialog.ListView1->topLevelItem(1));
    dialog.BtnOk->click();
    ASSERT_EQ(FCalls.size(), 2);
    EXPECT_EQ(FCalls[1].Text, u"创建存储文件夹失败，请选择另外一个目录。"_s);
    EXPECT_EQ(FCalls[1].Title, u"提示"_s);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(Options().StoreDir, old);

    // The home volume's folder does not exist yet: made with its parents.
    dialog.ListView1->setCurrentItem(dialog.ListView1->topLevelItem(0));
    dialog.BtnOk->click();
    // Still two boxes: a successful OK tells the user nothing.
    EXPECT_EQ(FCalls.size(), 2);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Options().StoreDir, Path(u"home/Videos/Marowen"_s));
    EXPECT_TRUE(QFileInfo(Options().StoreDir).isDir());
}

TEST_F(DiskSpaceTest, YesThenCancelKeepsTheFolder) {
    TRecordingSession session;
    TFmMain main(session);
    // Creating the main window made the default store folder. It is removed so that the last check
    // can tell whether the cancelled dialog created it again.
    ASSERT_TRUE(QDir(Path(u"home"_s)).removeRecursively()); // made by start-up
    const QString store = Path(u"stick/Marowen"_s);
    // Set after the main window exists, because its creation chooses a store folder itself. The
    // stick's 499 MB then triggers the warning.
    Options().StoreDir = store;
    FAnswer = QMessageBox::Yes;
    WhenDialogShows([](TFmDiskSpace& dialog) {
        dialog.ListView1->setCurrentItem(dialog.ListView1->topLevelItem(0));
        dialog.BtnCancel->click();
    });
    // Blocks until the queued function has closed the dialog.
    main.CheckDiskSpace();
    EXPECT_TRUE(FDialogShown);
    // Only the warning itself; Cancel asks and reports nothing, even with another row selected.
    EXPECT_EQ(FCalls.size(), 1);
    EXPECT_EQ(Options().StoreDir, store);
    EXPECT_FALSE(QFileInfo::exists(Path(u"home/Videos/Marowen"_s)));
}

TEST_F(DiskSpaceTest, AChosenFolderIsMadeAndReceivesTheRecording) {
    TRecordingSession session;
    TFmMain main(session);
    ASSERT_TRUE(QDir(Path(u"home"_s)).removeRecursively()); // made by start-up
    Options().StoreDir = Path(u"stick/Marowen"_s);
    FAnswer = QMessageBox::Yes;
    const QString chosen = Path(u"home/Videos/Marowen"_s);
    // Makes sure the folder found after the dialog was created by OK and not left over from
    // start-up.
    ASSERT_FALSE(QFileInfo::exists(chosen));
    WhenDialogShows([](TFmDiskSpace& dialog) {
        dialog.ListView1->setCurrentItem(dialog.ListView1->topLevelItem(0));
        dialog.BtnOk->click();
    });
    main.CheckDiskSpace();
    EXPECT_TRUE(FDialogShown);
    EXPECT_EQ(Options().StoreDir, chosen);
    EXPECT_TRUE(QFileInfo(chosen).isDir());
    // The launch names its file after the guard, in the new folder.
    const QString file = MakeOutputFileName(Options().StoreDir, u".mp4"_s);
    // StoreDir is read again after the guard returns. A name built before the guard would still
    // point to the stick.
    EXPECT_EQ(QFileInfo(file).absolutePath(), chosen);
}

} // namespace

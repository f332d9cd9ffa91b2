/*
 * Drives the real main window, and in one test the whole program object, against a fake file
 * system in a temporary folder. Construction fixes folders and fonts in the global Options() and
 * Runtime(), ApplyLanguage() then replaces the designed captions, and saved options are read only
 * once the event loop runs. Controls are clicked or triggered in code, and their effects are
 * caught as modal windows or as calls to a fake file manager. A modal window blocks the call that
 * opened it, so the code that closes it must be scheduled beforehand.
 */
#include "app/fm_main.h"
#include "app/program.h"
#include "control/recording_session.h"
#include "fake_file_system.h"
#include "lang/apply_language.h"
#include "options/help_pages.h"
#include "options/options.h"
#include "options/runtime_values.h"
#include "platform/file_manager.h"
#include "platform/platform_services.h"
#include "qt_print.h"
#include "support/fake_desktop.h"
#include "widgets/message_box.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The services must be installed before a window is built, because construction already asks for
// folders and creates them. That is why the tests build their windows themselves, after SetUp.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        Options() = TOptions();
        Runtime() = TRuntimeValues();
        FFs = std::make_unique<TFakeFileSystem>(FDir.path());
        InstallPlatformFakesForTesting({.FileSystem = FFs.get()});
    }
    void TearDown() override {
        // The program goes first, while the services and settings it was built on are still in
        // place.
        FProgram.reset();
        InstallPlatformFakesForTesting({});
        Options() = TOptions();
        Runtime() = TRuntimeValues();
    }

    QTemporaryDir FDir;
    std::unique_ptr<TFakeFileSystem> FFs;
    std::unique_ptr<TProgram> FProgram;
};

// Every text the main window shows, in a fixed order.
QStringList VisibleTexts(const TFmMain& w) {
    // The order is fixed so that two results can be compared as lists. QMenu::actions() also
    // returns hidden entries, so the text of the invisible Exit item is included.
    QStringList texts{w.windowTitle()};
    for (const QPushButton* b : {w.BtnRecordArea, w.BtnRecordWindow, w.BtnRecordScreen,
                                 w.BtnRecordCamera, w.BtnViewVideoFile, w.BtnSettings, w.BtnExit})
        texts.append(b->text());
    for (const QMenu* m : {w.MnHelp, w.MnMoreFunction}) {
        texts.append(m->title());
        for (const QAction* a : m->actions())
            texts.append(a->text());
    }
    return texts;
}

// What clicking the main window's controls led to, in order: the class of each modal window
// that opened (closed again at once), "file manager" and "url".
class TEffects : public IFileManager {
public:
    QStringList Seen;
    // The callbacks passed to both methods are dropped without being called; only the fact that a
    // request arrived is recorded.
    void Open(const QUrl&, std::function<void()>) override { Seen.append(u"url"_s); }
    void ShowItem(const QString&, const QString&, std::function<void()>) override {
        Seen.append(u"file manager"_s);
    }
};

// No control of the main window is silent: each enabled button and menu item, clicked, opens
// its window, asks the file manager or opens the help page.
TEST_F(MainWindowTest, EveryEnabledControlDoesSomething) {
    TEffects effects;
    // The file system is passed again because a call installs a whole set of services; the empty
    // set in TearDown removes them in the same way.
    InstallPlatformFakesForTesting({.FileSystem = FFs.get(), .FileManager = &effects});
    QTimer watch;
    // The timer keeps firing inside a modal window's own event loop, where it notes the class name
    // and rejects the window so that the click can return. Without it the first button would block
    // the test for good.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            effects.Seen.append(QString::fromLatin1(dialog->metaObject()->className()));
            dialog->reject();
        }
    });
    watch.start(20);
    TRecordingSession session;
    TFmMain main(session);
    ApplyLanguage();
    main.show();

    // Two entries lead to the exit choice. Rejecting it leaves the program running, so the loop
    // can go on to the next control.
    const struct {
        QObject* Control;
        const char* Effect;
    } controls[] = {
        {main.BtnRecordArea, "TFmRecordAreaTip"},
        {main.BtnRecordWindow, "TFmRecordWindowTip"},
        {main.BtnRecordScreen, "TFmRecordScreen"},
        {main.BtnRecordCamera, "TFmRecordCamera"},
        {main.BtnViewVideoFile, "file manager"},
        {main.BtnSettings, "TFmVideoSettings"},
        {main.BtnExit, "TExitChoiceDialog"},
        {main.MnHelp1, "url"},
        {main.MnAbout, "TFmAbout"},
        {main.MnExit, "TExitChoiceDialog"},
        {main.MnRingMake, "TFmRingMake"},
    };
    QList<QObject*> listed;
    for (const auto& c : controls) {
        listed.append(c.Control);
        // Cleared before the click, so an effect is credited to the control that caused it.
        effects.Seen.clear();
        if (auto* button = qobject_cast<QPushButton*>(c.Control))
            button->click();
        else
            qobject_cast<QAction*>(c.Control)->trigger();
        // 50 ms leaves room for further ticks of the 20 ms timer. A second window opened late
        // would be recorded too and break the comparison with exactly one effect.
        QTest::qWait(50);
        EXPECT_EQ(effects.Seen, QStringList{QString::fromLatin1(c.Effect)})
            << c.Control->objectName().toStdString() << " " << c.Effect;
    }
    // The table covers every enabled control.
    for (QPushButton* b : main.findChildren<QPushButton*>())
        EXPECT_TRUE(!b->isEnabled() || listed.contains(b)) << b->text().toStdString();
    // Separators and entries that open a submenu have no effect of their own and are exempt. A
    // newly added enabled control fails here until it has a row in the table.
    for (QMenu* m : main.menuBar()->findChildren<QMenu*>())
        for (QAction* a : m->actions())
            EXPECT_TRUE(!a->isEnabled() || a->isSeparator() || a->menu() || listed.contains(a))
                << a->text().toStdString();
}

// Help opens the address that the per-user state file names (else the installed manual, see
// the help page tests).
TEST_F(MainWindowTest, HelpOpensTheConfiguredAddress) {
    TRecordingSession session;
    TFmMain main(session);
    {
        // The inner block ends the life of the QSettings object, which writes the address to disk
        // before Help reads it.
        QSettings state(UserStateFile(), QSettings::IniFormat);
        state.setValue(QLatin1String(kHelpAddressKey), u"https://help.marowen.test/zh/"_s);
    }
    TFakeDesktop desktop;
    // Installed after the window was built: the file manager is looked up when Help is triggered,
    // not kept from construction.
    InstallPlatformFakesForTesting({.FileSystem = FFs.get(), .FileManager = &desktop});
    main.MnHelp1->trigger();
    EXPECT_EQ(desktop.Opened, QList<QUrl>{QUrl(u"https://help.marowen.test/zh/"_s)});
}

TEST_F(MainWindowTest, ApplyLanguageWritesTheChineseTexts) {
    TRecordingSession session;
    TFmMain main(session);
    EXPECT_EQ(main.BtnRecordArea->text(), u"Record Area"_s); // designed caption until applied
    ApplyLanguage();
    EXPECT_EQ(main.windowTitle(), u"Marowen 7.0"_s);
    EXPECT_EQ(main.BtnRecordArea->text(), u"录制区域"_s);
    EXPECT_EQ(main.BtnRecordWindow->text(), u"录制窗口"_s);
    EXPECT_EQ(main.BtnRecordScreen->text(), u"录制全屏幕"_s);
    EXPECT_EQ(main.BtnRecordCamera->text(), u"录制摄像头"_s);
    EXPECT_EQ(main.BtnViewVideoFile->text(), u"查看文件"_s);
    EXPECT_EQ(main.BtnSettings->text(), u"设置..."_s);
    EXPECT_EQ(main.BtnExit->text(), u"退出"_s);
    EXPECT_EQ(main.MnHelp->title(), u"帮助(&H)"_s);
    EXPECT_EQ(main.MnHelp1->text(), u"帮助(&H)"_s);
    EXPECT_EQ(main.MnAbout->text(), u"关于(&A)"_s);
    // A control without a translation keeps its designed caption instead of becoming empty.
    EXPECT_EQ(main.MnExit->text(), u"Exit"_s); // no line in the table
    // QAction visibility is a property of the action itself, so it can be checked although the
    // window is never shown.
    EXPECT_FALSE(main.MnExit->isVisible());
    EXPECT_EQ(main.MnMoreFunction->title(), u"更多功能(&M)"_s);
    EXPECT_TRUE(main.MnMoreFunction->menuAction()->isVisible());
    EXPECT_EQ(main.MnRingMake->text(), u"手机铃声制作..."_s);

    const QStringList once = VisibleTexts(main);
    // Applying the texts a second time must change nothing, since the language can be applied
    // again to windows that already carry their texts.
    ApplyLanguage();
    EXPECT_EQ(VisibleTexts(main), once);
}

TEST_F(MainWindowTest, LayoutOfTheButtons) {
    TRecordingSession session;
    TFmMain main(session);
    EXPECT_EQ(main.width(), 400);
    // Four buttons of 44 pixels and five gaps of 16: 176 + 80 = 256. This is also the 256 added to
    // the menu bar's height below.
    EXPECT_EQ(main.centralWidget()->height(), 4 * 44 + 80);
    EXPECT_EQ(main.height(), main.menuBar()->sizeHint().height() + 256);
    EXPECT_EQ(main.minimumSize(), main.maximumSize()); // not resizable
    EXPECT_FALSE(main.windowFlags() & Qt::WindowMaximizeButtonHint);
    struct TPlace {
        QPushButton* Button;
        int X, Y;
    };
    // 214, which leaves the same 16 pixel border on the right as on the left.
    const int right = 400 - 16 - 170;
    // Rows are 60 apart, 44 for the button and 16 for the gap. The right column has no button at
    // 76. The first element names its type so that the braced list can be deduced as a list of
    // TPlace.
    for (const TPlace& p : {TPlace{main.BtnRecordArea, 16, 16},
                            {main.BtnRecordWindow, 16, 76},
                            {main.BtnRecordScreen, 16, 136},
                            {main.BtnRecordCamera, 16, 196},
                            {main.BtnViewVideoFile, right, 16},
                            {main.BtnSettings, right, 136},
                            {main.BtnExit, right, 196}}) {
        EXPECT_EQ(p.Button->geometry(), QRect(p.X, p.Y, 170, 44)) << p.Button->text().toStdString();
    }
}

// Constructing the window is enough to fill these values; neither ApplyLanguage() nor the event
// loop has run. The settings folder and the default store folder are created on disk, while the
// settings file is only named.
TEST_F(MainWindowTest, CreationFixesFoldersAndFonts) {
    TRecordingSession session;
    TFmMain main(session);
    EXPECT_EQ(Runtime().ProgramDir, u"/opt/marowen/"_s);
    EXPECT_EQ(Runtime().LibAVDir, u"/opt/marowen/LibAV"_s);
    EXPECT_EQ(Runtime().SettingsFileName, FDir.path() + u"/config/Marowen/Marowen60.ini"_s);
    EXPECT_TRUE(QDir(FDir.path() + u"/config/Marowen"_s).exists());
    EXPECT_FALSE(QFile::exists(Runtime().SettingsFileName)); // written by the first save only
    EXPECT_EQ(Options().StoreDir, FDir.path() + u"/volume/Marowen"_s);
    EXPECT_TRUE(QDir(Options().StoreDir).exists());
    EXPECT_TRUE(session.LastFileName().isEmpty());
    ASSERT_TRUE(Runtime().WatermarkFont.has_value());
    // The watermark font starts from the main window's own font family.
    EXPECT_EQ(Runtime().WatermarkFont->Name, main.font().family());
    EXPECT_FALSE(Options().WMark_TextFontInfo.isEmpty());
}

// The options are read by the first message of the loop: after every long-lived window
// exists, before input that arrived meanwhile, and they may name another store folder.
TEST_F(MainWindowTest, StartUpReadsTheOptionsFirstInTheLoop) {
    const QString other = FDir.path() + u"/elsewhere"_s;
    QDir().mkpath(other);
    // The program would create this folder itself, but the settings file has to be in place before
    // the program exists.
    QDir().mkpath(FDir.path() + u"/config/Marowen"_s);
    {
        QFile ini(FDir.path() + u"/config/Marowen/Marowen60.ini"_s);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[General]\r\nStoreDir=" + other + "\r\n").toUtf8());
    }

    // Installed on the application, the filter sees an event before its receiver does. It can
    // therefore note StoreDir as it was just before the main window reads the options.
    struct TRecorder : QObject {
        QStringList Seen;
        std::unique_ptr<TProgram>* Program = nullptr;
        bool eventFilter(QObject* o, QEvent* e) override {
            // Points at the fixture's pointer because the filter is installed before the program
            // exists. FProgram stays null until the constructor has returned, so events from that
            // time must be let through without touching the window.
            TFmMain* main = *Program ? &(*Program)->MainWindow() : nullptr;
            if (o == main && e->type() == TFmMain::ReadOptionsEvent) {
                Seen.append(u"read options, windows: "_s +
                            (*Program)->ExistingWindows().join(u','));
                Seen.append(u"store dir before: "_s + Options().StoreDir);
            } else if (o == main && e->type() == QEvent::KeyPress) {
                Seen.append(u"key, store dir: "_s + Options().StoreDir);
            }
            // False passes the event on. Returning true would swallow the read request, and
            // StoreDir would keep its default.
            return false;
        }
    } recorder;
    recorder.Program = &FProgram;
    qApp->installEventFilter(&recorder);

    FProgram = std::make_unique<TProgram>();
    TFmMain& main = FProgram->MainWindow();
    // Input that arrives before the loop runs.
    QCoreApplication::postEvent(&main, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
    EXPECT_TRUE(recorder.Seen.isEmpty()); // nothing read during creation
    // One pass delivers what is queued: the read request first, then the key press, which already
    // finds the folder named in the settings file.
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&recorder);

    const QString defaultDir = FDir.path() + u"/volume/Marowen"_s;
    // The window names must equal the full list, which shows that the long-lived windows existed
    // before the options were read.
    EXPECT_EQ(recorder.Seen,
              (QStringList{u"read options, windows: "_s + TProgram::WindowNames().join(u','),
                           u"store dir before: "_s + defaultDir, u"key, store dir: "_s + other}));
    EXPECT_EQ(Options().StoreDir, other);
    // Construction had already created the default folder; reading another one does not remove it.
    EXPECT_TRUE(QDir(defaultDir).exists());
    // The test never calls ApplyLanguage(), so the title shows that the program applied the texts
    // itself.
    EXPECT_EQ(main.windowTitle(), u"Marowen 7.0"_s);
}

TEST_F(MainWindowTest, AboutWindow) {
    TRecordingSession session;
    TFmMain main(session);
    QString title, texts;
    // Runs inside the modal loop that trigger() starts below. What is needed later is copied into
    // locals, because the window may be gone once trigger() returns.
    QTimer::singleShot(0, [&] {
        QWidget* about = QApplication::activeModalWidget();
        ASSERT_NE(about, nullptr);
        title = about->windowTitle();
        for (const QWidget* child : about->findChildren<QWidget*>()) {
            // The generic property covers labels and buttons alike, and widgets without a text are
            // skipped. The bar ends each text, so "Marowen|" matches only where a text ends with
            // that word.
            const QVariant text = child->property("text");
            if (text.isValid())
                texts += text.toString() + u'|';
        }
        // Closes the window; otherwise trigger() would not return.
        static_cast<QDialog*>(about)->accept();
    });
    main.MnAbout->trigger();
    EXPECT_EQ(title, u"关于"_s);
    EXPECT_TRUE(texts.contains(u"Marowen|"_s)) << texts.toStdString();
    EXPECT_TRUE(texts.contains(u"7.0"_s)) << texts.toStdString();
    EXPECT_TRUE(texts.contains(u"确定|"_s)) << texts.toStdString();
    EXPECT_TRUE(texts.contains(u"GNU 通用公共许可证第 3 版"_s)) << texts.toStdString();
}

// The ringtone maker opens modally, owned by the main window, and is gone afterwards.
TEST_F(MainWindowTest, RingtoneMakerOpensModallyAndIsDestroyed) {
    TRecordingSession session;
    TFmMain main(session);
    QString title;
    QWidget* owner = nullptr;
    QTimer::singleShot(0, [&] {
        QWidget* ring = QApplication::activeModalWidget();
        ASSERT_NE(ring, nullptr);
        title = ring->windowTitle();
        // The parent is read while the window is open, and only its address is compared
        // afterwards.
        owner = ring->parentWidget();
        static_cast<QDialog*>(ring)->reject();
    });
    main.MnRingMake->trigger();
    EXPECT_EQ(title, u"Marowen - 手机铃声制作"_s);
    EXPECT_EQ(owner, &main);
    // The search goes through the window's whole object tree, so a ringtone window merely hidden
    // and still owned by the main window would be found here.
    EXPECT_TRUE(main.findChildren<QDialog*>().isEmpty());
}

} // namespace

// Which page Help and the sound input hint open: an address from the per-user state file when
// one is set there, else the manual installed with the program; never a made-up site.
#include "options/help_pages.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(HelpPages, ConfiguredAddressElseTheInstalledManual) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString stateFile = dir.filePath(u"7.0.conf"_s);
    const QString programDir = u"/usr/bin/"_s;
    const QUrl manual = QUrl::fromLocalFile(u"/usr/share/marowen/help/index.html"_s);
    QUrl manualSound = manual;
    manualSound.setFragment(u"sound"_s);

    // No state file, no file name at all: the manual.
    EXPECT_EQ(HelpPageUrl(programDir, stateFile), manual);
    EXPECT_EQ(HelpPageUrl(programDir, QString()), manual);
    EXPECT_EQ(SoundInputHelpUrl(programDir, stateFile), manualSound);

    const struct {
        QString value;
        QUrl opened; // empty: the manual
    } cases[] = {
        {u"https://help.marowen.test/zh/"_s, QUrl(u"https://help.marowen.test/zh/"_s)},
        {u"  http://intranet/marowen.html "_s, QUrl(u"http://intranet/marowen.html"_s)},
        {u"/opt/doc/marowen.html"_s, QUrl::fromLocalFile(u"/opt/doc/marowen.html"_s)},
        {u"file:///opt/doc/m.html"_s, QUrl(u"file:///opt/doc/m.html"_s)},
        {u""_s, {}},
        {u"   "_s, {}},
        {u"javascript:alert(1)"_s, {}}, // not a page
        {u"relative/page.html"_s, {}},
    };
    for (const auto& c : cases) {
        {
            QSettings state(stateFile, QSettings::IniFormat);
            state.setValue(QLatin1String(kHelpAddressKey), c.value);
            state.setValue(QLatin1String(kSoundInputHelpAddressKey), c.value);
        }
        EXPECT_EQ(HelpPageUrl(programDir, stateFile), c.opened.isEmpty() ? manual : c.opened)
            << c.value.toStdString();
        EXPECT_EQ(SoundInputHelpUrl(programDir, stateFile),
                  c.opened.isEmpty() ? manualSound : c.opened)
            << c.value.toStdString();
    }
}

// The manual in the source tree has the part that the sound input hint points at.
TEST(HelpPages, TheManualHasTheSoundInputPart) {
    QFile page(QStringLiteral(MAROWEN_SOURCE_DIR) + u"/data/help/index.html"_s);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("id=\"sound\""));
}

} // namespace

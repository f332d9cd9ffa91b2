/*
 * Holds what the recording dialogs share: two sound input lists, the buttons and the saving of the
 * choices. A derived constructor creates its own widgets and then calls FormCreate, which runs its
 * CreateTarget and fills the lists. Start goes to the derived BtnStartClick, which can call
 * NoAudioCheck before it accepts. Closing goes through done, which on its first call collects the
 * choices of base and derived class into the shared settings and saves them. The no-audio prompt
 * and the settings dialog are bracketed by NestedWindowOpens and NestedWindowClosed, so that a
 * derived class can react to them.
 */
#include "setup/fm_record_dialog.h"

#include "lang/audio_input_rows.h"
#include "lang/public_texts.h"
#include "options/options_error.h"
#include "options/runtime_values.h"
#include "options/settings_store.h"
#include "setup/area_tool_hooks.h"
#include "setup/audio_input_list.h"
#include "setup/fm_audio_hint.h"
#include "setup/launch_shell.h"
#include "setup/sound_settings.h"
#include "widgets/message_box.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <exception>

TFmRecordDialog::TFmRecordDialog(QWidget* owner, const QString& objectName,
                                 const TRecordSetup& setup)
    : QDialog(owner), FSetup(setup) {
    setObjectName(objectName);
    setFixedSize(ClientWidth, ClientHeight);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    LabelAudioInputDevices = new QLabel(QStringLiteral("Audio Input Devices:"), this);
    LabelAudioInputDevices->setObjectName(QStringLiteral("LabelAudioInputDevices"));
    LabelAudioInputDevices->setGeometry(16, 118, 150, 18);
    CBAudioDevices = new QComboBox(this);
    CBAudioDevices->setObjectName(QStringLiteral("CBAudioDevices"));
    CBAudioDevices->setGeometry(16, 138, 150, 24);
    CBAudioDevices->setEditable(false);
    LabelAudioInputDevices->setBuddy(CBAudioDevices);
    CBAudioDevices->setAccessibleName(QStringLiteral("Audio Input Devices:"));
    LabelAlsoRecord = new QLabel(QStringLiteral("Also record:"), this);
    LabelAlsoRecord->setObjectName(QStringLiteral("LabelAlsoRecord"));
    LabelAlsoRecord->setGeometry(172, 118, 150, 18);
    CBSecondAudioDevices = new QComboBox(this);
    CBSecondAudioDevices->setObjectName(QStringLiteral("CBSecondAudioDevices"));
    CBSecondAudioDevices->setGeometry(172, 138, 150, 24);
    CBSecondAudioDevices->setEditable(false);
    LabelAlsoRecord->setBuddy(CBSecondAudioDevices);
    CBSecondAudioDevices->setAccessibleName(QStringLiteral("Also record:"));
    // Device names are longer than the lists are wide: the open lists show them whole.
    for (QComboBox* list : {CBAudioDevices, CBSecondAudioDevices})
        list->view()->setMinimumWidth(306);
    // This signal also comes while the list is cleared and refilled, so EnableSecondAudio has to
    // cope with an empty list and with no selection.
    connect(CBAudioDevices, &QComboBox::currentIndexChanged, this,
            &TFmRecordDialog::EnableSecondAudio);

    BtnConfigure = new QPushButton(QStringLiteral("Configure"), this);
    BtnConfigure->setObjectName(QStringLiteral("BtnConfigure"));
    BtnConfigure->setGeometry(16, 168, 96, 26);
    BtnMore = new QPushButton(QStringLiteral("More..."), this);
    BtnMore->setObjectName(QStringLiteral("BtnMore"));
    BtnMore->setGeometry(226, 168, 96, 26);
    BtnStart = new QPushButton(QStringLiteral("Start"), this);
    BtnStart->setObjectName(QStringLiteral("BtnStart"));
    BtnStart->setGeometry(152, 201, 82, 26);
    BtnStart->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setGeometry(240, 201, 82, 26);
    for (QPushButton* b : {BtnConfigure, BtnMore, BtnCancel})
        b->setAutoDefault(false);

    // The settings dialog may be missing from this build; then More stays disabled.
    BtnMore->setEnabled(FSetup.Shell && FSetup.Shell->CanOpenSettings());

    connect(BtnConfigure, &QPushButton::clicked, this, &TFmRecordDialog::BtnConfigureClick);
    connect(BtnMore, &QPushButton::clicked, this, &TFmRecordDialog::BtnMoreClick);
    connect(BtnStart, &QPushButton::clicked, this, [this] { BtnStartClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFmRecordDialog::~TFmRecordDialog() = default;

// Called by the derived constructors, not by this one: during base construction the virtual
// CreateTarget would not reach the derived class. NoAudioCheck calls it again, so both steps must
// replace earlier contents.
void TFmRecordDialog::FormCreate() {
    CreateTarget();
    BuildAudioList();
}

void TFmRecordDialog::BuildAudioList() {
    // One query serves both lists, so they show the same devices in the same order. With devices A
    // and B the first list reads A, B, Windows Default Devices, Disble, and the second None, A, B,
    // Windows Default Devices.
    const QStringList devices = ListOrderedAudioDevices();
    CBAudioDevices->clear();
    CBAudioDevices->addItems(AudioListRows(devices));
    // Drops the row that adding items selects by itself; the caller picks one afterwards through
    // SelectOldAudio.
    CBAudioDevices->setCurrentIndex(-1);
    CBSecondAudioDevices->clear();
    CBSecondAudioDevices->addItems(SecondAudioListRows(devices));
    CBSecondAudioDevices->setCurrentIndex(0);
    EnableSecondAudio();
}

// A second input is offered only beside a first one. No selection gives an empty value, which
// leaves the second list enabled. Disabling keeps its row, and closing still stores that row's
// value.
void TFmRecordDialog::EnableSecondAudio() {
    const QString first = SelectedAudioValue();
    CBSecondAudioDevices->setEnabled(first != AudioValueNone && first != AudioValueDisabled);
}

QStringList TFmRecordDialog::SecondAudioRows() const {
    QStringList rows;
    for (int i = 0; i < CBSecondAudioDevices->count(); ++i)
        rows.append(CBSecondAudioDevices->itemText(i));
    return rows;
}

// A device that is no longer present falls back to the first row, which is "None" in this list.
void TFmRecordDialog::SelectOldSecondAudio(const QString& AAudioDevice) {
    CBSecondAudioDevices->setCurrentIndex(AudioRowOfValue(SecondAudioRows(), AAudioDevice));
}

QString TFmRecordDialog::SelectedSecondAudioValue() const {
    return SecondAudioValueOfRow(SecondAudioRows(), CBSecondAudioDevices->currentIndex());
}

QStringList TFmRecordDialog::AudioRows() const {
    QStringList rows;
    for (int i = 0; i < CBAudioDevices->count(); ++i)
        rows.append(CBAudioDevices->itemText(i));
    return rows;
}

// Here the fallback row is the first device, or "None" when the list has no devices.
void TFmRecordDialog::SelectOldAudio(const QString& AAudioDevice) {
    CBAudioDevices->setCurrentIndex(AudioRowOfValue(AudioRows(), AAudioDevice));
}

// The reserved rows are told by position, so translated texts do not change what is stored. With
// the rows A, B, default and disabled, index 3 gives "Disble", 2 gives "WindowsDefaultDevices" and
// 0 gives "A"; a single row gives "None".
QString TFmRecordDialog::SelectedAudioValue() const {
    return AudioValueOfRow(AudioRows(), CBAudioDevices->currentIndex());
}

// A single row means there is no device, as any device brings two reserved rows with it. True lets
// the caller go on. On false the lists have been rebuilt and the dialog is meant to stay open, so
// the caller must return without accepting.
bool TFmRecordDialog::NoAudioCheck() {
    if (CBAudioDevices->count() != 1)
        return true;
    // Read before the prompt, because FormCreate below clears both lists.
    const QString chosen = SelectedAudioValue();
    const QString chosenSecond = SelectedSecondAudioValue();
    NestedWindowOpens();
    bool recordWithoutAudio = false;
    // The closing call must also run when the prompt throws, or a derived class would stay in its
    // nested state, in the area dialog with the frame hidden.
    try {
        recordWithoutAudio = AskRecordWithoutAudio(this, FSetup.Program.ProgramDir);
    } catch (...) {
        NestedWindowClosed();
        throw;
    }
    NestedWindowClosed();
    if (recordWithoutAudio)
        return true;
    AudioPromptDeclined();
    // A device enabled meanwhile shows up now. A row stays selected, so that closing never
    // stores an empty value (which would be taken as a device name).
    FormCreate();
    // The old choice is "None" here. If device A has appeared, the rows are A, Windows Default
    // Devices and Disble, none of which matches, so A gets selected.
    SelectOldAudio(chosen);
    SelectOldSecondAudio(chosenSecond);
    return false;
}

void TFmRecordDialog::ApplySharedTexts() {
    LabelAudioInputDevices->setText(PublicTexts.AudioInputDevices);
    CBAudioDevices->setAccessibleName(PublicTexts.AudioInputDevices);
    BtnConfigure->setText(PublicTexts.Configure);
    BtnMore->setText(PublicTexts.More);
    BtnStart->setText(PublicTexts.Start);
    BtnCancel->setText(PublicTexts.Cancel);
    const int selected = CBAudioDevices->currentIndex();
    // The texts are replaced in place instead of refilling the list: the stored values depend on
    // row positions, so count, order and selection must survive a change of language.
    const QStringList rows = AudioInputRowTexts(AudioRows());
    for (int i = 0; i < rows.size(); ++i)
        CBAudioDevices->setItemText(i, rows.at(i));
    CBAudioDevices->setCurrentIndex(selected);
    LabelAlsoRecord->setText(PublicTexts.AlsoRecord);
    CBSecondAudioDevices->setAccessibleName(PublicTexts.AlsoRecord);
    const int secondSelected = CBSecondAudioDevices->currentIndex();
    const QStringList secondRows = SecondAudioInputRowTexts(SecondAudioRows());
    for (int i = 0; i < secondRows.size(); ++i)
        CBSecondAudioDevices->setItemText(i, secondRows.at(i));
    CBSecondAudioDevices->setCurrentIndex(secondSelected);
}

void TFmRecordDialog::BtnConfigureClick() {
    OpenSoundSettings(this);
}

void TFmRecordDialog::BtnMoreClick() {
    ILaunchShell* shell = FSetup.Shell;
    // The button was enabled or disabled once, in the constructor, so the condition is tested
    // again at the click.
    if (!shell || !shell->CanOpenSettings())
        return;
    NestedWindowOpens();
    // An exception must not travel out of a slot into Qt's event loop, so it ends in a message.
    // The bracket closes only after that message, which keeps the area frame hidden behind it too.
    try {
        shell->OpenSettings(this);
    } catch (const std::exception& e) {
        ShowMessageBox(this, QStringLiteral("Marowen"), QString::fromStdString(e.what()),
                       QMessageBox::Warning);
    }
    NestedWindowClosed();
}

void TFmRecordDialog::ShowAreaFrame() const {
    if (FSetup.Tools.ShowFrame)
        FSetup.Tools.ShowFrame();
}

void TFmRecordDialog::HideAreaFrame() const {
    if (FSetup.Tools.HideFrame)
        FSetup.Tools.HideFrame();
}

// Start, Cancel, Esc and the title bar's close button all arrive here, so the choices are stored
// on Cancel as well. The flag is set before FormCloseQuery, because a message box in there runs
// events that may call done again; that call then stores nothing twice.
void TFmRecordDialog::done(int result) {
    if (!FClosed) {
        FClosed = true;
        FormCloseQuery();
    }
    QDialog::done(result);
}

void TFmRecordDialog::FormCloseQuery() {
    // Comes first so that a derived class can end running work, such as the camera probe, before
    // its choices are read.
    BeforeStore();
    TOptions& settings = FSetup.Settings.Values();
    settings.AudioDevices = SelectedAudioValue();
    settings.SecondAudioDevices = SelectedSecondAudioValue();
    StoreChoices(settings);
    // A settings file that cannot be written is reported; the dialog closes all the same.
    try {
        // The values are already changed in memory, so they hold for this run even when saving
        // fails. EOptionsError carries its text in Message and therefore has a handler of its own,
        // ahead of the general one.
        FSetup.Settings.Save();
    } catch (const EOptionsError& e) {
        ShowMessageBox(this, QStringLiteral("Marowen"), e.Message, QMessageBox::Warning);
    } catch (const std::exception& e) {
        ShowMessageBox(this, QStringLiteral("Marowen"), QString::fromStdString(e.what()),
                       QMessageBox::Warning);
    }
}

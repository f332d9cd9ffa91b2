/*
 * Builds and runs the modal settings dialog: it fills its controls from the stored options,
 * compares them with the defaults as they change, and commits them only when OK finds no problem.
 * Values() gathers the controls into one record, which the default rules, the preview and the
 * commit share. Two choices live outside the controls, the codec row the user picked and the
 * watermark font, because the controls show only what is derived from them. The folder, picture
 * and font dialogs are reached through function members that can be replaced. A font change has to
 * set the edit's height before the dialog's height is worked out from it.
 */
#include "settings/fm_video_settings.h"

#include "engine/build_output_options.h"
#include "lang/apply_language.h"
#include "lang/public_texts.h"
#include "lang/text_lines.h"
#include "options/font_text.h"
#include "options/runtime_values.h"
#include "options/settings_store.h"
#include "options/store_dir.h"
#include "options/watermark_settings.h"
#include "settings/dialog_height_rule.h"
#include "settings/font_choice.h"
#include "settings/font_color_dialog.h"
#include "settings/picture_dialog_start.h"
#include "settings/watermark_preview.h"
#include "settings/watermark_preview_picture.h"
#include "widgets/message_box.h"
#include "widgets/spin_edit.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Pixels, as are the sizes below. The controls inside the group boxes sit at fixed coordinates, so
// a change here has to be checked against the numbers in CreateGeneralPage and
// CreateWaterMarkPage. The width is a lower bound: the constructor takes more where the style
// needs it.
constexpr int kClientWidth = 498;
constexpr int kBorder = 8;
constexpr int kButtonWidth = 83;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 8;
constexpr int kStripGap = 16;
constexpr int kControlHeight = 22;
constexpr int kLabelHeight = 17;
constexpr int kImageGroupHeight = 130;
// Five digits, which matches the length limit of 5 given to MakeSpin together with it.
constexpr int kMaxMargin = 65535;
constexpr int kPanelPadding = 4;
// The watermark groups' third row: the path or text edit and the Browse or Font button.
constexpr int kEditTop = 78;
// Left edge 80 plus a width of 291 is 371, which leaves 8 pixels before the button at kBrowseLeft.
constexpr int kEditRight = 80 + 291;
constexpr int kBrowseLeft = 379;

const char kTitle[] = "Marowen";

// The parent owns the button, as it owns the controls made by the helpers below, so none of them
// is deleted by hand.
QPushButton* MakeButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFixedSize(kButtonWidth, kButtonHeight);
    return button;
}

// A label at its design place; the label is as high as a line and reaches `width` to the right.
QLabel* MakeLabel(const QString& text, QWidget* parent, int x, int y, int width) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y - 1, width, kLabelHeight);
    return label;
}

QComboBox* MakeList(const QStringList& rows, QWidget* parent, int x, int y, int width) {
    auto* list = new QComboBox(parent); // a drop-down list without typing
    list->addItems(rows);
    list->setGeometry(x, y, width, kControlHeight);
    return list;
}

TSpinEdit* MakeSpin(QWidget* parent, int x, int y, int width, int maximum, int maxDigits) {
    auto* spin = new TSpinEdit(parent);
    // The lower bound of 0 matters to the two limit fields, where 0 stands for no limit.
    spin->setRange(0, maximum);
    spin->SetMaxLength(maxDigits);
    spin->setGeometry(x, y, width, kControlHeight);
    return spin;
}

// Runs `rule` on every change of the spin edit's text, typed or set by the program (a set
// value changes the text without the field's own change signal).
void ConnectChange(TSpinEdit* spin, TFmVideoSettings* dialog, void (TFmVideoSettings::*rule)()) {
    // A change that raises both signals runs the rule twice. The rules connected this way
    // therefore only recompute the display from the current values and must not count, toggle or
    // add up anything.
    QObject::connect(spin, &TSpinEdit::Change, dialog, rule);
    QObject::connect(spin, &QSpinBox::textChanged, dialog, rule);
}

// A group box holding one panel on which the controls sit at their design places; the panel
// keeps room for the lowest and rightmost of them.
QWidget* PanelOf(QGroupBox* group, int width, int height) {
    auto* panel = new QWidget(group);
    // Controls placed by setGeometry tell the layout nothing about their size, so without this
    // minimum the group box could shrink and cut them off. The general page asks for 457 by 273
    // and gets 461 by 277.
    panel->setMinimumSize(width + kPanelPadding, height + kPanelPadding);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    return panel;
}

void SetRowTexts(QComboBox* list, const QStringList& texts) {
    // Stops at the shorter of the two lists: surplus texts are ignored and surplus rows keep their
    // old text. Renaming a row in place leaves the selection where it is, unlike AssignRows.
    for (int row = 0; row < texts.size() && row < list->count(); ++row)
        list->setItemText(row, texts[row]);
}

QStringList RowTexts(const QComboBox* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->itemText(row));
    return texts;
}

// Replaces all rows, keeping no selection but the one set afterwards.
void AssignRows(QComboBox* list, const QStringList& texts) {
    // Clearing and refilling moves the current row, and the default rule would run on these
    // passing states. The blocker hides them, so the caller has to select a row afterwards and
    // cannot rely on a signal for the rebuild itself.
    const QSignalBlocker block(list);
    list->clear();
    list->addItems(texts);
}

std::optional<QString> RunFolderDialog(QWidget* parent, const QString& prompt,
                                       const QString& start) {
    // The platform's folder dialog, which offers making a new folder.
    const QString folder = QFileDialog::getExistingDirectory(parent, prompt, start);
    // An empty name means the dialog was cancelled; nullopt lets the caller keep the folder it
    // had.
    if (folder.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(folder);
}

std::optional<QString> RunPictureDialog(QWidget* parent, const QStringList& filters,
                                        const QString& directory, const QString& fileName) {
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(filters);
    // The directory goes in before the name, so that the file is selected inside it. An empty
    // value is skipped, which leaves the file dialog's own starting place.
    if (!directory.isEmpty())
        dialog.setDirectory(directory);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    dialog.setSizeGripEnabled(true);
    // The second test guards constFirst, which must not be called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

std::optional<TFontRecord> RunFontDialog(QWidget* parent, const TFontRecord& initial) {
    // The dialog starts from both the font and the colour of the record. ChosenFontRecord also
    // receives the initial record beside the two choices; a cancelled dialog gives nullopt, and
    // BtnFontClick then changes nothing.
    TFontColorDialog dialog(initial.ToQFont(), initial.ToQColor(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return ChosenFontRecord(initial, dialog.SelectedFont(), dialog.SelectedColor());
}

} // namespace

// The order of the steps matters. The function members are set first because loading the values
// already asks for the encoder; the controls come before the texts and values that are written
// into them; the design size is measured between the two, and FormCreate, which needs it for the
// height, runs last.
TFmVideoSettings::TFmVideoSettings(TSettingsStore& settings, TRuntimeValues& program,
                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FSettings(settings), FProgram(program) {
    setWindowTitle(QStringLiteral("Settings"));
    setModal(true);
    ChooseFolder = [this](const QString& prompt, const QString& start) {
        return RunFolderDialog(this, prompt, start);
    };
    ChoosePicture = [this](const QStringList& filters, const QString& directory,
                           const QString& fileName) {
        return RunPictureDialog(this, filters, directory, fileName);
    };
    ChooseFont = [this](const TFontRecord& initial) { return RunFontDialog(this, initial); };
    // The leading colons pick the free function; inside the class the plain name is this member,
    // and the lambda would call itself.
    HasH264Encoder = [] { return ::HasH264Encoder(); };
    // A starting value only: the text line for the picture types builds the filter again with the
    // translated word.
    PictureFilter = PictureFilters(QStringLiteral("Bitmaps "));
    CreateControls();
    // The design size, or more where this style's tab bar and group titles need it.
    layout()->activate();
    // Measured before FormCreate, because SetWaterMarkFont raises the text panel's minimum height
    // there. Taken later, a large font's extra height would be part of the design size, and
    // ApplyHeightRule would add it a second time.
    FDesignClientSize = layout()->totalMinimumSize().expandedTo(
        QSize(kClientWidth, VideoSettingsDesignClientHeight));
    RegisterTexts();
    FormCreate();
}

void TFmVideoSettings::CreateControls() {
    PageControl = new QTabWidget(this);
    CreateGeneralPage();
    CreateWaterMarkPage();
    // Enter in a number field is the dialog's (eventFilter).
    for (TSpinEdit* spin : findChildren<TSpinEdit*>()) {
        // The key press goes to whichever of the two has the focus, the spin edit or the line edit
        // inside it, so both are watched. The search runs once, after both pages exist; a number
        // field created later would have to install the filter itself.
        spin->installEventFilter(this);
        spin->Edit()->installEventFilter(this);
    }

    BtnOk = MakeButton(QStringLiteral("Ok"), this);
    BtnCancel = MakeButton(QStringLiteral("Cancel"), this);
    BtnOk->setDefault(true);
    connect(BtnOk, &QPushButton::clicked, this, &TFmVideoSettings::BtnOkClick);
    // Cancel goes straight to reject, so nothing the controls hold reaches CommitVideoSettings.
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* strip = new QHBoxLayout;
    strip->setSpacing(kButtonGap);
    strip->addStretch();
    strip->addWidget(BtnOk);
    strip->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    layout->setSpacing(kStripGap);
    // The stretch gives spare height to the pages, while the button strip keeps its own. The
    // height that ApplyHeightRule adds for a large font thus arrives at the watermark page.
    layout->addWidget(PageControl, 1);
    layout->addLayout(strip);
}

void TFmVideoSettings::CreateGeneralPage() {
    TabGeneral = new QWidget;
    PageControl->addTab(TabGeneral, QStringLiteral("General"));
    GroupBoxGeneral = new QGroupBox(TabGeneral);
    // The codec row sits under the file format; the rows below it move down by one row pitch.
    // Its list reaches the panel's right edge, so that the H.264 row's text shows whole.
    constexpr int codecRow = 40;
    // The Change button is the lowest and rightmost control: it starts at 374, 248 and measures 83
    // by 25, which gives 457 by 273. A control placed beyond that needs a larger panel.
    QWidget* p = PanelOf(GroupBoxGeneral, 374 + kButtonWidth, 208 + codecRow + kButtonHeight);

    LabelFileFormat = MakeLabel(QStringLiteral("File Format:"), p, 10, 12, 100);
    ComboBoxFileFormat = MakeList(FileFormatRows(), p, 112, 8, 250);
    LabelVideoCodec = MakeLabel(QStringLiteral("Video Codec:"), p, 10, 52, 100);
    // The row number is the value that is kept and compared: 0 is the standard codec and 1 is
    // H.264. RegisterTexts renames the rows by these numbers too, so the order must not change.
    ComboBoxVideoCodec = MakeList({QStringLiteral("Standard codec"),
                                   QStringLiteral("H.264 (smaller files that browsers and phones "
                                                  "play)")},
                                  p, 112, 48, 374 + kButtonWidth - 112);
    LabelVideoCodecMissing = MakeLabel(
        QStringLiteral("H.264 needs the libx264 encoder, which the FFmpeg libraries lack."), p, 112,
        72, 340);
    LabelInputFrameRate = MakeLabel(QStringLiteral("Input Frame Rate:"), p, 10, 52 + codecRow, 100);
    ComboBoxVideoRate = MakeList(VideoRateRows(), p, 112, 48 + codecRow, 250);
    LabelFPS = MakeLabel(QStringLiteral("fps"), p, 374, 52 + codecRow, 80);
    LabelOutputFrameSize =
        MakeLabel(QStringLiteral("Output Frame Size:"), p, 10, 92 + codecRow, 100);
    ComboBoxVideoSize = MakeList(VideoSizeRows(), p, 112, 88 + codecRow, 250);
    Label1 = MakeLabel(QStringLiteral(u"非自动会占用较多CPU速度，建议使用自动选项。"), p, 112,
                       112 + codecRow, 340);
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Label1->setPalette(red);
    LabelVideoCodecMissing->setPalette(red);
    // Hidden until VideoCodecRule decides that the missing encoder has to be mentioned. The text
    // shares the red palette made for Label1.
    LabelVideoCodecMissing->setVisible(false);
    LabelLimitSize = MakeLabel(QStringLiteral("Limit File Size:"), p, 10, 133 + codecRow, 100);
    // Ten digits are just enough to type the largest int, 2147483647.
    SpinEditLimitSize = MakeSpin(p, 112, 128 + codecRow, 250, std::numeric_limits<int>::max(), 10);
    LabelMB = MakeLabel(QStringLiteral("MB(0 Unlimit)"), p, 374, 133 + codecRow, 90);
    LabelLimitTime = MakeLabel(QStringLiteral("Limit Video Time:"), p, 10, 174 + codecRow, 100);
    SpinEditLimitTime = MakeSpin(p, 112, 169 + codecRow, 250, std::numeric_limits<int>::max(), 10);
    LabelMin = MakeLabel(QStringLiteral("Min(0 Unlimit)"), p, 374, 174 + codecRow, 90);
    LabelStoreFolder = MakeLabel(QStringLiteral("Store Folder:"), p, 10, 214 + codecRow, 100);
    EditStoreDir = new QLineEdit(p);
    EditStoreDir->setGeometry(112, 210 + codecRow, 250, kControlHeight);
    // The folder changes only through the Change button, so it cannot be mistyped here. The
    // background takes the button colour below to show that the field is not for typing.
    EditStoreDir->setReadOnly(true);
    QPalette face = EditStoreDir->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    EditStoreDir->setPalette(face);
    BtnChange = MakeButton(QStringLiteral("Change..."), p);
    BtnChange->move(374, 208 + codecRow);

    // A buddy receives the focus when its label's shortcut letter is pressed, so the pairs can
    // only be formed once both the label and the control exist.
    const QList<std::pair<QLabel*, QWidget*>> buddies = {
        {LabelFileFormat, ComboBoxFileFormat},    {LabelVideoCodec, ComboBoxVideoCodec},
        {LabelInputFrameRate, ComboBoxVideoRate}, {LabelOutputFrameSize, ComboBoxVideoSize},
        {LabelLimitSize, SpinEditLimitSize},      {LabelLimitTime, SpinEditLimitTime},
        {LabelStoreFolder, EditStoreDir}};
    for (const auto& [label, control] : buddies)
        label->setBuddy(control);

    BtnGeneralDefault = MakeButton(QStringLiteral("Default"), TabGeneral);
    // Starts disabled; GeneralDefaultRule enables it once a value differs from the defaults.
    BtnGeneralDefault->setEnabled(false);
    auto* foot = new QHBoxLayout;
    foot->addWidget(BtnGeneralDefault);
    foot->addStretch();
    auto* layout = new QVBoxLayout(TabGeneral);
    layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    layout->setSpacing(kBorder);
    layout->addWidget(GroupBoxGeneral, 1);
    layout->addLayout(foot);

    // Connected ahead of GeneralDefaultRule on the same signal. Qt runs slots in the order of
    // their connection, so a new file format has already settled the codec row when the default
    // rule reads the controls.
    connect(ComboBoxFileFormat, &QComboBox::currentIndexChanged, this,
            &TFmVideoSettings::VideoCodecRule);
    // Only the user's own choice is remembered, not the classic row a format forces.
    connect(ComboBoxVideoCodec, &QComboBox::activated, this,
            [this](int row) { FChosenCodecRow = row; });
    for (QComboBox* list :
         {ComboBoxFileFormat, ComboBoxVideoCodec, ComboBoxVideoRate, ComboBoxVideoSize})
        connect(list, &QComboBox::currentIndexChanged, this, &TFmVideoSettings::GeneralDefaultRule);
    for (TSpinEdit* spin : {SpinEditLimitSize, SpinEditLimitTime})
        ConnectChange(spin, this, &TFmVideoSettings::GeneralDefaultRule);
    connect(BtnGeneralDefault, &QPushButton::clicked, this,
            &TFmVideoSettings::BtnGeneralDefaultClick);
    connect(BtnChange, &QPushButton::clicked, this, &TFmVideoSettings::BtnChangeClick);
}

void TFmVideoSettings::CreateWaterMarkPage() {
    TabSheetWaterMark = new QWidget;
    PageControl->addTab(TabSheetWaterMark, QStringLiteral("Watermark"));

    // The row numbers 0, 1 and 2 are what the options store as alignment, and they are passed
    // straight to setCurrentIndex. The translated texts are put in by row as well, so the order
    // here is fixed.
    const QStringList horizontal = {QStringLiteral("Left"), QStringLiteral("Center"),
                                    QStringLiteral("Right")};
    const QStringList vertical = {QStringLiteral("Top"), QStringLiteral("Center"),
                                  QStringLiteral("Bottom")};
    // The two groups share one layout.
    struct TGroup {
        QLabel* Horizontal;
        QComboBox* HorList;
        QLabel* Margin1;
        TSpinEdit* HorMargin;
        QLabel* Pixel1;
        QLabel* Vertical;
        QComboBox* VerList;
        QLabel* Margin2;
        TSpinEdit* VerMargin;
        QLabel* Pixel2;
        QLabel* Name;
        QLineEdit* Edit;
        QPushButton* Button;
    };
    // Returns plain pointers by value. The widgets belong to the group's panel, so the TGroup may
    // be dropped as soon as its pointers are copied into the members. The panel is asked for 379 +
    // 83 = 462 by 78 + 21 = 99, before padding.
    auto makeGroup = [&](QGroupBox* group, const QString& nameLabel, const QString& buttonText) {
        QWidget* p =
            PanelOf(group, kBrowseLeft + kButtonWidth, kEditTop + VideoSettingsDesignEditHeight);
        TGroup g;
        g.Horizontal = MakeLabel(QStringLiteral("Horizontal:"), p, 10, 14, 68);
        g.HorList = MakeList(horizontal, p, 80, 10, 90);
        g.Margin1 = MakeLabel(QStringLiteral("Margin:"), p, 200, 14, 48);
        g.HorMargin = MakeSpin(p, 250, 9, 82, kMaxMargin, 5);
        g.Pixel1 = MakeLabel(QStringLiteral("Pixels"), p, 342, 14, 60);
        g.Vertical = MakeLabel(QStringLiteral("Vertical:"), p, 10, 48, 68);
        g.VerList = MakeList(vertical, p, 80, 44, 90);
        g.Margin2 = MakeLabel(QStringLiteral("Margin:"), p, 200, 48, 48);
        g.VerMargin = MakeSpin(p, 250, 43, 82, kMaxMargin, 5);
        g.Pixel2 = MakeLabel(QStringLiteral("Pixels"), p, 342, 48, 60);
        g.Name = MakeLabel(nameLabel, p, 10, 82, 68);
        g.Edit = new QLineEdit(p);
        g.Edit->setGeometry(80, kEditTop, kEditRight - 80, VideoSettingsDesignEditHeight);
        g.Button = MakeButton(buttonText, p);
        // Two pixels up centres the button, 25 high, on the edit, 21 high: 76 + 12.5 and 78 + 10.5
        // both give 88.5. This holds for the design height; a taller edit grows downwards only.
        g.Button->move(kBrowseLeft, kEditTop - 2);
        g.Horizontal->setBuddy(g.HorList);
        g.Margin1->setBuddy(g.HorMargin);
        g.Vertical->setBuddy(g.VerList);
        g.Margin2->setBuddy(g.VerMargin);
        g.Name->setBuddy(g.Edit);
        return g;
    };

    GroupBoxImage = new QGroupBox(QStringLiteral("Image Watermark"), TabSheetWaterMark);
    // A fixed height here, together with the stretch on the text group below, sends the dialog's
    // extra height to the text watermark, whose edit is the one that grows.
    GroupBoxImage->setFixedHeight(kImageGroupHeight);
    const TGroup image =
        makeGroup(GroupBoxImage, QStringLiteral("File Name:"), QStringLiteral("Browse..."));
    LabelImageHorizontal = image.Horizontal;
    ComboBoxImageHorizontal = image.HorList;
    LabelMargin1 = image.Margin1;
    SpinEditImageHorizontalMargin = image.HorMargin;
    LabelPixel1 = image.Pixel1;
    LabelImageVertical = image.Vertical;
    ComboBoxImageVertical = image.VerList;
    LabelMargin2 = image.Margin2;
    SpinEditImageVerticalMargin = image.VerMargin;
    LabelPixel2 = image.Pixel2;
    LabelWaterMarkImage = image.Name;
    EditWaterMarkImage = image.Edit;
    BtnBrowse = image.Button;

    GroupBoxText = new QGroupBox(QStringLiteral("Text Watermark"), TabSheetWaterMark);
    const TGroup text = makeGroup(GroupBoxText, QStringLiteral("Text:"), QStringLiteral("Font..."));
    LabelTextHorizontal = text.Horizontal;
    ComboBoxTextHorizontal = text.HorList;
    LabelMargin3 = text.Margin1;
    SpinEditTextHorizontalMargin = text.HorMargin;
    LabelPixel3 = text.Pixel1;
    LabelTextVertical = text.Vertical;
    ComboBoxTextVertical = text.VerList;
    LabelMargin4 = text.Margin2;
    SpinEditTextVerticalMargin = text.VerMargin;
    LabelPixel4 = text.Pixel2;
    LabelWaterMarkText = text.Name;
    EditWaterMarkText = text.Edit;
    BtnFont = text.Button;
    // The panel made by PanelOf, kept because SetWaterMarkFont has to raise its minimum height
    // along with the edit's.
    FTextPanel = EditWaterMarkText->parentWidget();

    BtnDefaultWaterMark = MakeButton(QStringLiteral("Default"), TabSheetWaterMark);
    BtnDefaultWaterMark->setEnabled(false);
    BtnPreviewWaterMark = MakeButton(QStringLiteral("Preview"), TabSheetWaterMark);
    auto* foot = new QHBoxLayout;
    foot->addWidget(BtnDefaultWaterMark);
    foot->addStretch();
    foot->addWidget(BtnPreviewWaterMark);
    auto* layout = new QVBoxLayout(TabSheetWaterMark);
    layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    layout->setSpacing(kBorder);
    layout->addWidget(GroupBoxImage);
    layout->addWidget(GroupBoxText, 1);
    layout->addLayout(foot);

    // Both groups feed one rule, since one Default button serves them. The watermark font has no
    // signal of its own, so code that changes it calls the rule itself.
    for (QComboBox* list : {ComboBoxImageHorizontal, ComboBoxImageVertical, ComboBoxTextHorizontal,
                            ComboBoxTextVertical})
        connect(list, &QComboBox::currentIndexChanged, this,
                &TFmVideoSettings::WaterMarkDefaultRule);
    for (TSpinEdit* spin : {SpinEditImageHorizontalMargin, SpinEditImageVerticalMargin,
                            SpinEditTextHorizontalMargin, SpinEditTextVerticalMargin})
        ConnectChange(spin, this, &TFmVideoSettings::WaterMarkDefaultRule);
    for (QLineEdit* edit : {EditWaterMarkImage, EditWaterMarkText})
        connect(edit, &QLineEdit::textChanged, this, &TFmVideoSettings::WaterMarkDefaultRule);
    connect(BtnDefaultWaterMark, &QPushButton::clicked, this,
            &TFmVideoSettings::BtnDefaultWaterMarkClick);
    connect(BtnBrowse, &QPushButton::clicked, this, &TFmVideoSettings::BtnBrowseClick);
    connect(BtnFont, &QPushButton::clicked, this, &TFmVideoSettings::BtnFontClick);
    connect(BtnPreviewWaterMark, &QPushButton::clicked, this,
            &TFmVideoSettings::BtnPreviewWaterMarkClick);
}

void TFmVideoSettings::RegisterTexts() {
    // A line joins a key and its English text to the place that receives the translation. The
    // places are mostly controls, so these must exist by now; Into fills a string that a click
    // handler shows later. Registering shows nothing by itself: callers run ApplyLanguage after
    // construction.
    AddTextLines(
        FTexts, TTextStage::SettingsDialog,
        {
            {u"MainWindow\\Button\\Settings\\Settings", u"Settings", WindowTitleOf(this)},
            {u"MainWindow\\Button\\Settings\\General", u"General",
             TabTextOf(PageControl, TabGeneral)},
            {u"MainWindow\\Button\\Settings\\General\\FileFormat", u"File Format:",
             TextOf(LabelFileFormat)},
            {u"MainWindow\\Button\\Settings\\General\\VideoCodec", u"Video Codec:",
             TextOf(LabelVideoCodec)},
            {u"MainWindow\\Button\\Settings\\General\\VideoCodec\\NoH264Encoder",
             u"H.264 needs the libx264 encoder, which the FFmpeg libraries lack.",
             TextOf(LabelVideoCodecMissing)},
            {u"MainWindow\\Button\\Settings\\General\\InputFrameRate", u"Input Frame Rate:",
             TextOf(LabelInputFrameRate)},
            {u"MainWindow\\Button\\Settings\\General\\fps", u"fps", TextOf(LabelFPS)},
            {u"MainWindow\\Button\\Settings\\General\\OutputFrameSize", u"Output Frame Size:",
             TextOf(LabelOutputFrameSize)},
            {u"MainWindow\\Button\\Settings\\General\\LimitFileSize", u"Limit File Size:",
             TextOf(LabelLimitSize)},
            {u"MainWindow\\Button\\Settings\\General\\LimitVideoTime", u"Limit Video Time:",
             TextOf(LabelLimitTime)},
            {u"MainWindow\\Button\\Settings\\General\\MB(0Unlimit)", u"MB(0 Unlimit)",
             TextOf(LabelMB)},
            {u"MainWindow\\Button\\Settings\\General\\Min(0Unlimit)", u"Min(0 Unlimit)",
             TextOf(LabelMin)},
            {u"MainWindow\\Button\\Settings\\General\\StoreFolder", u"Store Folder:",
             TextOf(LabelStoreFolder)},
            {u"MainWindow\\Button\\Settings\\General\\Change", u"Change...", TextOf(BtnChange)},
            {u"MainWindow\\Button\\Settings\\General\\Change\\PleaseSelectFolder",
             u"Please select a folder where the program should keep your videos.",
             Into(StoreFolderStr)},

            {u"MainWindow\\Button\\Settings\\Watermark", u"Watermark",
             TabTextOf(PageControl, TabSheetWaterMark)},
            {u"MainWindow\\Button\\Settings\\Watermark\\ImageWatermark", u"Image Watermark",
             TitleOf(GroupBoxImage)},
            {u"MainWindow\\Button\\Settings\\Watermark\\Horizontal", u"Horizontal:",
             TextOf(LabelImageHorizontal)},
            {u"MainWindow\\Button\\Settings\\Watermark\\Vertical", u"Vertical:",
             TextOf(LabelImageVertical)},
            {u"MainWindow\\Button\\Settings\\Watermark\\Margin", u"Margin:", TextOf(LabelMargin1)},
            {u"MainWindow\\Button\\Settings\\Watermark\\Pixels", u"Pixels", TextOf(LabelPixel1)},
            {u"MainWindow\\Button\\Settings\\Watermark\\FileName", u"File Name:",
             TextOf(LabelWaterMarkImage)},
            {u"MainWindow\\Button\\Settings\\Watermark\\Browse", u"Browse...", TextOf(BtnBrowse)},
            {u"MainWindow\\Button\\Settings\\Watermark\\Browse\\Bitmaps", u"Bitmaps ",
             [this](const QString& text) { PictureFilter = PictureFilters(text); }},
            {u"MainWindow\\Button\\Settings\\Watermark\\TheImageWatermarkFileDoseNotExists",
             u"The image watermark file dose not exists.", Into(ImageFileNotExistsMsg)},
            {u"MainWindow\\Button\\Settings\\Watermark\\TheImageWatermarkFileIsNotAPicture",
             u"The image watermark file is not a picture that can be read (BMP, PNG, JPEG).",
             Into(ImageFileNotPictureMsg)},
            {u"MainWindow\\Button\\Settings\\Watermark\\TextWatermark", u"Text Watermark",
             TitleOf(GroupBoxText)},
            {u"MainWindow\\Button\\Settings\\Watermark\\Text", u"Text:",
             TextOf(LabelWaterMarkText)},
            {u"MainWindow\\Button\\Settings\\Watermark\\Font", u"Font...", TextOf(BtnFont)},
            {u"MainWindow\\Button\\Settings\\Watermark\\Preview", u"Preview",
             TextOf(BtnPreviewWaterMark)},
        },
        [this](const TTextTable& t) {
            // List rows keep the row that was selected; their signals stay quiet meanwhile.
            {
                // Row 0 and row 1 are renamed in place, so the codec being edited survives a
                // change of language, unlike the alignments further down.
                const int selected = ComboBoxVideoCodec->currentIndex();
                const QSignalBlocker block(ComboBoxVideoCodec);
                ComboBoxVideoCodec->setItemText(
                    0, t.Text(u"MainWindow\\Button\\Settings\\General\\VideoCodec\\Classic",
                              u"Standard codec"_s));
                ComboBoxVideoCodec->setItemText(
                    1, t.Text(u"MainWindow\\Button\\Settings\\General\\VideoCodec\\H264",
                              u"H.264 (smaller files that browsers and phones play)"_s));
                ComboBoxVideoCodec->setCurrentIndex(selected);
            }
            {
                const int selected = ComboBoxVideoSize->currentIndex();
                const QSignalBlocker block(ComboBoxVideoSize);
                ComboBoxVideoSize->setItemText(
                    0, t.Text(u"MainWindow\\Button\\Settings\\General\\Auto", u"Auto"_s));
                ComboBoxVideoSize->setCurrentIndex(selected);
            }
            // The table names one margin label and one pixel label; the others copy their text
            // here. This needs the lines above to have been applied before this function runs.
            for (QLabel* copy : {LabelMargin2, LabelMargin3, LabelMargin4})
                copy->setText(LabelMargin1->text());
            for (QLabel* copy : {LabelPixel2, LabelPixel3, LabelPixel4})
                copy->setText(LabelPixel1->text());
            LabelTextHorizontal->setText(LabelImageHorizontal->text());
            LabelTextVertical->setText(LabelImageVertical->text());

            // The alignment lists show the saved alignments again, not what was being edited.
            const TOptions& o = FSettings.Values();
            const QString center =
                t.Text(u"MainWindow\\Button\\Settings\\Watermark\\Center", u"Center"_s);
            {
                const QSignalBlocker block(ComboBoxImageHorizontal);
                SetRowTexts(
                    ComboBoxImageHorizontal,
                    {t.Text(u"MainWindow\\Button\\Settings\\Watermark\\Left", u"Left"_s), center,
                     t.Text(u"MainWindow\\Button\\Settings\\Watermark\\Right", u"Right"_s)});
            }
            // Outside the blocker on purpose: only the renaming is silent, while a real change of
            // row still reaches the default rule.
            ComboBoxImageHorizontal->setCurrentIndex(o.WMark_ImageHorAlign);
            {
                const QSignalBlocker block(ComboBoxImageVertical);
                SetRowTexts(
                    ComboBoxImageVertical,
                    {t.Text(u"MainWindow\\Button\\Settings\\Watermark\\Top", u"Top"_s), center,
                     t.Text(u"MainWindow\\Button\\Settings\\Watermark\\Bottom", u"Bottom"_s)});
            }
            ComboBoxImageVertical->setCurrentIndex(o.WMark_ImageVerAlign);
            // The text lists take over the rows the image lists have just received, so the words
            // are looked up once. The rebuild loses their selection, which is why both rows have
            // to be set again right after it.
            AssignRows(ComboBoxTextHorizontal, RowTexts(ComboBoxImageHorizontal));
            AssignRows(ComboBoxTextVertical, RowTexts(ComboBoxImageVertical));
            ComboBoxTextHorizontal->setCurrentIndex(o.WMark_TextHorAlign);
            ComboBoxTextVertical->setCurrentIndex(o.WMark_TextVerAlign);

            BtnGeneralDefault->setText(PublicTexts.Default);
            BtnDefaultWaterMark->setText(PublicTexts.Default);
            BtnOk->setText(PublicTexts.Ok);
            BtnCancel->setText(PublicTexts.Cancel);
            // A selection may have changed with the lists' rows.
            WaterMarkDefaultRule();
        });
}

// Loads the stored options into the controls. The rules are already connected and run on
// half-loaded values meanwhile; that does no harm because they only switch buttons and notes, and
// a direct call after each group of values settles the result.
void TFmVideoSettings::FormCreate() {
    const TOptions& o = FSettings.Values();
    const TVideoSettingsValues v = VideoSettingsFromOptions(o);
    // 1 to 4.
    FChosenCodecRow = v.VideoCodecRow;
    // A changed format row fires VideoCodecRule, which reads FChosenCodecRow; with that still
    // unset, the rule would select the wrong codec row. Hence the stored row goes in first.
    ComboBoxFileFormat->setCurrentIndex(v.FileFormatRow);
    // Called directly as well, because setCurrentIndex raises no signal when the format row is
    // already the current one, for instance row 0.
    VideoCodecRule();
    ComboBoxVideoRate->setCurrentIndex(v.VideoRateRow);
    ComboBoxVideoSize->setCurrentIndex(v.VideoSizeRow);
    SpinEditLimitSize->SetValue(int(v.LimitSize));
    SpinEditLimitTime->SetValue(int(v.LimitTime));
    EditStoreDir->setText(v.StoreDir);
    // 5.
    GeneralDefaultRule();
    // 6.
    ComboBoxImageHorizontal->setCurrentIndex(v.Image.HorAlign);
    ComboBoxImageVertical->setCurrentIndex(v.Image.VerAlign);
    SpinEditImageHorizontalMargin->SetValue(int(v.Image.HorMargin));
    SpinEditImageVerticalMargin->SetValue(int(v.Image.VerMargin));
    EditWaterMarkImage->setText(v.ImageFileName);
    ComboBoxTextHorizontal->setCurrentIndex(v.Text.HorAlign);
    ComboBoxTextVertical->setCurrentIndex(v.Text.VerAlign);
    SpinEditTextHorizontalMargin->SetValue(int(v.Text.HorMargin));
    SpinEditTextVerticalMargin->SetValue(int(v.Text.VerMargin));
    EditWaterMarkText->setText(v.TextStr);
    // 7. The edit shows the text as it will be drawn.
    TFontRecord font;
    {
        // The program's font record is shared, so it is prepared and copied inside this block. The
        // controls are then filled from the local copy, after the lock is released.
        const auto lock = LockWatermarkFields();
        std::optional<TFontRecord>& watermarkFont = FProgram.WatermarkFont;
        // Nothing may have set the font yet. The menu font then serves as the base into which the
        // stored font text is read.
        if (!watermarkFont)
            watermarkFont = TFontRecord::MenuFont();
        TextToFont(*watermarkFont, o.WMark_TextFontInfo);
        font = *watermarkFont;
    }
    // Must come before the height rule, which reads the edit's height as this call leaves it.
    SetWaterMarkFont(font);
    // 8.
    ApplyHeightRule(true);
    // 9.
    WaterMarkDefaultRule();
    // 10.
    PageControl->setCurrentWidget(TabGeneral);
}

// A snapshot of what the controls show now, saved or not and not checked. It is taken afresh for
// each use, so the default rules, the preview and OK cannot work from different copies.
TVideoSettingsValues TFmVideoSettings::Values() const {
    TVideoSettingsValues v;
    v.FileFormatRow = ComboBoxFileFormat->currentIndex();
    v.VideoCodecRow = ComboBoxVideoCodec->currentIndex();
    v.VideoRateRow = ComboBoxVideoRate->currentIndex();
    v.VideoSizeRow = ComboBoxVideoSize->currentIndex();
    v.LimitSize = SpinEditLimitSize->Value();
    v.LimitTime = SpinEditLimitTime->Value();
    v.StoreDir = EditStoreDir->text();
    v.Image = {ComboBoxImageHorizontal->currentIndex(), ComboBoxImageVertical->currentIndex(),
               SpinEditImageHorizontalMargin->Value(), SpinEditImageVerticalMargin->Value()};
    v.ImageFileName = EditWaterMarkImage->text();
    v.Text = {ComboBoxTextHorizontal->currentIndex(), ComboBoxTextVertical->currentIndex(),
              SpinEditTextHorizontalMargin->Value(), SpinEditTextVerticalMargin->Value()};
    v.TextStr = EditWaterMarkText->text();
    // Taken from the record and not read back from the edit, whose font and palette are only
    // derived from it.
    v.TextFont = FWaterMarkFont;
    return v;
}

// The label's own font in the window text colour is the default watermark font. The Default button
// sets it and the default rule compares with it; both have to use this function, or the button
// would stay enabled after its own click.
TFontRecord TFmVideoSettings::LabelFontRecord() const {
    // The colour passed here is a filler; the next line replaces it with the system colour
    // constant, which a QColor could not express.
    TFontRecord font = TFontRecord::FromQFont(LabelWaterMarkText->font(), QColor());
    font.Color = TFontRecord::clWindowText;
    return font;
}

// The one place where the font changes, so that the record, the edit's look and the heights stay
// together. It leaves the dialog's own size alone: a caller follows it with ApplyHeightRule.
void TFmVideoSettings::SetWaterMarkFont(const TFontRecord& font) {
    FWaterMarkFont = font;
    EditWaterMarkText->setFont(font.ToQFont());
    QPalette palette = EditWaterMarkText->palette();
    palette.setColor(QPalette::Text, font.ToQColor());
    EditWaterMarkText->setPalette(palette);
    // The edit is as high as its font needs, never lower than the design.
    const int editHeight =
        std::max(VideoSettingsDesignEditHeight, EditWaterMarkText->sizeHint().height());
    // Set only after the font, on which the size hint depends. With a hint of 40 the edit becomes
    // 40 high and the panel at least 78 + 40 + 4 = 122; at the design height of 21 it is 103.
    EditWaterMarkText->setFixedHeight(editHeight);
    FTextPanel->setMinimumHeight(kEditTop + editHeight + kPanelPadding);
}

// Sizes the dialog for the edit's present height. With a design height of 400, an edit of 60, a
// screen of 1080 and a frame of 30, the client gets 60 + 379 = 439, well under the limit of 1080 -
// 60 - 30 = 990. Without a screen there is no limit and no move.
void TFmVideoSettings::ApplyHeightRule(bool limitToScreen) {
    const QScreen* s = screen();
    const QRect screenRect = s ? s->geometry() : QRect(0, 0, 0, 0);
    const int frameHeight = frameGeometry().height() - geometry().height();
    const int client =
        VideoSettingsClientHeight(EditWaterMarkText->height(), FDesignClientSize.height(),
                                  screenRect.height(), frameHeight, limitToScreen && s);
    // The fixed size keeps the user from resizing the window, so this function has to run again
    // whenever the edit's height changes.
    setFixedSize(FDesignClientSize.width(), client);
    // Only the vertical place changes. When the limit is off, as after the Default button, the
    // window stays where the user has it; on opening, showEvent places it anew in any case.
    if (limitToScreen && s)
        move(x(), CentredTop(screenRect.y(), screenRect.height(), client + frameHeight));
}

void TFmVideoSettings::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Placed on the first show only, so a window hidden and shown again stays where it was.
    if (FCentred)
        return;
    FCentred = true;
    // Centred over the window that opened it, kept on its screen.
    const QSize outer = frameGeometry().size();
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    // The owner's screen counts, not the dialog's own, which may still be a different one before
    // the window is moved.
    const QScreen* s = owner ? owner->screen() : screen();
    const QRect area = s ? s->availableGeometry() : QRect();
    // A hidden owner gives no useful place, so the middle of the screen's free area serves
    // instead.
    const QRect over = owner && owner->isVisible() ? owner->frameGeometry() : area;
    QPoint topLeft(over.x() + (over.width() - outer.width()) / 2,
                   over.y() + (over.height() - outer.height()) / 2);
    if (!area.isEmpty()) {
        // QRect::right() is the last pixel inside, hence the + 1: in an area 1920 wide from 0, a
        // window 514 wide may start at 1919 + 1 - 514 = 1406 at most. The inner max covers a
        // window larger than the area: std::clamp needs its upper bound not below the lower, and
        // the window then lines up with the left edge. The same holds for the height.
        topLeft.setX(std::clamp(topLeft.x(), area.left(),
                                std::max(area.left(), area.right() + 1 - outer.width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(),
                                std::max(area.top(), area.bottom() + 1 - outer.height())));
    }
    move(topLeft);
}

// Enter in a number field presses OK at once, with the number as typed: the field keeps its
// range only when it is left, and would otherwise put the number back before OK reads it.
bool TFmVideoSettings::eventFilter(QObject* watched, QEvent* e) {
    // The cast proves that the watched object is a widget, which the static_cast to QWidget
    // further down depends on.
    if (e->type() == QEvent::KeyPress && qobject_cast<QWidget*>(watched)) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        auto* spin = qobject_cast<TSpinEdit*>(watched);
        // With the focus in the inner line edit, the spin edit is its parent. Other widgets give
        // null here, and their keys go on to the base class.
        if (!spin)
            spin = qobject_cast<TSpinEdit*>(static_cast<QWidget*>(watched)->parentWidget());
        if (spin && (key == Qt::Key_Return || key == Qt::Key_Enter) && BtnOk->isEnabled()) {
            BtnOk->click();
            // Swallows the key: passed on, it would reach the spin edit and could press the
            // default button a second time. By now BtnOkClick has run to its end and may have
            // closed the dialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TFmVideoSettings::GeneralDefaultRule() {
    const TVideoSettingsValues v = Values();
    BtnGeneralDefault->setEnabled(GeneralDiffersFromDefault(v));
    // Row 0 is the automatic size; the warning about processor load shows for the other rows.
    Label1->setVisible(v.VideoSizeRow > 0);
}

// Works from the row the user chose, not the row now shown. If the user picks H.264 (1) and then a
// format that forces row 0, FChosenCodecRow stays 1, and a format that allows H.264 brings it
// back.
void TFmVideoSettings::VideoCodecRule() {
    // An empty HasH264Encoder counts as no encoder; calling an empty std::function would throw.
    const TVideoCodecListState state = VideoCodecListState(
        ComboBoxFileFormat->currentIndex(), FChosenCodecRow, HasH264Encoder && HasH264Encoder());
    // Setting the row here raises currentIndexChanged but not activated, so the default rule hears
    // of it while the remembered choice stays untouched.
    ComboBoxVideoCodec->setCurrentIndex(state.Row);
    ComboBoxVideoCodec->setEnabled(state.Enabled);
    LabelVideoCodecMissing->setVisible(state.ShowMissingEncoder);
}

void TFmVideoSettings::WaterMarkDefaultRule() {
    BtnDefaultWaterMark->setEnabled(WaterMarkDiffersFromDefault(Values(), LabelFontRecord()));
}

// Resets the remembered codec first, or VideoCodecRule would put the old choice back. The store
// folder is left as it is. The rate has its own default row, while the other lists go to row 0.
void TFmVideoSettings::BtnGeneralDefaultClick() {
    FChosenCodecRow = 0;
    ComboBoxFileFormat->setCurrentIndex(0);
    // Needed even after the row was set: when the format was at row 0 already, no signal came, and
    // the codec list would still show the old choice.
    VideoCodecRule();
    ComboBoxVideoRate->setCurrentIndex(DefaultVideoRateRow);
    ComboBoxVideoSize->setCurrentIndex(0);
    SpinEditLimitSize->SetValue(0);
    SpinEditLimitTime->SetValue(0);
    GeneralDefaultRule();
}

void TFmVideoSettings::BtnChangeClick() {
    const QString current = EditStoreDir->text();
    // A folder that has been removed since is not offered as the start; the dialog then gets an
    // empty start. The text in the field stays unless a folder is chosen.
    const QString start = !current.isEmpty() && QFileInfo(current).isDir() ? current : QString();
    if (const std::optional<QString> folder = ChooseFolder(StoreFolderStr, start))
        EditStoreDir->setText(*folder);
}

void TFmVideoSettings::BtnDefaultWaterMarkClick() {
    for (QComboBox* list : {ComboBoxImageHorizontal, ComboBoxImageVertical, ComboBoxTextHorizontal,
                            ComboBoxTextVertical})
        list->setCurrentIndex(0);
    for (TSpinEdit* spin : {SpinEditImageHorizontalMargin, SpinEditImageVerticalMargin,
                            SpinEditTextHorizontalMargin, SpinEditTextVerticalMargin})
        spin->SetValue(0);
    // Clearing the edits fires the default rule while the old font is still in place, so the
    // button's state is right only after the last call below.
    EditWaterMarkImage->clear();
    EditWaterMarkText->clear();
    SetWaterMarkFont(LabelFontRecord());
    // Shrinks the window back to the design without the screen limit, and so without moving it
    // under the user's pointer.
    ApplyHeightRule(false);
    WaterMarkDefaultRule();
}

void TFmVideoSettings::BtnBrowseClick() {
    // Splits the current text into a directory and a file name, so that the picture dialog opens
    // at the present choice.
    const TPictureDialogStart start = PictureDialogStart(EditWaterMarkImage->text());
    if (const std::optional<QString> file =
            ChoosePicture(PictureFilter, start.Directory, start.FileName))
        EditWaterMarkImage->setText(*file);
}

void TFmVideoSettings::BtnFontClick() {
    const std::optional<TFontRecord> font = ChooseFont(FWaterMarkFont);
    if (!font)
        return;
    // The same order as on loading: font, height, default rule. The rule is called directly
    // because a new font changes neither the text nor a list.
    SetWaterMarkFont(*font);
    ApplyHeightRule(true);
    WaterMarkDefaultRule();
}

// Draws from the controls as they stand, so the user can judge a watermark before saving it. On an
// error the message names the trouble and the focus goes to the file name, which is on the page
// already showing.
void TFmVideoSettings::BtnPreviewWaterMarkClick() {
    const TVideoSettingsValues v = Values();
    const TWatermarkPreviewPicture preview = DrawWatermarkPreview(v);
    switch (preview.Error) {
    case TWatermarkPreviewPicture::ImageFileMissing:
        ShowMessageBox(this, QString::fromLatin1(kTitle), ImageFileNotExistsMsg,
                       QMessageBox::Warning);
        EditWaterMarkImage->setFocus();
        return;
    case TWatermarkPreviewPicture::ImageFileUnreadable:
        ShowMessageBox(this, QString::fromLatin1(kTitle),
                       ImageFileNotPictureMsg + u'\n' + QDir::toNativeSeparators(v.ImageFileName),
                       QMessageBox::Warning);
        EditWaterMarkImage->setFocus();
        return;
    case TWatermarkPreviewPicture::None:
        break;
    }
    // exec runs its own event loop, in which this dialog and its children may be destroyed. The
    // QPointer then turns null and the delete does nothing, where a plain pointer would be freed
    // twice.
    QPointer<TWatermarkPreview> window = new TWatermarkPreview(this);
    // The button's text is already translated, so the window needs no text line of its own.
    window->setWindowTitle(BtnPreviewWaterMark->text());
    window->SetPicture(preview.Picture);
    window->exec();
    delete window;
}

void TFmVideoSettings::BtnOkClick() {
    // 1.
    // A file that is not a picture would be left out of every recording.
    const QString imageFile = EditWaterMarkImage->text();
    if (!imageFile.isEmpty()) {
        QString problem;
        // Also refuses a folder, which exists but is no file. An empty name passes, as it means no
        // image watermark.
        if (!QFileInfo(imageFile).isFile())
            problem = ImageFileNotExistsMsg;
        else if (QImage(imageFile).isNull())
            problem = ImageFileNotPictureMsg + u'\n' + QDir::toNativeSeparators(imageFile);
        if (!problem.isEmpty()) {
            ShowMessageBox(this, QString::fromLatin1(kTitle), problem, QMessageBox::Warning);
            // The page is brought forward before the focus is set, since a field on a hidden page
            // cannot be shown with the focus. The store folder check does the same with its page.
            PageControl->setCurrentWidget(TabSheetWaterMark);
            EditWaterMarkImage->setFocus();
            return;
        }
    }
    // A store folder that cannot take recordings would fail every start.
    if (const QString problem = StoreFolderProblem(EditStoreDir->text()); !problem.isEmpty()) {
        ShowMessageBox(this, QString::fromLatin1(kTitle), problem, QMessageBox::Warning);
        PageControl->setCurrentWidget(TabGeneral);
        EditStoreDir->setFocus();
        return;
    }
    // 2, 3. A file that cannot be written leaves the record as it was and the dialog open.
    const QString error = CommitVideoSettings(Values(), FSettings, FProgram.WatermarkFont);
    // An empty text means success. In the other case the method returns before ApplyLanguage,
    // which would reset the alignment lists to the saved ones and lose the user's choices.
    if (!error.isEmpty()) {
        ShowMessageBox(this, QString::fromLatin1(kTitle), error, QMessageBox::Warning);
        return;
    }
    // 4, 5.
    ApplyLanguage();
    // Last, so that the dialog closes only after the checks have passed, the settings are
    // committed and the language is applied again.
    accept();
}

// Runs the dialog and returns when it is closed. ApplyLanguage comes after the constructor, which
// registers the texts it has to fill, and before exec, so that the dialog first appears
// translated. The QPointer covers an owner destroyed while the dialog is open, which takes the
// dialog with it.
void ShowVideoSettingsDialog(QWidget* owner, TSettingsStore& settings, TRuntimeValues& program) {
    QPointer<TFmVideoSettings> dialog = new TFmVideoSettings(settings, program, owner);
    ApplyLanguage();
    dialog->exec();
    delete dialog;
}

#pragma once

#include "lang/text_registration.h"
#include "options/font_record.h"
#include "settings/video_settings_values.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TSpinEdit;

// The settings dialog: output format, frame rate, frame size, limits and store folder on the
// General page, the image and text watermarks on the Watermark page. It edits copies of the
// settings; OK commits them (CommitVideoSettings), Cancel leaves everything as it was. The
// settings, the program's values and the owner outlive it. UI thread only.
class TSettingsStore;
struct TRuntimeValues;

class TFmVideoSettings : public QDialog {
    Q_OBJECT
public:
    TFmVideoSettings(TSettingsStore& settings, TRuntimeValues& program, QWidget* parent = nullptr);

    // What the controls hold, spin values as typed.
    TVideoSettingsValues Values() const;
    // The font of the text watermark's edit, with its colour.
    const TFontRecord& WaterMarkFont() const { return FWaterMarkFont; }

    // The platform dialogs, replaceable so that tests need no clicks. Each returns nothing
    // when the user cancels.
    // Folder browser: prompt, start folder (may be empty).
    std::function<std::optional<QString>(const QString& prompt, const QString& start)> ChooseFolder;
    // Picture dialog: filters, start folder and proposed name (either may be empty).
    std::function<std::optional<QString>(const QStringList& filters, const QString& directory,
                                         const QString& fileName)>
        ChoosePicture;
    // Font dialog with colour.
    std::function<std::optional<TFontRecord>(const TFontRecord& initial)> ChooseFont;
    // Whether the FFmpeg libraries have the H.264 encoder; asked whenever the format changes.
    std::function<bool()> HasH264Encoder;

    QTabWidget* PageControl;
    QWidget* TabGeneral;
    QGroupBox* GroupBoxGeneral;
    QLabel* LabelFileFormat;
    QComboBox* ComboBoxFileFormat;
    QLabel* LabelVideoCodec;
    QComboBox* ComboBoxVideoCodec;
    QLabel* LabelVideoCodecMissing; // red: why H.264 cannot be chosen
    QLabel* LabelInputFrameRate;
    QComboBox* ComboBoxVideoRate;
    QLabel* LabelFPS;
    QLabel* LabelOutputFrameSize;
    QComboBox* ComboBoxVideoSize;
    QLabel* Label1;
    QLabel* LabelLimitSize;
    TSpinEdit* SpinEditLimitSize;
    QLabel* LabelMB;
    QLabel* LabelLimitTime;
    TSpinEdit* SpinEditLimitTime;
    QLabel* LabelMin;
    QLabel* LabelStoreFolder;
    QLineEdit* EditStoreDir;
    QPushButton* BtnChange;
    QPushButton* BtnGeneralDefault;

    QWidget* TabSheetWaterMark;
    QGroupBox* GroupBoxImage;
    QLabel* LabelImageHorizontal;
    QComboBox* ComboBoxImageHorizontal;
    QLabel* LabelMargin1;
    TSpinEdit* SpinEditImageHorizontalMargin;
    QLabel* LabelPixel1;
    QLabel* LabelImageVertical;
    QComboBox* ComboBoxImageVertical;
    QLabel* LabelMargin2;
    TSpinEdit* SpinEditImageVerticalMargin;
    QLabel* LabelPixel2;
    QLabel* LabelWaterMarkImage;
    QLineEdit* EditWaterMarkImage;
    QPushButton* BtnBrowse;
    QGroupBox* GroupBoxText;
    QLabel* LabelTextHorizontal;
    QComboBox* ComboBoxTextHorizontal;
    QLabel* LabelMargin3;
    TSpinEdit* SpinEditTextHorizontalMargin;
    QLabel* LabelPixel3;
    QLabel* LabelTextVertical;
    QComboBox* ComboBoxTextVertical;
    QLabel* LabelMargin4;
    TSpinEdit* SpinEditTextVerticalMargin;
    QLabel* LabelPixel4;
    QLabel* LabelWaterMarkText;
    QLineEdit* EditWaterMarkText;
    QPushButton* BtnFont;
    QPushButton* BtnDefaultWaterMark;
    QPushButton* BtnPreviewWaterMark;

    QPushButton* BtnOk;
    QPushButton* BtnCancel;

    // Set by ApplyLanguage.
    QString StoreFolderStr;
    QString ImageFileNotExistsMsg;
    QString ImageFileNotPictureMsg;
    QStringList PictureFilter;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CreateControls();
    void CreateGeneralPage();
    void CreateWaterMarkPage();
    void RegisterTexts();
    void FormCreate();
    void LayoutPages();
    void SetWaterMarkFont(const TFontRecord& font);
    void ApplyHeightRule(bool limitToScreen);

    void GeneralDefaultRule();
    void VideoCodecRule();
    void WaterMarkDefaultRule();
    void BtnGeneralDefaultClick();
    void BtnChangeClick();
    void BtnDefaultWaterMarkClick();
    void BtnBrowseClick();
    void BtnFontClick();
    void BtnPreviewWaterMarkClick();
    void BtnOkClick();

    // The default watermark font: LabelWaterMarkText's font as the main window makes its own.
    TFontRecord LabelFontRecord() const;

    TTextRegistration FTexts;
    TSettingsStore& FSettings;
    TRuntimeValues& FProgram;
    TFontRecord FWaterMarkFont;
    int FChosenCodecRow = 0; // kept while a format without H.264 shows the classic row
    QWidget* FTextPanel = nullptr;
    QSize FDesignClientSize;
    bool FCentred = false;
};

// Creates the settings dialog owned by `owner`, applies the texts, shows it modally and
// destroys it. The settings and their file are up to date when it returns. UI thread.
void ShowVideoSettingsDialog(QWidget* owner, TSettingsStore& settings, TRuntimeValues& program);

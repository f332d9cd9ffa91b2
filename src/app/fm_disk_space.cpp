/*
 * Shows the rows from MakeDiskSpaceRows in a two-column list and writes the picked folder to the
 * options. The constructor places the controls by fixed arithmetic and then calls FormCreate,
 * which fills the list and selects the current store folder. BtnOkClick closes the dialog only
 * once the folder exists; Cancel and the close box leave the options as they were.
 */
#include "app/fm_disk_space.h"

#include "app/disk_space_rows.h"
#include "options/options.h"
#include "platform/file_system.h"
#include "widgets/message_box.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace {

constexpr int kClientWidth = 338;
constexpr int kClientHeight = 195;
constexpr int kWarningBorder = 8;
constexpr int kWarningButtonWidth = 75;
constexpr int kWarningButtonHeight = 25;

} // namespace

TFmDiskSpace::TFmDiskSpace(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral(u"选择存储文件夹"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    if (owner)
        setWindowIcon(owner->windowIcon());
    setFixedSize(kClientWidth, kClientHeight);

    // 195 - 8 - 25 = 162; the list, 146 high from 8, ends at 154, one border above the buttons.
    const int buttonTop = kClientHeight - kWarningBorder - kWarningButtonHeight;
    ListView1 = new QTreeWidget(this);
    ListView1->setGeometry(kWarningBorder, kWarningBorder, kClientWidth - 2 * kWarningBorder,
                           buttonTop - 2 * kWarningBorder);
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels({QStringLiteral(u"存储文件夹"), QStringLiteral(u"剩余空间")});
    ListView1->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // With stretching on, the last column would ignore its 80 pixels and fill the rest of the
    // list.
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setSectionsMovable(false);
    ListView1->setColumnWidth(0, 220);
    ListView1->setColumnWidth(1, 80);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Long paths lose their middle, so both the volume's start and the last folder name stay
    // readable; the tooltip has the whole path.
    ListView1->setTextElideMode(Qt::ElideMiddle);
    // The chosen row stays highlighted while the buttons have the focus.
    QPalette palette = ListView1->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    ListView1->setPalette(palette);

    BtnCancel = new QPushButton(QStringLiteral(u"取消"), this);
    BtnCancel->setGeometry(kClientWidth - kWarningBorder - kWarningButtonWidth, buttonTop,
                           kWarningButtonWidth, kWarningButtonHeight);
    BtnOk = new QPushButton(QStringLiteral(u"确定"), this);
    BtnOk->setGeometry(BtnCancel->x() - kWarningBorder - kWarningButtonWidth, buttonTop,
                       kWarningButtonWidth, kWarningButtonHeight);
    BtnOk->setDefault(true);
    connect(BtnOk, &QPushButton::clicked, this, &TFmDiskSpace::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(ListView1, BtnOk);
    setTabOrder(BtnOk, BtnCancel);

    FormCreate();
}

// Needs ListView1 to exist, so the constructor calls it last. Clearing first lets it refill the
// list without doubling rows.
void TFmDiskSpace::FormCreate() {
    ListView1->clear();
    const TDiskSpaceRows list = MakeDiskSpaceRows(FileSystem().Volumes(), Options().StoreDir);
    for (const TDiskSpaceRow& row : list.Rows) {
        auto* item = new QTreeWidgetItem(ListView1, {row.Folder, row.FreeText});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(0, row.Folder);
    }
    // The row builder guarantees a selected row, if need be by adding the store folder, so OK has
    // a choice from the start.
    if (QTreeWidgetItem* selected = ListView1->topLevelItem(list.Selected)) {
        ListView1->setCurrentItem(selected);
        ListView1->scrollToItem(selected);
    }
    // Arrow keys then move through the folders at once, while Enter still reaches the default
    // button, OK.
    ListView1->setFocus();
}

void TFmDiskSpace::BtnOkClick() {
    // Can be empty although a row was preselected: Ctrl+click takes the selection off a row in
    // this mode.
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    if (selected.isEmpty()) {
        ShowMessageBox(this, QStringLiteral(u"提示"), QStringLiteral(u"请选择一个存储文件夹。"),
                       QMessageBox::Warning);
        return;
    }
    // The item keeps the full path; eliding affects only what is painted.
    const QString folder = selected.first()->text(0);
    // A listed folder need not exist yet. mkpath also makes missing parents; if it fails, the
    // dialog stays open with the old store folder still in force.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        ShowMessageBox(this, QStringLiteral(u"提示"),
                       QStringLiteral(u"创建存储文件夹失败，请选择另外一个目录。"),
                       QMessageBox::Warning);
        return;
    }
    // In force at once: the recording being launched is named in this folder.
    Options().StoreDir = folder;
    accept();
}

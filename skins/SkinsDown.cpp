#include "SkinsDown.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>

#include "QuillmereApplication.h"
#include "SkinData.h"
#include "SkinDownloadRun_p.h"
#include "SkinDownload_p.h"
#include "SkinFolder.h"
#include "SkinList.h"
#include "Utf8.h"
#include "ui_SkinsDown.h"

const QString ResultWords[2] = {QStringLiteral("失败"), QStringLiteral("成功")};

namespace {

// The dialog's size as designed, with one status line.
constexpr QSize DesignedSize(337, 219);

// Each entry of the list keeps the path of its file as the file system knows it, byte for byte
// (the folder it was found in, then the name the folder listing gave).
constexpr int RawPathRole = Qt::UserRole;

QString WithSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

QString SkinServerListAddress() { return QString::fromStdString(quillmere::SkinListAddress()); }

TSkinsDownForm::TSkinsDownForm(const SkinFolders& folders, quillmere::TSkinData& skinData,
                               QWidget* parent, const QString& listAddress)
    : QDialog(parent),
      FUi(std::make_unique<Ui::TSkinsDownForm>()),
      FListFile(folders.ListFile),
      FSharedSkinDir(folders.SharedSkinDir.isEmpty() ? QString()
                                                     : WithSeparator(folders.SharedSkinDir)),
      FListAddress(listAddress),
      FSkinDir(WithSeparator(folders.SkinDir)),
      FSkinData(&skinData) {
    FUi->setupUi(this);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // The status lines name skin files, their addresses and the skin server's host: their Latin
    // reads right, in lines as tall as its face needs.
    for (QLabel* line : {FUi->TipsLbl, FUi->ReasonLbl}) line->setFont(quillmere::InputFont(font()));
    const int lineHeight = std::max(FUi->TipsLbl->height(), FUi->TipsLbl->fontMetrics().height());
    FUi->TipsLbl->resize(FUi->TipsLbl->width(), lineHeight);
    FUi->ReasonLbl->setGeometry(FUi->TipsLbl->x(), FUi->TipsLbl->geometry().bottom() + 1,
                                FUi->TipsLbl->width(), lineHeight);
    // The second status line, under the first and in its colours, shows only when it has a text.
    FUi->ReasonLbl->setPalette(FUi->TipsLbl->palette());
    FUi->ReasonLbl->hide();
    // Not moved: a dialog opens centred over its owner, as the program's other dialogs do.

    // A change of the selection, by mouse or by the arrow keys, applies the skin at once.
    connect(FUi->ListBox, &QListWidget::itemSelectionChanged, this, &TSkinsDownForm::ListBoxClick);
    connect(FUi->DownBt, &QPushButton::clicked, this, &TSkinsDownForm::DownBtClick);
    connect(FUi->RefleshBt, &QPushButton::clicked, this, &TSkinsDownForm::RefleshBtClick);
    connect(FUi->DeleteBt, &QPushButton::clicked, this, &TSkinsDownForm::DeleteBtClick);
    connect(FUi->Closebt, &QPushButton::clicked, this, &TSkinsDownForm::ClosebtClick);
    FUi->ListBox->installEventFilter(this);

    FormCreate();
}

TSkinsDownForm::~TSkinsDownForm() { FRun.reset(); }

void TSkinsDownForm::FormCreate() { RefreshSkinList(); }

void TSkinsDownForm::RefreshSkinList() {
    FSkinFile.clear();
    ShowReason({});
    const bool shared = !FSharedSkinDir.isEmpty() && QFileInfo(FSharedSkinDir).isDir();
    if (!QFileInfo(FSkinDir).isDir() && !shared) {
        FUi->TipsLbl->setText(QStringLiteral("皮肤文件夹不存在，请重新安装本软件！"));
        return;
    }
    // Each entry keeps the path it was found at; the user's copy of an installed skin stands in
    // for it, as one entry.
    std::vector<std::filesystem::path> paths;
    const std::filesystem::path folder = quillmere::PathFromQString(FSkinDir);
    const std::vector<std::string> own = quillmere::ListFolderFiles(folder, ".skn");
    for (const std::string& name : own) paths.push_back(folder / quillmere::PathFromUtf8(name));
    if (shared) {
        const std::filesystem::path sharedFolder = quillmere::PathFromQString(FSharedSkinDir);
        for (const std::string& name : quillmere::ListFolderFiles(sharedFolder, ".skn")) {
            if (std::find(own.begin(), own.end(), name) == own.end()) {
                paths.push_back(sharedFolder / quillmere::PathFromUtf8(name));
            }
        }
    }
    {
        // Filling the list is no choice of the user's: nothing is applied meanwhile.
        const QSignalBlocker blocker(FUi->ListBox);
        FUi->ListBox->clear();
        for (const std::filesystem::path& path : paths) {
            // Shown so that look-alike names and control characters can be told apart.
            auto* item = new QListWidgetItem(QString::fromUtf8(quillmere::ShownFileName(
                                                 quillmere::Utf8FromPath(path.filename()))),
                                             FUi->ListBox);
            item->setData(RawPathRole, QByteArray::fromStdString(quillmere::Utf8FromPath(path)));
            item->setSizeHint(QSize(item->sizeHint().width(), 14));
        }
    }
    // A new list shows from its first entry, wherever the last one was scrolled to.
    FUi->ListBox->scrollToTop();
    FUi->TipsLbl->setText(QStringLiteral("总共%1种皮肤，请选用...").arg(FUi->ListBox->count()));
}

void TSkinsDownForm::ShowReason(const QString& text) {
    FUi->ReasonLbl->setText(text);
    FUi->ReasonLbl->setVisible(!text.isEmpty());
    // The dialog grows by the second line while it shows, and is as designed otherwise.
    const int lines = text.isEmpty() ? 0 : 1;
    setFixedSize(DesignedSize + QSize(0, lines * FUi->ReasonLbl->height()));
}

void TSkinsDownForm::ShowTip(const QString& text) {
    FUi->TipsLbl->setText(text);
    // Painted at once, so that no progress text is lost when several arrive together.
    FUi->TipsLbl->repaint();
}

std::filesystem::path TSkinsDownForm::EntryPath(const QListWidgetItem* item) {
    const std::filesystem::path path =
        quillmere::PathFromUtf8(item->data(RawPathRole).toByteArray().toStdString());
    // Every path the dialog touches is a bare name inside a skins folder.
    const std::string name = quillmere::Utf8FromPath(path.filename());
    if (name.empty() || name == "." || name == "..") return {};
    return path;
}

void TSkinsDownForm::ListBoxClick() {
    const QList<QListWidgetItem*> selected = FUi->ListBox->selectedItems();
    if (selected.isEmpty()) return;
    const std::filesystem::path path = EntryPath(selected.first());
    // A skin that cannot be applied is no choice to return: the look and the result stay.
    if (path.empty() || !FSkinData->SetSkinFile(path)) return;
    // The settings file keeps the choice, in the system's own spelling; a name it cannot hold
    // exactly is applied, not kept.
    FSkinFile = quillmere::IsStorableFileName(quillmere::Utf8FromPath(path.filename()))
                    ? quillmere::QStringFromPath(path)
                    : QString();
}

void TSkinsDownForm::RefleshBtClick() { RefreshSkinList(); }

void TSkinsDownForm::DeleteBtClick() {
    QListWidget* list = FUi->ListBox;
    QList<int> rows;
    for (int row = list->count() - 1; row >= 0; --row) {
        if (list->item(row)->isSelected()) rows << row;
    }
    // Taking an entry out would move the selection to a neighbour; that is no choice of the
    // user's, so nothing is applied or deleted for it.
    const QSignalBlocker blocker(list);
    for (const int row : rows) {
        // Not asked first, and a file that stays does no harm: its entry comes back at the next
        // refresh. Only a file in the user's own folder goes, never a folder that took its place
        // nor an installed skin, whoever runs the program.
        if (const std::filesystem::path path = EntryPath(list->item(row));
            !path.empty() &&
            path.parent_path() == quillmere::PathFromQString(FSkinDir).parent_path()) {
            std::error_code ignored;
            if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ignored))) {
                std::filesystem::remove(path, ignored);
            }
        }
        delete list->takeItem(row);
    }
    list->clearSelection();
    list->setCurrentRow(-1);
}

void TSkinsDownForm::ClosebtClick() { close(); }

bool TSkinsDownForm::eventFilter(QObject* watched, QEvent* event) {
    // With nothing chosen, the first step down (or up) chooses the first skin: the row the list
    // marks as current when it takes the focus is no choice of the user's.
    if (watched == FUi->ListBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        QListWidget* list = FUi->ListBox;
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && list->count() > 0 &&
            list->selectedItems().isEmpty()) {
            list->setCurrentRow(0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TSkinsDownForm::done(int result) {
    EndRun();
    QDialog::done(result);
}

void TSkinsDownForm::EndRun() {
    FRun.reset();
    FUi->DownBt->setEnabled(true);
}

void TSkinsDownForm::DownBtClick() {
    if (FRun && !FUi->DownBt->isEnabled()) return;  // one run at a time
    EndRun();
    ShowReason({});
    quillmere::SkinDownloadRun::Setup setup;
    setup.ListFile = quillmere::PathFromQString(FListFile);
    setup.SkinDir = quillmere::PathFromQString(FSkinDir);
    if (!FSharedSkinDir.isEmpty())
        setup.BundledSkinDir = quillmere::PathFromQString(FSharedSkinDir);
    setup.ListAddress = FListAddress.toStdString();
    setup.Overwrite = FUi->OverrideChk->isChecked();
    setup.DownloadAll = FUi->DownAllChk->isChecked();
    FRun = std::make_unique<quillmere::SkinDownloadRun>(std::move(setup));
    quillmere::SkinDownloadRun* run = FRun.get();
    // The run's signals are handled on this thread, and not at all once the run is gone.
    connect(run, &quillmere::SkinDownloadRun::Tip, run,
            [this](const QString& text) { ShowTip(text); });
    connect(run, &quillmere::SkinDownloadRun::FolderFailed, run, [this] {
        FUi->TipsLbl->setText(QStringLiteral("创建皮肤文件夹失败，请重新安装本软件！"));
        FUi->DownBt->setEnabled(true);
    });
    connect(run, &quillmere::SkinDownloadRun::ListFailed, run, [this](const QString& reason) {
        FUi->TipsLbl->setText(QStringLiteral("下载皮肤网址列表失败，请检查是否正常联网!"));
        ShowReason(reason);
        FUi->DownBt->setEnabled(true);
    });
    connect(run, &quillmere::SkinDownloadRun::Finished, run, [this](int failed, int succeeded) {
        RefreshSkinList();
        FUi->TipsLbl->setText(
            QStringLiteral("皮肤文件：下载失败%1个，下载成功%2个!").arg(failed).arg(succeeded));
        FUi->DownBt->setEnabled(true);
    });
    connect(run, &quillmere::SkinDownloadRun::Failed, run, [this](const QString& message) {
        FUi->TipsLbl->setText(message);
        FUi->DownBt->setEnabled(true);
    });
    // Started first: a thread that cannot be had leaves the button as it was.
    run->Start();
    FUi->DownBt->setEnabled(false);
}

QString ShowSkinManager(quillmere::TSkinData& skinData, QWidget* owner,
                        const SkinFolders& folders) {
    TSkinsDownForm form(folders, skinData, owner);
    form.exec();
    return form.SkinFile();
}

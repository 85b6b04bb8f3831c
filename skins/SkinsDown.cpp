#include "SkinsDown.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSignalBlocker>

#include "SkinData.h"
#include "SkinDownload.h"
#include "SkinFolder.h"
#include "SkinList.h"
#include "ui_SkinsDown.h"

const QString ResultWords[2] = {QStringLiteral("失败"), QStringLiteral("成功")};

namespace {

// The most skins one run fetches while "下载全部皮肤" is off: it stops after the one that makes
// the count pass this.
constexpr int RunCap = 10;

std::filesystem::path NativePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString WithSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// A plain file or what a link leads to; a folder is no file.
bool FileExists(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace

QString SkinServerListAddress() { return QString::fromStdString(quillmere::SkinListAddress()); }

TSkinsDownForm::TSkinsDownForm(const SkinFolders& folders, quillmere::SkinData& skinData,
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
    QFont dialogFont(QStringLiteral("宋体"));
    dialogFont.setPixelSize(14);
    setFont(dialogFont);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    move(188, 189);

    // A change of the selection, by mouse or by the arrow keys, applies the skin at once.
    connect(FUi->ListBox, &QListWidget::itemSelectionChanged, this, &TSkinsDownForm::ListBoxClick);
    connect(FUi->DownBt, &QPushButton::clicked, this, &TSkinsDownForm::DownBtClick);
    connect(FUi->RefleshBt, &QPushButton::clicked, this, &TSkinsDownForm::RefleshBtClick);
    connect(FUi->DeleteBt, &QPushButton::clicked, this, &TSkinsDownForm::DeleteBtClick);
    connect(FUi->Closebt, &QPushButton::clicked, this, &TSkinsDownForm::ClosebtClick);

    FormCreate();
}

TSkinsDownForm::~TSkinsDownForm() = default;

void TSkinsDownForm::FormCreate() { RefreshSkinList(); }

void TSkinsDownForm::RefreshSkinList() {
    FSkinFile.clear();
    const bool shared = !FSharedSkinDir.isEmpty() && QFileInfo(FSharedSkinDir).isDir();
    if (!QFileInfo(FSkinDir).isDir() && !shared) {
        FUi->TipsLbl->setText(QStringLiteral("皮肤文件夹不存在，请重新安装本软件！"));
        return;
    }
    std::vector<std::string> names = quillmere::ListFolderFiles(NativePath(FSkinDir), ".skn");
    if (shared) {
        // The user's copy of an installed skin stands in for it, as one entry.
        const std::vector<std::string> own = names;
        for (std::string& name : quillmere::ListFolderFiles(NativePath(FSharedSkinDir), ".skn")) {
            if (std::find(own.begin(), own.end(), name) != own.end()) continue;
            names.push_back(std::move(name));
        }
    }
    {
        // Filling the list is no choice of the user's: nothing is applied meanwhile.
        const QSignalBlocker blocker(FUi->ListBox);
        FUi->ListBox->clear();
        for (const std::string& name : names) {
            auto* item = new QListWidgetItem(QFile::decodeName(QByteArray::fromStdString(name)),
                                             FUi->ListBox);
            item->setSizeHint(QSize(item->sizeHint().width(), 14));
        }
    }
    FUi->TipsLbl->setText(QStringLiteral("总共%1种皮肤，请选用...").arg(FUi->ListBox->count()));
}

void TSkinsDownForm::ShowTip(const QString& text) {
    FUi->TipsLbl->setText(text);
    // A download run keeps the event loop waiting, so the label is painted here and now.
    FUi->TipsLbl->repaint();
}

QString TSkinsDownForm::EntryPath(const QString& entry) const {
    // Every path the dialog touches is a bare name inside the skins folder.
    if (!quillmere::IsPlainFileName(QFile::encodeName(entry).toStdString())) return {};
    return FSkinDir + entry;
}

QString TSkinsDownForm::SkinPath(const QString& entry) const {
    const QString own = EntryPath(entry);
    if (own.isEmpty() || FSharedSkinDir.isEmpty() || QFileInfo(own).isFile()) return own;
    return FSharedSkinDir + entry;
}

void TSkinsDownForm::ListBoxClick() {
    const QList<QListWidgetItem*> selected = FUi->ListBox->selectedItems();
    if (selected.isEmpty()) return;
    const QString path = SkinPath(selected.first()->text());
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    // A skin that cannot be applied is no choice to return: the look and the result stay.
    if (FSkinData->SetSkinFile(path)) FSkinFile = path;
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
        // refresh. Only the user's own folder is touched: an installed skin stays, whoever runs
        // the program.
        if (const QString path = EntryPath(list->item(row)->text()); !path.isEmpty()) {
            QFile::remove(path);
        }
        delete list->takeItem(row);
    }
    list->clearSelection();
    list->setCurrentRow(-1);
}

void TSkinsDownForm::ClosebtClick() { close(); }

void TSkinsDownForm::DownBtClick() {
    if (!QDir().mkpath(FSkinDir)) {
        FUi->TipsLbl->setText(QStringLiteral("创建皮肤文件夹失败，请重新安装本软件！"));
        return;
    }
    ShowTip(QStringLiteral("正在下载皮肤网址列表..."));
    const QString& listFile = FListFile;
    if (!quillmere::DownloadFile(FListAddress.toStdString(), NativePath(listFile)).Ok) {
        FUi->TipsLbl->setText(QStringLiteral("下载皮肤网址列表失败，请检查是否正常联网!"));
        return;
    }
    ShowTip(QStringLiteral("下载皮肤网址列表 ") + ResultWords[true] + QStringLiteral("！"));

    QFile list(listFile);
    const QByteArray listText = list.open(QIODevice::ReadOnly) ? list.readAll() : QByteArray();
    list.close();
    const std::string skinDir = QFile::encodeName(FSkinDir).toStdString();
    int succeeded = 0;
    int failed = 0;
    for (const std::string& address : quillmere::SkinAddresses(listText.toStdString())) {
        const std::string name = quillmere::SkinFileName(address);
        // A name that could lead out of the skins folder is never fetched; it counts as failed.
        const bool plain = quillmere::IsPlainFileName(name);
        const std::filesystem::path target(skinDir + name);
        if (plain && FileExists(target) && !FUi->OverrideChk->isChecked()) continue;
        ShowTip(QStringLiteral("正在下载") + QFile::decodeName(QByteArray::fromStdString(name)) +
                QStringLiteral("..."));
        const bool fetched = plain && quillmere::DownloadFile(address, target).Ok;
        ++(fetched ? succeeded : failed);
        ShowTip(QStringLiteral("下载") + QString::fromStdString(address) + ResultWords[fetched]);
        if (!FUi->DownAllChk->isChecked() && succeeded > RunCap) break;
    }

    RefreshSkinList();
    FUi->TipsLbl->setText(
        QStringLiteral("皮肤文件：下载失败%1个，下载成功%2个!").arg(failed).arg(succeeded));
    QFile::remove(listFile);
}

QString ShowSkinManager(quillmere::SkinData& skinData, QWidget* owner, const SkinFolders& folders) {
    TSkinsDownForm form(folders, skinData, owner);
    form.exec();
    return form.SkinFile();
}

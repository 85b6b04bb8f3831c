#include "Options.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

#include "FaceLookup.h"
#include "ui_Options.h"

const QString FillChoices = QStringLiteral(".顶！■▲▇〓《＠▓●△★※ ~=-*^$#@");

namespace {

void SortFonts(QStringList& fonts) {
    std::sort(fonts.begin(), fonts.end(), [](const QString& left, const QString& right) {
        const int order = left.compare(right, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : left < right;
    });
    fonts.removeDuplicates();
}

// The screen's font families, the Windows face names the engine draws with faces of their style
// and the entry "Default", sorted without regard to letter case. Qt names a family that several
// foundries make "Family [Foundry]"; the list holds the family name alone, which is the name the
// font is drawn by and the name a settings file holds.
QStringList ScreenFonts() {
    static const QRegularExpression foundry(QStringLiteral(" \\[[^\\[\\]]*\\]$"));
    QStringList fonts;
    for (QString family : QFontDatabase::families()) fonts.append(family.remove(foundry));
    for (const std::string& name : quillmere::AliasedFaceNames()) {
        fonts.append(QString::fromStdString(name));
    }
    fonts.append(QStringLiteral("Default"));
    SortFonts(fonts);
    return fonts;
}

}  // namespace

TOptionsForm::TOptionsForm(const quillmere::TAppOptions& options, const QFont& namesFont,
                           QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      FOptions(options),
      FUi(std::make_unique<Ui::TOptionsForm>()) {
    FUi->setupUi(this);
    FUi->FontNameCbb->setFont(namesFont);

    FUi->OkBt->setFocus();  // first in the tab order, so the dialog opens with OK focused

    connect(FUi->OkBt, &QPushButton::clicked, this, &TOptionsForm::OkBtClick);
    connect(FUi->CancelBt, &QPushButton::clicked, this, &QDialog::reject);
    // Only a pick by the user fills the edit box; selecting from code does not.
    connect(FUi->SolidCbb, &QComboBox::activated, this, &TOptionsForm::SolidCbbChange);
    connect(FUi->BlankCbb, &QComboBox::activated, this, &TOptionsForm::BlankCbbChange);
    // The note on fill texts of different widths follows every change of either text.
    connect(FUi->SolidEd, &QLineEdit::textChanged, this, &TOptionsForm::ShowFillNote);
    connect(FUi->BlankEd, &QLineEdit::textChanged, this, &TOptionsForm::ShowFillNote);

    FormCreate();
}

TOptionsForm::~TOptionsForm() = default;

void TOptionsForm::FormCreate() {
    FUi->SolidCbb->clear();
    FUi->BlankCbb->clear();
    for (const char32_t choice : FillChoices.toUcs4()) {
        FUi->SolidCbb->addItem(QString::fromUcs4(&choice, 1));
        FUi->BlankCbb->addItem(QString::fromUcs4(&choice, 1));
    }
    FUi->SolidCbb->setCurrentIndex(0);
    FUi->BlankCbb->setCurrentIndex(0);

    FUi->OpenLastChk->setChecked(FOptions.OpenLast);

    QStringList fonts = ScreenFonts();
    const QString storedName = QString::fromStdString(FOptions.FontName);
    // A name the engine draws with a face of its own (a family's second name, one of several
    // a font carries) stays what it is, although the screen lists the family by another name.
    if (!storedName.isEmpty() && !fonts.contains(storedName, Qt::CaseInsensitive) &&
        quillmere::FaceNameResolves(FOptions.FontName)) {
        fonts.append(storedName);
        SortFonts(fonts);
    }
    FUi->FontNameCbb->clear();
    FUi->FontNameCbb->addItems(fonts);
    // The list opens as wide as its longest name asks, however narrow the box: no name is cut.
    QAbstractItemView* list = FUi->FontNameCbb->view();
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                          list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list));
    FUi->FontNameCbb->setCurrentIndex(0);
    // MatchFixedString compares whole names without regard to letter case.
    const int stored = FUi->FontNameCbb->findText(storedName, Qt::MatchFixedString);
    if (stored >= 0) FUi->FontNameCbb->setCurrentIndex(stored);

    FUi->FontHeightSe->setValue(FOptions.FontHeight);  // the spin box pulls it into 7..99

    FUi->SolidEd->setText(QString::fromStdString(FOptions.SolidText));
    FUi->BlankEd->setText(QString::fromStdString(FOptions.BlankText));
    ShowFillNote();
}

// Fill texts of different widths put every row of the picture out of step: one pixel's text
// is wider than another's. They are measured in the font the window shows picture text in,
// where a Chinese character is as wide as two Latin ones.
void TOptionsForm::ShowFillNote() {
    const QFontMetrics metrics(font());
    FUi->FillNoteLbl->setVisible(metrics.horizontalAdvance(FUi->SolidEd->text()) !=
                                 metrics.horizontalAdvance(FUi->BlankEd->text()));
}

void TOptionsForm::SolidCbbChange(int index) {
    FUi->SolidEd->setText(FUi->SolidCbb->itemText(index));
}

void TOptionsForm::BlankCbbChange(int index) {
    FUi->BlankEd->setText(FUi->BlankCbb->itemText(index));
}

void TOptionsForm::OkBtClick() {
    FOptions.OpenLast = FUi->OpenLastChk->isChecked();
    FOptions.FontName = FUi->FontNameCbb->currentText().toStdString();
    FOptions.FontHeight = FUi->FontHeightSe->value();
    FOptions.SolidText = FUi->SolidEd->text().toStdString();
    FOptions.BlankText = FUi->BlankEd->text().toStdString();
    accept();
}

void TOptionsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen rather than over the window that opened it.
    if (event->spontaneous() || screen() == nullptr) return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen()->availableGeometry().center());
    move(frame.topLeft());
}

#include "OrlanAbout.h"

#include <QMouseEvent>
#include <QUrl>

#include "DesktopOpening.h"
#include "QuillmereApplication.h"
#include "Version.h"
#include "WebAddresses.h"
#include "ui_OrlanAbout.h"

namespace {

constexpr const char* ReleaseDate = "20050609";  // year, month, day

}  // namespace

TOrlanAboutForm::TOrlanAboutForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FUi(std::make_unique<Ui::TOrlanAboutForm>()) {
    FUi->setupUi(this);
    // The name stands out, larger and bold. The name and the address, Latin letters alone, are
    // set in a face that tells "l" from "1"; the labels that hold Chinese keep the window font.
    QFont nameFont = quillmere::LatinFont(font());
    nameFont.setPixelSize(19);
    nameFont.setBold(true);
    FUi->SoftNameLbl->setFont(nameFont);
    FUi->WebSiteLbl->setFont(quillmere::LatinFont(font()));
    // The name in red and the address in blue, held in the labels' palettes rather than in style
    // sheets of their own, so that a skin can give them colours that stand out on its ground.
    const auto colour = [](QLabel* label, const QColor& colour) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    };
    // A red dark enough to read on the desktop's own grey, where no skin gives it another.
    colour(FUi->SoftNameLbl, QColor(0xc0, 0x00, 0x00));
    colour(FUi->WebSiteLbl, Qt::blue);
    // Only the close button takes the keyboard focus, and Esc presses it.
    FUi->CloseBt->setFocus();
    connect(FUi->CloseBt, &QPushButton::clicked, this, &TOrlanAboutForm::CloseBtClick);
    FUi->CompanyImg->installEventFilter(this);
    FUi->WebSiteLbl->installEventFilter(this);
    FormCreate();
    // The box opens at the same place on the screen every time, wherever the main window is.
    move(290, 211);
}

TOrlanAboutForm::~TOrlanAboutForm() = default;

void TOrlanAboutForm::FormCreate() {
    const QString date = QString::fromLatin1(ReleaseDate);
    FUi->SoftNameLbl->setText(QString::fromLatin1(quillmere::ProgramName));
    FUi->VersionLbl->setText(QStringLiteral("发行版本: v") +
                             QLatin1String(quillmere::ShownVersion) + QStringLiteral(" 正式版"));
    FUi->WebSiteLbl->setText(QString::fromLatin1(quillmere::MakerHomePage));
    FUi->DateLbl->setText(QStringLiteral("发行日期:") + date.mid(0, 4) + QStringLiteral("年") +
                          date.mid(4, 2) + QStringLiteral("月"));
    for (QLabel* label : {FUi->SoftNameLbl, FUi->VersionLbl, FUi->DateLbl, FUi->WebSiteLbl}) {
        label->adjustSize();
    }
}

void TOrlanAboutForm::CloseBtClick() { close(); }

void TOrlanAboutForm::ImageClick() {
    quillmere::OpenWithDesktop(this, QUrl(QString::fromLatin1(quillmere::MakerHomePage)));
}

void TOrlanAboutForm::WebSiteLblClick() {
    quillmere::OpenWithDesktop(this, QUrl(QString::fromLatin1(quillmere::AuthorPage)));
}

bool TOrlanAboutForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == FUi->CompanyImg) ImageClick();
        if (watched == FUi->WebSiteLbl) WebSiteLblClick();
    }
    return QDialog::eventFilter(watched, event);
}

namespace quillmere {

void ShowAboutBox(QWidget* owner) {
    TOrlanAboutForm box(owner);
    box.exec();
}

}  // namespace quillmere

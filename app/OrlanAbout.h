#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TOrlanAboutForm;
}

// The about box: the program's name, version and release date, the maker's logo and address.
class TOrlanAboutForm final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TOrlanAboutForm)

public:
    explicit TOrlanAboutForm(QWidget* owner);
    ~TOrlanAboutForm() override;

    void CloseBtClick();
    void ImageClick();
    void WebSiteLblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();

    std::unique_ptr<Ui::TOrlanAboutForm> FUi;
};

namespace quillmere {

// Shows a new about box modally, owned by the given window, and frees it when it closes.
void ShowAboutBox(QWidget* owner);

}  // namespace quillmere

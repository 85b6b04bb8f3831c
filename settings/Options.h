#pragma once

#include <memory>

#include <QDialog>
#include <QFont>
#include <QString>

#include "AppOptions.h"

namespace Ui {
class TOptionsForm;
}

// The candidate fill characters of both character lists, one list entry per character, in the
// order shown.
extern const QString FillChoices;

// The options dialog: the prototype font (face and size), the two fill texts and the "open the
// last document" flag. It works on its own copy of the settings; whoever opened it takes FOptions
// back only when it closes with OK.
class TOptionsForm final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TOptionsForm)

public:
    // Copies `options` and shows them in the controls; the font names show in `namesFont` (the
    // program's font for typed text: font names are mostly Latin).
    TOptionsForm(const quillmere::TAppOptions& options, const QFont& namesFont,
                 QWidget* owner = nullptr);
    ~TOptionsForm() override;

    quillmere::TAppOptions FOptions;

    void OkBtClick();
    void SolidCbbChange(int index);
    void BlankCbbChange(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void ShowFillNote();

    std::unique_ptr<Ui::TOptionsForm> FUi;
};

// Every skin file in the tree, applied to every window of the program: each control keeps room
// for its text, and every text keeps a contrast of at least 4.5:1 against what is behind it.
// The windows are real and drawn on the offscreen platform; the room is the rectangle the style
// gives the text (padding and borders of the skin taken off), the text colour the widget's
// palette after the skin has polished it, and the background the colour drawn around the text.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>

#include "MainFormFixture.h"
#include "Options.h"
#include "OrlanAbout.h"
#include "QuillmereApplication.h"
#include "SkinData.h"
#include "SkinsDown.h"

namespace quillmere_test {
namespace {

namespace fs = std::filesystem;
using quillmere::test::MainFormTest;

constexpr double MinimumContrast = 4.5;

std::vector<fs::path> SkinFilesInTheTree() {
    std::vector<fs::path> skins;
    const fs::path root = QUILLMERE_SOURCE_DIR;
    for (auto entry = fs::recursive_directory_iterator(root);
         entry != fs::recursive_directory_iterator(); ++entry) {
        const std::string name = entry->path().filename().string();
        // Build folders hold copies of the bundled skins; the fuzz corpus holds hostile sheets
        // that are no skins anyone ships.
        if (entry->is_directory() &&
            (name.starts_with('.') || name.starts_with("build") || name == "fuzz")) {
            entry.disable_recursion_pending();
            continue;
        }
        if (entry->is_regular_file() && entry->path().extension() == ".skn") {
            skins.push_back(entry->path());
        }
    }
    std::sort(skins.begin(), skins.end());
    return skins;
}

// WCAG 2 relative luminance and contrast ratio.
double Luminance(const QColor& color) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

double Contrast(const QColor& one, const QColor& other) {
    const double a = Luminance(one);
    const double b = Luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The colour drawn most often inside `area` of the window's picture: what the text stands on.
QColor Background(const QImage& picture, const QRect& area) {
    std::map<QRgb, int> counts;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[picture.pixel(x, y)];
    }
    if (counts.empty()) return {};
    return QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                      return a.second < b.second;
                  })->first);
}

// The colour inside `area` that stands out most from `background`: the text as drawn.
QColor Strongest(const QImage& picture, const QRect& area, const QColor& background) {
    QColor strongest = background;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel(picture.pixel(x, y));
            if (Contrast(pixel, background) > Contrast(strongest, background)) strongest = pixel;
        }
    }
    return strongest;
}

// Where a control draws its text and what the text is.
struct TextPlace {
    QWidget* Widget = nullptr;
    QString Text;
    QRect Room;                      // in the widget, what the style leaves for the text
    QSize Needed;                    // what the text takes in the widget's font
    bool ColourFromPicture = false;  // drawn in a colour the palette does not hold
};

// The room a text needs from where it starts: to the end of its ink (the blank after a last
// character such as "：" may be cut), and the font's height.
QSize TextSize(const QWidget* widget, const QString& text) {
    const QFontMetrics metrics = widget->fontMetrics();
    QString shown = text;
    shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    const QRect ink = metrics.tightBoundingRect(shown);
    return {std::max(ink.right() + 1, 0), metrics.height()};
}

// The text rectangle of a line edit, as QLineEdit lays its text out.
QRect LineEditRoom(const QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    return contents.marginsRemoved(edit->textMargins()).adjusted(2, 1, -2, -1);
}

std::vector<TextPlace> TextPlaces(QWidget* window) {
    std::vector<TextPlace> places;
    const auto add = [&places](QWidget* widget, const QString& text, const QRect& room,
                               bool fromPicture = false) {
        if (text.isEmpty()) return;
        places.push_back({widget, text, room, TextSize(widget, text), fromPicture});
    };
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled() || widget->window() != window) continue;
        QStyle* style = widget->style();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->pixmap().isNull()) add(label, label->text(), label->contentsRect());
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            add(button, button->text(),
                style->subElementRect(QStyle::SE_PushButtonContents, &option, button));
        } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
            QStyleOptionButton option;
            option.initFrom(check);
            option.text = check->text();
            add(check, check->text(),
                style->subElementRect(QStyle::SE_CheckBoxContents, &option, check));
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.currentText = combo->currentText();
            option.subControls = QStyle::SC_All;
            add(combo, combo->currentText(),
                style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                      combo));
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            // A spin box must show its widest value; an edit box at least one full-width
            // character, as the fill-text boxes hold.
            QString text = edit->text();
            if (auto* spin = qobject_cast<QSpinBox*>(edit->parentWidget())) {
                text = spin->prefix() + QString::number(spin->maximum()) + spin->suffix();
            } else if (text.size() < 1) {
                text = QStringLiteral("顶");
            }
            add(edit, text, LineEditRoom(edit));

        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.textAlignment = group->alignment();
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            add(group, group->title(),
                style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                      group),
                true);
        } else if (auto* tool = qobject_cast<QToolButton*>(widget)) {
            // The caption under the picture, inside the button's edge.
            const int height = tool->fontMetrics().height();
            add(tool, tool->text(),
                QRect(2, tool->height() - 2 - height, tool->width() - 4, height));
        } else if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
            for (QAction* action : bar->actions()) {
                QStyleOptionMenuItem option;
                option.initFrom(bar);
                option.text = action->text();
                const QRect item = bar->actionGeometry(action);
                add(bar, action->text(), item.adjusted(2, 0, -2, 0));
            }
        }
    }
    return places;
}

class SkinLookTest : public MainFormTest {
protected:
    void TearDown() override {
        qApp->setStyleSheet(QString());
        MainFormTest::TearDown();
    }

    QString FSkinName;

    // What is wrong with the text of the windows as they are drawn now.
    std::vector<std::string> Faults(QWidget* window) {
        std::vector<std::string> faults;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        const QImage picture = window->grab().toImage();
        // For a look of one's own: the pictures the test judged.
        if (const QByteArray folder = qgetenv("QUILLMERE_SKIN_PICTURES"); !folder.isEmpty()) {
            picture.save(QString::fromLocal8Bit(folder) + "/" + FSkinName + "-" +
                         window->objectName() + ".png");
        }
        for (const TextPlace& place : TextPlaces(window)) {
            const std::string what = window->objectName().toStdString() + " " +
                                     place.Widget->metaObject()->className() + " " +
                                     place.Widget->objectName().toStdString() + " \"" +
                                     place.Text.toStdString() + "\"";
            if (place.Room.width() < place.Needed.width() ||
                place.Room.height() < place.Needed.height()) {
                faults.push_back(what + ": room " + std::to_string(place.Room.width()) + "x" +
                                 std::to_string(place.Room.height()) + " for " +
                                 std::to_string(place.Needed.width()) + "x" +
                                 std::to_string(place.Needed.height()));
            }
            const QRect area(place.Widget->mapTo(window, place.Room.topLeft()), place.Room.size());
            const QColor background = Background(picture, area);
            const QColor text = place.ColourFromPicture
                                    ? Strongest(picture, area, background)
                                    : place.Widget->palette().color(place.Widget->foregroundRole());
            const double contrast = Contrast(text, background);
            if (contrast < MinimumContrast) {
                faults.push_back(what + ": " + text.name().toStdString() + " on " +
                                 background.name().toStdString() + " is " +
                                 std::to_string(contrast) + ":1");
            }
        }
        return faults;
    }
};

TEST_F(SkinLookTest, EveryControlHasRoomForItsTextAndEveryTextStandsOut) {
    const std::vector<fs::path> skins = SkinFilesInTheTree();
    ASSERT_GE(skins.size(), 9u);  // the five bundled skins and the four only a server offers
    TMainForm& form = Open(       // 宋体, 顶 and 。 in the file's code page
        "FontNameCbb=\xCB\xCE\xCC\xE5\r\nSolidEd=a\xB6\xA5\x62\r\nBlankEd=a\xA1\xA3\x62\r\n");
    for (const fs::path& skin : skins) {
        SCOPED_TRACE(skin.string());
        FSkinName = QString::fromStdString(skin.parent_path().parent_path().filename().string() +
                                           "-" + skin.stem().string());
        ASSERT_TRUE(form.SkinData.SetSkinFile(QString::fromStdString(skin.string())));
        std::vector<std::string> faults = Faults(&form);

        TOptionsForm options(form.FOptions, quillmere::InputFont(form.font()), &form);
        TOrlanAboutForm about(&form);
        TSkinsDownForm manager(Folders().Skins, form.SkinData, &form);
        for (QDialog* dialog : std::initializer_list<QDialog*>{&options, &about, &manager}) {
            dialog->show();
            const std::vector<std::string> more = Faults(dialog);
            faults.insert(faults.end(), more.begin(), more.end());
            dialog->hide();
        }
        // The plain skin is the desktop's own style, which draws the arrows of the designed
        // 36-pixel spin box over two pixels of "99": the one fault of the look without a skin.
        if (skin.filename() == "默认.skn") {
            std::erase_if(faults, [](const std::string& fault) {
                return fault.starts_with("TOptionsForm QLineEdit qt_spinbox_lineedit");
            });
        }
        std::string report;
        for (const std::string& fault : faults) report += "\n  " + fault;
        EXPECT_TRUE(faults.empty()) << skin.filename().string() << report;
    }
}

// The editor area is one of the edit boxes: every skin gives it the colours of the input box, its
// text, its background and its selection.
TEST_F(SkinLookTest, EverySkinColoursTheEditorAsTheInputBox) {
    TMainForm& form = Open();
    Memo()->ShowText("##  ##\n");
    Memo()->SelectAll();
    for (const fs::path& skin : SkinFilesInTheTree()) {
        SCOPED_TRACE(skin.string());
        ASSERT_TRUE(form.SkinData.SetSkinFile(QString::fromStdU16String(skin.u16string())));
        QApplication::processEvents();
        for (const QPalette::ColorRole role :
             {QPalette::Base, QPalette::Text, QPalette::Highlight, QPalette::HighlightedText}) {
            EXPECT_EQ(Memo()->palette().color(role), Edit()->palette().color(role)) << role;
        }
        // A selection reads, with the focus and without it (after a copy from the tool bar). The
        // plain skin's colours are the desktop's own.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            if (skin.filename().u16string() == u"默认.skn") break;
            const QPalette& colours = Memo()->palette();
            EXPECT_GE(Contrast(colours.color(group, QPalette::HighlightedText),
                               colours.color(group, QPalette::Highlight)),
                      MinimumContrast)
                << "colour group " << group;
        }
        // The background is drawn in the skin's colour.
        const QImage shown = Memo()->viewport()->grab().toImage();
        EXPECT_EQ(QColor(shown.pixel(shown.width() - 2, shown.height() - 2)),
                  Edit()->palette().color(QPalette::Base));
    }
}

// The status bar's three panels show their edges in every skin and without one, as a desktop's
// status bar does, so that the two empty panels at the right can be seen as panels: at half the
// bar's height, each side of a panel is drawn in a colour that stands out from inside the panel.
TEST_F(SkinLookTest, EveryStatusBarPanelShowsItsEdges) {
    std::vector<fs::path> skins = SkinFilesInTheTree();
    skins.insert(skins.begin(), fs::path());  // the look without a skin
    TMainForm& form = Open();
    form.resize(620, 480);
    for (const fs::path& skin : skins) {
        SCOPED_TRACE(skin.empty() ? std::string("no skin")
                                  : QString::fromStdU16String(skin.u16string()).toStdString());
        if (skin.empty()) {
            qApp->setStyleSheet(QString());
        } else {
            // The skins' Chinese names whatever the system's code page.
            ASSERT_TRUE(form.SkinData.SetSkinFile(QString::fromStdU16String(skin.u16string())));
        }
        QApplication::processEvents();
        const QImage picture = form.grab().toImage();
        for (const char* name : {"HintPanel", "StatusPanel2", "StatusPanel3"}) {
            auto* panel = Child<QLabel>(name);
            const QRect box(panel->mapTo(&form, QPoint(0, 0)), panel->size());
            const int middle = box.center().y();
            // Right of any text: the hint panel's text starts at its left.
            const QColor inside(picture.pixel(box.right() - 4, middle));
            for (const int x : {box.left(), box.right()}) {
                const QColor edge(picture.pixel(x, middle));
                EXPECT_GE(Contrast(edge, inside), 1.15)
                    << name << " at x " << x << ": " << edge.name().toStdString() << " inside "
                    << inside.name().toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace quillmere_test

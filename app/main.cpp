#include <QIcon>

#include "FontConfig.h"
#include "Main.h"
#include "QuillmereApplication.h"
#include "Shutdown.h"
#include "Version.h"

int main(int argc, char** argv) {
    // The program's font aliases must be in place before Qt asks fontconfig for any font.
    quillmere::EnsureFontConfig();
    quillmere::QuillmereApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(quillmere::ProgramName));
    // The desktop matches the window to its menu entry, quillmere.desktop, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmere"));

    // Every window of the program, dialogs included, shows the program's icon from the start.
    Q_INIT_RESOURCE(icons);
    QApplication::setWindowIcon(QIcon(QString::fromLatin1(quillmere::AppIconPath)));
    TMainForm form(quillmere::FindProgramFolders(QCoreApplication::applicationDirPath()));
    form.show();
    return quillmere::RunMainForm(form);
}

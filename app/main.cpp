#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QIcon>

#include "BackgroundJob.h"
#include "FaceLookup.h"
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
    int status = 0;
    {
        TMainForm form(quillmere::FindProgramFolders(QCoreApplication::applicationDirPath()));
        form.show();
        status = quillmere::RunMainForm(form);
    }
    // The window abandoned its background work as it went; that work returns within moments
    // of being stopped, and must not outlive the libraries it uses. Should it not, the program
    // ends without them: the settings are saved by now.
    if (!quillmere::BackgroundJob::WaitForAbandoned(std::chrono::seconds(5))) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

#include <QIcon>

#include "FontConfig.h"
#include "Main.h"
#include "QuillmereApplication.h"
#include "Shutdown.h"

int main(int argc, char** argv) {
    // The program's font aliases must be in place before Qt asks fontconfig for any font.
    quillmere::EnsureFontConfig();
    quillmere::QuillmereApplication app(argc, argv);
    InitAppInfo(QCoreApplication::applicationDirPath());
    QCoreApplication::setApplicationName(AppInfo.AppName);

    TMainForm form;
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quillmere.png")));
    form.show();
    return quillmere::RunMainForm(form);
}
